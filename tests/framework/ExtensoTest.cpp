/*
 * Tests Extenso, which spells a money amount in words for the PT-BR, PT-AO and ES-MX variants,
 * together with the helpers it rests on. Table cases pass the amount, language code, currency flag
 * and accent flag, then compare the exact text, blanks included. Further tests check half-cent
 * rounding, the per-variant entry points against dispatch by code, and the refusal of unknown
 * codes and of amounts of one trillion or more. Others check RemoverAcentos and the three-digit
 * group spellers, the latter over every group from 000 to 999. An empty code behaves as PT-BR.
 */
#include "vxframework/utils/Extenso.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace vx::framework {
namespace {

// One Extenso call and its exact expected text, blanks included; moeda and acento are passed as
// the third and fourth arguments.
struct CasoExtenso {
  double valor;
  const char* idioma;
  bool moeda;
  bool acento;
  const char* esperado;
};

// gtest finds this overload by argument-dependent lookup and prints a failing case as, e.g.,
// 'PT-BR 1500.5 com moeda' instead of raw bytes.
void PrintTo(const CasoExtenso& c, std::ostream* os) {
  *os << c.idioma << " " << c.valor << (c.moeda ? " com moeda" : " sem moeda")
      << (c.acento ? "" : " sem acento");
}

class ExtensoCasos : public ::testing::TestWithParam<CasoExtenso> {};

TEST_P(ExtensoCasos, SpellsTheAmount) {
  // In PT-BR the joiners depend on more than the groups. 1500 reads UM MIL E QUINHENTOS REAIS, but
  // 1500.50 reads UM MIL, QUINHENTOS REAIS E CINQUENTA CENTAVOS. 1000001 joins with E while
  // 1000000001.10 uses a comma. DE comes before REAIS only after a whole million or billion, as in
  // DOIS MILHÕES DE REAIS.
  const CasoExtenso& c = GetParam();
  // Rounding to cents comes first: 0.125 gives TREZE CENTAVOS, 0.004 gives ZERO and 0.999 gives
  // the singular UM REAL. Without currency words the cents are dropped, so 12.50 reads DOZE and
  // 0.50 an empty string, while 0 reads ZERO either way.
  EXPECT_EQ(Extenso(c.valor, c.idioma, c.moeda, c.acento), c.esperado);
}

// The reference amounts, currency words on and accents kept unless said.
INSTANTIATE_TEST_SUITE_P(
    PT_BR, ExtensoCasos,
    ::testing::Values(
        CasoExtenso{1, "PT-BR", true, true, "UM REAL"},
        CasoExtenso{2, "PT-BR", true, true, "DOIS REAIS"},
        CasoExtenso{0.01, "PT-BR", true, true, "UM CENTAVO"},
        CasoExtenso{21, "PT-BR", true, true, "VINTE E UM REAIS"},
        CasoExtenso{100, "PT-BR", true, true, "CEM REAIS"},
        CasoExtenso{101, "PT-BR", true, true, "CENTO E UM REAIS"},
        CasoExtenso{1500, "PT-BR", true, true, "UM MIL E QUINHENTOS REAIS"},
        CasoExtenso{1500.50, "PT-BR", true, true, "UM MIL, QUINHENTOS REAIS E CINQUENTA CENTAVOS"},
        CasoExtenso{2000000, "PT-BR", true, true, "DOIS MILHÕES DE REAIS"},
        CasoExtenso{1000000.01, "PT-BR", true, true, "UM MILHÃO DE REAIS E UM CENTAVO"},
        CasoExtenso{1234567.89, "PT-BR", true, true,
                    "UM MILHÃO, DUZENTOS E TRINTA E QUATRO MIL, QUINHENTOS E SESSENTA E SETE "
                    "REAIS E OITENTA E NOVE CENTAVOS"},
        CasoExtenso{12.50, "PT-BR", false, true, "DOZE"},
        CasoExtenso{0.50, "PT-BR", false, true, ""},
        CasoExtenso{123.45, "PT-BR", true, true,
                    "CENTO E VINTE E TRÊS REAIS E QUARENTA E CINCO CENTAVOS"},
        CasoExtenso{0, "PT-BR", true, true, "ZERO"}, CasoExtenso{0, "PT-BR", false, true, "ZERO"},
        CasoExtenso{0, "", true, true, "ZERO"}, CasoExtenso{3, "", true, true, "TRÊS REAIS"},
        CasoExtenso{1000, "PT-BR", true, true, "UM MIL REAIS"},
        CasoExtenso{1001000, "PT-BR", true, true, "UM MILHÃO, UM MIL REAIS"},
        CasoExtenso{1000001, "PT-BR", true, true, "UM MILHÃO E UM REAIS"},
        CasoExtenso{1000000000, "PT-BR", true, true, "UM BILHÃO DE REAIS"},
        CasoExtenso{2500000000, "PT-BR", true, true, "DOIS BILHÕES, QUINHENTOS MILHÕES DE REAIS"},
        CasoExtenso{1000000001.10, "PT-BR", true, true, "UM BILHÃO, UM REAIS E DEZ CENTAVOS"},
        CasoExtenso{999999999999.99, "PT-BR", true, true,
                    "NOVECENTOS E NOVENTA E NOVE BILHÕES, NOVECENTOS E NOVENTA E NOVE MILHÕES, "
                    "NOVECENTOS E NOVENTA E NOVE MIL, NOVECENTOS E NOVENTA E NOVE REAIS E "
                    "NOVENTA E NOVE CENTAVOS"},
        CasoExtenso{1234567.89, "PT-BR", false, true,
                    "UM MILHÃO, DUZENTOS E TRINTA E QUATRO MIL, QUINHENTOS E SESSENTA E SETE"},
        CasoExtenso{2000000, "PT-BR", true, false, "DOIS MILHOES DE REAIS"},
        CasoExtenso{1000000003, "PT-BR", true, false, "UM BILHAO E TRES REAIS"},
        // Negative amounts read as their absolute value, singular included.
        CasoExtenso{-1, "PT-BR", true, true, "UM REAL"},
        CasoExtenso{-2.5, "PT-BR", true, true, "DOIS REAIS E CINQUENTA CENTAVOS"},
        CasoExtenso{-0.01, "PT-BR", true, true, "UM CENTAVO"},
        // Rounded to cents before anything is judged.
        CasoExtenso{0.999, "PT-BR", true, true, "UM REAL"},
        CasoExtenso{0.999, "PT-BR", false, true, "UM"},
        CasoExtenso{1.999, "PT-BR", true, true, "DOIS REAIS"},
        CasoExtenso{1499.999, "PT-BR", true, true, "UM MIL E QUINHENTOS REAIS"},
        CasoExtenso{-0.999, "PT-BR", true, true, "UM REAL"},
        CasoExtenso{0.004, "PT-BR", true, true, "ZERO"},
        CasoExtenso{0.005, "PT-BR", true, true, "UM CENTAVO"},
        CasoExtenso{0.125, "PT-BR", true, true, "TREZE CENTAVOS"}));

// Half cents round up on the amount as written, whatever its binary value:
// 1.005, 1.015, 0.285 and 9.995 times 100 fall just below the half, 2.675
// and 8.345 times 100 on or above it.
INSTANTIATE_TEST_SUITE_P(
    MeioCentavo, ExtensoCasos,
    ::testing::Values(
        CasoExtenso{1.005, "PT-BR", true, true, "UM REAL E UM CENTAVO"},
        CasoExtenso{2.675, "PT-BR", true, true, "DOIS REAIS E SESSENTA E OITO CENTAVOS"},
        CasoExtenso{1.015, "PT-BR", true, true, "UM REAL E DOIS CENTAVOS"},
        CasoExtenso{0.285, "PT-BR", true, true, "VINTE E NOVE CENTAVOS"},
        CasoExtenso{8.345, "PT-BR", true, true, "OITO REAIS E TRINTA E CINCO CENTAVOS"},
        CasoExtenso{9.995, "PT-BR", true, true, "DEZ REAIS"},
        CasoExtenso{-1.005, "PT-BR", true, true, "UM REAL E UM CENTAVO"},
        CasoExtenso{1234567.895, "PT-BR", true, true,
                    "UM MILHÃO, DUZENTOS E TRINTA E QUATRO MIL, QUINHENTOS E SESSENTA E SETE "
                    "REAIS E NOVENTA CENTAVOS"},
        // Below the half, however little, stays below.
        CasoExtenso{1.0049, "PT-BR", true, true, "UM REAL"},
        CasoExtenso{1.00499999999, "PT-BR", true, true, "UM REAL"},
        CasoExtenso{2.6749999999999, "PT-BR", true, true, "DOIS REAIS E SESSENTA E SETE CENTAVOS"},
        CasoExtenso{1.005, "PT-AO", true, true, "UM KWANZA E UM CENTIMO"},
        CasoExtenso{1.015, "ES-MX", true, true, "UN PESO 02/100 M.N."},
        CasoExtenso{0.285, "ES-MX", true, true, "CERO PESOS 29/100 M.N."},
        CasoExtenso{9.995, "ES-MX", true, true, "DIEZ PESOS 00/100 M.N."}));

// PT-AO differs from PT-BR in its currency words, KWANZA and CENTIMO, and in its hundreds. No E
// follows a hundreds word, so 123.45 reads CENTO VINTE E TRÊS, except when the tens digit is 0;
// then the E comes after two blanks, as in 101 CENTO  E UM. Accents off turn TRÊS into TRES and
// BILHÃO into BILHAO.
INSTANTIATE_TEST_SUITE_P(
    PT_AO, ExtensoCasos,
    ::testing::Values(
        CasoExtenso{1, "PT-AO", true, true, "UM KWANZA"},
        CasoExtenso{2, "PT-AO", true, true, "DOIS KWANZAS"},
        CasoExtenso{0.01, "PT-AO", true, true, "UM CENTIMO"},
        CasoExtenso{21, "PT-AO", true, true, "VINTE E UM KWANZAS"},
        // A blank follows the hundreds word even when nothing else does.
        CasoExtenso{100, "PT-AO", true, true, "CEM  KWANZAS"},
        CasoExtenso{101, "PT-AO", true, true, "CENTO  E UM KWANZAS"},
        CasoExtenso{1500, "PT-AO", true, true, "UM MIL E QUINHENTOS  KWANZAS"},
        CasoExtenso{1500.50, "PT-AO", true, true,
                    "UM MIL, QUINHENTOS  KWANZAS E CINQUENTA CENTIMOS"},
        CasoExtenso{2000000, "PT-AO", true, true, "DOIS MILHÕES DE KWANZAS"},
        CasoExtenso{1000000.01, "PT-AO", true, true, "UM MILHÃO DE KWANZAS E UM CENTIMO"},
        CasoExtenso{1234567.89, "PT-AO", true, true,
                    "UM MILHÃO, DUZENTOS TRINTA E QUATRO MIL, QUINHENTOS SESSENTA E SETE "
                    "KWANZAS E OITENTA E NOVE CENTIMOS"},
        CasoExtenso{12.50, "PT-AO", false, true, "DOZE"},
        CasoExtenso{0.50, "PT-AO", false, true, ""},
        CasoExtenso{123.45, "PT-AO", true, true,
                    "CENTO VINTE E TRÊS KWANZAS E QUARENTA E CINCO CENTIMOS"},
        CasoExtenso{123.45, "PT-AO", true, false,
                    "CENTO VINTE E TRES KWANZAS E QUARENTA E CINCO CENTIMOS"},
        CasoExtenso{0, "PT-AO", true, true, "ZERO"},
        CasoExtenso{-1, "PT-AO", true, true, "UM KWANZA"},
        CasoExtenso{0.999, "PT-AO", true, true, "UM KWANZA"},
        CasoExtenso{1000000000, "PT-AO", true, false, "UM BILHAO DE KWANZAS"}));

INSTANTIATE_TEST_SUITE_P(
    ES_MX, ExtensoCasos,
    ::testing::Values(
        CasoExtenso{1, "ES-MX", true, true, "UN PESO 00/100 M.N."},
        CasoExtenso{2, "ES-MX", true, true, "DOS PESOS 00/100 M.N."},
        CasoExtenso{0.01, "ES-MX", true, true, "CERO PESOS 01/100 M.N."},
        CasoExtenso{21, "ES-MX", true, true, "VEINTE Y UN PESOS 00/100 M.N."},
        CasoExtenso{100, "ES-MX", true, true, "CIEN PESOS 00/100 M.N."},
        CasoExtenso{101, "ES-MX", true, true, "CIENTO  Y UN PESOS 00/100 M.N."},
        CasoExtenso{1500, "ES-MX", true, true, "UN MIL QUINIENTOS PESOS 00/100 M.N."},
        CasoExtenso{1500.50, "ES-MX", true, true, "UN MIL QUINIENTOS PESOS 50/100 M.N."},
        CasoExtenso{2000000, "ES-MX", true, true, "DOS MILLONES DE PESOS 00/100 M.N."},
        CasoExtenso{1000000.01, "ES-MX", true, true, "UN MILLON DE PESOS 01/100 M.N."},
        CasoExtenso{1234567.89, "ES-MX", true, true,
                    "UN MILLON DOSCIENTOS TREINTA Y CUATRO MIL QUINIENTOS SESENTA Y SIETE PESOS "
                    "89/100 M.N."},
        CasoExtenso{12.50, "ES-MX", false, true, "DOCE"},
        CasoExtenso{0.50, "ES-MX", false, true, "CERO"},
        CasoExtenso{123.45, "ES-MX", true, true, "CIENTO VEINTE Y TRES PESOS 45/100 M.N."},
        CasoExtenso{0, "ES-MX", true, true, "ZERO PESOS"},
        CasoExtenso{0, "ES-MX", false, true, "ZERO"},
        CasoExtenso{1000000, "ES-MX", true, true, "UN MILLON DE PESOS 00/100 M.N."},
        CasoExtenso{1000000000, "ES-MX", true, true, "UN BILLON DE PESOS 00/100 M.N."},
        CasoExtenso{3000000000, "ES-MX", true, true, "TRES BILLONES DE PESOS 00/100 M.N."},
        // Without currency words nothing is trimmed.
        CasoExtenso{100, "ES-MX", false, true, "CIEN "},
        CasoExtenso{-1, "ES-MX", true, true, "UN PESO 00/100 M.N."},
        CasoExtenso{0.999, "ES-MX", true, true, "UN PESO 00/100 M.N."},
        CasoExtenso{0.004, "ES-MX", true, true, "ZERO PESOS"},
        CasoExtenso{15.07, "ES-MX", true, true, "QUINCE PESOS 07/100 M.N."}));

// For every amount and both currency settings, dispatch by code must equal the direct variant
// function, and an empty code goes to PT-BR. The accent flag stays on throughout.
TEST(Extenso, EachVariantEntryPointMatchesItsLanguageCode) {
  for (const double valor : {0.0, 0.07, 1.0, 17.3, 100.0, 250000.0, 1234567.89}) {
    for (const bool moeda : {true, false}) {
      EXPECT_EQ(Extenso(valor, "PT-BR", moeda, true), ConverterValorParaPT_BR(valor, moeda));
      EXPECT_EQ(Extenso(valor, "", moeda, true), ConverterValorParaPT_BR(valor, moeda));
      EXPECT_EQ(Extenso(valor, "PT-AO", moeda, true), ConverterValorParaPT_AO(valor, moeda));
      EXPECT_EQ(Extenso(valor, "ES-MX", moeda, true), ConverterValorParaES_MX(valor, moeda));
    }
  }
}

// Codes are matched exactly, so lower case, a trailing blank and other variants all throw
// EExtenso. Reaching ADD_FAILURE means nothing was thrown, and any other exception type fails the
// test through gtest's own handler.
TEST(Extenso, RefusesAnUnknownLanguageCodeNamingIt) {
  for (const char* idioma : {"pt-br", "PT-PT", "ES-MX ", "EN-US", "es-mx"}) {
    try {
      Extenso(1, idioma, true, true);
      ADD_FAILURE() << "no error for " << idioma;
    } catch (const EExtenso& e) {
      EXPECT_EQ(e.what(),
                "O idioma " + std::string(idioma) + " não é válido na função uExtenso.Extenso().");
    }
  }
}

// Covers one trillion from both signs, 999999999999.996 which rounds up to it, far larger values,
// both infinities and NaN, under each variant with currency on and off.
TEST(Extenso, RefusesAmountsOfOneTrillionOrMore) {
  const double infinito = std::numeric_limits<double>::infinity();
  for (const double valor : {1e12, -1e12, 999999999999.996, 1234567890123.45, 1e300, infinito,
                             -infinito, std::nan("")}) {
    for (const char* idioma : {"PT-BR", "PT-AO", "ES-MX"}) {
      EXPECT_THROW(Extenso(valor, idioma, true, true), EExtenso) << idioma << " " << valor;
      EXPECT_THROW(Extenso(valor, idioma, false, true), EExtenso) << idioma << " " << valor;
    }
  }
}

TEST(Extenso, TooLargeAmountErrorNamesTheAmount) {
  try {
    ConverterValorParaPT_BR(1234567890123.45, true);
    FAIL() << "no error";
  } catch (const EExtenso& e) {
    // The amount must appear with its cents as digits, so the default stream notation,
    // 1.23457e+12, would not pass.
    EXPECT_NE(std::string(e.what()).find("1234567890123.45"), std::string::npos) << e.what();
  }
}

// Each accented Latin letter becomes its plain letter with its case kept; Æ and æ give A and a,
// and ÿ gives y. Since the text is UTF-8, each two-byte letter shrinks to one byte.
TEST(RemoverAcentos, ReplacesEachAccentedLetterByItsPlainLetter) {
  EXPECT_EQ(RemoverAcentos("ÀÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜÝàáâãäåæçèéêëìíîïñòóôõöùúûüýÿ"),
            "AAAAAAAACEEEEIIIINOOOOOUUUUYaaaaaaaceeeeiiiinooooouuuuyy");
}

TEST(RemoverAcentos, KeepsEveryOtherCharacter) {
  EXPECT_EQ(RemoverAcentos("MILHÕES, TRÊS"), "MILHOES, TRES");
  // Letters outside that set, such as Ø, Œ and ß, and signs such as × and €, are kept as they are.
  EXPECT_EQ(RemoverAcentos("ABC xyz 0-9 ×÷ Ø ø € Œ ß"), "ABC xyz 0-9 ×÷ Ø ø € Œ ß");
  EXPECT_EQ(RemoverAcentos(""), "");
  // Bytes that are not UTF-8 pass through untouched.
  EXPECT_EQ(RemoverAcentos("A\xC3(\xE9Z"), "A\xC3(\xE9Z");
}

// A three-digit group and how each variant's group speller must spell it.
struct CasoCentena {
  const char* parte;
  const char* pt_br;
  const char* pt_ao;
  const char* es_mx;
};

class CentenaCasos : public ::testing::TestWithParam<CasoCentena> {};

TEST_P(CentenaCasos, SpellsTheGroupInEachVariant) {
  const CasoCentena& c = GetParam();
  EXPECT_EQ(ConverterCentena_PT_BR(c.parte), c.pt_br);
  EXPECT_EQ(ConverterCentena_PT_AO(c.parte), c.pt_ao);
  EXPECT_EQ(ConverterCentena_ES_MX(c.parte), c.es_mx);
}

// 000 is empty in all three, and ES-MX uses UN for one and Y as its joiner. PT-AO and ES-MX keep a
// blank after a round hundred (CEM , CIEN ) and put a double blank before the joiner when the tens
// digit is 0, as in CENTO  E UM. Otherwise they drop the joiner after the hundreds, and PT-BR does
// none of these.
INSTANTIATE_TEST_SUITE_P(
    Grupos, CentenaCasos,
    ::testing::Values(
        CasoCentena{"000", "", "", ""}, CasoCentena{"001", "UM", "UM", "UN"},
        CasoCentena{"003", "TRÊS", "TRÊS", "TRES"}, CasoCentena{"010", "DEZ", "DEZ", "DIEZ"},
        CasoCentena{"014", "QUATORZE", "QUATORZE", "CATORCE"},
        CasoCentena{"019", "DEZENOVE", "DEZENOVE", "DIECINUEVE"},
        CasoCentena{"020", "VINTE", "VINTE", "VEINTE"},
        CasoCentena{"099", "NOVENTA E NOVE", "NOVENTA E NOVE", "NOVENTA Y NUEVE"},
        CasoCentena{"100", "CEM", "CEM ", "CIEN "},
        CasoCentena{"101", "CENTO E UM", "CENTO  E UM", "CIENTO  Y UN"},
        CasoCentena{"110", "CENTO E DEZ", "CENTO DEZ", "CIENTO DIEZ"},
        CasoCentena{"115", "CENTO E QUINZE", "CENTO QUINZE", "CIENTO QUINCE"},
        CasoCentena{"120", "CENTO E VINTE", "CENTO VINTE", "CIENTO VEINTE"},
        CasoCentena{"123", "CENTO E VINTE E TRÊS", "CENTO VINTE E TRÊS", "CIENTO VEINTE Y TRES"},
        CasoCentena{"200", "DUZENTOS", "DUZENTOS ", "DOSCIENTOS "},
        CasoCentena{"205", "DUZENTOS E CINCO", "DUZENTOS  E CINCO", "DOSCIENTOS  Y CINCO"},
        CasoCentena{"516", "QUINHENTOS E DEZESSEIS", "QUINHENTOS DEZESSEIS",
                    "QUINIENTOS DIECISEIS"},
        CasoCentena{"777", "SETECENTOS E SETENTA E SETE", "SETECENTOS SETENTA E SETE",
                    "SETECIENTOS SETENTA Y SIETE"},
        CasoCentena{"999", "NOVECENTOS E NOVENTA E NOVE", "NOVECENTOS NOVENTA E NOVE",
                    "NOVECIENTOS NOVENTA Y NUEVE"}));

// Splits on whitespace, which also folds double blanks, and drops each word equal to the joiner,
// so 'CENTO  E UM' and 'CENTO E UM' both give CENTO, UM.
std::vector<std::string> PalavrasSemJuncao(const std::string& texto, const std::string& juncao) {
  std::vector<std::string> palavras;
  std::istringstream entrada(texto);
  for (std::string palavra; entrada >> palavra;) {
    if (palavra != juncao) {
      palavras.push_back(palavra);
    }
  }
  return palavras;
}

// Over every group: the Portuguese variants use the same words and differ only
// in their joiners, every group but 000 has words, and no two groups read alike.
TEST(Centena, PortugueseVariantsShareTheWordsOfEveryGroup) {
  std::set<std::string> distintosBR, distintosAO, distintosMX;
  for (int n = 0; n <= 999; ++n) {
    char parte[4];
    // %03d into four bytes gives the zero-padded group and its terminator, e.g. 7 becomes 007.
    std::snprintf(parte, sizeof parte, "%03d", n);
    const std::string br = ConverterCentena_PT_BR(parte);
    const std::string ao = ConverterCentena_PT_AO(parte);
    const std::string mx = ConverterCentena_ES_MX(parte);
    EXPECT_EQ(PalavrasSemJuncao(br, "E"), PalavrasSemJuncao(ao, "E")) << parte;
    // ES-MX uses other words, so only the word counts are compared. Once the joiners are dropped,
    // 123 gives CENTO VINTE TRÊS and CIENTO VEINTE TRES, three words each.
    EXPECT_EQ(PalavrasSemJuncao(ao, "E").size(), PalavrasSemJuncao(mx, "Y").size()) << parte;
    EXPECT_EQ(br.empty(), n == 0) << parte;
    // Only PT-BR is held to single blanks; the other two may carry double ones.
    EXPECT_EQ(br.find("  "), std::string::npos) << parte;
    distintosBR.insert(br);
    distintosAO.insert(ao);
    distintosMX.insert(mx);
  }
  EXPECT_EQ(distintosBR.size(), 1000u);
  EXPECT_EQ(distintosAO.size(), 1000u);
  EXPECT_EQ(distintosMX.size(), 1000u);
}

TEST(Centena, RefusesAnythingButThreeDigits) {
  for (const char* parte : {"", "1", "12", "1234", "1a3", " 12", "-12", "12."}) {
    // Exactly three digits are required. Empty, short or long input, a letter, a leading blank, a
    // sign or a dot each throw std::invalid_argument from all three spellers.
    EXPECT_THROW(ConverterCentena_PT_BR(parte), std::invalid_argument) << parte;
    EXPECT_THROW(ConverterCentena_PT_AO(parte), std::invalid_argument) << parte;
    EXPECT_THROW(ConverterCentena_ES_MX(parte), std::invalid_argument) << parte;
  }
}

}  // namespace
}  // namespace vx::framework
