/*
 * Spells a monetary amount in words, in Brazilian Portuguese, Angolan Portuguese or Mexican
 * Spanish. Extenso picks the language's converter. DigitosDoValor rounds the absolute value to
 * cents and lays it out as fixed-width digit text. GruposInteiros then spells each three-digit
 * group with the language's ConverterCentena function and adds scale words, and the currency and
 * cents words follow. Values of one trillion or more, NaN and unknown languages raise EExtenso.
 * RemoverAcentos can finally strip the accents code point by code point.
 */
#include "vxframework/utils/Extenso.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <system_error>
#include <vector>

namespace vx::framework {
namespace {

// The words of one language variant.
struct Idioma {
  // The word tables are indexed by a single digit: centenas by the hundreds digit, dezenas by the
  // tens digit, unidades by the units digit, and dez by the units digit when the tens digit is 1.
  const TabelaPalavras& centenas;
  const TabelaPalavras& dezenas;
  const TabelaPalavras& dez;
  const TabelaPalavras& unidades;
  std::string_view cento;          // hundred when more follows
  std::string_view juncaoUnidade;  // between tens and units: " E " or " Y "
};

constexpr Idioma kPT_BR{Centenas_PT_BR, Dezenas_PT_BR, Dez_PT_BR, Unidades_PT_BR, "CENTO", " E "};
constexpr Idioma kPT_AO{Centenas_PT_AO, Dezenas_PT_AO, Dez_PT_AO, Unidades_PT_AO, "CENTO", " E "};
constexpr Idioma kES_MX{Centenas_ES_MX, Dezenas_ES_MX, Dez_ES_MX, Unidades_ES_MX, "CIENTO", " Y "};

// Scale words after the billions, millions and thousands groups.
struct Escalas {
  // Each scale word starts with a blank so it can be appended straight after a group's words.
  std::string_view bilhao, bilhoes, milhao, milhoes, mil;
};

constexpr Escalas kEscalasPT{" BILHÃO", " BILHÕES", " MILHÃO", " MILHÕES", " MIL"};
constexpr Escalas kEscalasES{" BILLON", " BILLONES", " MILLON", " MILLONES", " MIL"};

struct Moeda {
  // de is used when the thousands and units groups are all zero, so 1,000,000.00 takes " DE REAIS"
  // while 1,000,001.00 takes " REAIS".
  std::string_view singular, de, plural, centavo, centavos;
};

constexpr Moeda kReal{" REAL", " DE REAIS", " REAIS", "CENTAVO", "CENTAVOS"};
constexpr Moeda kKwanza{" KWANZA", " DE KWANZAS", " KWANZAS", "CENTIMO", "CENTIMOS"};

// Compared as !(absoluto < kLimite), so NaN and infinity are rejected as well.
constexpr double kLimite = 1e12;                               // one trillion
// Checked again after rounding: 999999999999.995 passes the first test but rounds to exactly this
// many cents.
constexpr std::int64_t kLimiteCentavos = 100'000'000'000'000;  // the same in cents

struct Digitos {
  // The integer part, twelve digits, a separator and the cents: the four
  // groups are at 0, 3, 6 and 9, the cents at 13.
  std::string texto;
  std::int64_t inteiro = 0;
  int centavos = 0;

  // Grupo(0) holds billions, 1 millions, 2 thousands and 3 units; the '.' sits at 12.
  std::string_view Grupo(int indice) const { return std::string_view(texto).substr(indice * 3, 3); }
  std::string_view Centavos() const { return std::string_view(texto).substr(13, 2); }
  bool ZeroNosMilhares() const { return texto.compare(6, 6, "000000") == 0; }
  bool Zero() const { return inteiro == 0 && centavos == 0; }
};

[[noreturn]] void ValorForaDoLimite(double valor) {
  throw EExtenso(fmt::format(
      "O valor {:.2f} não pode ser escrito por extenso: a função uExtenso.Extenso() aceita "
      "valores abaixo de um trilhão.",
      valor));
}

// A non-negative amount below the limit in whole cents, rounded half up on
// its decimal form: the shortest text that reads back as the same double
// (the amount as it was written, for one that came from a text). So 1.005
// gives 101 as 2.675 gives 268, although neither is exact in binary and
// 1.005 times 100 lands just below the half.
std::int64_t CentavosArredondados(double absoluto) {
  // std::to_chars with chars_format::fixed and no precision writes the shortest text that reads
  // back as the same double; the fallback only runs if that fails.
  char texto[400];  // the longest fixed form is a subnormal's, about 330 characters
  const auto [fim, erro] =
      std::to_chars(texto, texto + sizeof texto, absoluto, std::chars_format::fixed);
  if (erro != std::errc()) {
    return std::llround(absoluto * 100.0);
  }
  const std::string_view decimal(texto, static_cast<std::size_t>(fim - texto));
  const std::size_t ponto = decimal.find('.');
  const std::string_view inteiro = decimal.substr(0, ponto);
  const std::string_view fracao =
      ponto == std::string_view::npos ? std::string_view() : decimal.substr(ponto + 1);
  std::int64_t centavos = 0;
  // Values that pass the limit check have at most twelve integer digits, so the sum times 100 fits
  // in int64.
  for (const char c : inteiro) {
    centavos = centavos * 10 + (c - '0');
  }
  for (std::size_t i = 0; i < 2; ++i) {
    centavos = centavos * 10 + (i < fracao.size() ? fracao[i] - '0' : 0);
  }
  // Only the third decimal digit decides the rounding. For 1.005, the text "1.005" gives 100 from
  // "1", "0", "0", and the '5' lifts it to 101.
  if (fracao.size() > 2 && fracao[2] >= '5') {
    ++centavos;
  }
  return centavos;
}

// The absolute value rounded to cents, as digits.
Digitos DigitosDoValor(double valor) {
  const double absoluto = std::fabs(valor);
  if (!(absoluto < kLimite)) {
    ValorForaDoLimite(valor);
  }
  const std::int64_t centavos = CentavosArredondados(absoluto);
  if (centavos >= kLimiteCentavos) {
    ValorForaDoLimite(valor);
  }
  Digitos d;
  d.inteiro = centavos / 100;
  d.centavos = static_cast<int>(centavos % 100);
  // For example, 1234.5 gives "000000001234.50": groups "000", "000", "001", "234" and cents "50".
  d.texto = fmt::format("{:012d}.{:02d}", d.inteiro, d.centavos);
  return d;
}

struct Tres {
  int a, b, c;
  std::string_view texto;
};

// Rejects any group that is not exactly three ASCII digits before the digits are used as table
// indexes.
Tres DigitosDoGrupo(std::string_view parte) {
  if (parte.size() != 3) {
    throw std::invalid_argument(
        fmt::format("O grupo \"{}\" não tem exatamente três dígitos.", parte));
  }
  for (const char ch : parte) {
    if (ch < '0' || ch > '9') {
      throw std::invalid_argument(fmt::format("O grupo \"{}\" não é formado por dígitos.", parte));
    }
  }
  return Tres{parte[0] - '0', parte[1] - '0', parte[2] - '0', parte};
}

std::string InicioDoGrupo(const Tres& g, const Idioma& idioma) {
  // The comparison is between texts. With a == 1, only "101" to "199" take cento, while exactly
  // "100" takes centenas[1].
  if (g.a == 1 && g.texto > "100") {
    return std::string(idioma.cento);
  }
  return std::string(idioma.centenas[static_cast<std::size_t>(g.a)]);
}

// PT-BR joins every word of the group with " E ".
std::string CentenaComE(std::string_view parte, const Idioma& idioma) {
  const Tres g = DigitosDoGrupo(parte);
  std::string texto = InicioDoGrupo(g, idioma);
  // Tens digit 1 means ten to nineteen: one word from dez, so no units word is added. For example,
  // "115" gives cento + " E " + dez[5].
  if (g.b == 1) {
    if (!texto.empty()) {
      texto += " E ";
    }
    texto += idioma.dez[static_cast<std::size_t>(g.c)];
    return texto;
  }
  // The join after the hundreds is written only when a tens word follows. For "105", the " E "
  // comes from the units branch instead.
  if (!texto.empty() && g.b > 0) {
    texto += " E ";
  }
  if (g.b > 1) {
    texto += idioma.dezenas[static_cast<std::size_t>(g.b)];
  }
  if (g.c > 0) {
    if (!texto.empty()) {
      texto += " E ";
    }
    texto += idioma.unidades[static_cast<std::size_t>(g.c)];
  }
  return texto;
}

// PT-AO and ES-MX put a blank after the hundreds and join only the units.
std::string CentenaComEspaco(std::string_view parte, const Idioma& idioma) {
  const Tres g = DigitosDoGrupo(parte);
  std::string texto = InicioDoGrupo(g, idioma);
  // A group with a non-zero hundreds digit always gets a blank after it, so "200" ends in a blank;
  // ConverterValorParaES_MX trims the ends of its result.
  if (g.b == 1) {
    if (g.a != 0) {
      texto += ' ';
    }
    texto += idioma.dez[static_cast<std::size_t>(g.c)];
    return texto;
  }
  if (g.a != 0) {
    texto += ' ';
  }
  if (g.b > 1) {
    texto += idioma.dezenas[static_cast<std::size_t>(g.b)];
  }
  if (g.c > 0) {
    if (!texto.empty()) {
      // juncaoUnidade goes before the units whenever anything precedes them, for example between
      // dezenas[2] and unidades[1] for "021".
      texto += idioma.juncaoUnidade;
    }
    texto += idioma.unidades[static_cast<std::size_t>(g.c)];
  }
  return texto;
}

using ConverterCentena = std::string (*)(std::string_view);

// The integer part's groups with their scale words. entreGrupos goes before
// every group but the first that has words; antesDasUnidades before the units
// group.
std::string GruposInteiros(const Digitos& d, ConverterCentena centena, const Escalas& escalas,
                           std::string_view entreGrupos, std::string_view antesDasUnidades) {
  std::string resultado;
  const std::string bilhoes = centena(d.Grupo(0));
  // Only the exact group "001" takes the singular scale word, for billions here and for millions
  // below; thousands always use escalas.mil.
  if (d.Grupo(0) == "001") {
    resultado = bilhoes + std::string(escalas.bilhao);
  } else if (!bilhoes.empty()) {
    resultado = bilhoes + std::string(escalas.bilhoes);
  }
  const std::string milhoes = centena(d.Grupo(1));
  if (!milhoes.empty()) {
    if (!resultado.empty()) {
      resultado += entreGrupos;
    }
    resultado += milhoes;
    resultado += d.Grupo(1) == "001" ? escalas.milhao : escalas.milhoes;
  }
  const std::string milhares = centena(d.Grupo(2));
  if (!milhares.empty()) {
    if (!resultado.empty()) {
      resultado += entreGrupos;
    }
    resultado += milhares;
    resultado += escalas.mil;
  }
  const std::string unidades = centena(d.Grupo(3));
  // antesDasUnidades goes only before a non-empty units group, so 2,000,000 ends right after its
  // millions word.
  if (!unidades.empty()) {
    if (!resultado.empty()) {
      resultado += antesDasUnidades;
    }
    resultado += unidades;
  }
  return resultado;
}

std::string_view PalavraDaMoeda(const Digitos& d, std::string_view singular, std::string_view de,
                                std::string_view plural) {
  // The whole value, not a group, decides the singular form, so only an integer part of exactly 1
  // takes moeda.singular.
  if (d.inteiro == 1) {
    return singular;
  }
  return d.ZeroNosMilhares() ? de : plural;
}

std::string ValorEmPortugues(double valor, bool exibirMoeda, ConverterCentena centena,
                             const Moeda& moeda) {
  const Digitos d = DigitosDoValor(valor);
  if (d.Zero()) {
    return "ZERO";
  }
  std::string resultado;
  if (d.inteiro != 0) {
    // Without cents, the units group is joined with " E ". With cents, a comma goes there instead,
    // because the " E " is kept for the cents that follow.
    resultado = GruposInteiros(d, centena, kEscalasPT, ", ", d.centavos != 0 ? ", " : " E ");
    if (exibirMoeda) {
      resultado += PalavraDaMoeda(d, moeda.singular, moeda.de, moeda.plural);
    }
  }
  if (exibirMoeda) {
    // The two cents digits become a three-digit group by a leading "0", so "05" is spelled as
    // "005". Without currency, the cents are never written.
    const std::string centavos = centena("0" + std::string(d.Centavos()));
    if (!centavos.empty()) {
      if (!resultado.empty()) {
        resultado += " E ";
      }
      resultado += centavos;
      resultado += ' ';
      // The singular cents word is chosen by comparing the spelled cents to "UM", not by the cents
      // number.
      resultado += centavos == "UM" ? moeda.centavo : moeda.centavos;
    }
  }
  return resultado;
}

// Only ASCII blanks are trimmed; an all-blank text returns empty.
std::string SemBrancosNasPontas(std::string_view texto) {
  const auto inicio = texto.find_first_not_of(' ');
  if (inicio == std::string_view::npos) {
    return {};
  }
  const auto fim = texto.find_last_not_of(' ');
  return std::string(texto.substr(inicio, fim - inicio + 1));
}

// Code points of UTF-8 text; a byte that starts no valid sequence stands for
// itself (negative, so that it never matches a letter) and is copied back.
std::vector<std::int32_t> CodePoints(std::string_view texto) {
  std::vector<std::int32_t> pontos;
  std::size_t i = 0;
  while (i < texto.size()) {
    const auto byte = static_cast<unsigned char>(texto[i]);
    std::size_t tamanho = 1;
    std::int32_t ponto = byte;
    // Only the lead bytes C2–DF, E0–EF and F0–F4 open a sequence. C0, C1, F5–FF and stray
    // continuation bytes are marked invalid through tamanho = 0.
    if (byte >= 0xC2 && byte <= 0xDF) {
      tamanho = 2;
      ponto = byte & 0x1F;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      tamanho = 3;
      ponto = byte & 0x0F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      tamanho = 4;
      ponto = byte & 0x07;
    } else if (byte >= 0x80) {
      tamanho = 0;
    }
    bool valido = tamanho != 0 && i + tamanho <= texto.size();
    for (std::size_t k = 1; valido && k < tamanho; ++k) {
      const auto seguinte = static_cast<unsigned char>(texto[i + k]);
      valido = (seguinte & 0xC0) == 0x80;
      ponto = (ponto << 6) | (seguinte & 0x3F);
    }
    if (!valido) {
      // An invalid byte b is stored as -b-1, so byte 0 becomes -1 and never equals a code point.
      // AppendUtf8 reverses this to copy the byte back unchanged.
      pontos.push_back(-static_cast<std::int32_t>(byte) - 1);
      ++i;
      continue;
    }
    pontos.push_back(ponto);
    i += tamanho;
  }
  return pontos;
}

void AppendUtf8(std::string& destino, std::int32_t ponto) {
  if (ponto < 0) {
    destino += static_cast<char>(-(ponto + 1));
  } else if (ponto < 0x80) {
    destino += static_cast<char>(ponto);
  } else if (ponto < 0x800) {
    destino += static_cast<char>(0xC0 | (ponto >> 6));
    destino += static_cast<char>(0x80 | (ponto & 0x3F));
  } else if (ponto < 0x10000) {
    destino += static_cast<char>(0xE0 | (ponto >> 12));
    destino += static_cast<char>(0x80 | ((ponto >> 6) & 0x3F));
    destino += static_cast<char>(0x80 | (ponto & 0x3F));
  } else {
    destino += static_cast<char>(0xF0 | (ponto >> 18));
    destino += static_cast<char>(0x80 | ((ponto >> 12) & 0x3F));
    destino += static_cast<char>(0x80 | ((ponto >> 6) & 0x3F));
    destino += static_cast<char>(0x80 | (ponto & 0x3F));
  }
}

// Letters searched and their replacements, position by position.
constexpr std::string_view kComAcento = "ÀÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜÝàáâãäåæçèéêëìíîïñòóôõöùúûüýÿ";
// Each code point of kComAcento is replaced by the one at the same position in kSemAcento. Both
// are compared as code points because the accented letters take two bytes in UTF-8.
constexpr std::string_view kSemAcento = "AAAAAAAACEEEEIIIINOOOOOUUUUYaaaaaaaceeeeiiiinooooouuuuyy";

}  // namespace

std::string ConverterCentena_PT_BR(std::string_view Parte) {
  return CentenaComE(Parte, kPT_BR);
}

std::string ConverterCentena_PT_AO(std::string_view Parte) {
  return CentenaComEspaco(Parte, kPT_AO);
}

std::string ConverterCentena_ES_MX(std::string_view Parte) {
  return CentenaComEspaco(Parte, kES_MX);
}

std::string ConverterValorParaPT_BR(double Valor, bool pbExibirMoeda) {
  return ValorEmPortugues(Valor, pbExibirMoeda, ConverterCentena_PT_BR, kReal);
}

std::string ConverterValorParaPT_AO(double Valor, bool pbExibirMoeda) {
  return ValorEmPortugues(Valor, pbExibirMoeda, ConverterCentena_PT_AO, kKwanza);
}

std::string ConverterValorParaES_MX(double Valor, bool pbExibirMoeda) {
  // Spanish handles zero itself: an all-zero amount gives "ZERO", while an integer part of zero
  // with cents gives "CERO PESOS".
  const Digitos d = DigitosDoValor(Valor);
  if (d.Zero()) {
    return pbExibirMoeda ? "ZERO PESOS" : "ZERO";
  }
  std::string resultado;
  if (d.inteiro != 0) {
    resultado = GruposInteiros(d, ConverterCentena_ES_MX, kEscalasES, " ", " ");
    if (pbExibirMoeda) {
      resultado = SemBrancosNasPontas(resultado);
      resultado += PalavraDaMoeda(d, " PESO", " DE PESOS", " PESOS");
    }
  } else {
    resultado = pbExibirMoeda ? "CERO PESOS" : "CERO";
  }
  if (pbExibirMoeda) {
    resultado = SemBrancosNasPontas(resultado);
    if (d.centavos != 0) {
      // Cents are always written as two digits over 100, so 1.05 ends in " PESO 05/100 M.N.".
      resultado += fmt::format(" {}/100 M.N.", d.Centavos());
    } else {
      resultado += " 00/100 M.N.";
    }
  }
  return resultado;
}

std::string RemoverAcentos(std::string_view text) {
  // The local statics are built once, on the first call; each code point of text is then searched
  // linearly in comAcento, and the first match wins.
  static const std::vector<std::int32_t> comAcento = CodePoints(kComAcento);
  static const std::vector<std::int32_t> semAcento = CodePoints(kSemAcento);
  std::string resultado;
  resultado.reserve(text.size());
  for (const std::int32_t ponto : CodePoints(text)) {
    std::int32_t saida = ponto;
    for (std::size_t i = 0; i < comAcento.size(); ++i) {
      if (comAcento[i] == ponto) {
        saida = semAcento[i];
        break;
      }
    }
    AppendUtf8(resultado, saida);
  }
  return resultado;
}

std::string Extenso(double pnValor, std::string_view psIdioma, bool pbExibirMoeda,
                    bool pbUsarAcento) {
  std::string resultado;
  // An empty language selects PT-BR; any other unknown name throws EExtenso before any conversion
  // runs.
  if (psIdioma == "ES-MX") {
    resultado = ConverterValorParaES_MX(pnValor, pbExibirMoeda);
  } else if (psIdioma == "PT-AO") {
    resultado = ConverterValorParaPT_AO(pnValor, pbExibirMoeda);
  } else if (psIdioma == "PT-BR" || psIdioma.empty()) {
    resultado = ConverterValorParaPT_BR(pnValor, pbExibirMoeda);
  } else {
    throw EExtenso(fmt::format("O idioma {} não é válido na função uExtenso.Extenso().", psIdioma));
  }
  // Accents are removed only after the whole phrase is built, so scale words such as " BILHÕES"
  // lose their accents too.
  if (!pbUsarAcento) {
    resultado = RemoverAcentos(resultado);
  }
  return resultado;
}

}  // namespace vx::framework
