// The toolkit's second session works in the schema the routine's session
// was given (the schema owner), not in the login's own.

#include "erp-sample/RoutineSchema.h"
#include "support/TestDatabase.h"
#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"
#include "vxframework/services/VXDialogos.h"
#include "vxframework/services/VXLinguas.h"
#include "vxframework/toolkit/VXFerramentas.h"

#include <gtest/gtest.h>

#include <string>

namespace vx::test {
namespace {

void Executar(db::Session& sessao, const std::string& sql) {
  db::Query query(sessao);
  query.SQL().Add(sql);
  query.ExecSQL();
}

double ProximoGuardado(db::Session& sessao, const std::string& tabela) {
  db::Query query(sessao);
  query.SQL().Add("SELECT PROXNUMCAR AS N FROM " + tabela);
  query.Open();
  return query.FieldByName("N").AsFloat();
}

// The login's own schema and the owner's both hold the ERP's tables, with
// different next numbers: the toolkit must allocate from the owner's.
TEST(SegundaSessao, TrabalhaNoEsquemaDoProprietario) {
  TestDatabase banco(Engine::PostgreSql);
  auto sessao = banco.Connect();
  const std::string proprio = banco.Schema();
  const std::string proprietario = proprio + "_dono";
  sample::CreateRoutineTables(*sessao);
  Executar(*sessao, "UPDATE VXCONSUM SET PROXNUMCAR = 100");
  Executar(*sessao, "CREATE SCHEMA " + proprietario);
  struct Remover {
    db::Session& sessao;
    std::string esquema;
    ~Remover() {
      try {
        Executar(sessao, "DROP SCHEMA IF EXISTS " + esquema + " CASCADE");
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
      }
    }
  } remover{*sessao, proprietario};
  // What the routine's context does with the schema owner after connecting.
  Executar(*sessao, "SET search_path TO " + proprietario);
  sample::CreateRoutineTables(*sessao);
  Executar(*sessao, "UPDATE VXCONSUM SET PROXNUMCAR = 900");

  framework::TDialogosRoteiro dialogos;
  framework::TVXLinguas linguas{&dialogos};
  framework::TVXFerramentas ferramentas(*sessao);
  ferramentas.SetCodMatricula(1);
  ferramentas.SetVXLinguas(&linguas);
  EXPECT_EQ(ferramentas.ProximoNUMCAR(1), 900);
  EXPECT_EQ(ferramentas.ProximoNUMCAR(1), 901);
  EXPECT_EQ(ProximoGuardado(*sessao, proprietario + ".VXCONSUM"), 902);
  EXPECT_EQ(ProximoGuardado(*sessao, proprio + ".VXCONSUM"), 100) << "the login's own untouched";
  EXPECT_TRUE(ferramentas.ExisteTabela("VXCONSUM"));
}

}  // namespace
}  // namespace vx::test
