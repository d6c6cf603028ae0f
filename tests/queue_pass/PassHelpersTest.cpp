// The pieces of the pass that are plain functions: the load-number statement,
// the reading of the endorsed value, the cut of texts to their columns and
// the transaction number's text.

#include "QueuePassSupport.h"
#include "vxframework/db/Dialect.h"

#include <ostream>

namespace vx::test {
namespace {

// The Oracle text is compared line for line. The other dialects are checked only on the two lines
// that hold the null replacement, so their FROM and WHERE lines are not pinned here.
TEST(QueuePassSql, LoadNumberCheckKeepsTheOracleTextAndUsesCoalesceElsewhere) {
  const std::vector<std::string> oracle = {
      "SELECT NVL(NUMCAR,0) NUMCAR ",
      "FROM VXNFSAID ",
      "WHERE NUMTRANSVENDA = :NUMTRANSVENDA ",
      "  AND NVL(NUMCAR,0) BETWEEN :NUMCAR1 AND :NUMCAR2 ",
  };
  EXPECT_EQ(TAtemWebService::SqlCarregamento(db::Dialect(db::Dialect::Kind::Oracle)), oracle);
  for (const auto kind : {db::Dialect::Kind::PostgreSql, db::Dialect::Kind::Sqlite}) {
    const std::vector<std::string> linhas = TAtemWebService::SqlCarregamento(db::Dialect(kind));
    // This is an ASSERT so a shorter result ends the iteration before `linhas[3]` is read.
    ASSERT_EQ(linhas.size(), 4U);
    EXPECT_EQ(linhas[0], "SELECT COALESCE(NUMCAR,0) NUMCAR ");
    EXPECT_EQ(linhas[3], "  AND COALESCE(NUMCAR,0) BETWEEN :NUMCAR1 AND :NUMCAR2 ");
  }
}

// Each case holds a text for the reader and the double it must give. PrintTo makes gtest name a
// failing case by its quoted text.
struct Valor {
  std::string Texto;
  double Esperado;
  friend void PrintTo(const Valor& v, std::ostream* os) { *os << '"' << v.Texto << '"'; }
};

class ValorAverbadoTest : public ::testing::TestWithParam<Valor> {};

TEST_P(ValorAverbadoTest, ReadsTheSameUnderACommaLocale) {
  LocaleComVirgula virgula;
  // Checking that the C decimal point really is a comma shows the locale switch took effect, so
  // every case below runs under it.
  ASSERT_EQ(LocaleComVirgula::SeparadorDecimalC(), ',');
  EXPECT_DOUBLE_EQ(TAtemWebService::LerValorAverbado(GetParam().Texto), GetParam().Esperado);
}

// A dot or a comma alone as the decimal mark gives the value. Surrounding whitespace, one leading
// sign and an exponent are accepted. Trailing text, two marks, a thousands separator, NaN,
// infinity, overflow and empty text all read as 0.
INSTANTIATE_TEST_SUITE_P(Textos, ValorAverbadoTest,
                         ::testing::Values(Valor{"1234.56", 1234.56}, Valor{"1234,56", 1234.56},
                                           Valor{"0.01", 0.01}, Valor{"1500", 1500},
                                           Valor{" 12.5\n", 12.5}, Valor{"+3.5", 3.5},
                                           Valor{"-7.25", -7.25}, Valor{"1e3", 1000}, Valor{"", 0},
                                           Valor{"abc", 0}, Valor{"12.3.4", 0},
                                           Valor{"1.234,56", 0}, Valor{"12abc", 0},
                                           Valor{"R$ 10", 0}, Valor{"nan", 0}, Valor{"inf", 0},
                                           Valor{"1e999", 0}, Valor{".", 0}, Valor{"++1", 0}));

TEST(QueuePassNumero, TransactionNumberIsPlainDecimalText) {
  EXPECT_EQ(TAtemWebService::TextoDoNumero(123), "123");
  EXPECT_EQ(TAtemWebService::TextoDoNumero(1000000000), "1000000000");
  // 9999999999 is beyond a 32-bit int and must still come out with no exponent and no fraction.
  EXPECT_EQ(TAtemWebService::TextoDoNumero(9999999999.0), "9999999999");
  EXPECT_EQ(TAtemWebService::TextoDoNumero(0), "0");
}

}  // namespace
}  // namespace vx::test
