#pragma once

// Money amounts in upper-case words, as printed on cheques, receipts and
// invoices: Brazilian Portuguese (reais and centavos), Angolan Portuguese
// (kwanzas and cêntimos) and Mexican Spanish (pesos, cents as n/100 M.N.).

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vx::framework {

// Raised for a language code we do not know and for an amount we cannot spell
// (one trillion or more, or not a finite number).
class EExtenso : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Word tables, indexed by one decimal digit; unused indices are empty.
using TabelaPalavras = std::array<std::string_view, 10>;

inline constexpr TabelaPalavras Centenas_PT_BR = {
    "",           "CEM",        "DUZENTOS",   "TREZENTOS",  "QUATROCENTOS",
    "QUINHENTOS", "SEISCENTOS", "SETECENTOS", "OITOCENTOS", "NOVECENTOS"};
inline constexpr TabelaPalavras Dezenas_PT_BR = {"",         "",          "VINTE",    "TRINTA",
                                                 "QUARENTA", "CINQUENTA", "SESSENTA", "SETENTA",
                                                 "OITENTA",  "NOVENTA"};
inline constexpr TabelaPalavras Dez_PT_BR = {"DEZ",      "ONZE",    "DOZE",      "TREZE",
                                             "QUATORZE", "QUINZE",  "DEZESSEIS", "DEZESSETE",
                                             "DEZOITO",  "DEZENOVE"};
inline constexpr TabelaPalavras Unidades_PT_BR = {"",      "UM",   "DOIS", "TRÊS", "QUATRO",
                                                  "CINCO", "SEIS", "SETE", "OITO", "NOVE"};

inline constexpr TabelaPalavras Centenas_PT_AO = {
    "",           "CEM",        "DUZENTOS",   "TREZENTOS",  "QUATROCENTOS",
    "QUINHENTOS", "SEISCENTOS", "SETECENTOS", "OITOCENTOS", "NOVECENTOS"};
inline constexpr TabelaPalavras Dezenas_PT_AO = {"",         "",          "VINTE",    "TRINTA",
                                                 "QUARENTA", "CINQUENTA", "SESSENTA", "SETENTA",
                                                 "OITENTA",  "NOVENTA"};
inline constexpr TabelaPalavras Dez_PT_AO = {"DEZ",      "ONZE",    "DOZE",      "TREZE",
                                             "QUATORZE", "QUINZE",  "DEZESSEIS", "DEZESSETE",
                                             "DEZOITO",  "DEZENOVE"};
inline constexpr TabelaPalavras Unidades_PT_AO = {"",      "UM",   "DOIS", "TRÊS", "QUATRO",
                                                  "CINCO", "SEIS", "SETE", "OITO", "NOVE"};

inline constexpr TabelaPalavras Centenas_ES_MX = {
    "",           "CIEN",        "DOSCIENTOS",  "TRESCIENTOS", "CUATROCIENTOS",
    "QUINIENTOS", "SEISCIENTOS", "SETECIENTOS", "OCHOCIENTOS", "NOVECIENTOS"};
inline constexpr TabelaPalavras Dezenas_ES_MX = {"",         "",          "VEINTE",  "TREINTA",
                                                 "CUARENTA", "CINCUENTA", "SESENTA", "SETENTA",
                                                 "OCHENTA",  "NOVENTA"};
inline constexpr TabelaPalavras Dez_ES_MX = {"DIEZ",      "ONCE",      "DOCE",      "TRECE",
                                             "CATORCE",   "QUINCE",    "DIECISEIS", "DIECISIETE",
                                             "DIECIOCHO", "DIECINUEVE"};
inline constexpr TabelaPalavras Unidades_ES_MX = {"",      "UN",   "DOS",   "TRES", "CUATRO",
                                                  "CINCO", "SEIS", "SIETE", "OCHO", "NUEVE"};

// pnValor in words. psIdioma is "PT-BR" (or empty), "PT-AO" or "ES-MX",
// compared exactly. pbExibirMoeda adds the currency words and the cents;
// pbUsarAcento false replaces accented letters by plain ones.
//
// The amount is taken rounded to cents (half away from zero) and negative
// amounts are spelled as their absolute value. Amounts of one trillion or
// more, and values that are not finite, raise EExtenso.
std::string Extenso(double pnValor, std::string_view psIdioma, bool pbExibirMoeda,
                    bool pbUsarAcento);

// One language variant each.
std::string ConverterValorParaPT_BR(double Valor, bool pbExibirMoeda);
std::string ConverterValorParaPT_AO(double Valor, bool pbExibirMoeda);
std::string ConverterValorParaES_MX(double Valor, bool pbExibirMoeda);

// A group of exactly three decimal digits ("205") in words; "000" gives an
// empty text. Anything else raises std::invalid_argument.
std::string ConverterCentena_PT_BR(std::string_view Parte);
std::string ConverterCentena_PT_AO(std::string_view Parte);
std::string ConverterCentena_ES_MX(std::string_view Parte);

// Each accented letter of text replaced by its plain letter (Ê → E, õ → o);
// every other character kept.
std::string RemoverAcentos(std::string_view text);

}  // namespace vx::framework
