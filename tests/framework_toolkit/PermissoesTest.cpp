// Permissions on SQLite and PostgreSQL: the grant cache and its defaults,
// the database tests, the data-permission conditions run for real, the
// permitted branches, and registering and removing a routine's controls.

#include "FerramentasTeste.h"

namespace vx::test {
namespace {

using framework::TVXFerramentas;

// Fixture over FerramentasTeste. Every TEST_P below runs once for each engine the instantiation
// macro at the end names, so each expectation has to hold on every engine.
class PermissoesTest : public FerramentasTeste {
 protected:
  // Counts the statements the toolkit's second session has executed. Tests take the difference
  // before and after a call to see how many questions reached the database: a difference of 0
  // means the answer came from a cache.
  std::uint64_t Perguntas() { return ferramentas->GetSegundaSessao().Counts().executed; }
  // Narrows Numero's result to a 64-bit integer so COUNT(*) results compare exactly with integer
  // literals.
  std::int64_t Contar(const std::string& sql) { return static_cast<std::int64_t>(Numero(sql)); }
};

// A code comes only from a 12-character name with three digits (VXROT131.exe) or a 13-character
// name with four (VXROT1402.exe). Each of these gives 0: VXROT14020.exe (14 characters), letters
// in the digit places, the eight-character vxrotina, an all-zero code and the empty string.
TEST(CodigoRotina, ComesFromTwelveOrThirteenCharacterNames) {
  struct Caso {
    const char* nome;
    int codigo;
  };
  for (const Caso& caso :
       {Caso{"VXROT131.exe", 131}, Caso{"VXROT1402.exe", 1402}, Caso{"VXROTABC.exe", 0},
        Caso{"VXROT14020.exe", 0}, Caso{"vxrotina", 0}, Caso{"VXROT0000.exe", 0}, Caso{"", 0}}) {
    EXPECT_EQ(TVXFerramentas::CodigoRotinaDoNome(caso.nome), caso.codigo) << caso.nome;
  }
}

// A code set with SetCodRotina is the running routine only until an executable name is set. After
// that, the code parsed from the name (1402) takes precedence over 530.
TEST_P(PermissoesTest, TheRunningRoutineIsTheExecutablesElseTheGivenOne) {
  ferramentas->SetCodRotina(530);
  EXPECT_EQ(ferramentas->RotinaCorrente(), 530);
  ferramentas->SetNomeExecutavel("VXROT1402.exe");
  EXPECT_EQ(ferramentas->RotinaCorrente(), 1402);
  ferramentas->SetCodMatricula(2);
  EXPECT_TRUE(ferramentas->TemPermissao(1));  // routine 1402, loaded on first use
  // The description comes as "control-description". A control with no row, such as 9, gives an
  // empty string rather than an error.
  EXPECT_EQ(ferramentas->DescricaoPermissao(2), "2-Permite cancelar pedidos");
  EXPECT_EQ(ferramentas->DescricaoPermissao(9), "");
}

TEST_P(PermissoesTest, TheCacheAnswersWithItsDefaults) {
  ferramentas->SetCodMatricula(2);  // 1402: control 1 "S", 2 "N", 3 no grant row
  struct Caso {
    int rotina;
    int controle;
    bool tem;
    bool sem;
  };
  // Each case checks both calls. For these cases SemPermissao is the exact opposite of
  // TemPermissao. A control with no grant row (3) and a routine never loaded (1403) both count as
  // not granted.
  for (const Caso& caso : {Caso{1402, 1, true, false}, Caso{1402, 2, false, true},
                           Caso{1402, 3, false, true}, Caso{1403, 1, false, true}}) {
    EXPECT_EQ(ferramentas->TemPermissao(caso.rotina, caso.controle), caso.tem)
        << caso.rotina << "/" << caso.controle;
    EXPECT_EQ(ferramentas->SemPermissao(caso.rotina, caso.controle), caso.sem)
        << caso.rotina << "/" << caso.controle;
  }
  // Loaded once, for the first routine asked: another routine's controls
  // get the defaults without a question.
  EXPECT_EQ(ferramentas->PermissoesEmCache().size(), 2u);
  const std::uint64_t antes = Perguntas();
  EXPECT_FALSE(ferramentas->TemPermissao(530, 1));
  EXPECT_TRUE(ferramentas->SemPermissao(530, 1));
  EXPECT_EQ(Perguntas(), antes);
  ferramentas->LimparPermissao();
  EXPECT_TRUE(ferramentas->PermissoesEmCache().empty());
}

TEST_P(PermissoesTest, LoadingTakesEachRoutineOnce) {
  // Gives routine 530 a control whose grant to user 1 has a NULL access, to check how a NULL is
  // read once loaded.
  Exec("INSERT INTO VXROTINAI (CODROTINA, CODCONTROLE, DESCRICAO) VALUES (530, 1, 'Conceder')");
  Exec(
      "INSERT INTO VXCONTROI (CODROTINA, CODCONTROLE, CODUSUARIO, ACESSO) VALUES (530, 1, 1, "
      "NULL)");
  const std::uint64_t antes = Perguntas();
  // The list has a space after a separator, a repeated 1402 and a trailing semicolon, and all
  // three are tolerated. Only two questions are counted, so 1402 is asked once. The four cached
  // entries are 1402's three controls for user 1 plus 530's one.
  ferramentas->CarregarPermissoes("1402; 530;1402;");
  EXPECT_EQ(Perguntas() - antes, 2u);
  EXPECT_EQ(ferramentas->PermissoesEmCache().size(), 4u);
  const auto& concedida = ferramentas->PermissoesEmCache().at({530, 1});
  EXPECT_EQ(concedida.Acesso, "N");  // NULL reads as "N"
  EXPECT_EQ(concedida.Descricao, "Conceder");
  EXPECT_EQ(concedida.CodUsuario, 1);
  EXPECT_TRUE(ferramentas->SemPermissao(530, 1));
  // A new load replaces the cache instead of adding to it, so only 530's single entry remains.
  ferramentas->CarregarPermissoes(std::vector<int>{530});
  EXPECT_EQ(ferramentas->PermissoesEmCache().size(), 1u);
  // With no routine code set and 0 passed, the load still clears what was cached.
  ferramentas->SetCodRotina(0);
  ferramentas->CarregarPermissoes(0);  // no running routine: nothing
  EXPECT_TRUE(ferramentas->PermissoesEmCache().empty());
  // A non-numeric entry in the list raises std::invalid_argument rather than being skipped.
  EXPECT_THROW(ferramentas->CarregarPermissoes("1402;abc"), std::invalid_argument);
}

TEST_P(PermissoesTest, TheDatabaseAnswersForAnyUser) {
  // This NULL access for user 3 on control 3 must read as no permission, like user 2's "N" on
  // control 2.
  Exec(
      "INSERT INTO VXCONTROI (CODROTINA, CODCONTROLE, CODUSUARIO, ACESSO) VALUES (1402, 3, 3, "
      "NULL)");
  struct Caso {
    int usuario;
    int controle;
    bool tem;
  };
  // The overloads that take a user query the database for any matricula. User 1 holds control 3.
  // User 3 does not, because its access is NULL. User 9 has no rows at all, so every control is
  // refused.
  for (const Caso& caso : {Caso{2, 1, true}, Caso{2, 2, false}, Caso{2, 3, false}, Caso{1, 3, true},
                           Caso{3, 3, false}, Caso{9, 1, false}}) {
    EXPECT_EQ(ferramentas->TemPermissao(caso.usuario, 1402, caso.controle), caso.tem)
        << caso.usuario << "/" << caso.controle;
    EXPECT_EQ(ferramentas->SemPermissao(caso.usuario, 1402, caso.controle), !caso.tem)
        << caso.usuario << "/" << caso.controle;
  }
  EXPECT_TRUE(ferramentas->PermissoesEmCache().empty());  // the cache is not touched

  // TemPermissaoNaRotina answers for the toolkit's current user. User 1 holds grants in 1402, no
  // one holds any in 999, and user 3's only grant in 1402 is the NULL inserted above.
  EXPECT_TRUE(ferramentas->TemPermissaoNaRotina(1402));
  EXPECT_FALSE(ferramentas->TemPermissaoNaRotina(999));
  ferramentas->SetCodMatricula(3);
  EXPECT_FALSE(ferramentas->TemPermissaoNaRotina(1402));  // "N"
}

TEST_P(PermissoesTest, ConsultarPermissaoFillsTheCallersQuery) {
  db::Query query(*session);
  // Each call reopens the caller's query. With 0 and 1, all three of 1402's rows come back in
  // control order. With 2 and 2, only user 2's control 2 comes back, and its access is "N".
  ferramentas->ConsultarPermissao(query, 0, 1, 1402);
  ASSERT_EQ(query.RecordCount(), 3u);
  EXPECT_EQ(query.FieldByName("CODCONTROLE").AsInteger(), 1);  // in control order
  ferramentas->ConsultarPermissao(query, 2, 2, 1402);
  ASSERT_EQ(query.RecordCount(), 1u);
  EXPECT_EQ(query.FieldByName("ACESSO").AsString(), "N");
  EXPECT_EQ(query.FieldByName("DESCRICAO").AsString(), "Permite cancelar pedidos");
}

TEST_P(PermissoesTest, ObterPermissao131RestrictsUsersWithoutTheAllCode) {
  ferramentas->SetCodMatricula(2);
  const std::uint64_t antes = Perguntas();
  // User 2 lacks the all code for kind 2, so an EXISTS comes back. It ties VXLIB's CODFUNC to the
  // user, CODTABELA to the kind and CODIGON to the given column. The \r line ends and the padding
  // are part of the expected text.
  const std::string condicao = ferramentas->ObterPermissao131(2, "D.CODDEPTO");
  EXPECT_EQ(condicao,
            " AND EXISTS (SELECT 1                                          \r"
            "               FROM VXLIB                                      \r"
            "              WHERE VXLIB.CODFUNC   = 2\r"
            "                AND VXLIB.CODTABELA = 2\r"
            "                AND VXLIB.CODIGON   = D.CODDEPTO)");
  // Asking again gives the same text, and only one question is counted across both calls, so the
  // kind's answer is kept after the first query.
  EXPECT_EQ(ferramentas->ObterPermissao131(2, "D.CODDEPTO"), condicao);
  EXPECT_EQ(Perguntas() - antes, 1u);  // each kind is asked once
  // The condition runs: user 2 sees department 10 only.
  EXPECT_EQ(
      Contar("SELECT COUNT(*) FROM (SELECT 10 AS CODDEPTO UNION ALL SELECT 11) D WHERE 1 = 1" +
             condicao),
      1);
  EXPECT_EQ(ferramentas->ObterPermissao131(10, "C.CODCC"), "");  // kind 10: never restricted
  // Kind 0 also gives an empty condition, that is, no restriction.
  EXPECT_EQ(ferramentas->ObterPermissao131(0, "X"), "");
  try {
    // An empty column name is refused with std::runtime_error, whose exact message is checked
    // below.
    ferramentas->ObterPermissao131(2, "");
    ADD_FAILURE() << "an empty column name was taken";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Nome do campo da tabela não informado na função: ObterPermissao131!");
  }
}

TEST_P(PermissoesTest, ObterPermissao131LooksForTheTextAllCodeOfEveryKind) {
  // User 1 holds "9999" in CODIGOA for kinds 2 to 10: no restriction.
  EXPECT_EQ(ferramentas->ObterPermissao131(4, "B.CODBANCO"), "");
  // Its branch entry is "99", the branches' all code, yet the test looks
  // for "9999": user 1 is restricted by branch, on CODIGON.
  EXPECT_NE(ferramentas->ObterPermissao131(1, "F.CODIGO"), "");
}

TEST_P(PermissoesTest, TheScriptsPassTheUsersCodesTheAllCodeAndNulls) {
  struct Caso {
    int usuario;
    std::string (TVXFerramentas::*script)(std::string_view);
    std::string valores;  // SELECT ... UNION ALL ... with column C
    std::int64_t passam;
  };
  // Each value set ends in NULL. User 2's bank count is 2 (341 and NULL, not 1), so a NULL column
  // passes for a user who holds an entry of that kind.
  const std::string bancos = "SELECT 341 AS C UNION ALL SELECT 1 UNION ALL SELECT NULL";
  const std::string filiais = "SELECT '1' AS C UNION ALL SELECT '2' UNION ALL SELECT NULL";
  const Caso casos[] = {
      {2, &TVXFerramentas::ObterScript_Permissao131_Banco, bancos, 2},
      {3, &TVXFerramentas::ObterScript_Permissao131_Banco, bancos, 0},
      {2, &TVXFerramentas::ObterScript_Permissao131_Filial, filiais, 2},
      {1, &TVXFerramentas::ObterScript_Permissao131_Moeda, filiais, 3},  // "9999": every code
      {2, &TVXFerramentas::ObterScript_Permissao131_Moeda, filiais, 0},
  };
  // Grants user 2 bank 341 (kind 4) with a non-null CODIGOA. User 3 gets no bank row, so none of
  // the three values passes for it, NULL included.
  Exec("INSERT INTO VXLIB (CODFUNC, CODTABELA, CODIGOA, CODIGON) VALUES (2, 4, 'x', 341)");
  for (const Caso& caso : casos) {
    ferramentas->SetCodMatricula(caso.usuario);
    // Calls the member under test through its pointer, on the column V.C.
    const std::string condicao = ((*ferramentas).*caso.script)("V.C");
    EXPECT_EQ(Contar("SELECT COUNT(*) FROM (" + caso.valores + ") V WHERE" + condicao), caso.passam)
        << caso.usuario << ": " << condicao;
  }
}

TEST_P(PermissoesTest, PermittedBranchesAreComputedOnce) {
  // Branches come back ordered as if padded to two characters, so "10" sorts after "2".
  EXPECT_EQ(ferramentas->GetFiliaisPermitidas(), (std::vector<std::string>{"1", "2", "10"}));
  Exec("INSERT INTO VXFILIAL (CODIGO, RAZAOSOCIAL) VALUES ('4', 'Nova')");
  // Branch 4 would qualify for user 1, who holds the all-branch entry, yet the list is unchanged:
  // it is computed once per toolkit.
  EXPECT_EQ(ferramentas->GetFiliaisPermitidas(), (std::vector<std::string>{"1", "2", "10"}));
  // A fresh toolkit on the same session has no computed list, so it shows user 2's single branch
  // and, next, user 3's none.
  auto outras = NovasFerramentas(*session);
  outras->SetCodMatricula(2);
  EXPECT_EQ(outras->GetFiliaisPermitidas(), (std::vector<std::string>{"1"}));
  outras = NovasFerramentas(*session);
  outras->SetCodMatricula(3);
  EXPECT_TRUE(outras->GetFiliaisPermitidas().empty());
}

// The caches answer for one user: after a change of user, the new user's
// rights, never the previous one's.
TEST_P(PermissoesTest, ChangingTheUserForgetsThePreviousUsersRights) {
  // User 1: every branch, every department, control 2 of 1402 granted.
  EXPECT_EQ(ferramentas->GetFiliaisPermitidas(), (std::vector<std::string>{"1", "2", "10"}));
  EXPECT_EQ(ferramentas->ObterPermissao131(2, "D.CODDEPTO"), "");
  EXPECT_TRUE(ferramentas->TemPermissao(1402, 2));

  // Switching to user 2 must drop all three cached answers (branches, the department condition and
  // the 1402 grants), so each is recomputed for user 2.
  ferramentas->SetCodMatricula(2);
  EXPECT_EQ(ferramentas->GetFiliaisPermitidas(), (std::vector<std::string>{"1"}));
  EXPECT_NE(ferramentas->ObterPermissao131(2, "D.CODDEPTO"), "");
  EXPECT_FALSE(ferramentas->TemPermissao(1402, 2));
  EXPECT_TRUE(ferramentas->SemPermissao(1402, 2));
  EXPECT_TRUE(ferramentas->TemPermissao(1402, 1));

  ferramentas->SetCodMatricula(3);
  EXPECT_TRUE(ferramentas->GetFiliaisPermitidas().empty());
  EXPECT_FALSE(ferramentas->TemPermissao(1402, 1));
  EXPECT_TRUE(ferramentas->PermissoesEmCache().empty());  // user 3 holds no grant of 1402
}

TEST_P(PermissoesTest, CriarPermissaoRenamesOrInserts) {
  // Control 2 of 1402 already exists, so its description is replaced. An empty result means
  // success.
  EXPECT_EQ(ferramentas->CriarPermissao("Permite cancelar pedidos faturados", 2, 1402), "");
  EXPECT_EQ(Valor("SELECT DESCRICAO FROM VXROTINAI WHERE CODROTINA = 1402 AND CODCONTROLE = 2"),
            db::Value(std::string("Permite cancelar pedidos faturados")));
  const std::string longa = "Permite conceder desconto acima do limite da tabela de preços ção";
  // Control 4 is new and gets inserted. The long description is not rejected; it is stored cut
  // after "preço", 60 characters with ç counted as one.
  EXPECT_EQ(ferramentas->CriarPermissao(longa, 4, 1402), "");
  EXPECT_EQ(Valor("SELECT DESCRICAO FROM VXROTINAI WHERE CODROTINA = 1402 AND CODCONTROLE = 4"),
            db::Value(std::string("Permite conceder desconto acima do limite da tabela de preço")));
  // 1402 now holds four controls: its original three plus control 4.
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM VXROTINAI WHERE CODROTINA = 1402"), 4);

  Exec("DROP TABLE VXROTINAI");
  // With VXROTINAI gone, the failure comes back as text starting with the control number, not as
  // an exception. The size check shows the database's error follows the prefix.
  const std::string erro = ferramentas->CriarPermissao("Outra", 5, 1402);
  EXPECT_EQ(erro.rfind("Erro na criação da permissão 5: ", 0), 0u) << erro;
  EXPECT_GT(erro.size(), std::string("Erro na criação da permissão 5: ").size());
}

TEST_P(PermissoesTest, RemoverPermissaoTakesARoutinesControlsAndGrantsTogether) {
  Exec("INSERT INTO VXROTINAI (CODROTINA, CODCONTROLE, DESCRICAO) VALUES (530, 1, 'Conceder')");
  Exec(
      "INSERT INTO VXCONTROI (CODROTINA, CODCONTROLE, CODUSUARIO, ACESSO) VALUES (530, 1, 1, 'S')");
  // Only 1402's controls and grants go; the grant for routine 530 inserted above stays.
  EXPECT_EQ(ferramentas->RemoverPermissao(1402), "");
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM VXROTINAI WHERE CODROTINA = 1402"), 0);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM VXCONTROI WHERE CODROTINA = 1402"), 0);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM VXCONTROI WHERE CODROTINA = 530"), 1);

  // The second delete fails: the first is undone with it.
  Exec("DROP TABLE VXROTINAI");
  // This failure is also returned as a message naming the routine, not thrown.
  const std::string erro = ferramentas->RemoverPermissao(530);
  EXPECT_EQ(erro.rfind("Erro ao excluir as permissões da rotina 530: ", 0), 0u) << erro;
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM VXCONTROI WHERE CODROTINA = 530"), 1);
}

VX_INSTANTIATE_ENGINE_TESTS(PermissoesTest);

}  // namespace
}  // namespace vx::test
