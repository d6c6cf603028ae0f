// Database object tests, the server's clock, counting and sequences on
// SQLite and PostgreSQL, answering as Oracle's USER_ views do for names in
// upper case.

#include "FerramentasTeste.h"

#include <chrono>
#include <thread>

namespace vx::test {
namespace {

using framework::TVXFerramentas;

// Fixture that adds a view over VXCLIENT and an index on its UF column to the base fixture's
// schema, so the lookups below have a view and an index to find.
class ObjetosTest : public FerramentasTeste {
 protected:
  void SetUp() override {
    FerramentasTeste::SetUp();
    // A fatal failure in the base setup leaves nothing to build on; returning here keeps the
    // CREATE statements from running and burying the first failure under later ones.
    if (HasFatalFailure()) {
      return;
    }
    // The view carries only CODCLI and CLIENTE, so ExisteCampo can find CLIENTE on it while
    // ExisteTabela must still refuse its name.
    Exec("CREATE VIEW VXVIEWCLIENTES AS SELECT CODCLI, CLIENTE FROM VXCLIENT");
    Exec("CREATE INDEX VXCLIENT_IDX_UF ON VXCLIENT (UF)");
  }
};

// One row of the table-driven test: a label printed on failure, the lookup to run against the
// toolkit, and the answer it must give.
struct Caso {
  const char* oque;
  std::function<bool(TVXFerramentas&)> teste;
  bool esperado;
};

// A view must not answer as a table, nor a table as a view, and a name holding a quote such as
// VX'CLIENT must come back false rather than throw, since a throw fails the case here.
TEST_P(ObjetosTest, ObjectsAnswerToTheirUpperCaseNamesOnly) {
  const std::vector<Caso> casos = {
      {"table", [](auto& f) { return f.ExisteTabela("VXCLIENT"); }, true},
      {"table in lower case", [](auto& f) { return f.ExisteTabela("vxclient"); }, false},
      {"missing table", [](auto& f) { return f.ExisteTabela("VXNADA"); }, false},
      {"a view is not a table", [](auto& f) { return f.ExisteTabela("VXVIEWCLIENTES"); }, false},
      {"view", [](auto& f) { return f.ExisteView("VXVIEWCLIENTES"); }, true},
      {"a table is not a view", [](auto& f) { return f.ExisteView("VXCLIENT"); }, false},
      {"column", [](auto& f) { return f.ExisteCampo("VXCLIENT", "CGCENT"); }, true},
      {"column of a view", [](auto& f) { return f.ExisteCampo("VXVIEWCLIENTES", "CLIENTE"); },
       true},
      {"column in lower case", [](auto& f) { return f.ExisteCampo("VXCLIENT", "cgcent"); }, false},
      {"column of another table", [](auto& f) { return f.ExisteCampo("VXFORNEC", "CGCENT"); },
       false},
      {"key of its table", [](auto& f) { return f.ExisteConstraint("VXCLIENT", "VXCLIENT_PK"); },
       true},
      {"key of another table",
       [](auto& f) { return f.ExisteConstraint("VXFORNEC", "VXCLIENT_PK"); }, false},
      {"key by name", [](auto& f) { return f.ExisteConstraint("VXCLIENT_PK"); }, true},
      {"key in lower case", [](auto& f) { return f.ExisteConstraint("vxclient_pk"); }, false},
      {"foreign key test: any constraint",
       [](auto& f) { return f.ExisteChaveEstrangeira("VXFORNEC_PK"); }, true},
      {"missing key", [](auto& f) { return f.ExisteConstraint("VXCLIENT_FK"); }, false},
      {"primary key", [](auto& f) { return f.ExistePrimaryKey("VXCLIENT"); }, true},
      {"table without one", [](auto& f) { return f.ExistePrimaryKey("VXLIB"); }, false},
      {"index of its table", [](auto& f) { return f.ExisteIndice("VXCLIENT_IDX_UF", "VXCLIENT"); },
       true},
      {"index of another table",
       [](auto& f) { return f.ExisteIndice("VXCLIENT_IDX_UF", "VXFORNEC"); }, false},
      {"index by name", [](auto& f) { return f.ExisteIndice("VXCLIENT_IDX_UF"); }, true},
      {"index in lower case", [](auto& f) { return f.ExisteIndex("vxclient_idx_uf"); }, false},
      {"package", [](auto& f) { return f.ExistePackage("PARAMFILIAL"); }, true},
      {"package in lower case", [](auto& f) { return f.ExistePackage("paramfilial"); }, false},
      {"missing package", [](auto& f) { return f.ExistePackage("PCK_NADA"); }, false},
      {"missing procedure", [](auto& f) { return f.ExisteProcedure("PRC_NADA"); }, false},
      {"missing function", [](auto& f) { return f.ExisteFunction("FNC_NADA"); }, false},
      {"a name with a quote is only a name", [](auto& f) { return f.ExisteTabela("VX'CLIENT"); },
       false},
      {"missing sequence", [](auto& f) { return f.ExisteSequence("VXSEQ_NADA"); }, false},
  };
  // EXPECT rather than ASSERT, so one wrong answer does not hide the rest; the oque label names
  // the failing case.
  for (const Caso& caso : casos) {
    EXPECT_EQ(caso.teste(*ferramentas), caso.esperado) << caso.oque;
  }
}

TEST_P(ObjetosTest, FunctionsOfTheEngine) {
  // On PostgreSQL the test makes one routine of each kind, so each lookup must tell them apart:
  // VXDOBRO answers only as a function and VXLIMPAR only as a procedure.
  if (IsPostgreSql()) {
    Exec("CREATE FUNCTION VXDOBRO(X NUMERIC) RETURNS NUMERIC LANGUAGE SQL AS 'SELECT X * 2'");
    // The body deletes nothing because of WHERE 1 = 0; the procedure only has to exist.
    Exec("CREATE PROCEDURE VXLIMPAR() LANGUAGE SQL AS 'DELETE FROM VXLIB WHERE 1 = 0'");
    EXPECT_TRUE(ferramentas->ExisteFunction("VXDOBRO"));
    EXPECT_FALSE(ferramentas->ExisteFunction("vxdobro"));
    EXPECT_FALSE(ferramentas->ExisteFunction("VXLIMPAR"));
    EXPECT_TRUE(ferramentas->ExisteProcedure("VXLIMPAR"));
    EXPECT_FALSE(ferramentas->ExisteProcedure("VXDOBRO"));
  } else {
    // The functions registered on the connection; SQLite's own do not count.
    EXPECT_TRUE(ferramentas->ExisteFunction("PARAMFILIAL_OBTERCOMONUMBER"));
    // UPPER is built into SQLite, so ExisteFunction must look only at functions registered on the
    // connection, not at everything the engine can call.
    EXPECT_FALSE(ferramentas->ExisteFunction("UPPER"));
    // SQLite has no procedures, so even a registered function's name must not answer as one.
    EXPECT_FALSE(ferramentas->ExisteProcedure("PARAMFILIAL_OBTERCOMONUMBER"));
  }
}

TEST_P(ObjetosTest, RecordTestsAndCounting) {
  // The condition is given with its leading AND; an empty condition, as for VXPRODUT, asks only
  // whether the table has any row.
  EXPECT_TRUE(ferramentas->ExisteRegistro("VXCLIENT", " AND CODCLI = 2 "));
  EXPECT_FALSE(ferramentas->ExisteRegistro("VXCLIENT", " AND CODCLI = 9 "));
  EXPECT_TRUE(ferramentas->ExisteRegistro("VXPRODUT", ""));
  // ExisteNoBancoDados takes a whole query and answers whether it returns a row.
  EXPECT_TRUE(ferramentas->ExisteNoBancoDados("SELECT 1 FROM VXPRODUT WHERE CODPROD = 3"));
  EXPECT_FALSE(ferramentas->ExisteNoBancoDados("SELECT 1 FROM VXPRODUT WHERE CODPROD = 4"));
  // An unknown table is an error, not a false answer.
  EXPECT_THROW(ferramentas->ExisteRegistro("VXNADA", ""), std::exception);

  EXPECT_EQ(ferramentas->ContarRegistros("VXPRODUT", ""), 1);  // never more than 1
  EXPECT_EQ(ferramentas->ContarRegistros("VXPRODUT", "CODFORNEC = 1"), 1);
  EXPECT_EQ(ferramentas->ContarRegistros("VXPRODUT", "CODFORNEC = 9"), 0);
  // The three-argument form takes its first argument as the expression to read, so COUNT(*) gives
  // the real counts: 3 rows in VXPRODUT, 2 of them with CODFORNEC = 1, where the two-argument form
  // answered 1 for both.
  EXPECT_EQ(ferramentas->ContarRegistros("COUNT(*)", "VXPRODUT", ""), 3);
  EXPECT_EQ(ferramentas->ContarRegistros("COUNT(*)", "VXPRODUT", "CODFORNEC = 1"), 2);
  EXPECT_EQ(ferramentas->ContarRegistros("CLIENTE", "VXCLIENT", "CODCLI = 1"), 0);  // not a number
  // A NULL result reads as 0, like the text of CLIENTE above.
  EXPECT_EQ(ferramentas->ContarRegistros("NULL", "VXCLIENT", "CODCLI = 1"), 0);
}

TEST_P(ObjetosTest, TheClockIsTheServers) {
  if (IsPostgreSql()) {
    // The server's time zone, not the workstation's: only the second
    // session's setting moves what it answers.
    ferramentas->ExecutarSQL(ferramentas->GetSegundaSessao(), "SET TIME ZONE 'Pacific/Kiritimati'");
    // The test's own session goes to the other end of the clock, so a reading taken on the wrong
    // session would show another hour, which the check at the end catches.
    Exec("SET TIME ZONE 'Pacific/Pago_Pago'");  // 25 hours apart
  }
  // Reads an expression on the second session, the one whose time zone was set above, so its
  // answers are the reference for the toolkit's readings.
  const auto servidor = [&](const std::string& expressao) {
    db::Query query(ferramentas->GetSegundaSessao());
    query.SQL().Add("SELECT " + expressao + " AS N");
    query.Open();
    return query.FieldByName("N").AsDateTime();
  };
  // Cut to the second, as the toolkit's clock is (LOCALTIMESTAMP(0) would
  // round half a second up, past the toolkit's reading).
  const std::string agora =
      IsPostgreSql() ? "date_trunc('second', LOCALTIMESTAMP)" : "datetime('now','localtime')";
  // Up to three tries: the toolkit's readings can only be compared when no minute boundary falls
  // between the two reference reads.
  for (int tentativa = 0; tentativa < 3; ++tentativa) {
    const DateTime antes = servidor(agora);
    const DateTime data = ferramentas->ObterDataServidor();
    const DateTime dataHora = ferramentas->ObterDataHoraServidor();
    const int ano = ferramentas->ObterAnoServidor();
    const int mes = ferramentas->ObterMesServidor();
    const int dia = ferramentas->ObterDiaServidor();
    const int hora = ferramentas->ObterHoraServidor();
    const int minuto = ferramentas->ObterMinutoServidor();
    const DateTime depois = servidor(agora);
    // If the bracketing reads agree on day, hour and minute, every toolkit reading taken between
    // them, cut to the second, must share them.
    if (antes.StartOfDay() != depois.StartOfDay() || antes.hour != depois.hour ||
        antes.minute != depois.minute) {
      continue;  // the minute turned meanwhile: read again
    }
    EXPECT_EQ(data, antes.StartOfDay());
    // Both the reference and dataHora are cut to the second, so dataHora must fall between them
    // inclusively; for example 10:15:07 between 10:15:07 and 10:15:08.
    EXPECT_LE(antes, dataHora);
    EXPECT_LE(dataHora, depois);
    EXPECT_EQ(ano, antes.year);
    EXPECT_EQ(mes, antes.month);
    EXPECT_EQ(dia, antes.day);
    EXPECT_EQ(hora, antes.hour);
    EXPECT_EQ(minuto, antes.minute);
    if (IsPostgreSql()) {
      // This hour comes from the test's own session; 25 hours apart is one hour apart modulo 24,
      // so the two hours can never be equal, and equality would mean the toolkit read the wrong
      // session's clock.
      const int horaDoTeste =
          static_cast<int>(Numero("SELECT EXTRACT(HOUR FROM LOCALTIMESTAMP) AS H"));
      EXPECT_NE(hora, horaDoTeste);
    }
    // One consistent pass is enough; the failure below is reached only when all three tries were
    // spoiled.
    return;
  }
  ADD_FAILURE() << "the minute turned on every reading";
}

TEST_P(ObjetosTest, SequencesAreMadeReadAndMovedOn) {
  // The sequence starts at 10, so the first draw answers 10 itself.
  ferramentas->CriarSequence("VXSEQ_PEDIDO", 10);
  EXPECT_TRUE(ferramentas->ExisteSequence("VXSEQ_PEDIDO"));
  EXPECT_FALSE(ferramentas->ExisteSequence("vxseq_pedido"));
  EXPECT_EQ(ferramentas->ProximoSequence("VXSEQ_PEDIDO"), 10);
  EXPECT_EQ(ferramentas->ProximoSequence("VXSEQ_PEDIDO"), 11);
  // ValorAtualSequence gives the last value drawn, 11, without drawing another.
  EXPECT_EQ(ferramentas->ValorAtualSequence("VXSEQ_PEDIDO"), 11);

  // After setting 500 the next draw is 501: the value set counts as already drawn.
  ferramentas->AtualizarSequence("VXSEQ_PEDIDO", 500);
  EXPECT_EQ(ferramentas->ProximoSequence("VXSEQ_PEDIDO"), 501);
  ferramentas->AtualizarSequence("VXSEQ_NOVA", 7);  // a missing sequence is made
  // The sequence made by the update follows the same rule: set to 7, first draw 8.
  EXPECT_EQ(ferramentas->ProximoSequence("VXSEQ_NOVA"), 8);

  // Another process's toolkit draws from the same sequence.
  auto outra = NewSession();
  auto outras = NovasFerramentas(*outra);
  // The other toolkit's draw continues at 502, after this one's 501, because both draw from the
  // same sequence on the server.
  EXPECT_EQ(outras->ProximoSequence("VXSEQ_PEDIDO"), 502);
  EXPECT_EQ(ferramentas->ValorAtualSequence("VXSEQ_PEDIDO"), 501);         // its own last value
  EXPECT_THROW(outras->ValorAtualSequence("VXSEQ_NOVA"), std::exception);  // not read there yet
  // A sequence that does not exist makes ProximoSequence throw.
  EXPECT_THROW(ferramentas->ProximoSequence("VXSEQ_NADA"), std::exception);
}

TEST_P(ObjetosTest, SequenceErrorsSayWhatFailed) {
  ferramentas->CriarSequence("VXSEQ_PEDIDO", 1);
  try {
    // Creating an existing name must fail with a message that begins with the toolkit's own line
    // and carries more text after the carriage return.
    ferramentas->CriarSequence("VXSEQ_PEDIDO", 1);
    ADD_FAILURE() << "a sequence was made twice";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Erro ao criar a sequence\r", 0), 0u) << e.what();
    EXPECT_GT(std::string(e.what()).size(), std::string("Erro ao criar a sequence\r").size());
  }
  struct Invalida {
    const char* nome;
    double valor;
    const char* erro;
  };
  // Refused before anything is done: a blank name such as "  ", and any value of zero or below,
  // each with its fixed message.
  for (const Invalida& caso :
       {Invalida{"  ", 5, "Sequence não informada!"},
        Invalida{"VXSEQ_PEDIDO", 0, "Valor a ser incrementado/atualizado deve ser maior que zero!"},
        Invalida{"VXSEQ_PEDIDO", -3,
                 "Valor a ser incrementado/atualizado deve ser maior que zero!"}}) {
    try {
      ferramentas->AtualizarSequence(caso.nome, caso.valor);
      ADD_FAILURE() << caso.erro;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), caso.erro);
    }
  }
  // None of the refused updates moved the sequence: created at 1, it still draws 1 first.
  EXPECT_EQ(ferramentas->ProximoSequence("VXSEQ_PEDIDO"), 1);  // left as it was
}

// Around each power of ten a whole number must reach the DDL as integer
// text (an exponent is refused, and AtualizarSequence would have dropped the
// sequence before failing to make it again).
TEST_P(ObjetosTest, SequencesStartAtWholeNumbersAroundPowersOfTen) {
  // All whole numbers, straddling 10, 100000 and 1000000 and ending with twelve digits, so any
  // formatting that turns a double into exponent text at some size is caught.
  const double valores[] = {9, 10, 99999, 100000, 100001, 999999, 1000000, 123456789012};
  int ordem = 0;
  for (const double valor : valores) {
    SCOPED_TRACE(valor);
    // ordem gives each value its own pair of names, so no creation collides with one from an
    // earlier value.
    const std::string criada = "VXSEQ_C" + std::to_string(ordem);
    const std::string movida = "VXSEQ_M" + std::to_string(ordem++);
    ferramentas->CriarSequence(criada, valor);
    // A created sequence draws its start value first.
    EXPECT_EQ(ferramentas->ProximoSequence(criada), valor);
    ferramentas->CriarSequence(movida, 1);
    ferramentas->AtualizarSequence(movida, valor);
    // The moved sequence must still exist after AtualizarSequence and draw value + 1, as a moved
    // sequence does.
    EXPECT_TRUE(ferramentas->ExisteSequence(movida));
    EXPECT_EQ(ferramentas->ProximoSequence(movida), valor + 1);
  }
}

// While the second session holds a lock it keeps a transaction open: the
// clock must still move (PostgreSQL's LOCALTIMESTAMP would not).
TEST_P(ObjetosTest, TheClockMovesWhileTheSecondSessionHoldsALock) {
  // ASSERT, because without the lock held there is no open transaction and the rest proves
  // nothing.
  ASSERT_TRUE(ferramentas->BloquearRegistro("VXFILIAL", "CODIGO = '1'"));
  const DateTime antes = ferramentas->ObterDataHoraServidor();
  const int segundoAntes = ferramentas->ObterApartirData("ss");
  // Over two seconds, so readings cut to the second differ by two or three and the seconds field
  // read through "ss" must change, even across a minute boundary.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  const DateTime depois = ferramentas->ObterDataHoraServidor();
  const int segundoDepois = ferramentas->ObterApartirData("ss");
  EXPECT_LT(antes, depois);
  EXPECT_NE(segundoAntes, segundoDepois);
  EXPECT_EQ(depois.millisecond, 0);  // to the second, as SYSDATE
}

VX_INSTANTIATE_ENGINE_TESTS(ObjetosTest);

}  // namespace
}  // namespace vx::test
