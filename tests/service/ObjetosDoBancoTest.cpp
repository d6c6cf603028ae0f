// Phase 1 of the cycle on an empty schema.
#include "queue/AtemAverbacaoFiltrosRepository.h"
#include "service/AtemObjestosDoBancoDeDados.h"
#include "support/TestDatabase.h"
#include "vxframework/db/Query.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

class ObjetosDoBanco : public test::EngineTest {
 protected:
  // The integration objects in the order the engine's catalog recorded
  // their creation.
  std::vector<std::string> ObjectsInCreationOrder() {
    db::Query q(*session);
    if (IsPostgreSql()) {
      q.SQL().Add("SELECT UPPER(c.relname) AS NOME FROM pg_class c");
      q.SQL().Add("  JOIN pg_namespace n ON n.oid = c.relnamespace");
      q.SQL().Add(" WHERE n.nspname = current_schema() AND c.relname LIKE 'vxintegracao%'");
      q.SQL().Add(" ORDER BY c.oid");
    } else {
      q.SQL().Add("SELECT UPPER(name) AS NOME FROM sqlite_master");
      q.SQL().Add(" WHERE name LIKE 'VXINTEGRACAO%' ORDER BY rowid");
    }
    q.Open();
    std::vector<std::string> names;
    for (q.First(); !q.Eof(); q.Next()) {
      names.push_back(q.FieldByName("NOME").AsString());
    }
    return names;
  }
};

VX_INSTANTIATE_ENGINE_TESTS(ObjetosDoBanco);

TEST_P(ObjetosDoBanco, CreatesTheFourTablesWithTheirKeysAndIndexesInOrder) {
  TAtemObjestosDoBancoDeDados objetos(*session);
  const std::vector<std::string> expected = {
      "VXINTEGRACAOATEMCONFIG",        "VXINTEGRACAOATEMCONFIG_PK", "VXINTEGRACAOATEMCONFIGFILIAL",
      "VXINTEGRACAOATEMCONFIGFILI_PK", "VXINTEGRACAOATEMLOG",       "VXINTEGRACAOATEMLOG_IDX1",
      "VXINTEGRACAOATEMLOG_IDX2",      "VXINTEGRACAOATEMLOG_IDX3",  "VXINTEGRACAOATEMFILA",
      "VXINTEGRACAOATEMFILA_IDX1",     "VXINTEGRACAOATEMFILA_IDX2"};
  auto created = ObjectsInCreationOrder();
  // PostgreSQL also lists the TOAST table of the log's text column; only
  // our named objects matter here.
  std::erase_if(created, [&](const std::string& name) {
    return std::find(expected.begin(), expected.end(), name) == expected.end();
  });
  EXPECT_EQ(created, expected);

  // Made again, it changes nothing; the filter table is not its business.
  TAtemObjestosDoBancoDeDados again(*session);
  auto after = ObjectsInCreationOrder();
  std::erase_if(after, [&](const std::string& name) {
    return std::find(expected.begin(), expected.end(), name) == expected.end();
  });
  EXPECT_EQ(after, expected);

  TAtemAverbacaoFiltrosRepository filtros(*session);
  const auto all = ObjectsInCreationOrder();
  EXPECT_NE(std::find(all.begin(), all.end(), "VXINTEGRACAOATEMFILTROAVERBAC"), all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), "VXINTEGRACAOATEMFILTROAVER_PK"), all.end());
}

}  // namespace
}  // namespace vx
