/*
 * Provides the framework's text helpers: UTF-8 upper-casing, trimming, conversion between line
 * breaks and ^M marks, filling of %s placeholders, a printf-like message formatter, and short-date
 * formatting and parsing. The formatter, TParametroMsg::Texto and the date functions all read the
 * process-wide TFormatoRegional, which is kept behind a mutex and handed out as a copy by
 * FormatoRegional. Upper-casing decodes each UTF-8 sequence, maps its code point through the
 * C.UTF-8 locale or a Latin-1 table, and encodes it again. Bytes that do not decode pass through
 * unchanged.
 */
#include "vxframework/services/VXFormatacao.h"

#include <fmt/format.h>
#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace vx::framework {

namespace {

// ---- UTF-8 ---------------------------------------------------------------

// Decodes one code point at text[pos]; an invalid byte is returned as itself
// (negative marker) so that it survives unchanged.
struct CodePoint {
  char32_t valor;
  std::size_t tamanho;
  bool valido;
};

CodePoint Decodificar(std::string_view texto, std::size_t pos) {
  // Precondition: pos < texto.size(). For é, bytes C3 A9, the lead byte gives n = 2 and cp = 3,
  // then (3 << 6) | 0x29 = 0xE9.
  const auto b0 = static_cast<unsigned char>(texto[pos]);
  if (b0 < 0x80) {
    return {b0, 1, true};
  }
  std::size_t n = 0;
  char32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0) {
    n = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4;
    cp = b0 & 0x07;
  } else {
    return {b0, 1, false};
  }
  // A sequence cut off by the end of the text yields size 1, as does a bad lead or continuation
  // byte. The caller then copies just this byte and resumes at the next one.
  if (pos + n > texto.size()) {
    return {b0, 1, false};
  }
  for (std::size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(texto[pos + i]);
    if ((b & 0xC0) != 0x80) {
      return {b0, 1, false};
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, n, true};
}

void Codificar(char32_t cp, std::string& saida) {
  if (cp < 0x80) {
    saida += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // 0xC9 becomes 0xC0 | 3 = C3 and 0x80 | 9 = 89, the two bytes of É.
    saida += static_cast<char>(0xC0 | (cp >> 6));
    saida += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    saida += static_cast<char>(0xE0 | (cp >> 12));
    saida += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    saida += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    saida += static_cast<char>(0xF0 | (cp >> 18));
    saida += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    saida += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    saida += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The C.UTF-8 locale knows the case of every letter, whatever the locale of
// the process; Latin-1 is handled by hand should it be missing.
locale_t LocaleUnicode() {
  // Created once, on first use. newlocale returns a null locale_t when C.UTF-8 is not installed,
  // and Maiuscula checks for that on every call.
  static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return loc;
}

char32_t Maiuscula(char32_t cp) {
  if (cp < 0x80) {
    return (cp >= 'a' && cp <= 'z') ? cp - 32 : cp;
  }
  if (locale_t loc = LocaleUnicode(); loc != static_cast<locale_t>(nullptr)) {
    return static_cast<char32_t>(towupper_l(static_cast<wint_t>(cp), loc));
  }
  if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) {
    return cp - 0x20;
  }
  if (cp == 0xFF) {
    // ÿ has its capital outside Latin-1, at U+0178.
    return 0x178;
  }
  return cp;
}

// ---- regional formats ----------------------------------------------------

std::mutex& MutexRegional() {
  static std::mutex m;
  return m;
}

TFormatoRegional& Regional() {
  static TFormatoRegional formato;
  return formato;
}

std::string NumeroReal(double valor, int casas, bool milhares, const TFormatoRegional& regional) {
  std::string texto = fmt::format("{:.{}f}", valor, casas);
  std::string inteira = texto;
  std::string fracao;
  if (auto ponto = texto.find('.'); ponto != std::string::npos) {
    inteira = texto.substr(0, ponto);
    fracao = texto.substr(ponto + 1);
  }
  std::string sinal;
  // The sign is taken off before grouping; otherwise -123 would group as -.123, since n = 4 and i
  // = 1 meet (4 - 1) % 3 == 0.
  if (!inteira.empty() && inteira[0] == '-') {
    sinal = "-";
    inteira.erase(0, 1);
  }
  if (milhares) {
    std::string agrupado;
    const std::size_t n = inteira.size();
    for (std::size_t i = 0; i < n; ++i) {
      // A separator goes before each digit that has a multiple of three digits after it, so
      // 1234567 gives 1.234.567 with a dot as separator.
      if (i > 0 && (n - i) % 3 == 0) {
        agrupado += regional.SeparadorMilhar;
      }
      agrupado += inteira[i];
    }
    inteira = agrupado;
  }
  std::string resultado = sinal + inteira;
  // Zero decimal places leave no point in fmt's output, so no decimal separator is added.
  if (!fracao.empty()) {
    resultado += regional.SeparadorDecimal;
    resultado += fracao;
  }
  return resultado;
}

std::string RealCurto(double valor, const TFormatoRegional& regional) {
  std::string texto = fmt::format("{}", valor);
  // fmt prints the shortest text that reads back as the same double, such as 0.1, and that text
  // then gets the regional separator.
  std::replace(texto.begin(), texto.end(), '.', regional.SeparadorDecimal);
  return texto;
}

std::string Alinhar(std::string texto, std::size_t largura, bool esquerda) {
  if (texto.size() >= largura) {
    return texto;
  }
  // Widths count bytes, not characters, so a multibyte letter takes more than one column of the
  // width.
  const std::string brancos(largura - texto.size(), ' ');
  return esquerda ? texto + brancos : brancos + texto;
}

std::optional<std::string> FormatarArgumento(char tipo, const TParametroMsg::Valor& valor,
                                             std::optional<int> precisao,
                                             const TFormatoRegional& regional) {
  const auto* inteiro = std::get_if<long long>(&valor);
  const auto* real = std::get_if<double>(&valor);
  switch (tipo) {
    case 'd':
    case 'u': {
      // None tells the caller that the argument does not suit the type, and the caller then copies
      // the specifier as written.
      if (!inteiro) {
        return std::nullopt;
      }
      long long v = *inteiro;
      if (tipo == 'u' && v < 0) {
        // Under u a negative value prints as its unsigned long long image, so -1 gives
        // 18446744073709551615, and the precision is not applied.
        return fmt::format("{}", static_cast<unsigned long long>(v));
      }
      std::string digitos = fmt::format(
          "{}", v < 0 ? -static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v));
      if (precisao && digitos.size() < static_cast<std::size_t>(*precisao)) {
        digitos.insert(0, static_cast<std::size_t>(*precisao) - digitos.size(), '0');
      }
      return (v < 0 ? "-" : "") + digitos;
    }
    case 'x': {
      if (!inteiro) {
        return std::nullopt;
      }
      // Upper-case hex of the two's-complement bits, so 255 with .4 gives 00FF.
      std::string digitos = fmt::format("{:X}", static_cast<unsigned long long>(*inteiro));
      if (precisao && digitos.size() < static_cast<std::size_t>(*precisao)) {
        digitos.insert(0, static_cast<std::size_t>(*precisao) - digitos.size(), '0');
      }
      return digitos;
    }
    case 'f':
    case 'n':
    case 'e':
    case 'g': {
      if (!inteiro && !real) {
        return std::nullopt;
      }
      const double v = real ? *real : static_cast<double>(*inteiro);
      if (tipo == 'f' || tipo == 'n') {
        return NumeroReal(v, precisao.value_or(2), tipo == 'n', regional);
      }
      char buffer[64];
      const int casas = precisao.value_or(15);
      // For e the precision counts significant digits, hence one fewer after the point: 1234.5
      // with .3 prints 1.23E+03. For g the default is 15 significant digits, and never fewer than
      // 1.
      std::snprintf(buffer, sizeof buffer, tipo == 'e' ? "%.*E" : "%.*G",
                    tipo == 'e' ? std::max(casas - 1, 0) : std::max(casas, 1), v);
      std::string texto = buffer;
      std::replace(texto.begin(), texto.end(), '.', regional.SeparadorDecimal);
      return texto;
    }
    case 's': {
      std::string texto;
      if (const auto* s = std::get_if<std::string>(&valor)) {
        texto = *s;
      } else if (inteiro) {
        texto = fmt::format("{}", *inteiro);
      } else {
        texto = RealCurto(*real, regional);
      }
      // The precision cuts the text to that many bytes.
      if (precisao && texto.size() > static_cast<std::size_t>(*precisao)) {
        texto.resize(static_cast<std::size_t>(*precisao));
      }
      return texto;
    }
    default:
      return std::nullopt;
  }
}

bool Digito(char c) {
  return c >= '0' && c <= '9';
}

// Widths and precisions beyond this are taken as this.
constexpr std::size_t kLarguraMaxima = 1024;

int DiasNoMes(int ano, int mes) {
  static constexpr int dias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A year divisible by 100 but not by 400 keeps a 28-day February.
  if (mes == 2 && ((ano % 4 == 0 && ano % 100 != 0) || ano % 400 == 0)) {
    return 29;
  }
  // mes must lie in 1 to 12; LerDataCurta checks the month before calling.
  return dias[mes - 1];
}

}  // namespace

std::string TParametroMsg::Texto() const {
  if (const auto* s = std::get_if<std::string>(&valor_)) {
    return *s;
  }
  if (const auto* n = std::get_if<long long>(&valor_)) {
    return fmt::format("{}", *n);
  }
  return RealCurto(std::get<double>(valor_), FormatoRegional());
}

std::string MaiusculasLocal(std::string_view texto) {
  std::string saida;
  saida.reserve(texto.size());
  for (std::size_t pos = 0; pos < texto.size();) {
    const CodePoint cp = Decodificar(texto, pos);
    if (cp.valido) {
      // ação becomes AÇÃO: each two-byte letter is decoded, raised and encoded again.
      Codificar(Maiuscula(cp.valor), saida);
    } else {
      saida += texto[pos];
    }
    pos += cp.tamanho;
  }
  return saida;
}

std::string_view ApararInicio(std::string_view texto) {
  std::size_t i = 0;
  // Any byte up to 0x20 counts as blank, control characters included. Every byte of a multibyte
  // letter is above 0x7F, so none is ever trimmed.
  while (i < texto.size() && static_cast<unsigned char>(texto[i]) <= ' ') {
    ++i;
  }
  // The view points into the caller's text, which must outlive it.
  return texto.substr(i);
}

std::string_view ApararFim(std::string_view texto) {
  std::size_t n = texto.size();
  while (n > 0 && static_cast<unsigned char>(texto[n - 1]) <= ' ') {
    --n;
  }
  return texto.substr(0, n);
}

std::string_view Aparar(std::string_view texto) {
  return ApararFim(ApararInicio(texto));
}

std::string TrocarMarcasLinha(std::string_view texto) {
  std::string saida;
  saida.reserve(texto.size());
  for (std::size_t i = 0; i < texto.size(); ++i) {
    if (texto[i] == '^' && i + 1 < texto.size() && (texto[i + 1] == 'M' || texto[i + 1] == 'm')) {
      saida += '\r';
      ++i;
    } else {
      saida += texto[i];
    }
  }
  return saida;
}

std::string MarcarQuebrasLinha(std::string_view texto) {
  std::string saida;
  saida.reserve(texto.size());
  for (std::size_t i = 0; i < texto.size(); ++i) {
    if (texto[i] == '\r') {
      saida += "^M";
      if (i + 1 < texto.size() && texto[i + 1] == '\n') {
        // CR LF, a lone CR and a lone LF each become one ^M, so a\r\nb\nc gives a^Mb^Mc;
        // TrocarMarcasLinha turns each of them back into a lone CR.
        ++i;
      }
    } else if (texto[i] == '\n') {
      saida += "^M";
    } else {
      saida += texto[i];
    }
  }
  return saida;
}

std::string PreencherParametros(std::string_view texto, const TParametrosMsg& parametros) {
  std::string saida(texto);
  std::size_t inicio = 0;
  for (const auto& parametro : parametros) {
    const std::size_t pos = saida.find("%s", inicio);
    if (pos == std::string::npos) {
      break;
    }
    const std::string valor = parametro.Texto();
    saida.replace(pos, 2, valor);
    // The next search starts after the inserted value, so a %s inside a value is never replaced.
    // Extra parameters are ignored, and extra %s are left as they are.
    inicio = pos + valor.size();
  }
  return saida;
}

std::string FormatarMensagem(std::string_view formato, const TParametrosMsg& argumentos) {
  // Copied once, so every specifier in the message uses the same separators even if another thread
  // changes them.
  const TFormatoRegional regional = FormatoRegional();
  std::string saida;
  std::size_t proximo = 0;
  std::size_t i = 0;
  while (i < formato.size()) {
    if (formato[i] != '%') {
      saida += formato[i++];
      continue;
    }
    const std::size_t inicio = i++;
    if (i < formato.size() && formato[i] == '%') {
      saida += '%';
      ++i;
      continue;
    }
    // index ":"
    std::size_t j = i;
    while (j < formato.size() && Digito(formato[j])) {
      ++j;
    }
    std::optional<std::size_t> indice;
    if (j > i && j < formato.size() && formato[j] == ':') {
      std::size_t valor = 0;
      const auto [fim, erro] = std::from_chars(formato.data() + i, formato.data() + j, valor);
      // An index that does not fit in size_t becomes argumentos.size(), which is out of range, so
      // its specifier is copied as written.
      indice = (erro == std::errc() && fim == formato.data() + j) ? valor : argumentos.size();
      i = j + 1;
    }
    bool esquerda = false;
    if (i < formato.size() && formato[i] == '-') {
      esquerda = true;
      ++i;
    }
    std::size_t largura = 0;
    while (i < formato.size() && Digito(formato[i])) {
      // Clamping at each digit keeps the value from overflowing, however many digits are given.
      largura = std::min<std::size_t>(largura * 10 + static_cast<std::size_t>(formato[i++] - '0'),
                                      kLarguraMaxima);
    }
    std::optional<int> precisao;
    if (i < formato.size() && formato[i] == '.') {
      ++i;
      int p = 0;
      while (i < formato.size() && Digito(formato[i])) {
        p = std::min(p * 10 + (formato[i++] - '0'), static_cast<int>(kLarguraMaxima));
      }
      precisao = p;
    }
    if (i >= formato.size()) {
      // A specifier cut off by the end of the format is copied as written.
      saida += formato.substr(inicio);
      break;
    }
    // Setting bit 0x20 lowers the case of a letter, so D and X act as d and x.
    const char tipo = static_cast<char>(formato[i] | 0x20);
    ++i;
    const std::size_t arg = indice.value_or(proximo);
    std::optional<std::string> texto;
    if (arg < argumentos.size()) {
      texto = FormatarArgumento(tipo, argumentos[arg].Conteudo(), precisao, regional);
    }
    if (!texto) {
      saida += formato.substr(inicio, i - inicio);
      // A failed specifier is copied as written and does not advance the automatic argument
      // position.
      continue;
    }
    // Automatic numbering continues after the last argument used, so %1:s %s with A, B, C gives B
    // C.
    proximo = arg + 1;
    saida += Alinhar(std::move(*texto), largura, esquerda);
  }
  return saida;
}

TFormatoRegional FormatoRegional() {
  std::lock_guard lock(MutexRegional());
  return Regional();
}

void SetFormatoRegional(const TFormatoRegional& formato) {
  std::lock_guard lock(MutexRegional());
  Regional() = formato;
}

std::string FormatarDataCurta(const DateTime& data) {
  const std::string formato = FormatoRegional().DataCurta;
  std::string saida;
  for (std::size_t i = 0; i < formato.size();) {
    const char c = static_cast<char>(formato[i] | 0x20);
    if (c != 'd' && c != 'm' && c != 'y') {
      saida += formato[i++];
      continue;
    }
    std::size_t n = 0;
    while (i < formato.size() && static_cast<char>(formato[i] | 0x20) == c) {
      ++n;
      ++i;
    }
    if (c == 'y') {
      // A run of one or two y prints the year modulo 100 in two digits, and a longer run prints
      // four digits. A single d or m prints no leading zero, so day 5 is 5 under d and 05 under
      // dd.
      saida += n <= 2 ? fmt::format("{:02}", data.year % 100) : fmt::format("{:04}", data.year);
    } else {
      const int valor = c == 'd' ? data.day : data.month;
      saida += n == 1 ? fmt::format("{}", valor) : fmt::format("{:02}", valor);
    }
  }
  return saida;
}

std::optional<DateTime> LerDataCurta(std::string_view texto) {
  // The order of day, month and year in the format; the text gives three
  // numbers separated by anything else.
  std::string ordem;
  for (char c : FormatoRegional().DataCurta) {
    c = static_cast<char>(c | 0x20);
    // Only the first appearance of each letter counts, so dd/mm/yyyy gives the order dmy.
    if ((c == 'd' || c == 'm' || c == 'y') && ordem.find(c) == std::string::npos) {
      ordem += c;
    }
  }
  if (ordem.size() != 3) {
    return std::nullopt;
  }
  std::vector<std::string> numeros;
  std::string atual;
  const std::string_view aparado = Aparar(texto);
  for (char c : aparado) {
    if (Digito(c)) {
      atual += c;
    } else {
      if (atual.empty()) {
        // Two separators in a row, or one at the start, leave an empty group, and the text is
        // rejected.
        return std::nullopt;
      }
      numeros.push_back(atual);
      atual.clear();
    }
  }
  if (!atual.empty()) {
    numeros.push_back(atual);
  }
  // A separator at the end leaves only two groups and is rejected here.
  if (numeros.size() != 3) {
    return std::nullopt;
  }
  DateTime data;
  data.hour = data.minute = data.second = data.millisecond = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    // Groups of more than four digits are rejected, which also keeps stoi within int range.
    if (numeros[k].size() > 4) {
      return std::nullopt;
    }
    const int valor = std::stoi(numeros[k]);
    switch (ordem[k]) {
      case 'd':
        data.day = valor;
        break;
      case 'm':
        data.month = valor;
        break;
      default:
        // A year of one or two digits goes in the 2000s when below 50, and in the 1900s from 50
        // on.
        data.year = numeros[k].size() <= 2 ? (valor < 50 ? 2000 + valor : 1900 + valor) : valor;
        break;
    }
  }
  // Short-circuit evaluation checks the month before DiasNoMes is reached.
  if (data.year < 1 || data.month < 1 || data.month > 12 || data.day < 1 ||
      data.day > DiasNoMes(data.year, data.month)) {
    return std::nullopt;
  }
  return data;
}

}  // namespace vx::framework
