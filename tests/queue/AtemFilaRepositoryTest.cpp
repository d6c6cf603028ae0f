/*
 * Tests the repository for the averbação send queue VXINTEGRACAOATEMFILA, whose rows pair a
 * transaction number with a send type and a time set by the database on insert. The SQL texts are
 * compared line by line, including the one line of the insert that changes with the dialect. The
 * fixture tests run on each engine: they go through Salvar, Inserir, Buscar, Listar and the
 * Excluir overloads, then read the table directly to check the effect. The error tests expect each
 * operation's message to be a fixed Portuguese prefix followed by the text the database gives for
 * the same statement, run by hand with the same parameters.
 */
#include "queue/AtemFilaRepository.h"

#include "support/TestDatabase.h"
#include "vxframework/db/Query.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vx {
namespace {

using Linhas = std::vector<std::string>;

// The send types used as TIPOENVIO values; the tests rely only on their being different from each
// other.
const std::string kNfe = "AVERBARNFE";
const std::string kNfeCancelada = "AVERBARNFECANCELADA";
const std::string kCte = "AVERBARCTE";

// The statements line by line, as Oracle receives them.
TEST(FilaRepositorySqlTest, TextosOracle) {
  const Linhas buscar = {
      "SELECT NUMTRANSVENDA",
      "      ,TIPOENVIO",
      "      ,DTINCLUSAO",
      "  FROM VXINTEGRACAOATEMFILA",
      " WHERE NUMTRANSVENDA = :NUMTRANSVENDA",
  };
  // The look-up by type is the number look-up plus one AND line, so the two texts must stay in
  // step.
  Linhas buscarPorTipo = buscar;
  buscarPorTipo.push_back("   AND TIPOENVIO = :TIPOENVIO");
  const Linhas salvar = {
      "INSERT INTO VXINTEGRACAOATEMFILA(NUMTRANSVENDA",
      "   ,TIPOENVIO",
      "   ,DTINCLUSAO",
      "   ) ",
      "VALUES(:NUMTRANSVENDA",
      "   ,:TIPOENVIO",
      "   ,SYSDATE",
      "   )",
  };
  const Linhas listar = {
      "SELECT NUMTRANSVENDA",
      "      ,TIPOENVIO",
      "      ,DTINCLUSAO",
      "FROM VXINTEGRACAOATEMFILA",
  };
  const Linhas excluirPorTipo = {
      "DELETE FROM VXINTEGRACAOATEMFILA",
      " WHERE NUMTRANSVENDA = :NUMTRANSVENDA",
      "   AND TIPOENVIO = :TIPOENVIO",
  };
  const Linhas excluir = {
      "DELETE FROM VXINTEGRACAOATEMFILA",
      " WHERE NUMTRANSVENDA = :NUMTRANSVENDA",
  };
  EXPECT_EQ(TAtemFilaRepository::SqlBuscar(false), buscar);
  EXPECT_EQ(TAtemFilaRepository::SqlBuscar(true), buscarPorTipo);
  // The insert text depends on the dialect because DTINCLUSAO comes from the database's own clock:
  // SYSDATE on Oracle.
  EXPECT_EQ(TAtemFilaRepository::SqlSalvar(db::Dialect(db::Dialect::Kind::Oracle)), salvar);
  EXPECT_EQ(TAtemFilaRepository::SqlListar(), listar);
  EXPECT_EQ(TAtemFilaRepository::SqlExcluir(true), excluirPorTipo);
  EXPECT_EQ(TAtemFilaRepository::SqlExcluir(false), excluir);
}

// The other engines differ only in the database's current time.
TEST(FilaRepositorySqlTest, OutrosBancosTrocamSoOSysdate) {
  const Linhas oracle = TAtemFilaRepository::SqlSalvar(db::Dialect(db::Dialect::Kind::Oracle));
  for (const auto kind : {db::Dialect::Kind::PostgreSql, db::Dialect::Kind::Sqlite}) {
    const db::Dialect dialect(kind);
    Linhas esperado = oracle;
    // Index 6 is the ",SYSDATE" line, so every other line must be identical across engines.
    esperado[6] = "   ," + dialect.CurrentDateTime();
    EXPECT_EQ(TAtemFilaRepository::SqlSalvar(dialect), esperado) << dialect.Name();
  }
}

using Par = std::pair<double, std::string>;

class FilaRepositoryTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (!HasFatalFailure()) {
      repositorio = std::make_unique<TAtemFilaRepository>(*session);
    }
  }

  std::unique_ptr<TAtemFilaModel> Enfileirar(double numero, const std::string& tipo) {
    // The DateTime passed is a default one because Salvar and Inserir store the database's time
    // instead.
    return repositorio->Salvar(TAtemFilaModel(DateTime{}, numero, tipo));
  }

  // The pairs in the table, read directly.
  std::set<Par> Pares() {
    db::Query q(*session);
    q.SQL().Add("SELECT NUMTRANSVENDA, TIPOENVIO FROM VXINTEGRACAOATEMFILA");
    q.Open();
    std::set<Par> pares;
    // Collects rows into a set, so their order does not matter; a repeated pair would count once.
    for (q.First(); !q.Eof(); q.Next()) {
      pares.emplace(q.FieldByName("NUMTRANSVENDA").AsFloat(),
                    q.FieldByName("TIPOENVIO").AsString());
    }
    return pares;
  }

  DateTime AgoraNoBanco() {
    db::Query q(*session);
    // Uses the same current-time expression as the insert, so antes and depois bracket DtInclusao
    // on the database's clock rather than the host's.
    q.SQL().Add("SELECT " + session->dialect().CurrentDateTime() + " AS AGORA");
    q.Open();
    return q.FieldByName("AGORA").AsDateTime();
  }

  // The message the database gives for one of the repository's statements
  // run directly, with the parameters set to 123 and "AVERBARNFE".
  std::string ErroDoBanco(const Linhas& sql) {
    try {
      db::Query q(*session);
      for (const auto& linha : sql) {
        q.SQL().Add(linha);
      }
      // A parameter is bound only if some line names it. The listing names none, and the
      // number-only look-up and delete name no :TIPOENVIO.
      for (const auto& linha : sql) {
        if (linha.find(":NUMTRANSVENDA") != std::string::npos) {
          q.ParamByName("NUMTRANSVENDA").SetAsFloat(123);
        }
        if (linha.find(":TIPOENVIO") != std::string::npos) {
          q.ParamByName("TIPOENVIO").SetAsString(kNfe);
        }
      }
      // Selects are opened and other statements executed, as the repository does. A statement that
      // runs without error is reported as a failure and yields "".
      if (sql.front().rfind("SELECT", 0) == 0) {
        q.Open();
      } else {
        q.ExecSQL();
      }
    } catch (const std::exception& e) {
      return e.what();
    }
    ADD_FAILURE() << "no error from " << sql.front();
    return {};
  }

  std::unique_ptr<TAtemFilaRepository> repositorio;
};

TEST_P(FilaRepositoryTest, SalvarGravaAHoraDoBancoQualquerQueSejaDtInclusao) {
  const DateTime antes = AgoraNoBanco();
  // An old date is passed to show that DtInclusao is replaced on save.
  const TAtemFilaModel item(DateTime{2001, 2, 3, 4, 5, 6, 0}, 123, kNfe);
  const auto salvo = repositorio->Salvar(item);
  const DateTime depois = AgoraNoBanco();

  ASSERT_NE(salvo, nullptr);
  // Salvar returns a new object, not the argument.
  EXPECT_NE(salvo.get(), &item);
  EXPECT_EQ(salvo->NumTransVenda(), 123);
  EXPECT_EQ(salvo->TipoEnvio(), kNfe);
  EXPECT_LE(antes, salvo->DtInclusao());
  EXPECT_LE(salvo->DtInclusao(), depois);
  EXPECT_EQ(item.DtInclusao(), (DateTime{2001, 2, 3, 4, 5, 6, 0}));  // not changed

  const auto lido = repositorio->Buscar(123, kNfe);
  ASSERT_NE(lido, nullptr);
  // The returned time equals the stored one, so Salvar's result carries the database's time and
  // not one of its own.
  EXPECT_EQ(lido->DtInclusao(), salvo->DtInclusao());
}

// The insert alone: the same row as Salvar, with the database's time.
TEST_P(FilaRepositoryTest, InserirGravaComoSalvarSemLerDeVolta) {
  const DateTime antes = AgoraNoBanco();
  repositorio->Inserir(TAtemFilaModel(DateTime{2001, 2, 3, 4, 5, 6, 0}, 9999999999, kNfe));
  const DateTime depois = AgoraNoBanco();
  // 9999999999, the widest ten-digit number, checks that Inserir keeps every digit.
  EXPECT_EQ(Pares(), (std::set<Par>{{9999999999, kNfe}}));
  const auto lido = repositorio->Buscar(9999999999, kNfe);
  ASSERT_NE(lido, nullptr);
  EXPECT_LE(antes, lido->DtInclusao());
  EXPECT_LE(lido->DtInclusao(), depois);
}

// Transaction numbers of up to ten digits go in and come back whole.
TEST_P(FilaRepositoryTest, NumerosDeAteDezDigitos) {
  // 2147483648 is one past the largest 32-bit signed int, so a number narrowed to int would show.
  for (const double numero : {1.0, 123456.0, 2147483648.0, 9999999999.0}) {
    SCOPED_TRACE(numero);
    const auto salvo = Enfileirar(numero, kCte);
    ASSERT_NE(salvo, nullptr);
    EXPECT_EQ(salvo->NumTransVenda(), numero);
    const auto porPar = repositorio->Buscar(numero, kCte);
    ASSERT_NE(porPar, nullptr);
    EXPECT_EQ(porPar->NumTransVenda(), numero);
  }
  EXPECT_EQ(Pares().size(), 4u);
}

TEST_P(FilaRepositoryTest, BuscarPorParNaoAchaOutroTipo) {
  Enfileirar(500, kNfe);
  EXPECT_EQ(repositorio->Buscar(500, kNfeCancelada), nullptr);
  EXPECT_EQ(repositorio->Buscar(501, kNfe), nullptr);
  EXPECT_EQ(repositorio->Buscar(501), nullptr);
  // An empty type is matched like any other type, not taken as "any type".
  EXPECT_EQ(repositorio->Buscar(500, ""), nullptr);

  const auto porNumero = repositorio->Buscar(500);
  ASSERT_NE(porNumero, nullptr);
  EXPECT_EQ(porNumero->TipoEnvio(), kNfe);
  EXPECT_EQ(porNumero->NumTransVenda(), 500);
  const auto porPar = repositorio->Buscar(500, kNfe);
  ASSERT_NE(porPar, nullptr);
  EXPECT_EQ(porPar->TipoEnvio(), kNfe);
}

// A second kind for a queued number is a second item; what Salvar returns is
// one of the two.
TEST_P(FilaRepositoryTest, SegundoTipoDoMesmoNumero) {
  Enfileirar(700, kNfe);
  const auto salvo = Enfileirar(700, kNfeCancelada);
  ASSERT_NE(salvo, nullptr);
  EXPECT_EQ(salvo->NumTransVenda(), 700);
  EXPECT_TRUE(salvo->TipoEnvio() == kNfe || salvo->TipoEnvio() == kNfeCancelada)
      << salvo->TipoEnvio();
  EXPECT_EQ(Pares(), (std::set<Par>{{700, kNfe}, {700, kNfeCancelada}}));
}

struct CasoExcluir {
  const char* nome;
  std::function<void(TAtemFilaRepository&)> excluir;
  std::set<Par> restam;
};

// Queue of (10, NF-e), (10, NF-e cancelled), (20, NF-e): what each delete
// leaves behind. Deleting nothing is no error.
TEST_P(FilaRepositoryTest, ExcluirRemoveSoOQueDeve) {
  // Each case names one delete and the pairs it must leave. "item de outro tipo" shows that
  // Excluir(item) deletes by number only: both rows of 10 go, although the item's type is CT-e.
  const std::vector<CasoExcluir> casos = {
      {"par", [](auto& r) { EXPECT_TRUE(r.Excluir(10, kNfe)); }, {{10, kNfeCancelada}, {20, kNfe}}},
      {"numero", [](auto& r) { EXPECT_TRUE(r.Excluir(10)); }, {{20, kNfe}}},
      {"item de outro tipo",
       [](auto& r) { EXPECT_NE(r.Excluir(TAtemFilaModel(DateTime{}, 10, kCte)), nullptr); },
       {{20, kNfe}}},
      {"par inexistente",
       [](auto& r) { EXPECT_TRUE(r.Excluir(10, kCte)); },
       {{10, kNfe}, {10, kNfeCancelada}, {20, kNfe}}},
      {"numero inexistente",
       [](auto& r) { EXPECT_TRUE(r.Excluir(30)); },
       {{10, kNfe}, {10, kNfeCancelada}, {20, kNfe}}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // The queue is rebuilt before each case, so no case depends on an earlier one.
    Exec("DELETE FROM VXINTEGRACAOATEMFILA");
    Enfileirar(10, kNfe);
    Enfileirar(10, kNfeCancelada);
    Enfileirar(20, kNfe);
    caso.excluir(*repositorio);
    EXPECT_EQ(Pares(), caso.restam);
  }
}

// With one row of type NF-e and an item of type CT-e, the table still ends empty. The returned
// copy carries the item's own date and type, not the deleted row's values.
TEST_P(FilaRepositoryTest, ExcluirItemDevolveCopiaComOsMesmosValores) {
  Enfileirar(10, kNfe);
  const TAtemFilaModel item(DateTime{2020, 5, 6, 7, 8, 9, 0}, 10, kCte);
  const auto devolvido = repositorio->Excluir(item);
  ASSERT_NE(devolvido, nullptr);
  EXPECT_NE(devolvido.get(), &item);
  EXPECT_EQ(devolvido->DtInclusao(), item.DtInclusao());
  EXPECT_EQ(devolvido->NumTransVenda(), 10);
  EXPECT_EQ(devolvido->TipoEnvio(), kCte);
  EXPECT_TRUE(Pares().empty());
}

TEST_P(FilaRepositoryTest, ListarFilaVaziaDaTabelaVazia) {
  const auto tabela = repositorio->Listar();
  ASSERT_NE(tabela, nullptr);
  // An empty table gives a non-null result with no records, already at Eof.
  EXPECT_EQ(tabela->RecordCount(), 0u);
  EXPECT_TRUE(tabela->Eof());
}

// Every item, readable by name in any letter case, and still there once the
// queue has changed.
TEST_P(FilaRepositoryTest, ListarCopiaTodosOsItens) {
  Enfileirar(10, kNfe);
  Enfileirar(10, kNfeCancelada);
  Enfileirar(9999999999, kCte);
  const DateTime depois = AgoraNoBanco();

  const auto tabela = repositorio->Listar();
  ASSERT_NE(tabela, nullptr);
  // Emptying the table after Listar must not empty the listing, so the listing holds its own copy
  // of the rows.
  repositorio->Excluir(10);
  repositorio->Excluir(9999999999);

  std::set<Par> pares;
  for (tabela->First(); !tabela->Eof(); tabela->Next()) {
    // Lower-case and mixed-case names must reach the same fields as upper case.
    pares.emplace(tabela->FieldByName("numtransvenda").AsFloat(),
                  tabela->FieldByName("TipoEnvio").AsString());
    EXPECT_FALSE(tabela->FieldByName("DTINCLUSAO").IsNull());
    EXPECT_LE(tabela->FieldByName("DTINCLUSAO").AsDateTime(), depois);
  }
  EXPECT_EQ(pares, (std::set<Par>{{10, kNfe}, {10, kNfeCancelada}, {9999999999, kCte}}));
}

// The operations run in the caller's transaction: a look-up sees what the
// same transaction inserted, and a rollback takes it away.
TEST_P(FilaRepositoryTest, OperacoesFicamNaTransacaoDoChamador) {
  session->StartTransaction();
  Enfileirar(40, kNfe);
  EXPECT_NE(repositorio->Buscar(40, kNfe), nullptr);
  // Listar also sees the row not yet committed.
  EXPECT_EQ(repositorio->Listar()->RecordCount(), 1u);
  EXPECT_TRUE(session->InTransaction());
  session->Rollback();
  EXPECT_EQ(repositorio->Buscar(40, kNfe), nullptr);
}

// Expected prefixes: each gives the method, a message for the user and a heading for the
// developer, separated by CR, and the database's text follows the heading.
const std::string kPrefixoSalvar =
    "TAtemFilaRepository.Salvar >> Erro ocorrido no método TAtemFilaRepository.Salvar\r"
    "Mensagem para o usuário: erro ao inserir um registro na tabela VXINTEGRACAOATEMFILA\r"
    "Mensagem para o desenvolvedor: ";
const std::string kPrefixoListar =
    "TAtemFilaRepository.Listar >> Erro ocorrido no método TAtemFilaRepository.Listar\r"
    "Mensagem para o usuário: erro ao buscar registros na tabela VXINTEGRACAOATEMFILA\r"
    "Mensagem para o desenvolvedor: ";
const std::string kPrefixoExcluir =
    "TAtemFilaRepository.Excluir >> Erro ocorrido no método TAtemFilaRepository.Excluir\r"
    "Mensagem para o usuário: erro ao excluir um registro na tabela VXINTEGRACAOATEMFILA\r"
    "Mensagem para o desenvolvedor: ";
// Buscar puts only its own name in front of the database's text.
const std::string kPrefixoBuscar = "TAtemFilaRepository.Buscar >> ";

struct CasoDeErro {
  const char* nome;
  std::function<void(TAtemFilaRepository&)> operacao;
  std::string prefixo;
  Linhas sql;
};

// One case per operation, each with the statement it runs; Excluir(item) uses the number-only
// delete. With incluirExcluir false the deletes are left out, for a table where they still
// succeed.
std::vector<CasoDeErro> CasosDeErro(const db::Dialect& dialect, bool incluirExcluir) {
  std::vector<CasoDeErro> casos = {
      {"Salvar", [](auto& r) { r.Salvar(TAtemFilaModel(DateTime{}, 123, kNfe)); }, kPrefixoSalvar,
       TAtemFilaRepository::SqlSalvar(dialect)},
      {"Inserir", [](auto& r) { r.Inserir(TAtemFilaModel(DateTime{}, 123, kNfe)); }, kPrefixoSalvar,
       TAtemFilaRepository::SqlSalvar(dialect)},
      {"Listar", [](auto& r) { r.Listar(); }, kPrefixoListar, TAtemFilaRepository::SqlListar()},
      {"Buscar(numero)", [](auto& r) { r.Buscar(123); }, kPrefixoBuscar,
       TAtemFilaRepository::SqlBuscar(false)},
      {"Buscar(numero, tipo)", [](auto& r) { r.Buscar(123, kNfe); }, kPrefixoBuscar,
       TAtemFilaRepository::SqlBuscar(true)},
  };
  if (incluirExcluir) {
    casos.push_back({"Excluir(numero, tipo)", [](auto& r) { r.Excluir(123, kNfe); },
                     kPrefixoExcluir, TAtemFilaRepository::SqlExcluir(true)});
    casos.push_back({"Excluir(numero)", [](auto& r) { r.Excluir(123); }, kPrefixoExcluir,
                     TAtemFilaRepository::SqlExcluir(false)});
    casos.push_back({"Excluir(item)",
                     [](auto& r) { r.Excluir(TAtemFilaModel(DateTime{}, 123, kNfe)); },
                     kPrefixoExcluir, TAtemFilaRepository::SqlExcluir(false)});
  }
  return casos;
}

void EsperarErros(const std::vector<CasoDeErro>& casos, TAtemFilaRepository& repositorio,
                  const std::function<std::string(const Linhas&)>& erroDoBanco) {
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Gets the raw message first. An empty one means the statement did not fail, and the ASSERT
    // then stops the test before the operation runs.
    const std::string causa = erroDoBanco(caso.sql);
    ASSERT_FALSE(causa.empty());
    try {
      caso.operacao(repositorio);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      // The whole message must be the prefix followed by the raw text, with nothing else.
      EXPECT_EQ(std::string(e.what()), caso.prefixo + causa);
    }
  }
}

TEST_P(FilaRepositoryTest, TabelaApagadaDaErroDeCadaOperacao) {
  Exec("DROP TABLE VXINTEGRACAOATEMFILA");
  EsperarErros(CasosDeErro(session->dialect(), true), *repositorio,
               [this](const Linhas& sql) { return ErroDoBanco(sql); });
}

// Without DTINCLUSAO every statement but the deletes fails.
TEST_P(FilaRepositoryTest, ColunaApagadaDaErroAoLerEGravar) {
  // The deletes never name DTINCLUSAO, so they are left out here and Excluir must still succeed.
  Exec("ALTER TABLE VXINTEGRACAOATEMFILA DROP COLUMN DTINCLUSAO");
  EsperarErros(CasosDeErro(session->dialect(), false), *repositorio,
               [this](const Linhas& sql) { return ErroDoBanco(sql); });
  EXPECT_TRUE(repositorio->Excluir(123, kNfe));
}

// A failing look-up after a good insert: Salvar's texts go around Buscar's.
TEST_P(FilaRepositoryTest, FalhaDaBuscaDentroDoSalvar) {
  // Makes reading row 77 fail while inserting it works. On SQLite a trigger stores a text in
  // DTINCLUSAO; on the other engines the table is renamed behind a view whose filter divides by
  // zero for 77.
  if (IsSqlite()) {
    Exec(
        "CREATE TRIGGER FILA_ESTRAGADA AFTER INSERT ON VXINTEGRACAOATEMFILA "
        "WHEN NEW.NUMTRANSVENDA = 77 BEGIN "
        "UPDATE VXINTEGRACAOATEMFILA SET DTINCLUSAO = 'estragada' WHERE rowid = NEW.rowid; END");
  } else {
    // Reading a row of number 77 through the view divides by zero.
    Exec("ALTER TABLE VXINTEGRACAOATEMFILA RENAME TO FILABASE");
    Exec(
        "CREATE VIEW VXINTEGRACAOATEMFILA AS SELECT NUMTRANSVENDA, TIPOENVIO, DTINCLUSAO "
        "FROM FILABASE WHERE 1 / (CASE WHEN NUMTRANSVENDA = 77 THEN 0 ELSE 1 END) = 1");
  }
  // The insert alone does not read the row back.
  EXPECT_NO_THROW(repositorio->Inserir(TAtemFilaModel(DateTime{}, 77, kNfeCancelada)));
  try {
    // The insert succeeds here; it is reading the row back that fails.
    Enfileirar(77, kNfe);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    std::string busca;
    try {
      // Runs the failing look-up on its own to get the text Salvar is expected to wrap.
      repositorio->Buscar(77);
    } catch (const std::runtime_error& b) {
      busca = b.what();
    }
    ASSERT_EQ(busca.rfind(kPrefixoBuscar, 0), 0u) << busca;
    ASSERT_GT(busca.size(), kPrefixoBuscar.size());
    // Salvar's message is its own prefix followed by Buscar's whole message, including Buscar's
    // prefix.
    EXPECT_EQ(std::string(e.what()), kPrefixoSalvar + busca);
  }
}

// Runs each TEST_P of this fixture once per database engine.
VX_INSTANTIATE_ENGINE_TESTS(FilaRepositoryTest);

}  // namespace
}  // namespace vx
