// Sequential numbers and row locks on SQLite and PostgreSQL: what Proximo
// hands out and leaves behind, its errors, the allocators of VXCONSUM,
// allocation across processes and across the routine's rollback, and
// BloquearRegistro against a row another session holds.

#include "FerramentasTeste.h"
#include "vxframework/db/Transaction.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <sstream>
#include <thread>

namespace vx::test {
namespace {

using framework::TVXFerramentas;
using namespace std::chrono_literals;

// Runs on every engine; see the instantiation at the end.
class NumerosTest : public FerramentasTeste {};

TEST_P(NumerosTest, HandsOutTheStoredNumberAndKeepsTheNextOne) {
  struct Caso {
    const char* inicial;  // the column before, SQL text
    double incremento;
    std::vector<double> entregues;
    double guardado;
  };
  // Each call returns the stored value and writes back value + increment. Starting at 7 by 10, the
  // calls give 7, 17 and 27 and leave 37. A negative increment counts down: 500, 499, leaving 498.
  // A NULL column gives 1 and leaves 1 + 5 = 6.
  const Caso casos[] = {
      {"500", 1, {500, 501}, 502},
      {"NULL", 5, {1}, 6},  // a NULL column gives 1
      {"500", -1, {500, 499}, 498},
      {"7", 10, {7, 17, 27}, 37},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(std::string(caso.inicial) + " by " + std::to_string(caso.incremento));
    // No WHERE, so every row of VXCONSUM is reset before the case.
    Exec(std::string("UPDATE VXCONSUM SET PROXNUMCAR = ") + caso.inicial);
    for (const double esperado : caso.entregues) {
      EXPECT_EQ(ferramentas->ProximoNUMCAR(caso.incremento), esperado);
    }
    EXPECT_EQ(Numero("SELECT PROXNUMCAR FROM VXCONSUM"), caso.guardado);
  }
}

TEST_P(NumerosTest, AFractionalIncrementIsBoundWhateverTheDecimalSeparator) {
  Exec("CREATE TABLE CONTADOR (VALOR NUMERIC(12,2))");
  Exec("INSERT INTO CONTADOR (VALOR) VALUES (10)");
  // With a comma as the decimal separator, an increment written into the SQL text as "0,5" would
  // break the statement. The stored 10 + 0.5 + 0.25 = 10.75 shows that both increments were
  // applied.
  ASSERT_EQ(framework::FormatoRegional().SeparadorDecimal, ',');
  EXPECT_EQ(ferramentas->Proximo("VALOR", "CONTADOR", 0.5), 10);
  EXPECT_EQ(ferramentas->Proximo("VALOR", "CONTADOR", 0.25), 10.5);
  EXPECT_EQ(Numero("SELECT VALOR FROM CONTADOR"), 10.75);
}

TEST_P(NumerosTest, AFilterNamesTheRowsWithOrWithoutItsWhere) {
  Exec("INSERT INTO VXCONSUM (CODFILIAL, PROXNUMPED) VALUES ('1', 7000)");
  // The sample row's value, kept to show that filtered calls never touch it.
  const double todas = Numero("SELECT PROXNUMPED FROM VXCONSUM WHERE CODFILIAL = '99'");
  // The filter works bare or with a leading WHERE. Both calls touch only filial '1': 7000, then
  // 7001, leaving 7002.
  EXPECT_EQ(ferramentas->Proximo("PROXNUMPED", "VXCONSUM", 1, "CODFILIAL = '1'"), 7000);
  EXPECT_EQ(ferramentas->Proximo("PROXNUMPED", "VXCONSUM", 1, " WHERE CODFILIAL = '1'"), 7001);
  EXPECT_EQ(Numero("SELECT PROXNUMPED FROM VXCONSUM WHERE CODFILIAL = '1'"), 7002);
  EXPECT_EQ(Numero("SELECT PROXNUMPED FROM VXCONSUM WHERE CODFILIAL = '99'"), todas);
}

TEST_P(NumerosTest, WithoutAFilterEveryRowMovesOn) {
  Exec("INSERT INTO VXCONSUM (CODFILIAL, PROXNUMPED) VALUES ('1', 7000)");
  // Increment 3 moves filial '1' from 7000 to 7003 as well.
  ferramentas->ProximoNUMPED(3);
  EXPECT_EQ(Numero("SELECT PROXNUMPED FROM VXCONSUM WHERE CODFILIAL = '1'"), 7003);
}

// Pairs a column suffix with the member function that allocates from PROX plus that suffix.
struct Alocador {
  const char* sufixo;
  double (TVXFerramentas::*proximo)(double);
};

// VX_SUFIXOS_PROXIMO expands VX_ALOCADOR once per suffix, so each entry is the stringized suffix
// with &TVXFerramentas::Proximo plus the suffix. The table follows the order of that list.
const Alocador kAlocadores[] = {
#define VX_ALOCADOR(sufixo) {#sufixo, &TVXFerramentas::Proximo##sufixo},
    VX_SUFIXOS_PROXIMO(VX_ALOCADOR)
#undef VX_ALOCADOR
};

TEST_P(NumerosTest, EachAllocatorTakesItsOwnColumnOfVxconsum) {
  // Both lists hold 51 entries, so comparing them by index below covers every suffix.
  ASSERT_EQ(std::size(kAlocadores), 51u);
  ASSERT_EQ(framework::SufixosProximo().size(), 51u);
  // The sample row holds 1000, 2000, ... in the columns' order.
  for (std::size_t i = 0; i < std::size(kAlocadores); ++i) {
    const std::string coluna = std::string("PROX") + kAlocadores[i].sufixo;
    SCOPED_TRACE(coluna);
    EXPECT_EQ(framework::SufixosProximo()[i], kAlocadores[i].sufixo);
    // Column i starts at 1000 * (i + 1). The third allocator returns 3000 and, with increment 2,
    // stores 3002.
    EXPECT_EQ(((*ferramentas).*kAlocadores[i].proximo)(2), 1000.0 * static_cast<double>(i + 1));
    EXPECT_EQ(Numero("SELECT " + coluna + " FROM VXCONSUM"),
              1000.0 * static_cast<double>(i + 1) + 2);
  }
}

TEST_P(NumerosTest, AnEmptyVxconsumFailsEveryAllocatorNamingTheColumnOnly) {
  // With no row left, each allocator must throw and name only VXCONSUM.PROX plus its suffix.
  Exec("DELETE FROM VXCONSUM");
  for (const Alocador& alocador : kAlocadores) {
    try {
      ((*ferramentas).*alocador.proximo)(1);
      ADD_FAILURE() << alocador.sufixo << " handed out a number";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), "Não e possível gerar número sequencial para o campo: VXCONSUM.PROX" +
                              std::string(alocador.sufixo) + ".");
    }
  }
  // A missing column is the same error, with the caller's names.
  try {
    ferramentas->Proximo("PROXNADA", "VXCONSUM", 1);
    ADD_FAILURE() << "a missing column handed out a number";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(),
                 "Não e possível gerar número sequencial para o campo: VXCONSUM.PROXNADA.");
  }
  // The second session is usable after the rollback.
  Exec("INSERT INTO VXCONSUM (CODFILIAL, PROXNUMPED) VALUES ('99', 40)");
  // Getting 40 shows the failed attempts left no open work on the second session.
  EXPECT_EQ(ferramentas->ProximoNUMPED(1), 40);
}

TEST_P(NumerosTest, ArgumentsAreCheckedBeforeAnyDatabaseWork) {
  db::Session semConexao;  // any database work would fail with another message
  // The toolkit sits on a session that never connected.
  TVXFerramentas semBanco(semConexao);
  struct Caso {
    const char* campo;
    const char* tabela;
    double incremento;
    const char* erro;
  };
  // A field made only of blanks counts as missing. Each check fails with its own message before
  // any query runs.
  for (const Caso& caso :
       {Caso{"  ", "VXCONSUM", 1, "Campo não informado!"},
        Caso{"PROXNUMPED", "", 1, "Tabela não informada!"},
        Caso{"PROXNUMPED", "VXCONSUM", 0, "Valor de incremento deve ser informado!"}}) {
    try {
      semBanco.Proximo(caso.campo, caso.tabela, caso.incremento);
      ADD_FAILURE() << caso.erro;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), caso.erro);
    }
  }
  // A second session that cannot connect fails with its own error.
  try {
    // An allocation does reach the database, so it fails with the connection error instead.
    semBanco.ProximoNUMPED(1);
    ADD_FAILURE() << "allocated without a database";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Not connected to the database");
  }
}

TEST_P(NumerosTest, AnAllocationOutlivesTheRoutinesRollback) {
  const double antes = Numero("SELECT PROXNUMPED FROM VXCONSUM");
  if (IsSqlite()) {
    // SQLite: the routine's open transaction holds the database's write
    // lock, so the allocation fails once the busy timeout has passed.
    db::Transaction rotina(*session);
    Exec("UPDATE VXCLIENT SET CLIENTE = 'Outro' WHERE CODCLI = 1");
    EXPECT_THROW(ferramentas->ProximoNUMPED(1), std::runtime_error);
    rotina.Rollback();
    // Once the rollback releases the write lock, the failed attempt turns out to have consumed no
    // number: the call returns antes and stores antes + 1.
    EXPECT_EQ(ferramentas->ProximoNUMPED(1), antes);
    EXPECT_EQ(Numero("SELECT PROXNUMPED FROM VXCONSUM"), antes + 1);
    return;
  }
  {
    db::Transaction rotina(*session);
    Exec("UPDATE VXCLIENT SET CLIENTE = 'Outro' WHERE CODCLI = 1");
    EXPECT_EQ(ferramentas->ProximoNUMPED(1), antes);
    rotina.Rollback();
  }
  // The rollback undid the customer rename but not the allocation.
  EXPECT_EQ(Numero("SELECT PROXNUMPED FROM VXCONSUM"), antes + 1);
  EXPECT_EQ(Valor("SELECT CLIENTE FROM VXCLIENT WHERE CODCLI = 1"),
            db::Value(std::string("Mercado Bom Preço Ltda")));
  EXPECT_EQ(ferramentas->ProximoNUMPED(1), antes + 1);
}

// Several processes allocate from one column at once: every number is
// handed out once, and the column ends past all of them.
TEST_P(NumerosTest, ProcessesAllocatingAtOnceNeverShareANumber) {
  constexpr int kProcessos = 3;
  constexpr int kNumeros = 15;
  const double inicio = Numero("SELECT PROXNUMTRANSVENDA FROM VXCONSUM");
  std::vector<std::pair<pid_t, int>> filhos;
  for (int i = 0; i < kProcessos; ++i) {
    int tubo[2];
    ASSERT_EQ(::pipe(tubo), 0);
    // Each child gets its own pipe, and the parent keeps only the read end.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child: a connection and a toolkit of its own; it leaves with
      // _exit, never touching the parent's connections.
      ::close(tubo[0]);
      std::string saida;
      int status = 0;
      try {
        db::Session propria;
        propria.Connect(Server(), User(), Password());
        TVXFerramentas suas(propria);
        for (int n = 0; n < kNumeros; ++n) {
          saida += db::FormatFloat(suas.ProximoNUMTRANSVENDA(1)) + "\n";
        }
      } catch (const std::exception& e) {
        saida += std::string("erro: ") + e.what() + "\n";
        status = 1;
      }
      // Loops because write may take only part of the buffer, and stops on an error or a zero-byte
      // write.
      for (std::size_t feito = 0; feito < saida.size();) {
        const ssize_t n = ::write(tubo[1], saida.data() + feito, saida.size() - feito);
        if (n <= 0) {
          break;
        }
        feito += static_cast<std::size_t>(n);
      }
      ::_exit(status);
    }
    ::close(tubo[1]);
    filhos.emplace_back(pid, tubo[0]);
  }
  std::multiset<double> numeros;
  for (const auto& [pid, leitura] : filhos) {
    std::string texto;
    char buffer[4096];
    // The whole pipe is read before waitpid, so a child is never blocked writing into a full pipe.
    for (ssize_t n; (n = ::read(leitura, buffer, sizeof buffer)) > 0;) {
      texto.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(leitura);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << texto;
    std::istringstream linhas(texto);
    for (std::string linha; std::getline(linhas, linha);) {
      // Error lines are skipped here, since the exit status check above already reports them.
      if (linha.rfind("erro", 0) != 0) {
        numeros.insert(std::stod(linha));
      }
    }
  }
  // 3 processes times 15 numbers gives 45.
  ASSERT_EQ(numeros.size(), static_cast<std::size_t>(kProcessos * kNumeros));
  const std::set<double> distintos(numeros.begin(), numeros.end());
  EXPECT_EQ(distintos.size(), numeros.size()) << "a number was handed out twice";
  // 45 distinct numbers from inicio to inicio + 44 fill that range with no gap, and the column
  // ends one past it.
  EXPECT_EQ(*distintos.begin(), inicio);
  EXPECT_EQ(*distintos.rbegin(), inicio + kProcessos * kNumeros - 1);
  EXPECT_EQ(Numero("SELECT PROXNUMTRANSVENDA FROM VXCONSUM"), inicio + kProcessos * kNumeros);
}

TEST_P(NumerosTest, BlankStatementsAreSkippedAndFailuresLeaveErroSql) {
  // ExecutarSQL writes a failed statement to ERRO.SQL in the spool directory.
  const std::string arquivo = spool + "/ERRO.SQL";
  // A statement of only blanks and a tab runs nothing and writes no file.
  ferramentas->ExecutarSQL(*session, "   \t ");
  EXPECT_FALSE(std::filesystem::exists(arquivo));
  ferramentas->ExecutarSQL(*session, "UPDATE VXCLIENT SET UF = 'RJ' WHERE CODCLI = 2");
  EXPECT_EQ(Valor("SELECT UF FROM VXCLIENT WHERE CODCLI = 2"), db::Value(std::string("RJ")));
  EXPECT_FALSE(std::filesystem::exists(arquivo));

  // Runs the failing statement directly to capture the engine's own message for comparison.
  std::string mensagemDoBanco;
  try {
    db::Query direta(*session);
    direta.SQL().Add("UPDATE TABELAQUENAOEXISTE SET X = 1");
    direta.ExecSQL();
  } catch (const std::exception& e) {
    mensagemDoBanco = e.what();
  }
  ASSERT_FALSE(mensagemDoBanco.empty());
  for (const std::string texto : {"UPDATE NADA SET X = 1", "UPDATE TABELAQUENAOEXISTE SET X = 1"}) {
    try {
      ferramentas->ExecutarSQL(*session, texto);
      ADD_FAILURE() << texto;
    } catch (const std::runtime_error& e) {
      // Only the second statement's message is compared with the engine's text.
      if (texto.find("TABELAQUENAOEXISTE") != std::string::npos) {
        EXPECT_EQ(e.what(), mensagemDoBanco);  // the error's message alone
      }
    }
    std::ifstream lido(arquivo, std::ios::binary);
    std::stringstream conteudo;
    conteudo << lido.rdbuf();
    // The file holds exactly the statement that failed last, overwriting the earlier one.
    EXPECT_EQ(conteudo.str(), texto);  // the last failure replaces the one before
  }
}

TEST_P(NumerosTest, SqlConsultaAnswersTheFirstValueOrNull) {
  EXPECT_EQ(ferramentas->SQLConsulta("CLIENTE", "VXCLIENT", "CODCLI = 2"),
            db::Value(std::string("Padaria Pão Quente")));
  // A filter that matches no row gives an empty (monostate) value, not an error.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(
      ferramentas->SQLConsulta("CLIENTE", "VXCLIENT", "CODCLI = 99")));
  const std::string nome = "N";
  // The field can be an expression, and it is read through a Float field as 2.
  EXPECT_EQ(
      db::Field(nome, db::FieldType::Float, ferramentas->SQLConsulta("1 + 1", "DUAL")).AsFloat(),
      2);
  EXPECT_THROW(ferramentas->SQLConsulta("X", "NADA"), std::exception);
}

TEST_P(NumerosTest, BloquearRegistroOnAFreeRowOrNone) {
  // A matching row gives true and a filter that matches nothing gives false. A blank filter takes
  // every row. None of these shows a dialog.
  EXPECT_TRUE(ferramentas->BloquearRegistro("VXFILIAL", "CODIGO = '2'"));
  EXPECT_FALSE(ferramentas->BloquearRegistro("VXFILIAL", "CODIGO = '77'"));
  EXPECT_TRUE(ferramentas->BloquearRegistro("VXFILIAL", "   "));  // every row
  EXPECT_TRUE(dialogos.Mostrados().empty());
  auto outra = NewSession();
  if (IsSqlite()) {
    // Nothing is locked: another session writes the row at once.
    db::Query escrita(*outra);
    escrita.SQL().Add("UPDATE VXFILIAL SET UF = 'SP' WHERE CODIGO = '2'");
    EXPECT_NO_THROW(escrita.ExecSQL());
    return;
  }
  // The lock stays with the second session until its next allocation commits.
  auto tentar = [&] {
    db::Transaction transacao(*outra);
    db::Query trava(*outra);
    trava.SQL().Add("SELECT 1 FROM VXFILIAL WHERE CODIGO = '2' FOR UPDATE NOWAIT");
    trava.Open();
  };
  EXPECT_THROW(tentar(), std::exception);
  // The allocation commits on the second session, which releases the lock taken by
  // BloquearRegistro.
  ferramentas->ProximoNUMPED(1);
  EXPECT_NO_THROW(tentar());
}

// A statement of the second session that fails while it holds a lock
// fails alone: the lock stays, and every later operation works.
TEST_P(NumerosTest, AFailedStatementWhileALockIsHeldLeavesTheSecondSessionUsable) {
  ASSERT_TRUE(ferramentas->BloquearRegistro("VXFILIAL", "CODIGO = '1'"));
  db::Session& segunda = ferramentas->GetSegundaSessao();
  struct Falha {
    const char* oque;
    std::function<void()> passo;
  };
  // Each step fails on the second session while it holds the lock on row '1'.
  const Falha falhas[] = {
      {"ExecutarSQL", [&] { ferramentas->ExecutarSQL(segunda, "UPDATE VXNADA SET X = 1"); }},
      {"SQLConsulta", [&] { ferramentas->SQLConsulta("X", "VXNADA"); }},
      {"ExisteNoBancoDados", [&] { ferramentas->ExisteNoBancoDados("SELECT NOPE FROM VXFILIAL"); }},
  };
  for (const Falha& falha : falhas) {
    SCOPED_TRACE(falha.oque);
    EXPECT_THROW(falha.passo(), std::exception);
    // After each failure, locking, parameters, the parameter cache, permissions and branches must
    // all still work.
    EXPECT_TRUE(ferramentas->BloquearRegistro("VXFILIAL", "CODIGO = '2'"));
    EXPECT_EQ(ferramentas->ObterParametroString("CON_PERCJUROS", "2"), "3");
    ferramentas->LimparParametros();
    ferramentas->ObterParametroTodos({"CON_PERCJUROS"}, "2");
    EXPECT_NE(ferramentas->ParametroEmCache("CON_PERCJUROS", "2", framework::TTipoParametro::Texto),
              nullptr);
    EXPECT_TRUE(ferramentas->TemPermissao(1402, 1));
    EXPECT_EQ(ferramentas->GetFiliaisPermitidas().size(), 3u);
  }
  EXPECT_TRUE(dialogos.Mostrados().empty()) << "a free row was reported as locked";
  if (IsPostgreSql()) {
    // The lock taken before the failures is still held.
    auto outra = NewSession();
    db::Transaction transacao(*outra);
    db::Query trava(*outra);
    trava.SQL().Add("SELECT 1 FROM VXFILIAL WHERE CODIGO = '1' FOR UPDATE NOWAIT");
    EXPECT_THROW(trava.Open(), std::exception);
  }
  // antes + 1 stored and antes returned show the allocation still commits normally.
  const double numero = Numero("SELECT PROXNUMPED AS N FROM VXCONSUM");
  EXPECT_EQ(ferramentas->ProximoNUMPED(1), numero);
  EXPECT_EQ(Numero("SELECT PROXNUMPED AS N FROM VXCONSUM"), numero + 1);
}

// PostgreSQL: another session holds the row.
class TravasTest : public FerramentasTeste {};

// FOR UPDATE without NOWAIT, so another locker would block instead of failing.
TEST_P(TravasTest, BloquearRegistroOnAHeldRowWarnsAndAnswersFalseAtOnce) {
  auto outra = NewSession();
  db::Transaction transacao(*outra);
  db::Query trava(*outra);
  trava.SQL().Add("SELECT 1 FROM VXFILIAL WHERE CODIGO = '1' FOR UPDATE");
  trava.Open();

  // The first GetSegundaSessao connects, so connection time does not count against the 60 s wait.
  ferramentas->GetSegundaSessao();  // connected before the clock matters
  // Runs on another thread so that a call that blocks cannot hang the test.
  auto resposta = std::async(std::launch::async, [&] {
    return ferramentas->BloquearRegistro("VXFILIAL", "CODIGO = '1'");
  });
  const bool aTempo = resposta.wait_for(60s) == std::future_status::ready;
  transacao.Rollback();  // lets a waiting call end, should it wait
  EXPECT_TRUE(aTempo) << "BloquearRegistro waited for the lock";
  EXPECT_FALSE(resposta.get());
  // Exactly one warning names the table, with "\r" between its two sentences.
  ASSERT_EQ(dialogos.Mostrados().size(), 1u);
  EXPECT_EQ(dialogos.Mostrados()[0].Tipo, framework::TMsgDlgType::mtWarning);
  EXPECT_EQ(dialogos.Mostrados()[0].Texto,
            "O registro da tabela [VXFILIAL] encontra-se bloqueado.\rAguarde alguns instantes e "
            "tente novamente.");
  // The failure left the second session usable, and the row is free now.
  EXPECT_TRUE(ferramentas->BloquearRegistro("VXFILIAL", "CODIGO = '1'"));
  // Locking the freed row shows no second dialog.
  EXPECT_EQ(dialogos.Mostrados().size(), 1u);
}

TEST_P(TravasTest, AFailedLockKeepsTheLocksTakenBefore) {
  EXPECT_TRUE(ferramentas->BloquearRegistro("VXFILIAL", "CODIGO = '2'"));
  auto outra = NewSession();
  db::Transaction transacao(*outra);
  db::Query trava(*outra);
  trava.SQL().Add("SELECT 1 FROM VXFILIAL WHERE CODIGO = '1' FOR UPDATE");
  trava.Open();
  // The failed lock on row '1' must not drop the lock on row '2'.
  EXPECT_FALSE(ferramentas->BloquearRegistro("VXFILIAL", "CODIGO = '1'"));
  db::Query segunda(*outra);
  segunda.SQL().Add("SELECT 1 FROM VXFILIAL WHERE CODIGO = '2' FOR UPDATE NOWAIT");
  EXPECT_THROW(segunda.Open(), std::exception);
}

TEST_P(TravasTest, AFailingQueryWhileLockingFailsAlone) {
  EXPECT_TRUE(ferramentas->BloquearRegistro("VXFILIAL", "CODIGO = '2'"));
  // Neither failing query drops the lock on row '2' that was taken before.
  EXPECT_THROW(ferramentas->SQLConsulta("X", "VXNADA"), std::exception);
  EXPECT_THROW(ferramentas->ExisteNoBancoDados("SELECT 1 FROM VXNADA"), std::exception);
  EXPECT_EQ(ferramentas->SQLConsulta("CLIENTE", "VXCLIENT", "CODCLI = 2"),
            db::Value(std::string("Padaria Pão Quente")));
  auto outra = NewSession();
  db::Transaction transacao(*outra);
  db::Query trava(*outra);
  trava.SQL().Add("SELECT 1 FROM VXFILIAL WHERE CODIGO = '2' FOR UPDATE NOWAIT");
  EXPECT_THROW(trava.Open(), std::exception);  // still held
}

// The second allocation waits for the session that holds the row, and takes
// the number that session left.
TEST_P(TravasTest, AnAllocationWaitsForTheRowsHolder) {
  // The second session's backend pid, used to find its waiting lock in pg_locks.
  db::Query pid(ferramentas->GetSegundaSessao());
  pid.SQL().Add("SELECT pg_backend_pid() AS PID");
  pid.Open();
  const std::int64_t processo = pid.FieldByName("PID").AsInteger();
  const double antes = Numero("SELECT PROXNUMPED FROM VXCONSUM");

  auto outra = NewSession();
  db::Transaction transacao(*outra);
  db::Query trava(*outra);
  // The other session's uncommitted update holds the VXCONSUM rows and adds 100.
  trava.SQL().Add("UPDATE VXCONSUM SET PROXNUMPED = PROXNUMPED + 100");
  trava.ExecSQL();

  auto numero = std::async(std::launch::async, [&] { return ferramentas->ProximoNUMPED(1); });
  bool esperando = false;
  const auto limite = std::chrono::steady_clock::now() + 60s;
  // Polls every 20 ms for up to 60 s until pg_locks shows an ungranted lock for that pid.
  while (!esperando && std::chrono::steady_clock::now() < limite) {
    esperando = Numero("SELECT COUNT(*) FROM pg_locks WHERE NOT granted AND pid = " +
                       std::to_string(processo)) > 0;
    if (!esperando) {
      std::this_thread::sleep_for(20ms);
    }
  }
  EXPECT_TRUE(esperando) << "the allocation did not wait for the row";
  transacao.Commit();
  // After the commit the allocation reads antes + 100, returns it and stores antes + 101.
  EXPECT_EQ(numero.get(), antes + 100);
  EXPECT_EQ(Numero("SELECT PROXNUMPED FROM VXCONSUM"), antes + 101);
}

TEST_P(TravasTest, TheSecondSessionCarriesTheProgramAndTheUser) {
  framework::SetVersaoExecutavel("2.1.0.7");
  const std::string titulo = framework::InfoAplicacao().Titulo;
  const std::string nome = "N";
  const auto nomeDaSessao = [&](db::Session& sessao) {
    db::Query query(sessao);
    query.SQL().Add("SELECT current_setting('application_name') AS N");
    query.Open();
    return query.FieldByName("N").AsString();
  };
  // The application name is "[title - version]" plus the user, 1. The extra session adds " 7:1",
  // profile 7 and then user 1. Both are cut to 63 characters, the most PostgreSQL keeps in
  // application_name.
  const std::string esperado = "[" + titulo + " - 2.1.0.7] 1";
  EXPECT_EQ(nomeDaSessao(ferramentas->GetSegundaSessao()), esperado.substr(0, 63));
  EXPECT_EQ(nomeDaSessao(ferramentas->ObterNovaSessaoOracle(true)),
            (esperado + " 7:1").substr(0, 63));
  // Clears the version so later tests do not inherit it.
  framework::SetVersaoExecutavel("");
}

// NumerosTest runs on every engine, and TravasTest only on PostgreSQL.
VX_INSTANTIATE_ENGINE_TESTS(NumerosTest);
INSTANTIATE_TEST_SUITE_P(Engines, TravasTest, ::testing::Values(Engine::PostgreSql),
                         EngineParamName());

}  // namespace
}  // namespace vx::test
