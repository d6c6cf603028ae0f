// TdmLogin on both engines: opening queries with the script step, the
// statements and transactions, locking, cloning, the engine's session id,
// the regional formats and the lost session.

#include "DmLoginTeste.h"

#include "vxframework/db/DatabaseError.h"
#include "vxframework/db/MemTable.h"
#include "vxframework/db/Transaction.h"
#include "vxframework/services/VXFormatacao.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace vx::test {
namespace {

using framework::EAbortSilencioso;
using framework::TdmLogin;
using framework::TModalResult;
using framework::TMsgDlgType;

// Tests TdmLogin, a routine's database module, on each engine through the DmLoginTeste fixture,
// which supplies the session, the scripted dialogs, the spool folder, the debugger flag and the
// list of commands run. A failed query becomes a dialog whose text starts with kMensagemBanco and
// a translated reason, followed by kOriginal and the engine's own text, and the failed SQL is
// saved as SCRIPT<routine>.sql in the spool. Transaction tests use a second session from
// NewSession to see only what was committed. The constants hold the expected message fragments.
const std::string kTabelaNaoExiste =
    "A Tabela ou view não existe. Execute rotina de atualização do banco de dados (9800) "
    "\rrotina de atualização de procedimentos (9801, 9802, 9803, etc.)";
const std::string kOriginal = "\r\rMensagem do original do banco de dados: \r    ";
const std::string kMensagemBanco = "Mensagem do banco de dados: \r    ";
const std::string kBloqueado =
    "Registro bloqueado! O registro selecionado encontra-se em modo de edição, \ralteração não "
    "será permitida!.";

class DmLoginTest : public DmLoginTeste {
 protected:
  // The key is (CODTAB, SEQ), so a cloned row can only coexist with its source under a different
  // CODTAB.
  void CriarItens() {
    Exec(
        "CREATE TABLE ITEMTAB (CODTAB VARCHAR(10) NOT NULL, SEQ INTEGER NOT NULL, DESCRICAO "
        "VARCHAR(30), PRECO NUMERIC(12,2), PRIMARY KEY (CODTAB, SEQ))");
  }
  void Inserir(const std::string& codtab, int seq, const std::string& descricao,
               const std::string& preco) {
    // Values are pasted in as literals. An empty descricao writes NULL, preco is raw SQL and needs
    // a dot decimal, and quotes in codtab are not doubled here.
    Exec("INSERT INTO ITEMTAB (CODTAB, SEQ, DESCRICAO, PRECO) VALUES ('" + codtab + "', " +
         std::to_string(seq) + ", " + (descricao.empty() ? "NULL" : "'" + descricao + "'") + ", " +
         preco + ")");
  }
  // The rows of a key as "SEQ|DESCRICAO|PRECO", in SEQ order.
  std::vector<std::string> Itens(const std::string& codtab) {
    // A column that is NULL shows as empty text, or as 0 for PRECO. A row with only key values
    // reads "2||0".
    db::Query query(*session);
    query.SQL().Add("SELECT SEQ, DESCRICAO, PRECO FROM ITEMTAB WHERE CODTAB = :C ORDER BY SEQ");
    query.ParamByName("C").SetAsString(codtab);
    query.Open();
    std::vector<std::string> linhas;
    for (query.First(); !query.Eof(); query.Next()) {
      linhas.push_back(query.FieldByName("SEQ").AsString() + "|" +
                       query.FieldByName("DESCRICAO").AsString() + "|" +
                       db::FormatFloat(query.FieldByName("PRECO").AsFloat()));
    }
    return linhas;
  }
  // The table name is pasted into the statement as it is.
  std::string Contar(const std::string& tabela) { return Valor("SELECT COUNT(*) FROM " + tabela); }
};

// ---- QueryAbrir ----

TEST_P(DmLoginTest, QueryAbrirAnswersWhetherThereAreRowsAndWarnsWhenAsked) {
  CriarItens();
  db::Query query(*session);
  query.SQL().Add("SELECT * FROM ITEMTAB");
  // With no rows and no warning asked for, the answer is false, no dialog is shown, and the query
  // is still left open.
  EXPECT_FALSE(Dm().QueryAbrir(query));
  EXPECT_TRUE(dialogos.Mostrados().empty());
  EXPECT_TRUE(query.Active());

  // The second argument asks for a warning when nothing is found.
  EXPECT_FALSE(Dm().QueryAbrir(query, true));
  ASSERT_EQ(dialogos.Mostrados().size(), 1u);
  EXPECT_EQ(dialogos.Mostrados()[0].Tipo, TMsgDlgType::mtWarning);
  EXPECT_EQ(dialogos.Mostrados()[0].Texto,
            "Não foi encontrado nenhum registro para o(s) filtro(s) informado(s)!");

  Inserir("A", 1, "X", "1");
  dialogos.Limpar();
  EXPECT_TRUE(Dm().QueryAbrir(query, true));
  EXPECT_TRUE(dialogos.Mostrados().empty());
  // A successful open saves no script file.
  EXPECT_FALSE(std::filesystem::exists(spool + "SCRIPT1302.sql"));
}

TEST_P(DmLoginTest, QueryAbrirWithoutTextWarns) {
  db::Query query(*session);
  // An empty SQL text shows its own message and saves no script.
  EXPECT_FALSE(Dm().QueryAbrir(query, true, true, true));
  EXPECT_EQ(Textos(), std::vector<std::string>{"Script não informado!"});
  EXPECT_FALSE(std::filesystem::exists(spool + "SCRIPT1302.sql"));
}

TEST_P(DmLoginTest, QueryAbrirFailureSavesTheScriptAndShowsTheTranslatedError) {
  db::Query query(*session);
  query.SQL().Add("SELECT CODTAB");
  query.SQL().Add("  FROM NAOEXISTE");
  EXPECT_FALSE(Dm().QueryAbrir(query, true));
  EXPECT_FALSE(query.Active());
  // Each line of the SQL text is saved followed by CRLF, including the last one.
  EXPECT_EQ(LerArquivo(spool + "SCRIPT1302.sql"), "SELECT CODTAB\r\n  FROM NAOEXISTE\r\n");
  ASSERT_EQ(dialogos.Mostrados().size(), 1u);
  const auto& dialogo = dialogos.Mostrados()[0];
  EXPECT_EQ(dialogo.Tipo, TMsgDlgType::mtError);
  EXPECT_TRUE(dialogo.Texto.starts_with(kMensagemBanco + kTabelaNaoExiste + kOriginal))
      << dialogo.Texto;
  // Outside a debugger, the saved script is never opened.
  EXPECT_TRUE(executados.empty());
}

TEST_P(DmLoginTest, UnderADebuggerTheUserMayOpenTheSavedScript) {
  // Under a debugger the error becomes a yes/no question that offers to open the saved script.
  depurando = true;
  db::Query query(*session);
  query.SQL().Add("SELECT * FROM NAOEXISTE");
  const std::string arquivo = spool + "SCRIPT1302.sql";

  // Answering No runs nothing. Answering Yes, below, opens the file with xdg-open.
  dialogos.Responder(TModalResult::mrNo);
  EXPECT_FALSE(Dm().QueryAbrir(query));
  ASSERT_EQ(dialogos.Mostrados().size(), 1u);
  const auto& pergunta = dialogos.Mostrados()[0];
  EXPECT_EQ(pergunta.Tipo, TMsgDlgType::mtConfirmation);
  EXPECT_TRUE(pergunta.Texto.starts_with(kMensagemBanco + kTabelaNaoExiste));
  EXPECT_TRUE(pergunta.Texto.ends_with("\r\rFoi gerado um arquivo com o script SQL: \r    " +
                                       arquivo + "\r\rDeseja abrir?"))
      << pergunta.Texto;
  EXPECT_TRUE(executados.empty());

  dialogos.Responder(TModalResult::mrYes);
  EXPECT_FALSE(Dm().QueryAbrir(query));
  EXPECT_EQ(executados, (std::vector<std::vector<std::string>>{{"xdg-open", arquivo}}));
}

TEST_P(DmLoginTest, QueryAbrirAbortsSilentlyWhenAsked) {
  db::Query query(*session);
  query.SQL().Add("SELECT * FROM NAOEXISTE");
  // The fourth argument makes a failure raise EAbortSilencioso after showing its dialog and saving
  // the script.
  EXPECT_THROW(Dm().QueryAbrir(query, false, false, true), EAbortSilencioso);
  EXPECT_EQ(dialogos.Mostrados().size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(spool + "SCRIPT1302.sql"));
}

TEST_P(DmLoginTest, AuditSavesTheScriptBeforeOpening) {
  CriarItens();
  Inserir("A", 1, "X", "1");
  db::Query query(*session);
  query.SQL().Add("SELECT * FROM ITEMTAB");
  // The third argument, audit, saves the script and shows its message even though the open
  // succeeds.
  EXPECT_TRUE(Dm().QueryAbrir(query, false, true));
  EXPECT_EQ(LerArquivo(spool + "SCRIPT1302.sql"), "SELECT * FROM ITEMTAB\r\n");
  EXPECT_EQ(Textos(), std::vector<std::string>{kMensagemBanco + "Auditoria do código!"});
}

TEST_P(DmLoginTest, ASyntaxErrorIsAnInvalidScript) {
  // A syntax error counts as empty and is reported as an invalid script.
  EXPECT_TRUE(Dm().QueryIsEmpty("SELECT 1 FORM NADA"));
  ASSERT_EQ(dialogos.Mostrados().size(), 1u);
  EXPECT_TRUE(
      dialogos.Mostrados()[0].Texto.starts_with(kMensagemBanco + "Script inválido." + kOriginal))
      << dialogos.Mostrados()[0].Texto;
}

TEST_P(DmLoginTest, QueryIsEmptyCountsAFailureAsEmpty) {
  CriarItens();
  EXPECT_TRUE(Dm().QueryIsEmpty("SELECT * FROM ITEMTAB"));
  EXPECT_TRUE(dialogos.Mostrados().empty());
  Inserir("A", 1, "X", "1");
  EXPECT_FALSE(Dm().QueryIsEmpty("SELECT * FROM ITEMTAB"));

  // An unknown column also counts as empty, with an error dialog.
  EXPECT_TRUE(Dm().QueryIsEmpty("SELECT NADA FROM ITEMTAB"));
  ASSERT_EQ(dialogos.Mostrados().size(), 1u);
  EXPECT_EQ(dialogos.Mostrados()[0].Tipo, TMsgDlgType::mtError);
  EXPECT_TRUE(
      dialogos.Mostrados()[0].Texto.starts_with(kMensagemBanco + "Campo não existe na tabela."));
}

// ---- statements and transactions ----

TEST_P(DmLoginTest, ExecutarComandoSQLNestsTheCauseAndKeepsItsNumber) {
  CriarItens();
  // ExecutarComandoSQL returns true when the statement succeeds.
  EXPECT_TRUE(Dm().ExecutarComandoSQL("INSERT INTO ITEMTAB (CODTAB, SEQ) VALUES ('A', 1)"));
  EXPECT_EQ(Contar("ITEMTAB"), "1");

  const std::string instrucao = "INSERT INTO ITEMTAB (CODTAB, SEQ) VALUES (NULL, 2)";
  try {
    // ExecutarSQL raises DatabaseError rather than showing a dialog. Its message starts with the
    // statement, followed by the engine's reason.
    Dm().ExecutarSQL(instrucao);
    FAIL() << "no error";
  } catch (const db::DatabaseError& e) {
    const std::string mensagem = e.what();
    EXPECT_TRUE(
        mensagem.starts_with("Não foi possível executar a instrução : " + instrucao + " \r"))
        << mensagem;
    EXPECT_GT(mensagem.size(), instrucao.size() + 45);  // the engine's reason follows
    // Inserting NULL into a NOT NULL column gives OracleNumber 1400 on both engines, which
    // TraduzirErro turns into the missing-value reason.
    EXPECT_EQ(e.OracleNumber(), 1400);
    EXPECT_TRUE(TdmLogin::TraduzirErro(e).starts_with(
        "Valor não informado para o campo obrigatório." + kOriginal + "Não foi possível"));
  }
  EXPECT_TRUE(dialogos.Mostrados().empty()) << "it raises, it does not show";
}

TEST_P(DmLoginTest, CommitAndRollBackEndTheSessionsOwnTransaction) {
  CriarItens();
  auto outra = NewSession();
  Dm().IniciarTransacao("gravar", true);
  ASSERT_TRUE(session->InTransaction());
  Dm().ExecutarComandoSQL("INSERT INTO ITEMTAB (CODTAB, SEQ) VALUES ('A', 1)");
  Dm().RollBack();
  EXPECT_FALSE(session->InTransaction());
  EXPECT_EQ(Contar("ITEMTAB"), "0");

  Dm().IniciarTransacao("gravar", false);
  Dm().ExecutarComandoSQL("INSERT INTO ITEMTAB (CODTAB, SEQ) VALUES ('A', 2)");
  // A new transaction over an open one commits it when asked...
  Dm().IniciarTransacao("outra", true);
  // Trace: row 1 was rolled back, and the true flag committed row 2 before opening a new
  // transaction, so the other session counts 1.
  EXPECT_TRUE(session->InTransaction());
  EXPECT_EQ(Valor(*outra, "SELECT COUNT(*) FROM ITEMTAB"), "1");
  Dm().ExecutarComandoSQL("INSERT INTO ITEMTAB (CODTAB, SEQ) VALUES ('A', 3)");
  // ...and rolls it back otherwise.
  Dm().IniciarTransacao("outra", false);
  // The false flag rolls back row 3. Commit then keeps row 4, giving rows 2 and 4.
  Dm().ExecutarComandoSQL("INSERT INTO ITEMTAB (CODTAB, SEQ) VALUES ('A', 4)");
  Dm().Commit();
  EXPECT_FALSE(session->InTransaction());
  EXPECT_EQ(Itens("A"), (std::vector<std::string>{"2||0", "4||0"}));

  // Outside a transaction there is nothing to end, on every engine.
  EXPECT_NO_THROW(Dm().Commit());
  // With no transaction open, Commit, RollBack and a literal commit statement all succeed without
  // error.
  EXPECT_NO_THROW(Dm().RollBack());
  EXPECT_TRUE(Dm().ExecutarComandoSQL(" commit; "));
  // The session goes on as usual.
  Dm().IniciarTransacao("", true);
  Dm().ExecutarComandoSQL("INSERT INTO ITEMTAB (CODTAB, SEQ) VALUES ('A', 5)");
  // A literal ROLLBACK ends the transaction like RollBack does, so row 5 is gone and only two rows
  // remain.
  Dm().ExecutarComandoSQL("ROLLBACK");
  EXPECT_EQ(Itens("A").size(), 2u);
  EXPECT_TRUE(dialogos.Mostrados().empty());
}

// A failure the routine may go on after leaves its transaction usable, and
// Commit commits the work before it, on every engine (PostgreSQL would
// otherwise abort the transaction and answer the COMMIT with a rollback).
TEST_P(DmLoginTest, AFailureTheRoutineGoesOnAfterLeavesTheWorkToCommit) {
  CriarItens();
  auto outra = NewSession();
  struct Caso {
    const char* oque;
    bool explicita;
    std::function<void()> falha;
  };
  const std::string errada = "SELECT NOCOL FROM ITEMTAB";
  // Each kind of handled failure, inside an explicit transaction and inside the implicit one a
  // write opens.
  const Caso casos[] = {
      {"QueryIsEmpty", true, [&] { EXPECT_TRUE(Dm().QueryIsEmpty(errada)); }},
      {"QueryIsEmpty, implicit transaction", false,
       [&] { EXPECT_TRUE(Dm().QueryIsEmpty(errada)); }},
      {"ListarPrimeiraColuna", true,
       [&] { EXPECT_TRUE(Dm().ListarPrimeiraColuna(errada).empty()); }},
      {"ExecutarSelect", true, [&] { EXPECT_EQ(Dm().ExecutarSelect(errada), nullptr); }},
      {"QueryAbrir", true,
       [&] {
         db::Query query(*session);
         query.SQL().Add(errada);
         EXPECT_FALSE(Dm().QueryAbrir(query));
       }},
      {"ExecutarComandoSQL, caught", true,
       [&] {
         EXPECT_THROW(Dm().ExecutarComandoSQL("INSERT INTO ITEMTAB (CODTAB, SEQ) VALUES (NULL, 0)"),
                      db::DatabaseError);
       }},
      {"ExecutarComandoSQL, caught, implicit transaction", false,
       [&] { EXPECT_THROW(Dm().ExecutarComandoSQL("UPDATE NADA SET X = 1"), std::exception); }},
  };
  // Each case commits one A row and one B row with the same seq, so after case n the other session
  // counts 2n rows.
  int seq = 0;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.oque);
    if (caso.explicita) {
      Dm().IniciarTransacao("", true);
    }
    Dm().ExecutarComandoSQL("INSERT INTO ITEMTAB (CODTAB, SEQ) VALUES ('A', " +
                            std::to_string(++seq) + ")");
    caso.falha();
    Dm().ExecutarComandoSQL("INSERT INTO ITEMTAB (CODTAB, SEQ) VALUES ('B', " +
                            std::to_string(seq) + ")");
    EXPECT_NO_THROW(Dm().Commit());
    EXPECT_FALSE(session->InTransaction());
    EXPECT_EQ(Valor(*outra, "SELECT COUNT(*) FROM ITEMTAB"), std::to_string(2 * seq));
  }
}

// A failure outside the module's guard (a statement run straight on the
// session) aborts the transaction on PostgreSQL: Commit says so instead of
// reporting success.
TEST_P(DmLoginTest, CommitNeverReportsARollbackAsACommit) {
  CriarItens();
  auto outra = NewSession();
  Dm().IniciarTransacao("", true);
  Dm().ExecutarComandoSQL("INSERT INTO ITEMTAB (CODTAB, SEQ) VALUES ('A', 1)");
  // Run straight on the session, outside the module, so its failure is not contained.
  db::Query direta(*session);
  direta.SQL().Add("SELECT NOPE FROM ITEMTAB");
  EXPECT_THROW(direta.Open(), std::exception);
  if (IsSqlite()) {
    // On SQLite, only the failed statement was undone, and the earlier insert commits.
    Dm().Commit();  // the failed statement undid only itself
    EXPECT_EQ(Valor(*outra, "SELECT COUNT(*) FROM ITEMTAB"), "1");
    return;
  }
  try {
    // On PostgreSQL, Commit raises a DatabaseError naming COMMIT and the failed statement. The
    // insert is lost and no transaction is left open.
    Dm().Commit();
    ADD_FAILURE() << "the rollback was reported as a commit";
  } catch (const db::DatabaseError& e) {
    const std::string mensagem = e.what();
    EXPECT_TRUE(mensagem.starts_with("Não foi possível executar a instrução : COMMIT \r"))
        << mensagem;
    EXPECT_NE(mensagem.find("SELECT NOPE FROM ITEMTAB"), std::string::npos) << mensagem;
  }
  EXPECT_FALSE(session->InTransaction());
  EXPECT_EQ(Valor(*outra, "SELECT COUNT(*) FROM ITEMTAB"), "0");
}

// Auto-commit is off: a data-changing statement opens a transaction that
// Commit or RollBack ends; a read never opens one.
TEST_P(DmLoginTest, TheModulesWorkWaitsForCommitOrRollBack) {
  CriarItens();
  Inserir("A", 1, "Um", "1");
  auto outra = NewSession();
  // Reads leave the session outside any transaction.
  EXPECT_FALSE(Dm().QueryIsEmpty("SELECT * FROM ITEMTAB"));
  EXPECT_EQ(Dm().ListarPrimeiraColuna("SELECT SEQ FROM ITEMTAB").size(), 1u);
  EXPECT_FALSE(session->InTransaction()) << "a read opened a transaction";

  struct Caso {
    const char* oque;
    std::function<void()> escrita;
  };
  const Caso casos[] = {
      {"INSERT",
       [&] { Dm().ExecutarComandoSQL("INSERT INTO ITEMTAB (CODTAB, SEQ) VALUES ('A', 2)"); }},
      {"UPDATE", [&] { Dm().ExecutarComandoSQL("  update ITEMTAB SET DESCRICAO = 'X'"); }},
      {"DELETE", [&] { Dm().ExecutarSQL("DELETE FROM ITEMTAB"); }},
      {"ClonarRegistro", [&] { Dm().ClonarRegistro("ITEMTAB", "CODTAB", "B", "A"); }},
  };
  // Each write is rolled back, leaving A as it was and no B rows from the clone.
  const std::vector<std::string> antes = {"1|Um|1"};
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.oque);
    caso.escrita();
    EXPECT_TRUE(session->InTransaction());
    EXPECT_TRUE(Dm().TransacaoPendente());
    Dm().RollBack();
    EXPECT_FALSE(session->InTransaction());
    EXPECT_EQ(Itens("A"), antes);
    EXPECT_TRUE(Itens("B").empty());
  }
  // Without an explicit transaction, the insert is still invisible to the other session until
  // Commit.
  Dm().ExecutarComandoSQL("INSERT INTO ITEMTAB (CODTAB, SEQ) VALUES ('A', 2)");
  EXPECT_EQ(Valor(*outra, "SELECT COUNT(*) FROM ITEMTAB"), "1");
  Dm().Commit();
  EXPECT_EQ(Valor(*outra, "SELECT COUNT(*) FROM ITEMTAB"), "2");
}

// The desk's saves work the same session through db::Transaction: with
// nothing pending they commit by themselves; after a module INSERT they
// join the module's transaction, which decides.
TEST_P(DmLoginTest, ADeskSaveAfterAModuleInsertJoinsTheModulesTransaction) {
  CriarItens();
  auto outra = NewSession();
  // A save from elsewhere that uses db::Transaction on the same session.
  const auto salvar = [&](int seq) {
    db::Transaction transacao(*session);
    db::Query query(*session);
    query.SQL().Add("INSERT INTO ITEMTAB (CODTAB, SEQ) VALUES ('D', :SEQ)");
    query.ParamByName("SEQ").SetAsInteger(seq);
    query.ExecSQL();
    transacao.Commit();
  };
  const auto contar = [&] { return Valor(*outra, "SELECT COUNT(*) FROM ITEMTAB"); };
  // With nothing pending, the save's own commit makes the row visible at once.
  salvar(1);
  EXPECT_FALSE(session->InTransaction());
  EXPECT_EQ(contar(), "1");

  Dm().ExecutarComandoSQL("INSERT INTO ITEMTAB (CODTAB, SEQ) VALUES ('M', 1)");
  // After the module's insert, the save joins its transaction. The other session still counts 1
  // until Commit brings M1 and D2, making 3.
  salvar(2);
  EXPECT_TRUE(session->InTransaction()) << "the save ended the module's transaction";
  EXPECT_EQ(contar(), "1");
  Dm().Commit();
  EXPECT_EQ(contar(), "3");

  Dm().ExecutarComandoSQL("INSERT INTO ITEMTAB (CODTAB, SEQ) VALUES ('M', 2)");
  salvar(3);
  // RollBack undoes both M2 and D3, so the count stays 3.
  Dm().RollBack();
  EXPECT_EQ(contar(), "3");
  salvar(4);  // nothing pending again: committed at once
  EXPECT_EQ(contar(), "4");
}

TEST_P(DmLoginTest, PendingWorkIsRolledBackWhenTheModuleIsDestroyed) {
  CriarItens();
  // Writes vxrotina_45.INI into the spool before the module reads it.
  std::ofstream(spool + "vxrotina_45.INI") << "[CONEXAO]\nMONITORA=N\n";
  Dm().ExecutarComandoSQL("INSERT INTO ITEMTAB (CODTAB, SEQ) VALUES ('A', 1)");
  const std::filesystem::path trace = Dm().NomeArquivoLOGSql();
  // Destroying the module rolls back its pending insert and records that in its SQL log.
  dm.reset();
  EXPECT_FALSE(session->InTransaction());
  EXPECT_EQ(Contar("ITEMTAB"), "0");
  EXPECT_NE(LerArquivo(trace).find("pendente desfeita (ROLLBACK)"), std::string::npos);

  // A transaction someone else opened is theirs: left alone.
  db::Transaction alheia(*session);
  // The module's insert runs inside the db::Transaction opened above, and destroying the module
  // leaves that transaction open. Committing it keeps row 2.
  Dm().ExecutarComandoSQL("INSERT INTO ITEMTAB (CODTAB, SEQ) VALUES ('A', 2)");
  dm.reset();
  EXPECT_TRUE(session->InTransaction());
  alheia.Commit();
  EXPECT_EQ(Contar("ITEMTAB"), "1");
}

TEST_P(DmLoginTest, IniciarTransacaoShowsItsFailure) {
  // A session that was never connected. Its own StartTransaction error is captured to compare with
  // the dialog.
  db::Session desconectada;
  std::string motivo;
  try {
    desconectada.StartTransaction();
  } catch (const std::exception& e) {
    motivo = e.what();
  }
  ASSERT_FALSE(motivo.empty());
  TdmLogin modulo(desconectada, linguas, Configuracao());
  // IniciarTransacao does not raise. It shows the reason in an error dialog.
  EXPECT_NO_THROW(modulo.IniciarTransacao("x", true));
  ASSERT_EQ(dialogos.Mostrados().size(), 1u);
  EXPECT_EQ(dialogos.Mostrados()[0].Tipo, TMsgDlgType::mtError);
  EXPECT_EQ(dialogos.Mostrados()[0].Texto, "Erro ao iniciar nova transação:\r" + motivo);
}

TEST_P(DmLoginTest, ExecutarSQLOfAPreparedStatementCommitsOrRollsBackAndAborts) {
  CriarItens();
  auto outra = NewSession();
  db::Query insercao(*session);
  insercao.SQL().Add("INSERT INTO ITEMTAB (CODTAB, SEQ, DESCRICAO) VALUES (:C, :S, 'x')");
  insercao.ParamByName("C").SetAsString("A");
  insercao.ParamByName("S").SetAsInteger(1);
  // Outside a transaction, a prepared statement commits at once.
  Dm().ExecutarSQL(insercao);
  EXPECT_FALSE(session->InTransaction());
  EXPECT_EQ(Valor(*outra, "SELECT COUNT(*) FROM ITEMTAB"), "1");

  insercao.ParamByName("C").SetAsString("");  // NULL
  // The empty string binds as NULL, so the NOT NULL insert fails: the work is rolled back, a
  // dialog is shown, and EAbortSilencioso is raised.
  EXPECT_THROW(Dm().ExecutarSQL(insercao), EAbortSilencioso);
  EXPECT_FALSE(session->InTransaction());
  ASSERT_EQ(dialogos.Mostrados().size(), 1u);
  EXPECT_TRUE(dialogos.Mostrados()[0].Texto.starts_with("Erro ao executar script!\rErro: "));

  // Inside the routine's transaction a failure undoes only itself.
  dialogos.Limpar();
  Dm().IniciarTransacao("", true);
  Dm().ExecutarComandoSQL("INSERT INTO ITEMTAB (CODTAB, SEQ) VALUES ('B', 1)");
  // Inside the routine's transaction, only the failed statement is undone, and B1 and B2 are both
  // committed.
  EXPECT_THROW(Dm().ExecutarSQL(insercao), EAbortSilencioso);
  EXPECT_TRUE(session->InTransaction());
  Dm().ExecutarComandoSQL("INSERT INTO ITEMTAB (CODTAB, SEQ) VALUES ('B', 2)");
  Dm().Commit();
  EXPECT_EQ(Itens("B"), (std::vector<std::string>{"1||0", "2||0"}));
}

TEST_P(DmLoginTest, ExecutarSelectKeepsAQueryWithRowsOpen) {
  CriarItens();
  // No rows gives nullptr. A failure also gives nullptr, with a dialog, and leaves an earlier
  // returned query usable.
  EXPECT_EQ(Dm().ExecutarSelect("SELECT * FROM ITEMTAB"), nullptr);
  Inserir("A", 1, "Um", "2.5");
  const db::Query* query = Dm().ExecutarSelect("SELECT DESCRICAO FROM ITEMTAB");
  ASSERT_NE(query, nullptr);
  EXPECT_TRUE(query->Active());
  EXPECT_EQ(query->FieldByName("DESCRICAO").AsString(), "Um");
  EXPECT_EQ(Dm().ExecutarSelect("SELECT * FROM NAOEXISTE"), nullptr);
  EXPECT_EQ(dialogos.Mostrados().size(), 1u);
  // The first query is still there.
  EXPECT_EQ(query->FieldByName("DESCRICAO").AsString(), "Um");
}

TEST_P(DmLoginTest, ListarPrimeiraColunaInRowOrderWithRegionalNumbers) {
  CriarItens();
  EXPECT_TRUE(Dm().ListarPrimeiraColuna("SELECT PRECO FROM ITEMTAB").empty());
  Inserir("A", 1, "Um", "2.5");
  Inserir("A", 2, "Dois", "1234");
  Inserir("A", 3, "", "0.75");
  EXPECT_EQ(Dm().ListarPrimeiraColuna("SELECT PRECO, SEQ FROM ITEMTAB ORDER BY SEQ DESC"),
            (std::vector<std::string>{"0,75", "1234", "2,5"}));
  EXPECT_EQ(Dm().ListarPrimeiraColuna("SELECT DESCRICAO FROM ITEMTAB ORDER BY SEQ"),
            (std::vector<std::string>{"Um", "Dois", ""}));
  EXPECT_TRUE(dialogos.Mostrados().empty());
  EXPECT_TRUE(Dm().ListarPrimeiraColuna("SELECT X FROM NAOEXISTE").empty());
  EXPECT_EQ(dialogos.Mostrados().size(), 1u);
}

TEST_P(DmLoginTest, QueryPrepararSetsTheTextAsideAndQueryRestaurarPutsItBack) {
  CriarItens();
  Inserir("A", 1, "Um", "1");
  db::Query query(*session);
  query.SQL().Add("SELECT DESCRICAO");
  query.SQL().Add("  FROM ITEMTAB");
  ASSERT_TRUE(Dm().QueryAbrir(query));
  // QueryPreparar closes the query and sets its text aside. QueryRestaurar closes the query and
  // puts the text back, only once.
  Dm().QueryPreparar(query);
  EXPECT_FALSE(query.Active());
  EXPECT_TRUE(query.SQL().Lines().empty());
  query.SQL().Add("SELECT SEQ FROM ITEMTAB");
  ASSERT_TRUE(Dm().QueryAbrir(query));
  Dm().QueryRestaurar(query);
  EXPECT_FALSE(query.Active());
  EXPECT_EQ(query.SQL().Lines(), (std::vector<std::string>{"SELECT DESCRICAO", "  FROM ITEMTAB"}));
  // Nothing set aside any more: restoring again leaves the text empty.
  Dm().QueryRestaurar(query);
  EXPECT_TRUE(query.SQL().Lines().empty());
}

TEST_P(DmLoginTest, DataSetStates) {
  CriarItens();
  db::Query query(*session);
  query.SQL().Add("SELECT * FROM ITEMTAB");
  // DataSetPreenchido is false for a closed, empty or null dataset, and true for an open one with
  // rows or a MemTable copy of it.
  EXPECT_FALSE(TdmLogin::DataSetPreenchido(&query));  // closed
  query.Open();
  EXPECT_FALSE(TdmLogin::DataSetPreenchido(&query));  // empty
  Inserir("A", 1, "Um", "1");
  // Reopened so the new row is seen.
  query.Open();
  EXPECT_TRUE(TdmLogin::DataSetPreenchido(&query));
  EXPECT_FALSE(TdmLogin::DataSetEditando(&query));
  const auto tabela = query.ToMemTable();
  EXPECT_TRUE(TdmLogin::DataSetPreenchido(tabela.get()));
  EXPECT_FALSE(TdmLogin::DataSetPreenchido(static_cast<const db::Query*>(nullptr)));
  EXPECT_FALSE(TdmLogin::DataSetPreenchido(static_cast<const db::MemTable*>(nullptr)));
}

// ---- locks ----

TEST_P(DmLoginTest, TravarRegistrosOnRowsAnotherSessionHolds) {
  CriarItens();
  Inserir("A", 1, "Um", "1");
  Inserir("B", 1, "Dois", "1");
  if (IsSqlite()) {
    // No row locks: the answer is whether the rows exist.
    EXPECT_TRUE(Dm().TravarRegistros("ITEMTAB", "SEQ", "CODTAB = 'A'"));
    // SQLite has no row locks, so the answer is whether any row matches, and no transaction is
    // left open.
    EXPECT_FALSE(Dm().TravarRegistros("ITEMTAB", "SEQ", "CODTAB = 'Z'"));
    EXPECT_FALSE(session->InTransaction());
    EXPECT_TRUE(dialogos.Mostrados().empty());
    return;
  }
  auto outra = NewSession();
  outra->StartTransaction();
  {
    // The query's scope only closes it. The row lock stays until the other session rolls back.
    db::Query trava(*outra);
    trava.SQL().Add("SELECT SEQ FROM ITEMTAB WHERE CODTAB = 'A' FOR UPDATE");
    trava.Open();
  }
  // A refused lock shows a warning carrying kBloqueado and leaves no transaction open.
  EXPECT_FALSE(Dm().TravarRegistros("ITEMTAB", "SEQ", "CODTAB = 'A'"));
  ASSERT_EQ(dialogos.Mostrados().size(), 1u);
  EXPECT_EQ(dialogos.Mostrados()[0].Tipo, TMsgDlgType::mtWarning);
  EXPECT_TRUE(dialogos.Mostrados()[0].Texto.starts_with(kMensagemBanco + kBloqueado + kOriginal))
      << dialogos.Mostrados()[0].Texto;
  EXPECT_FALSE(session->InTransaction()) << "nothing held, nothing kept open";

  // Rows nobody holds are locked until the routine ends its transaction.
  EXPECT_TRUE(Dm().TravarRegistros("ITEMTAB", "SEQ", "CODTAB = 'B'"));
  // A lock granted on B keeps the routine's transaction open. The third session cannot take it
  // until Commit.
  EXPECT_TRUE(session->InTransaction());
  auto terceira = NewSession();
  // Tries a NOWAIT lock and rolls back either way, so the attempt itself never holds B.
  const auto travarNaTerceira = [&] {
    terceira->StartTransaction();
    try {
      db::Query trava(*terceira);
      trava.SQL().Add("SELECT SEQ FROM ITEMTAB WHERE CODTAB = 'B' FOR UPDATE NOWAIT");
      trava.Open();
      terceira->Rollback();
      return true;
    } catch (const std::exception&) {
      terceira->Rollback();
      return false;
    }
  };
  EXPECT_FALSE(travarNaTerceira());
  Dm().Commit();
  EXPECT_TRUE(travarNaTerceira());
  outra->Rollback();
}

TEST_P(DmLoginTest, ARefusedLockLeavesTheRoutinesTransactionUsable) {
  if (IsSqlite()) {
    GTEST_SKIP() << "SQLite has no row locks";
  }
  CriarItens();
  Inserir("A", 1, "Um", "1");
  auto outra = NewSession();
  outra->StartTransaction();
  {
    db::Query trava(*outra);
    trava.SQL().Add("SELECT SEQ FROM ITEMTAB WHERE CODTAB = 'A' FOR UPDATE");
    trava.Open();
  }
  Dm().IniciarTransacao("", true);
  Dm().ExecutarComandoSQL("INSERT INTO ITEMTAB (CODTAB, SEQ) VALUES ('C', 1)");
  // The refused lock leaves the earlier insert's transaction open, so C1 and C2 commit together.
  EXPECT_FALSE(Dm().TravarRegistros("ITEMTAB", "SEQ", "CODTAB = 'A'"));
  EXPECT_TRUE(session->InTransaction());
  Dm().ExecutarComandoSQL("INSERT INTO ITEMTAB (CODTAB, SEQ) VALUES ('C', 2)");
  Dm().Commit();
  outra->Rollback();
  EXPECT_EQ(Itens("C"), (std::vector<std::string>{"1||0", "2||0"}));
}

// ---- cloning ----

TEST_P(DmLoginTest, ClonarRegistroCopiesEveryRowOfTheKey) {
  CriarItens();
  Inserir("A", 1, "Um", "1.5");
  Inserir("A", 2, "", "2");
  Inserir("A", 3, "Três", "30.25");
  Inserir("Z", 1, "Outro", "9");
  // The module is created first, then different formats are set, so the clone must copy values
  // exactly and set the formats back.
  Dm();
  framework::SetFormatoRegional({"yyyy-MM-dd", '.', ','});
  // A lower-case field name is accepted. Three rows are copied, so 4 + 3 = 7.
  Dm().ClonarRegistro("ITEMTAB", "codtab", "B", "A");
  EXPECT_EQ(Itens("B"), Itens("A"));
  EXPECT_EQ(Itens("B"), (std::vector<std::string>{"1|Um|1.5", "2||2", "3|Três|30.25"}));
  EXPECT_EQ(Itens("Z").size(), 1u);
  EXPECT_EQ(Contar("ITEMTAB"), "7");
  EXPECT_EQ(framework::FormatoRegional().DataCurta, "dd/MM/yyyy") << "formats set again";

  // A key nobody has copies nothing.
  Dm().ClonarRegistro("ITEMTAB", "CODTAB", "C", "NINGUEM");
  // Nothing matches the source key, so nothing is copied.
  EXPECT_EQ(Contar("ITEMTAB"), "7");
}

// A value the database holds is copied as it is: an empty text stays an
// empty text (bound, it would become NULL and break a NOT NULL column).
TEST_P(DmLoginTest, ClonarRegistroKeepsEmptyTexts) {
  Exec(
      "CREATE TABLE VAZIOS (CHAVE VARCHAR(5) NOT NULL, OBRIGATORIO VARCHAR(5) NOT NULL, OPCIONAL "
      "VARCHAR(5))");
  // '' and NULL are stored as distinct values, and each is expected to come through the clone
  // unchanged.
  Exec("INSERT INTO VAZIOS (CHAVE, OBRIGATORIO, OPCIONAL) VALUES ('A', '', '')");
  Exec("INSERT INTO VAZIOS (CHAVE, OBRIGATORIO, OPCIONAL) VALUES ('A', 'x', NULL)");
  Dm().ClonarRegistro("VAZIOS", "CHAVE", "B", "A");
  Dm().Commit();
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VAZIOS WHERE CHAVE = 'B' AND OBRIGATORIO = '' AND "
                  "OPCIONAL = ''"),
            "1");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VAZIOS WHERE CHAVE = 'B' AND OBRIGATORIO = 'x' AND "
                  "OPCIONAL IS NULL"),
            "1");
}

TEST_P(DmLoginTest, ClonarRegistroBindsAKeyWithAQuote) {
  CriarItens();
  // Inserir does not double quotes, so this stores O'BRIEN. The clone binds its keys and copies
  // only that row, not the row with key O.
  Inserir("O''BRIEN", 1, "Um", "1");
  Inserir("O", 1, "Dois", "2");
  Dm().ClonarRegistro("ITEMTAB", "CODTAB", "D'ARC", "O'BRIEN");
  EXPECT_EQ(Itens("D'ARC"), (std::vector<std::string>{"1|Um|1"}));
  EXPECT_EQ(Contar("ITEMTAB"), "3");
}

TEST_P(DmLoginTest, ClonarRegistroRefusesNamesThatAreNotPlain) {
  CriarItens();
  Inserir("A", 1, "Um", "1");
  // Each pair is refused with invalid_argument, and the count shows nothing was run.
  const std::vector<std::pair<std::string, std::string>> casos = {
      {"ITEMTAB; DELETE FROM ITEMTAB", "CODTAB"},
      {"ITEMTAB", "CODTAB = CODTAB OR 1"},
      {"ITEMTAB", "CODTAB'"},
      {"", "CODTAB"},
  };
  for (const auto& [tabela, campo] : casos) {
    try {
      Dm().ClonarRegistro(tabela, campo, "B", "A");
      ADD_FAILURE() << tabela << " / " << campo;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("não é um identificador simples"), std::string::npos)
          << e.what();
    }
  }
  EXPECT_EQ(Contar("ITEMTAB"), "1");
}

// ---- the engine's session id ----

TEST_P(DmLoginTest, SessaoAtualIsTheEnginesOwnAndAskedOnce) {
  // Positive, and the same on a second call.
  const double sessao = Dm().SessaoAtual();
  EXPECT_GT(sessao, 0);
  EXPECT_EQ(Dm().SessaoAtual(), sessao);
  if (IsPostgreSql()) {
    // On PostgreSQL it is the backend pid, and another session's module gets a different one.
    EXPECT_EQ(db::FormatFloat(sessao), Valor("SELECT pg_backend_pid()"));
    auto outra = NewSession();
    TdmLogin outro(*outra, linguas, Configuracao());
    EXPECT_NE(outro.SessaoAtual(), sessao);
  } else {
    TdmLogin outro(*session, linguas, Configuracao());
    EXPECT_NE(outro.SessaoAtual(), sessao);
    // On SQLite, a second module on the same session gets a different id, and each id divided by
    // 1000 is the pid, e.g. pid 4321 gives ids from 4321000 to 4321999.
    EXPECT_EQ(static_cast<long long>(sessao) / 1000, static_cast<long long>(::getpid()));
  }
  EXPECT_TRUE(dialogos.Mostrados().empty());
}

// ---- formats, application errors ----

TEST_P(DmLoginTest, TheModuleSetsTheRegionalFormats) {
  framework::SetFormatoRegional({"yyyy-MM-dd", '.', ','});
  // Creating the module sets dd/MM/yyyy, a ',' decimal separator and a '.' thousands separator
  // over whatever was there.
  Dm();
  const framework::TFormatoRegional formato = framework::FormatoRegional();
  EXPECT_EQ(formato.DataCurta, "dd/MM/yyyy");
  EXPECT_EQ(formato.SeparadorDecimal, ',');
  EXPECT_EQ(formato.SeparadorMilhar, '.');
}

TEST_P(DmLoginTest, AnApplicationErrorIsShownTranslated) {
  // The engine code in the text selects the translated reason, and the original text follows
  // kOriginal.
  Dm().TratarErroAplicacao(std::runtime_error("ORA-01722: invalid number"));
  ASSERT_EQ(dialogos.Mostrados().size(), 1u);
  const auto& dialogo = dialogos.Mostrados()[0];
  EXPECT_EQ(dialogo.Tipo, TMsgDlgType::mtError);
  EXPECT_EQ(dialogo.Titulo, framework::InfoAplicacao().Titulo);
  EXPECT_EQ(dialogo.Texto,
            "Valor inválido para o campo." + kOriginal + "ORA-01722: invalid number\r");
}

TEST_P(DmLoginTest, DBExceptionsIsOracles) {
  const framework::IDataBaseExceptionsPtr mapa = Dm().DBExceptions();
  ASSERT_NE(mapa, nullptr);
  // Built once and shared. Codes 54 and 1 map to the two IDs checked.
  EXPECT_EQ(Dm().DBExceptions(), mapa) << "made once";
  EXPECT_TRUE(mapa->IsCodeEqualID(framework::TDBErrorID::eiRecursoOcupado, 54));
  EXPECT_TRUE(mapa->IsCodeEqualID(framework::TDBErrorID::eiConstraintViolada, 1));
}

VX_INSTANTIATE_ENGINE_TESTS(DmLoginTest);

}  // namespace
}  // namespace vx::test
