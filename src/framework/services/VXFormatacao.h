#pragma once

// Text helpers of the translation component: UTF-8 case and trimming, the
// parameters of messages, the Format-style formatting of error texts and the
// process-wide regional formats (short date, decimal and thousands
// separators) that the routine framework uses.

#include "vxframework/platform/DateTime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace vx::framework {

// One parameter of a message: a text, a whole number or a real number.
class TParametroMsg {
 public:
  using Valor = std::variant<std::string, long long, double>;

  TParametroMsg(std::string texto) : valor_(std::move(texto)) {}
  TParametroMsg(std::string_view texto) : valor_(std::string(texto)) {}
  TParametroMsg(const char* texto) : valor_(std::string(texto ? texto : "")) {}
  template <class N>
  requires(std::is_integral_v<N> && !std::is_same_v<N, bool> && !std::is_same_v<N, char>)
      TParametroMsg(N numero)
      : valor_(static_cast<long long>(numero)) {}
  template <class N>
  requires std::is_floating_point_v<N> TParametroMsg(N numero)
      : valor_(static_cast<double>(numero)) {}

  const Valor& Conteudo() const { return valor_; }
  // The value as text: a real number with the decimal separator in force and
  // no needless zeros.
  std::string Texto() const;

 private:
  Valor valor_;
};

using TParametrosMsg = std::vector<TParametroMsg>;

// Upper case of UTF-8 text for every letter that has one (not only ASCII).
std::string MaiusculasLocal(std::string_view texto);

// Every character up to the blank (control characters and blanks) removed
// from both ends, from the start, from the end.
std::string_view Aparar(std::string_view texto);
std::string_view ApararInicio(std::string_view texto);
std::string_view ApararFim(std::string_view texto);

// Every occurrence of "^M", in any letter case, turned into a carriage return.
std::string TrocarMarcasLinha(std::string_view texto);

// Every CR LF, lone CR and lone LF turned into "^M".
std::string MarcarQuebrasLinha(std::string_view texto);

// Fills each parameter, in order, into the next "%s" of the text after the
// previous one; surplus parameters are ignored and surplus "%s" stay. Text
// brought in by a parameter is never filled again.
std::string PreencherParametros(std::string_view texto, const TParametrosMsg& parametros);

// The routine framework's Format: "%" [index ":"] ["-"] [width] ["." precision]
// type, with the types d, u, x (whole numbers), f, n, e, g (real numbers,
// the decimal separator in force, n with thousands separators), s (any
// value) and "%%" for a percent sign. A specifier without a matching
// argument, or whose argument does not fit its type, is kept as written.
std::string FormatarMensagem(std::string_view formato, const TParametrosMsg& argumentos);

// Regional formats in force for the routine framework, process-wide. The
// login data module sets them at start-up; until then they are Brazil's.
struct TFormatoRegional {
  std::string DataCurta = "dd/MM/yyyy";  // d, dd, M, MM, yy, yyyy and literal separators
  char SeparadorDecimal = ',';
  char SeparadorMilhar = '.';
};
TFormatoRegional FormatoRegional();
void SetFormatoRegional(const TFormatoRegional& formato);

// A date in the short date format in force, and back (none when the text
// is not a valid date in that format).
std::string FormatarDataCurta(const DateTime& data);
std::optional<DateTime> LerDataCurta(std::string_view texto);

}  // namespace vx::framework
