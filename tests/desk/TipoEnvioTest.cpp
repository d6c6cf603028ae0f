// The endorsement kinds in the operator's words: each stored code read into
// its kind and back, its Portuguese words, and what an unexpected code shows.

#include "TipoEnvioDesk.h"
#include "queue/AtemFilaModel.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vx::test {
namespace {

using desk::TTipoEnvio;

struct Kind {
  const char* codigo;
  TTipoEnvio tipo;
  const char* palavras;
};

const Kind kKinds[] = {
    {TAtemFilaModel::kAverbarNfe, TTipoEnvio::AverbarNfe, "NF-e"},
    {TAtemFilaModel::kAverbarNfeCancelada, TTipoEnvio::AverbarNfeCancelada, "Cancelamento de NF-e"},
    {TAtemFilaModel::kAverbarCte, TTipoEnvio::AverbarCte, "CT-e"},
    {TAtemFilaModel::kAverbarCteCancelado, TTipoEnvio::AverbarCteCancelado, "Cancelamento de CT-e"},
};

TEST(TipoEnvioDesk, EachStoredKindReadsIntoItsKindAndWords) {
  for (const auto& k : kKinds) {
    SCOPED_TRACE(k.codigo);
    const auto tipo = desk::TipoEnvioDe(k.codigo);
    ASSERT_TRUE(tipo.has_value());
    EXPECT_EQ(*tipo, k.tipo);
    EXPECT_EQ(desk::CodigoTipoEnvio(k.tipo), k.codigo);
    EXPECT_EQ(desk::TipoEnvioEmPalavras(k.tipo), k.palavras);
    EXPECT_EQ(desk::TipoEnvioEmPalavras(std::string(k.codigo)), k.palavras);
    EXPECT_EQ(desk::TipoEnvioComCodigo(k.codigo), std::string(k.palavras) + " (" + k.codigo + ")");
  }
}

TEST(TipoEnvioDesk, NoTwoKindsShareTheirWords) {
  std::set<std::string> palavras;
  for (const auto& k : kKinds) {
    palavras.insert(std::string(desk::TipoEnvioEmPalavras(k.tipo)));
  }
  EXPECT_EQ(palavras.size(), std::size(kKinds));
}

// Codes are compared exactly as stored: another case, a blank around it, a
// prefix or an empty text is no kind, and shows as the table holds it.
TEST(TipoEnvioDesk, AnyOtherTextIsNoKindAndShowsAsItIs) {
  for (const char* codigo :
       {"", "averbarnfe", "AverbarCte", " AVERBARNFE", "AVERBARNFE ", "AVERBARNF", "AVERBARCTE2",
        "AVERBARNFECANCELADO", "AVERBARCTECANCELADA", "CANCELAMENTO"}) {
    SCOPED_TRACE(codigo);
    EXPECT_FALSE(desk::TipoEnvioDe(codigo).has_value());
    EXPECT_EQ(desk::TipoEnvioEmPalavras(std::string(codigo)), codigo);
    EXPECT_EQ(desk::TipoEnvioComCodigo(codigo), codigo);
  }
}

}  // namespace
}  // namespace vx::test
