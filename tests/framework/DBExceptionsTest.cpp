/*
 * Tests the per-product mappers that TDBExceptionsFactory builds, which translate a TDBErrorID
 * situation into a database's native error code. One table holds each situation's expected code
 * under both products. A parameterized fixture makes a fresh mapper per test and reads that
 * product's column through a function pointer. The tests cover GetCode, IsCodeEqualID with shared
 * and foreign codes, out_of_range for ids outside the enum, the class that create picks, and
 * invalid_argument for an unknown product.
 */
#include "vxframework/dbmodule/DBExceptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace vx::framework {
namespace {

// One row: the enum value, its spelled name for failure messages, and the code each product is
// expected to report for it.
struct CasoErro {
  TDBErrorID id;
  const char* nome;
  int oracle;
  int tibero;
};

// Every situation with its native code in each product.
const std::vector<CasoErro>& Tabela() {
  // Rows follow TDBErrorID's declared order, which the ordinal test checks by position. The Oracle
  // column holds 1451 twice, and the matching tests depend on that.
  static const std::vector<CasoErro> tabela = {
      {TDBErrorID::eiCampoJaExiste, "eiCampoJaExiste", 1430, 7103},
      {TDBErrorID::eiApenasUmaPK, "eiApenasUmaPK", 2260, 7147},
      {TDBErrorID::eiObjetoDbJaExiste, "eiObjetoDbJaExiste", 955, 7102},
      {TDBErrorID::eiCampoJaNull, "eiCampoJaNull", 1451, 7157},
      {TDBErrorID::eiCampoNaoPodeNull, "eiCampoNaoPodeNull", 1451, 7158},
      {TDBErrorID::eiIndexNaoExiste, "eiIndexNaoExiste", 1418, 7071},
      {TDBErrorID::eiCampoJaIndexado, "eiCampoJaIndexado", 1408, 7124},
      {TDBErrorID::eiCampoJaNotNull, "eiCampoJaNotNull", 1442, 7206},
      {TDBErrorID::eiCampoNaoPodeSerReduzido, "eiCampoNaoPodeSerReduzido", 1441, 7413},
      {TDBErrorID::eiConstraintViolada, "eiConstraintViolada", 1, 10007},
      {TDBErrorID::eiNaoPodeHabilitarConstraint, "eiNaoPodeHabilitarConstraint", 2437, 7161},
      {TDBErrorID::eiCampoJaContemNull, "eiCampoJaContemNull", 1449, 7045},
      {TDBErrorID::eiRecursoOcupado, "eiRecursoOcupado", 54, 12033},
  };
  return tabela;
}

// Lets one parameterized suite cover both products. It holds the value passed to the factory, a
// name for test names and messages, and a captureless lambda, stored as a plain function pointer,
// that reads that product's column.
struct Produto {
  TDatabaseSupport suporte;
  const char* nome;
  int (*codigo)(const CasoErro&);
};

const Produto kOracle{TDatabaseSupport::dsOracle, "Oracle",
                      [](const CasoErro& c) { return c.oracle; }};
const Produto kTibero{TDatabaseSupport::dsTibero, "Tibero",
                      [](const CasoErro& c) { return c.tibero; }};

class DBExceptionsPorProduto : public ::testing::TestWithParam<Produto> {
 protected:
  // Created in the fixture's constructor, where GetParam is already usable, so each test gets a
  // fresh mapper.
  IDataBaseExceptionsPtr mapa_ = TDBExceptionsFactory::create(GetParam().suporte);
  int Codigo(const CasoErro& c) const { return GetParam().codigo(c); }
};

TEST(DBErrorID, OrdinalsFollowTheDeclaredOrder) {
  // The table must have one row per situation, and row i must hold ordinal i, so the table also
  // checks the enum's order.
  ASSERT_EQ(static_cast<int>(Tabela().size()), kDBErrorIDCount);
  for (std::size_t i = 0; i < Tabela().size(); ++i) {
    EXPECT_EQ(static_cast<int>(Tabela()[i].id), static_cast<int>(i)) << Tabela()[i].nome;
  }
  EXPECT_EQ(static_cast<int>(TDatabaseSupport::dsOracle), 0);
  EXPECT_EQ(static_cast<int>(TDatabaseSupport::dsTibero), 1);
}

TEST_P(DBExceptionsPorProduto, GivesTheNativeCodeOfEverySituation) {
  for (const CasoErro& c : Tabela()) {
    EXPECT_EQ(mapa_->GetCode(c.id), Codigo(c)) << GetParam().nome << " " << c.nome;
  }
}

// A code matches exactly the situations the product reports with it.
TEST_P(DBExceptionsPorProduto, MatchesACodeWithEverySituationThatHasIt) {
  for (const CasoErro& codigoDe : Tabela()) {
    // E.g. under Oracle the code 1451 must match both situations listed with it and nothing else,
    // while under Tibero 7157 matches eiCampoJaNull only.
    const int code = Codigo(codigoDe);
    for (const CasoErro& c : Tabela()) {
      EXPECT_EQ(mapa_->IsCodeEqualID(c.id, code), Codigo(c) == code)
          << GetParam().nome << " " << c.nome << " " << code;
    }
  }
}

TEST_P(DBExceptionsPorProduto, ACodeOfNoSituationMatchesNone) {
  // None of these is in either column: 1452 and 12034 sit one past listed codes and -1451 negates
  // one, so matching must be exact.
  for (const int code : {942, 0, -1, -1451, 12034, 1452}) {
    for (const CasoErro& c : Tabela()) {
      EXPECT_FALSE(mapa_->IsCodeEqualID(c.id, code)) << GetParam().nome << " " << c.nome;
    }
  }
}

TEST_P(DBExceptionsPorProduto, RefusesAValueOutsideTheSituations) {
  // kDBErrorIDCount is one past the last situation. It must throw from both methods, and -1 must
  // throw from GetCode.
  const auto fora = static_cast<TDBErrorID>(kDBErrorIDCount);
  EXPECT_THROW(mapa_->GetCode(fora), std::out_of_range);
  EXPECT_THROW(mapa_->IsCodeEqualID(fora, 1), std::out_of_range);
  EXPECT_THROW(mapa_->GetCode(static_cast<TDBErrorID>(-1)), std::out_of_range);
}

INSTANTIATE_TEST_SUITE_P(Produtos, DBExceptionsPorProduto, ::testing::Values(kOracle, kTibero),
                         [](const auto& caso) { return std::string(caso.param.nome); });

TEST(DBExceptions, ConstraintViolationCodesBelongToTheirOwnProduct) {
  const auto oracle = TDBExceptionsFactory::create(TDatabaseSupport::dsOracle);
  const auto tibero = TDBExceptionsFactory::create(TDatabaseSupport::dsTibero);
  EXPECT_TRUE(oracle->IsCodeEqualID(TDBErrorID::eiConstraintViolada, 1));
  EXPECT_FALSE(tibero->IsCodeEqualID(TDBErrorID::eiConstraintViolada, 1));
  EXPECT_TRUE(tibero->IsCodeEqualID(TDBErrorID::eiConstraintViolada, 10007));
  EXPECT_FALSE(oracle->IsCodeEqualID(TDBErrorID::eiConstraintViolada, 10007));
}

TEST(DBExceptions, OracleSharesOneCodeForBothNullabilitySituations) {
  const auto oracle = TDBExceptionsFactory::create(TDatabaseSupport::dsOracle);
  EXPECT_TRUE(oracle->IsCodeEqualID(TDBErrorID::eiCampoJaNull, 1451));
  EXPECT_TRUE(oracle->IsCodeEqualID(TDBErrorID::eiCampoNaoPodeNull, 1451));
  const auto tibero = TDBExceptionsFactory::create(TDatabaseSupport::dsTibero);
  EXPECT_TRUE(tibero->IsCodeEqualID(TDBErrorID::eiCampoJaNull, 7157));
  EXPECT_FALSE(tibero->IsCodeEqualID(TDBErrorID::eiCampoNaoPodeNull, 7157));
}

TEST(DBExceptionsFactory, MakesANewMapperOfTheProductsClass) {
  const auto oracle = TDBExceptionsFactory::create(TDatabaseSupport::dsOracle);
  const auto tibero = TDBExceptionsFactory::create(TDatabaseSupport::dsTibero);
  EXPECT_NE(dynamic_cast<const TOracleExceptions*>(oracle.get()), nullptr);
  EXPECT_NE(dynamic_cast<const TTiberoExceptions*>(tibero.get()), nullptr);
  // Two create calls must not return the same object.
  EXPECT_NE(TDBExceptionsFactory::create(TDatabaseSupport::dsOracle), oracle);
}

TEST(DBExceptionsFactory, RefusesAnUnknownProduct) {
  // Ordinal 2 is the first value past dsTibero, which the ordinal test pins at 1.
  EXPECT_THROW(TDBExceptionsFactory::create(static_cast<TDatabaseSupport>(2)),
               std::invalid_argument);
}

}  // namespace
}  // namespace vx::framework
