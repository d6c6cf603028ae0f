/*
 * Tests the repository that keeps the single averbação filter row of
 * VXINTEGRACAOATEMFILTROAVERBAC. It first fixes the exact text of the select, insert and update,
 * then checks the round trip of every property through Salvar, Buscar and Atualizar on each
 * database engine the fixture provides. Preencher and EsperarIgual set and compare every stored
 * property from a Filtro record, so each test builds a model from kPrimeiro or kSegundo and
 * compares what comes back. Helper queries on the fixture's session read the table directly to
 * check what the repository wrote and which error it passed on: they count rows, fetch raw column
 * values and capture the database's own message.
 */
#include "queue/AtemAverbacaoFiltrosRepository.h"

#include "support/TestDatabase.h"
#include "vxframework/db/Query.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vx {
namespace {

using Linhas = std::vector<std::string>;

// The statements line by line, as Oracle receives them.
TEST(FiltrosRepositorySqlTest, Buscar) {
  // The select reads row 1 only. Trailing blanks in several lines are part of the expected text,
  // so any change of spacing fails the comparison.
  const Linhas esperado = {
      "SELECT ID",
      "      ,FILIALID",
      "      ,FILIALDESCRICAO",
      "      ,VEICULOID",
      "      ,VEICULODESCRICAO ",
      "      ,CFOPID ",
      "      ,CFOPDESCRICAO ",
      "      ,ENVIARNOTASCANCELADOS ",
      "      ,ENVIARSIMPLESREMESSA ",
      "      ,NUMNOTAINICIAL ",
      "      ,NUMNOTAFINAL ",
      "      ,NUMCARINICIAL ",
      "      ,NUMCARFINAL ",
      "      ,NUMTRANSVENDA ",
      "      ,FRETEDESPACHOCIF ",
      "      ,FRETEDESPACHOFOB ",
      "      ,TIPOAVERBACAONFE",
      "      ,TIPOAVERBACAOCTE",
      "      ,FRETEDESPACHOTERCEIRO  ",
      "      ,FRETEDESPACHOREMETENTE  ",
      "      ,FRETEDESPACHODESTINATARIO  ",
      "      ,FRETEDESPACHOSEMTRANSPORTE  ",
      "FROM VXINTEGRACAOATEMFILTROAVERBAC",
      "WHERE ID = 1",
  };
  EXPECT_EQ(TAtemAverbacaoFiltrosRepository::SqlBuscar(), esperado);
}

TEST(FiltrosRepositorySqlTest, Salvar) {
  // The insert writes the literal key 1 rather than a parameter, so the model's Id never reaches
  // the table. Every other column gets a named parameter spelled like the column.
  const Linhas esperado = {
      "INSERT INTO VXINTEGRACAOATEMFILTROAVERBAC(ID",
      "   ,FILIALID ",
      "   ,FILIALDESCRICAO  ",
      "   ,VEICULOID  ",
      "   ,VEICULODESCRICAO  ",
      "   ,CFOPID  ",
      "   ,CFOPDESCRICAO  ",
      "   ,ENVIARNOTASCANCELADOS  ",
      "   ,ENVIARSIMPLESREMESSA  ",
      "   ,NUMNOTAINICIAL  ",
      "   ,NUMNOTAFINAL  ",
      "   ,NUMCARINICIAL  ",
      "   ,NUMCARFINAL  ",
      "   ,NUMTRANSVENDA  ",
      "   ,FRETEDESPACHOCIF  ",
      "   ,FRETEDESPACHOFOB  ",
      "   ,TIPOAVERBACAONFE ",
      "   ,TIPOAVERBACAOCTE ",
      "   ,FRETEDESPACHOTERCEIRO  ",
      "   ,FRETEDESPACHOREMETENTE  ",
      "   ,FRETEDESPACHODESTINATARIO  ",
      "   ,FRETEDESPACHOSEMTRANSPORTE  ",
      "   ) ",
      "  VALUES(1",
      "   ,:FILIALID ",
      "   ,:FILIALDESCRICAO  ",
      "   ,:VEICULOID  ",
      "   ,:VEICULODESCRICAO  ",
      "   ,:CFOPID  ",
      "   ,:CFOPDESCRICAO  ",
      "   ,:ENVIARNOTASCANCELADOS  ",
      "   ,:ENVIARSIMPLESREMESSA  ",
      "   ,:NUMNOTAINICIAL  ",
      "   ,:NUMNOTAFINAL  ",
      "   ,:NUMCARINICIAL  ",
      "   ,:NUMCARFINAL  ",
      "   ,:NUMTRANSVENDA  ",
      "   ,:FRETEDESPACHOCIF  ",
      "   ,:FRETEDESPACHOFOB  ",
      "   ,:TIPOAVERBACAONFE ",
      "   ,:TIPOAVERBACAOCTE ",
      "   ,:FRETEDESPACHOTERCEIRO  ",
      "   ,:FRETEDESPACHOREMETENTE  ",
      "   ,:FRETEDESPACHODESTINATARIO  ",
      "   ,:FRETEDESPACHOSEMTRANSPORTE  ",
      "   )",
  };
  EXPECT_EQ(TAtemAverbacaoFiltrosRepository::SqlSalvar(), esperado);
}

TEST(FiltrosRepositorySqlTest, Atualizar) {
  // Sets every column except ID and targets only row 1, so with no row it changes nothing; the
  // empty-table test shows Atualizar then returns null.
  const Linhas esperado = {
      "UPDATE VXINTEGRACAOATEMFILTROAVERBAC",
      "   SET FILIALID = :FILIALID",
      "      ,FILIALDESCRICAO = :FILIALDESCRICAO ",
      "      ,VEICULOID = :VEICULOID ",
      "      ,VEICULODESCRICAO = :VEICULODESCRICAO ",
      "      ,CFOPID = :CFOPID ",
      "      ,CFOPDESCRICAO = :CFOPDESCRICAO ",
      "      ,ENVIARNOTASCANCELADOS = :ENVIARNOTASCANCELADOS ",
      "      ,ENVIARSIMPLESREMESSA = :ENVIARSIMPLESREMESSA ",
      "      ,NUMNOTAINICIAL = :NUMNOTAINICIAL ",
      "      ,NUMNOTAFINAL = :NUMNOTAFINAL ",
      "      ,NUMCARINICIAL = :NUMCARINICIAL ",
      "      ,NUMCARFINAL = :NUMCARFINAL ",
      "      ,NUMTRANSVENDA = :NUMTRANSVENDA ",
      "      ,FRETEDESPACHOCIF = :FRETEDESPACHOCIF ",
      "      ,FRETEDESPACHOFOB = :FRETEDESPACHOFOB ",
      "      ,TIPOAVERBACAONFE = :TIPOAVERBACAONFE",
      "      ,TIPOAVERBACAOCTE = :TIPOAVERBACAOCTE",
      "      ,FRETEDESPACHOTERCEIRO = :FRETEDESPACHOTERCEIRO ",
      "      ,FRETEDESPACHOREMETENTE = :FRETEDESPACHOREMETENTE ",
      "      ,FRETEDESPACHODESTINATARIO = :FRETEDESPACHODESTINATARIO ",
      "      ,FRETEDESPACHOSEMTRANSPORTE = :FRETEDESPACHOSEMTRANSPORTE ",
      " WHERE ID = 1",
  };
  EXPECT_EQ(TAtemAverbacaoFiltrosRepository::SqlAtualizar(), esperado);
}

// Every stored property, each with a value of its own, so that a value bound
// to or read from the wrong column shows.
struct Filtro {
  // Field order here matches the brace lists of kPrimeiro and kSegundo, so reordering the fields
  // silently reassigns their values.
  std::string filialId, filialDescricao, veiculoId, veiculoDescricao, cfopId, cfopDescricao;
  std::string enviarNotasCanceladas, enviarSimplesRemessa;
  double numNotaInicial, numNotaFinal, numCarInicial, numCarFinal, numTransVenda;
  std::string cif, fob, nfe, cte, terceiros, remetente, destinatario, semTransporte;
};

// Every value differs from the others, including the 9999999999 and 9999999998 bounds, so a
// swapped column pair or a lost digit shows in EsperarIgual.
const Filtro kPrimeiro{
    "MULTIPLOS", "1,2,5", "17",       "Caminhão baú", "MULTIPLOS", "5102,6102", "A", "B", 1001,
    9999999999,  3,       9999999998, 4321,           "C",         "D",         "E", "F", "G",
    "H",         "I",     "J"};
// The flags alternate S and N and start with a lower-case s, so an update that left a flag
// unchanged or changed its case is caught.
const Filtro kSegundo{"3",         "Filial São Paulo",
                      "MULTIPLOS", "4,9",
                      "5405",      "Venda",
                      "S",         "N",
                      7,           8,
                      9,           10,
                      11,          "s",
                      "N",         "S",
                      "N",         "S",
                      "N",         "S",
                      "N"};

// Sets the 21 stored properties. Id, the dates and Sincronizar are left at the model's defaults
// because the repository does not store them.
void Preencher(TAtemAverbacaoFiltroModel& m, const Filtro& f) {
  m.SetFilialId(f.filialId);
  m.SetFilialDescricao(f.filialDescricao);
  m.SetVeiculoId(f.veiculoId);
  m.SetVeiculoDescricao(f.veiculoDescricao);
  m.SetCfopId(f.cfopId);
  m.SetCfopDescricao(f.cfopDescricao);
  m.SetEnviarNotasCanceladas(f.enviarNotasCanceladas);
  m.SetEnviarSimplesRemessa(f.enviarSimplesRemessa);
  m.SetNumNotaInicial(f.numNotaInicial);
  m.SetNumNotaFinal(f.numNotaFinal);
  m.SetNumCarInicial(f.numCarInicial);
  m.SetNumCarFinal(f.numCarFinal);
  m.SetNumTransVenda(f.numTransVenda);
  m.SetFreteDespachoCif(f.cif);
  m.SetFreteDespachoFob(f.fob);
  m.SetTipoAverbacaoNfe(f.nfe);
  m.SetTipoAverbacaoCte(f.cte);
  m.SetFreteDespachoTerceiros(f.terceiros);
  m.SetFreteDespachoRemetente(f.remetente);
  m.SetFreteDespachoDestinatario(f.destinatario);
  m.SetFreteDespachoSemTransporte(f.semTransporte);
}

// Compares the same 21 properties Preencher sets, each with its own EXPECT, so every wrong column
// is reported and not just the first.
void EsperarIgual(const TAtemAverbacaoFiltroModel& m, const Filtro& f) {
  EXPECT_EQ(m.FilialId(), f.filialId);
  EXPECT_EQ(m.FilialDescricao(), f.filialDescricao);
  EXPECT_EQ(m.VeiculoId(), f.veiculoId);
  EXPECT_EQ(m.VeiculoDescricao(), f.veiculoDescricao);
  EXPECT_EQ(m.CfopId(), f.cfopId);
  EXPECT_EQ(m.CfopDescricao(), f.cfopDescricao);
  EXPECT_EQ(m.EnviarNotasCanceladas(), f.enviarNotasCanceladas);
  EXPECT_EQ(m.EnviarSimplesRemessa(), f.enviarSimplesRemessa);
  EXPECT_EQ(m.NumNotaInicial(), f.numNotaInicial);
  EXPECT_EQ(m.NumNotaFinal(), f.numNotaFinal);
  EXPECT_EQ(m.NumCarInicial(), f.numCarInicial);
  EXPECT_EQ(m.NumCarFinal(), f.numCarFinal);
  EXPECT_EQ(m.NumTransVenda(), f.numTransVenda);
  EXPECT_EQ(m.FreteDespachoCif(), f.cif);
  EXPECT_EQ(m.FreteDespachoFob(), f.fob);
  EXPECT_EQ(m.TipoAverbacaoNfe(), f.nfe);
  EXPECT_EQ(m.TipoAverbacaoCte(), f.cte);
  EXPECT_EQ(m.FreteDespachoTerceiros(), f.terceiros);
  EXPECT_EQ(m.FreteDespachoRemetente(), f.remetente);
  EXPECT_EQ(m.FreteDespachoDestinatario(), f.destinatario);
  EXPECT_EQ(m.FreteDespachoSemTransporte(), f.semTransporte);
}

class FiltrosRepositoryTest : public test::EngineTest {
 protected:
  // The repository is created only when the base setup had no fatal failure, so a failed setup
  // never reaches *session. Each test gets a fresh repository bound to the fixture's fixed clock.
  void SetUp() override {
    EngineTest::SetUp();
    if (!HasFatalFailure()) {
      repositorio = std::make_unique<TAtemAverbacaoFiltrosRepository>(*session, relogio);
    }
  }

  // Built with the fixture's clock, so its dates are the same 2024-02-29 and 2024-03-01 that a
  // saved model reports.
  TAtemAverbacaoFiltroModel Modelo(const Filtro& f) const {
    TAtemAverbacaoFiltroModel m(relogio);
    Preencher(m, f);
    return m;
  }

  // Counts rows without going through the repository, to show that a write neither added a second
  // row nor left none.
  int Linhas() {
    db::Query q(*session);
    q.SQL().Add("SELECT COUNT(*) AS N FROM VXINTEGRACAOATEMFILTROAVERBAC");
    q.Open();
    return static_cast<int>(q.FieldByName("N").AsInteger());
  }

  // The raw value of one column of row 1.
  db::Value Coluna(const std::string& coluna) {
    db::Query q(*session);
    q.SQL().Add("SELECT " + coluna + " FROM VXINTEGRACAOATEMFILTROAVERBAC WHERE ID = 1");
    q.Open();
    // An empty result records a failure but still returns a default db::Value instead of reading a
    // field that is not there.
    EXPECT_FALSE(q.IsEmpty());
    return q.IsEmpty() ? db::Value{} : q.FieldByName(coluna).AsValue();
  }

  // The message the database gives for a statement run directly.
  std::string ErroDe(const std::vector<std::string>& sql) {
    // Adds the lines one by one, exactly as given, so the database raises the same message it
    // raises for the repository's own run.
    try {
      db::Query q(*session);
      for (const auto& linha : sql) {
        q.SQL().Add(linha);
      }
      q.Open();
    } catch (const std::exception& e) {
      return e.what();
    }
    // Getting here means the statement succeeded, which callers of this helper treat as a failure;
    // the empty string returned cannot match a real message.
    ADD_FAILURE() << "no error from " << sql.front();
    return {};
  }

  // The fixed instant 2024-03-01 09:15 makes every model from this fixture report DataInicial
  // 2024-02-29 and DataFinal 2024-03-01.
  const ManualClock relogio{DateTime{2024, 3, 1, 9, 15, 0, 0}};
  std::unique_ptr<TAtemAverbacaoFiltrosRepository> repositorio;
};

// Atualizar on an empty table must not create the row; the count of 0 checks that.
TEST_P(FiltrosRepositoryTest, TabelaVaziaBuscarEAtualizarDevolvemNulo) {
  EXPECT_EQ(repositorio->Buscar(), nullptr);
  EXPECT_EQ(repositorio->Atualizar(Modelo(kPrimeiro)), nullptr);
  EXPECT_EQ(Linhas(), 0);
}

// Salvar stores every property in its own column and returns the row read back.
TEST_P(FiltrosRepositoryTest, SalvarGravaCadaPropriedadeNaSuaColuna) {
  const auto salvo = repositorio->Salvar(Modelo(kPrimeiro));
  ASSERT_NE(salvo, nullptr);
  EsperarIgual(*salvo, kPrimeiro);
  // Reads the row again on its own, so a Salvar that just echoed its argument would still be
  // caught here.
  const auto lido = repositorio->Buscar();
  ASSERT_NE(lido, nullptr);
  EsperarIgual(*lido, kPrimeiro);

  // The columns whose names differ from their properties' names.
  EXPECT_EQ(std::get<std::string>(Coluna("ENVIARNOTASCANCELADOS")), "A");
  EXPECT_EQ(std::get<std::string>(Coluna("FRETEDESPACHOTERCEIRO")), "G");
  // The raw value is read through a Float field, so the comparison does not depend on which
  // numeric alternative the engine's value comes back in.
  EXPECT_EQ(db::Field("NUMCARFINAL", db::FieldType::Float, Coluna("NUMCARFINAL")).AsFloat(),
            9999999998.0);
}

// The key is always 1, and the dates and the cycle mode are never stored.
TEST_P(FiltrosRepositoryTest, SalvarIgnoraIdDatasESincronizar) {
  auto modelo = Modelo(kPrimeiro);
  // Each of these four gets a value that differs from what the repository produces, so any of them
  // leaking into the result shows.
  modelo.SetId(7);
  modelo.SetDataInicial(DateTime{2001, 2, 3, 4, 5, 6, 0});
  modelo.SetDataFinal(DateTime{2031, 2, 3, 4, 5, 6, 0});
  modelo.SetSincronizar(true);

  const auto salvo = repositorio->Salvar(modelo);
  ASSERT_NE(salvo, nullptr);
  EXPECT_EQ(salvo->Id(), 1);
  // The dates follow the clock and not the model: 2024-03-01 09:15 gives 2024-02-29 and
  // 2024-03-01.
  EXPECT_EQ(salvo->DataInicial(), (DateTime{2024, 2, 29}));
  EXPECT_EQ(salvo->DataFinal(), (DateTime{2024, 3, 1}));
  EXPECT_FALSE(salvo->Sincronizar());
  EXPECT_EQ(Linhas(), 1);
}

TEST_P(FiltrosRepositoryTest, AtualizarSobrescreveALinhaUm) {
  ASSERT_NE(repositorio->Salvar(Modelo(kPrimeiro)), nullptr);
  const auto atualizado = repositorio->Atualizar(Modelo(kSegundo));
  ASSERT_NE(atualizado, nullptr);
  EsperarIgual(*atualizado, kSegundo);
  EXPECT_EQ(atualizado->Id(), 1);
  EXPECT_EQ(Linhas(), 1);
  // A lower-case s is kept as it is, and it is not a yes.
  EXPECT_EQ(atualizado->FreteDespachoCif(), "s");
  EXPECT_FALSE(TAtemAverbacaoFiltroModel::Sim(atualizado->FreteDespachoCif()));
}

// Salvar only inserts, so with row 1 already present the key is violated. The expected wording
// depends on the engine: SQLite says "UNIQUE constraint failed", the others "duplicate key".
TEST_P(FiltrosRepositoryTest, SalvarComALinhaJaGravadaFalhaSemMudarNada) {
  ASSERT_NE(repositorio->Salvar(Modelo(kPrimeiro)), nullptr);
  try {
    repositorio->Salvar(Modelo(kSegundo));
    FAIL() << "a second row 1 was accepted";
  } catch (const std::runtime_error& e) {
    // The database's own message, with nothing put in front of it.
    const std::string mensagem = e.what();
    // rfind at position 0 only asks whether the message begins with the class name.
    EXPECT_EQ(mensagem.rfind("TAtemAverbacaoFiltrosRepository", 0), std::string::npos);
    EXPECT_NE(mensagem.find(IsSqlite() ? "UNIQUE constraint failed" : "duplicate key"),
              std::string::npos)
        << mensagem;
  }
  // The failed insert must leave the first row exactly as it was.
  const auto lido = repositorio->Buscar();
  ASSERT_NE(lido, nullptr);
  EsperarIgual(*lido, kPrimeiro);
}

// NULL columns read as empty texts and as 0, including the last numbers.
TEST_P(FiltrosRepositoryTest, ColunasNulasDaoTextoVazioEZero) {
  // Writes the row by hand with NULL in the listed columns; the text columns left out of the list
  // get no value either.
  Exec(
      "INSERT INTO VXINTEGRACAOATEMFILTROAVERBAC(ID, ENVIARNOTASCANCELADOS, ENVIARSIMPLESREMESSA,"
      " NUMNOTAINICIAL, NUMNOTAFINAL, NUMCARINICIAL, NUMCARFINAL, NUMTRANSVENDA, FRETEDESPACHOCIF,"
      " FRETEDESPACHOFOB, TIPOAVERBACAONFE, TIPOAVERBACAOCTE, FRETEDESPACHOTERCEIRO,"
      " FRETEDESPACHOREMETENTE, FRETEDESPACHODESTINATARIO, FRETEDESPACHOSEMTRANSPORTE)"
      " VALUES(1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,"
      " NULL, NULL)");
  const auto lido = repositorio->Buscar();
  ASSERT_NE(lido, nullptr);
  EsperarIgual(
      *lido, Filtro{"", "", "", "", "", "", "", "", 0, 0, 0, 0, 0, "", "", "", "", "", "", "", ""});
  EXPECT_EQ(lido->Id(), 1);
  // A NULL flag reads as "", which Sim counts as no.
  EXPECT_FALSE(TAtemAverbacaoFiltroModel::Sim(lido->TipoAverbacaoNfe()));
}

// An empty text is stored as NULL, as Oracle does.
TEST_P(FiltrosRepositoryTest, TextoVazioGravaNulo) {
  auto modelo = Modelo(kPrimeiro);
  modelo.SetFilialId("");
  modelo.SetEnviarNotasCanceladas("");
  ASSERT_NE(repositorio->Salvar(modelo), nullptr);
  // The raw value holds std::monostate, which is how db::Value carries NULL here.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(Coluna("FILIALID")));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(Coluna("ENVIARNOTASCANCELADOS")));
  EXPECT_EQ(repositorio->Buscar()->FilialId(), "");
}

// The writes run in the caller's transaction and never end it.
TEST_P(FiltrosRepositoryTest, GravacoesFicamNaTransacaoDoChamador) {
  // The transaction is opened on the session the repository uses, so the rollback must also undo
  // the repository's insert.
  session->StartTransaction();
  ASSERT_NE(repositorio->Salvar(Modelo(kPrimeiro)), nullptr);
  EXPECT_TRUE(session->InTransaction());
  session->Rollback();
  EXPECT_EQ(repositorio->Buscar(), nullptr);
}

// A table made before the four freight columns existed gains them, and its
// row reads 'S' in each.
TEST_P(FiltrosRepositoryTest, TabelaAntigaGanhaAsColunasDeFrete) {
  // Recreates the table in its older shape, without the four FRETEDESPACHO columns for terceiro,
  // remetente, destinatário and sem transporte.
  Exec("DROP TABLE VXINTEGRACAOATEMFILTROAVERBAC");
  Exec(
      "CREATE TABLE VXINTEGRACAOATEMFILTROAVERBAC(ID NUMERIC(6,0) NOT NULL,"
      " FILIALID VARCHAR(100), FILIALDESCRICAO VARCHAR(100), VEICULOID VARCHAR(100),"
      " VEICULODESCRICAO VARCHAR(100), CFOPID VARCHAR(100), CFOPDESCRICAO VARCHAR(100),"
      " ENVIARNOTASCANCELADOS VARCHAR(1), ENVIARSIMPLESREMESSA VARCHAR(1),"
      " NUMNOTAINICIAL NUMERIC(10,0), NUMNOTAFINAL NUMERIC(10,0), NUMCARINICIAL NUMERIC(10,0),"
      " NUMCARFINAL NUMERIC(10,0), NUMTRANSVENDA NUMERIC(10,0), FRETEDESPACHOCIF VARCHAR(1),"
      " FRETEDESPACHOFOB VARCHAR(1), TIPOAVERBACAONFE VARCHAR(1), TIPOAVERBACAOCTE VARCHAR(1))");
  Exec("INSERT INTO VXINTEGRACAOATEMFILTROAVERBAC(ID, FILIALID) VALUES(1, '2')");

  // A new repository over the altered table. Its Buscar names the four columns, so it can only
  // succeed once they exist.
  TAtemAverbacaoFiltrosRepository novo(*session, relogio);
  const auto lido = novo.Buscar();
  ASSERT_NE(lido, nullptr);
  EXPECT_EQ(lido->FilialId(), "2");
  EXPECT_EQ(lido->FreteDespachoTerceiros(), "S");
  EXPECT_EQ(lido->FreteDespachoRemetente(), "S");
  EXPECT_EQ(lido->FreteDespachoDestinatario(), "S");
  EXPECT_EQ(lido->FreteDespachoSemTransporte(), "S");
}

// A broken table: the database's error reaches the caller unchanged.
TEST_P(FiltrosRepositoryTest, TabelaApagadaDaOErroDoBanco) {
  Exec("DROP TABLE VXINTEGRACAOATEMFILTROAVERBAC");
  // The expected text comes from running the same select straight through Query, so equality shows
  // the repository adds nothing to the database's message.
  const std::string esperado = ErroDe(TAtemAverbacaoFiltrosRepository::SqlBuscar());
  try {
    repositorio->Buscar();
    FAIL() << "Buscar on a dropped table";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), esperado);
  }
  // For Salvar and Atualizar only the throw is checked, not the message.
  EXPECT_THROW(repositorio->Salvar(Modelo(kPrimeiro)), std::runtime_error);
  EXPECT_THROW(repositorio->Atualizar(Modelo(kPrimeiro)), std::runtime_error);
}

TEST_P(FiltrosRepositoryTest, ColunaApagadaDaOErroDoBanco) {
  // The select and the insert both name the dropped column, so both fail. The row count then shows
  // that the failed insert left no row.
  Exec("ALTER TABLE VXINTEGRACAOATEMFILTROAVERBAC DROP COLUMN CFOPDESCRICAO");
  const std::string esperado = ErroDe(TAtemAverbacaoFiltrosRepository::SqlBuscar());
  try {
    repositorio->Buscar();
    FAIL() << "Buscar without the CFOPDESCRICAO column";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), esperado);
  }
  EXPECT_THROW(repositorio->Salvar(Modelo(kPrimeiro)), std::runtime_error);
  EXPECT_EQ(Linhas(), 0);
}

// Runs each TEST_P of this fixture once per database engine the macro provides.
VX_INSTANTIATE_ENGINE_TESTS(FiltrosRepositoryTest);

}  // namespace
}  // namespace vx
