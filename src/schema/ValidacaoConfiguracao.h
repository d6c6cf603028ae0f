#pragma once

#include "schema/AtemConfiguracaoFilialModel.h"
#include "schema/AtemConfiguracaoModel.h"
#include "vxframework/db/ColumnWidths.h"
#include "vxframework/platform/MensagemTraduzivel.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx {

// A value an operator typed that cannot be stored. The message is one line
// that names the value's field and what is wrong, and never repeats a
// password: what() in English (the operator command's words), and the same
// in Portuguese as a model with its parameters, for the routines to show
// through their translation.
class EEntradaInvalida : public std::invalid_argument, public TMensagemTraduzivel {
 public:
  EEntradaInvalida(const std::string& ingles, std::string modelo,
                   std::vector<std::string> parametros)
      : std::invalid_argument(ingles),
        TMensagemTraduzivel(std::move(modelo), std::move(parametros)) {}
  // English only: the operator command's own refusals, never shown by a
  // routine.
  explicit EEntradaInvalida(const std::string& ingles)
      : std::invalid_argument(ingles), TMensagemTraduzivel("%s", {ingles}) {}
};

// The rules for what may be written into the configuration row and the
// branches' AT&M codes, shared by every front end that maintains them (the
// operator command, the desk routine). Widths are those of the columns as the
// catalog gives them (db::ReadColumnWidths; bytes or characters as the column
// counts); a column missing from `larguras` has the width this service
// creates it with, in characters.
class TValidacaoConfiguracao {
 public:
  // INTERVALOSINCRONISMO is NUMBER(6,0): at most 999999 minutes.
  static constexpr std::uint32_t kIntervaloMaximo = 999999;

  // A field's name in the operator command's English and, with its
  // article and capital, in Portuguese ("O usuário").
  struct Campo {
    const char* ingles;
    const char* portugues;
  };

  explicit TValidacaoConfiguracao(db::ColumnWidths larguras = {},
                                  db::ColumnWidths largurasFilial = {});

  // The AT&M address: empty (AT&M's own address is used), or an http:// or
  // https:// URL with a host, without blanks or control characters, that fits
  // ENDERCOWEBSERVICE.
  void EnderecoWebService(std::string_view endereco) const;
  void UsuarioWebService(std::string_view usuario) const;
  // Never names the password's text.
  void SenhaWebService(std::string_view senha) const;
  // A whole number of minutes, 0 (idle) to kIntervaloMaximo.
  static std::uint32_t IntervaloSincronismo(std::string_view texto);
  void IntervaloSincronismo(std::uint32_t minutos) const;
  // Every value of the row.
  void Configuracao(const TAtemConfiguracaoModel& config) const;

  // An ERP branch code: letters and digits only (branch codes are written
  // into the log listing's SQL text), fitting CODFILIAL.
  void CodFilial(std::string_view codFilial) const;
  // An AT&M code: not empty, no control characters, fitting CODATEM.
  void CodAtem(std::string_view codAtem) const;
  void ConfiguracaoFilial(const TAtemConfiguracaoFilialModel& filial) const;

 private:
  static void Caber(Campo campo, std::string_view valor, const db::ColumnWidth& largura,
                    bool mostrarValor = true);
  db::ColumnWidth Largura(std::string_view coluna) const;
  db::ColumnWidth LarguraFilial(std::string_view coluna) const;

  db::ColumnWidths flarguras;
  db::ColumnWidths flargurasFilial;
};

// True when the text holds a control character (below 0x20, or DEL).
bool TemCaractereDeControle(std::string_view texto);

}  // namespace vx
