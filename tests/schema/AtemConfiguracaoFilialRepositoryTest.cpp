/*
 * Tests the repository that maps a branch code to its AT&M code in VXINTEGRACAOATEMCONFIGFILIAL.
 * One plain test pins the exact SQL lines of each Comando. The engine-parameterized tests then run
 * the constructor, save, find, list, update and delete-all against a real session. Error tests
 * compare the repository's exception message with an operation prefix plus the message the
 * database gives itself. They get that message by running the repository's own statement lines
 * directly through Causa. Each case that breaks the schema drops the table first, so a fresh
 * repository recreates it before the break.
 */
#include "schema/AtemConfiguracaoFilialRepository.h"

#include "CatalogoTeste.h"
#include "support/TestDatabase.h"
#include "vxframework/db/Query.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>

namespace vx {
namespace {

using Comando = TAtemConfiguracaoFilialRepository::Comando;

TEST(AtemConfiguracaoFilialRepositoryOracle, ComandosSaoOsDoBancoDoErp) {
  struct Caso {
    Comando comando;
    std::vector<std::string> linhas;
  };
  // Lines must match character for character, including the trailing spaces on the INSERT line and
  // on the DELETE line.
  const Caso casos[] = {
      {Comando::Buscar,
       {"SELECT CODFILIAL", "      ,CODATEM", "  FROM VXINTEGRACAOATEMCONFIGFILIAL",
        " WHERE CODFILIAL = :CODFILIAL"}},
      {Comando::Listar,
       {"SELECT CODFILIAL", "      ,CODATEM", "  FROM VXINTEGRACAOATEMCONFIGFILIAL"}},
      {Comando::Salvar,
       {"INSERT INTO VXINTEGRACAOATEMCONFIGFILIAL(CODFILIAL, CODATEM) ",
        "       VALUES(:CODFILIAL, :CODATEM)"}},
      {Comando::Atualizar,
       {"UPDATE VXINTEGRACAOATEMCONFIGFILIAL", "   SET CODATEM = :CODATEM",
        " WHERE CODFILIAL = :CODFILIAL"}},
      {Comando::ExcluirTudo, {"DELETE FROM VXINTEGRACAOATEMCONFIGFILIAL "}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(static_cast<int>(caso.comando));
    EXPECT_EQ(TAtemConfiguracaoFilialRepository::Linhas(caso.comando), caso.linhas);
  }
}

// Builds a model holding only the two columns the table stores.
TAtemConfiguracaoFilialModel Filial(const std::string& codFilial, const std::string& codAtem) {
  TAtemConfiguracaoFilialModel filial;
  filial.SetCodFilial(codFilial);
  filial.SetCodAtem(codAtem);
  return filial;
}

class AtemConfiguracaoFilialRepositoryTest : public test::EngineTest {
 protected:
  // Returns what() of any std::exception thrown by f, or "" when f returns normally. Other thrown
  // types are not caught.
  static std::string Erro(const std::function<void()>& f) {
    try {
      f();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  // Runs the statement lines for one Comando straight on the session and returns the database's
  // error message. Buscar, Salvar and Atualizar bind CODFILIAL "01"; Salvar and Atualizar also
  // bind CODATEM. The two queries are opened and the rest are executed.
  std::string Causa(Comando comando) {
    return Erro([&] {
      db::Query query(*session);
      for (const auto& linha : TAtemConfiguracaoFilialRepository::Linhas(comando)) {
        query.SQL().Add(linha);
      }
      if (comando == Comando::Buscar || comando == Comando::Salvar ||
          comando == Comando::Atualizar) {
        query.ParamByName("CODFILIAL").SetAsString("01");
      }
      if (comando == Comando::Salvar || comando == Comando::Atualizar) {
        query.ParamByName("CODATEM").SetAsString("ATM01");
      }
      if (comando == Comando::Buscar || comando == Comando::Listar) {
        query.Open();
      } else {
        query.ExecSQL();
      }
    });
  }

  // Walks the table from First to Eof and maps CODFILIAL to CODATEM. A repeated branch would keep
  // the last code seen.
  std::map<std::string, std::string> Mapa(db::MemTable& tabela) {
    std::map<std::string, std::string> mapa;
    for (tabela.First(); !tabela.Eof(); tabela.Next()) {
      mapa[tabela.FieldByName("CODFILIAL").AsString()] = tabela.FieldByName("CODATEM").AsString();
    }
    return mapa;
  }
};

TEST_P(AtemConfiguracaoFilialRepositoryTest, ConstrutorCriaTabelaEChave) {
  TAtemConfiguracaoFilialRepository repositorio(*session);
  EXPECT_EQ(test::Tabelas(*session), std::vector<std::string>{"VXINTEGRACAOATEMCONFIGFILIAL"});
  // Only the primary key index of the new table is checked, by its name as the engine reports it.
  EXPECT_EQ(test::Indices(*session).count("VXINTEGRACAOATEMCONFIGFILI_PK"), 1u);
}

TEST_P(AtemConfiguracaoFilialRepositoryTest, SalvarBuscarEListar) {
  TAtemConfiguracaoFilialRepository repositorio(*session);
  const auto salvo = repositorio.Salvar(Filial("01", "ATM-0001"));
  ASSERT_NE(salvo, nullptr);
  EXPECT_EQ(salvo->CodFilial(), "01");
  EXPECT_EQ(salvo->CodAtem(), "ATM-0001");
  // A branch saved with an empty AT&M code.
  repositorio.Salvar(Filial("2", ""));

  const auto achado = repositorio.Buscar("01");
  ASSERT_NE(achado, nullptr);
  EXPECT_EQ(achado->CodFilial(), "01");
  EXPECT_EQ(achado->CodAtem(), "ATM-0001");
  const auto semCodigo = repositorio.Buscar("2");
  ASSERT_NE(semCodigo, nullptr);
  EXPECT_EQ(semCodigo->CodAtem(), "");  // stored as NULL

  // "1" is not found although "01" exists, so the branch key is matched as text, not as a number.
  for (const std::string ausente : {"03", "1", ""}) {
    EXPECT_EQ(repositorio.Buscar(ausente), nullptr) << "'" << ausente << "'";
  }

  const auto lista = repositorio.Listar();
  ASSERT_NE(lista, nullptr);
  ASSERT_EQ(lista->Columns().size(), 2u);
  EXPECT_TRUE(lista->HasField("CODFILIAL"));
  EXPECT_TRUE(lista->HasField("CODATEM"));
  EXPECT_EQ(Mapa(*lista), (std::map<std::string, std::string>{{"01", "ATM-0001"}, {"2", ""}}));
}

TEST_P(AtemConfiguracaoFilialRepositoryTest, TabelaVaziaListaNadaEExcluirTudoDaVerdadeiro) {
  TAtemConfiguracaoFilialRepository repositorio(*session);
  const auto lista = repositorio.Listar();
  ASSERT_NE(lista, nullptr);
  EXPECT_TRUE(lista->IsEmpty());
  // ExcluirTudo reports true even when there is nothing to delete.
  EXPECT_TRUE(repositorio.ExcluirTudo());
}

TEST_P(AtemConfiguracaoFilialRepositoryTest, AtualizarTrocaSoOCodigoAtem) {
  TAtemConfiguracaoFilialRepository repositorio(*session);
  repositorio.Salvar(Filial("01", "A"));
  repositorio.Salvar(Filial("02", "B"));

  const auto devolvido = repositorio.Atualizar(Filial("01", "NOVO"));
  ASSERT_NE(devolvido, nullptr);
  EXPECT_EQ(devolvido->CodFilial(), "01");
  EXPECT_EQ(devolvido->CodAtem(), "NOVO");

  // Updating a branch with no row still returns the argument, and no row is inserted: the list
  // below holds only 01 and 02.
  const auto semLinha = repositorio.Atualizar(Filial("09", "Z"));
  ASSERT_NE(semLinha, nullptr);
  EXPECT_EQ(semLinha->CodFilial(), "09");
  EXPECT_EQ(semLinha->CodAtem(), "Z");

  EXPECT_EQ(Mapa(*repositorio.Listar()),
            (std::map<std::string, std::string>{{"01", "NOVO"}, {"02", "B"}}));
}

TEST_P(AtemConfiguracaoFilialRepositoryTest, ExcluirTudoApagaTodas) {
  TAtemConfiguracaoFilialRepository repositorio(*session);
  repositorio.Salvar(Filial("01", "A"));
  repositorio.Salvar(Filial("02", "B"));
  EXPECT_TRUE(repositorio.ExcluirTudo());
  EXPECT_TRUE(repositorio.Listar()->IsEmpty());
  EXPECT_EQ(repositorio.Buscar("01"), nullptr);
}

TEST_P(AtemConfiguracaoFilialRepositoryTest, SalvarDuasVezesAMesmaFilial) {
  TAtemConfiguracaoFilialRepository repositorio(*session);
  repositorio.Salvar(Filial("01", "A"));
  // The INSERT Causa runs uses branch "01", which already exists, so it fails on the same key the
  // repository hits.
  const std::string causa = Causa(Comando::Salvar);
  ASSERT_FALSE(causa.empty());
  EXPECT_EQ(Erro([&] { repositorio.Salvar(Filial("01", "ATM01")); }),
            "TAtemConfiguracaoFilialRepository.Salvar >> " + causa);
  // The failed save leaves the first code in place.
  EXPECT_EQ(repositorio.Buscar("01")->CodAtem(), "A");
}

TEST_P(AtemConfiguracaoFilialRepositoryTest, ErrosDoBancoComPrefixoDaOperacao) {
  struct Caso {
    std::string nome;
    std::string quebra;
    Comando comando;
    std::string prefixo;  // empty: the operation succeeds
  };
  // "no code column" has no Atualizar case. ExcluirTudo succeeds without that column, since its
  // DELETE names no column.
  const std::string semTabela = "DROP TABLE VXINTEGRACAOATEMCONFIGFILIAL";
  const std::string semCodigo = "ALTER TABLE VXINTEGRACAOATEMCONFIGFILIAL DROP COLUMN CODATEM";
  // Listar's prefix also names the query class's own step, unlike the other operations. Buscar's
  // prefix starts with "Método ".
  const std::string listar =
      "TAtemConfiguracaoFilialRepository.Listar >> Erro ocorrido no método "
      "TClientDataSetOraQuery.Configurar. Motivo: ";
  const std::vector<Caso> casos = {
      {"no table", semTabela, Comando::Buscar,
       "Método TAtemConfiguracaoFilialRepository.Buscar >> "},
      {"no table", semTabela, Comando::Listar, listar},
      {"no table", semTabela, Comando::Salvar, "TAtemConfiguracaoFilialRepository.Salvar >> "},
      {"no table", semTabela, Comando::Atualizar,
       "TAtemConfiguracaoFilialRepository.Atualizar >> "},
      {"no table", semTabela, Comando::ExcluirTudo,
       "TAtemConfiguracaoFilialRepository.ExcluirTudo >> "},
      {"no code column", semCodigo, Comando::Buscar,
       "Método TAtemConfiguracaoFilialRepository.Buscar >> "},
      {"no code column", semCodigo, Comando::Listar, listar},
      {"no code column", semCodigo, Comando::Salvar,
       "TAtemConfiguracaoFilialRepository.Salvar >> "},
      {"no code column", semCodigo, Comando::ExcluirTudo, ""},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome + " / " + std::to_string(static_cast<int>(caso.comando)));
    // Dropping first lets the constructor create a fresh table for each case before the case
    // breaks it.
    Exec("DROP TABLE IF EXISTS VXINTEGRACAOATEMCONFIGFILIAL");
    TAtemConfiguracaoFilialRepository repositorio(*session);
    Exec(caso.quebra);
    // The database message is fetched only for cases expected to fail.
    const std::string causa = caso.prefixo.empty() ? "" : Causa(caso.comando);
    if (!caso.prefixo.empty()) {
      ASSERT_FALSE(causa.empty());
    }
    const std::string erro = Erro([&] {
      switch (caso.comando) {
        case Comando::Buscar:
          repositorio.Buscar("01");
          break;
        case Comando::Listar:
          repositorio.Listar();
          break;
        case Comando::Salvar:
          repositorio.Salvar(Filial("01", "ATM01"));
          break;
        case Comando::Atualizar:
          repositorio.Atualizar(Filial("01", "ATM01"));
          break;
        case Comando::ExcluirTudo:
          repositorio.ExcluirTudo();
          break;
      }
    });
    EXPECT_EQ(erro, caso.prefixo.empty() ? "" : caso.prefixo + causa);
  }
}

VX_INSTANTIATE_ENGINE_TESTS(AtemConfiguracaoFilialRepositoryTest);

}  // namespace
}  // namespace vx
