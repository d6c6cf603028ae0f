/*
 * Fixture for the search component: on each engine's fresh database it creates the sample routine
 * tables, adds two customers, and builds a dataset and a TPesquisar that reads it through the
 * multi-block script below. SetUp must keep its order: rows first, then the dataset on the
 * session, then the search on the shared context, whose dialogs come from dialogos. TearDown
 * undoes this in reverse. Codigos reads the CODCLI column back so tests can compare what a search
 * loaded.
 */
#pragma once

// A search component over the stand-in ERP's customers, on a fresh database
// of each engine, with scripted dialogs.

#include "erp-sample/RoutineSchema.h"
#include "support/TestDatabase.h"
#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"
#include "vxframework/search/Pesquisar.h"
#include "vxframework/services/ContextoRotina.h"
#include "vxframework/services/VXDialogos.h"
#include "vxframework/services/VXLinguas.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vx::test {

class PesquisaTeste : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // A fatal failure in the base setup leaves no usable session, so nothing after it may run.
    if (HasFatalFailure()) {
      return;
    }
    sample::CreateRoutineTables(*session);
    // Besides the sample's two: a name with a quote, and one of branch 2.
    Exec(
        "INSERT INTO VXCLIENT (CODCLI, CLIENTE, CIDADE, UF, CODFILIAL) "
        "VALUES (3, 'Armazém D''Ávila', 'Santos', 'SP', '1')");
    Exec(
        "INSERT INTO VXCLIENT (CODCLI, CLIENTE, CIDADE, UF, CODFILIAL) "
        "VALUES (4, 'Atacado Paulista', 'Campinas', 'SP', '2')");
    dataSet = std::make_unique<framework::TDataSetPesquisa>(*session);
    pesquisa = std::make_unique<framework::TPesquisar>(&contexto, "Clientes");
    // The search gets a copy of the script; later edits to Script() do not reach a built fixture.
    pesquisa->ScriptSQL() = Script();
    pesquisa->SetDataSet(dataSet.get());
  }

  void TearDown() override {
    // The search holds the raw pointer from dataSet.get(), so it is released before the dataset it
    // points to.
    pesquisa.reset();
    dataSet.reset();
    EngineTest::TearDown();
  }

  static std::vector<std::string> Script() {
    // The SELECT block ends in an open WHERE so each numbered block can append AND conditions and
    // its own ORDER BY. Block 01 takes :FILIAL and :MINIMO besides :PARAM1, and block 02 has no
    // ORDER BY.
    return {"BEGIN SELECT",
            "SELECT CODCLI, CLIENTE, CIDADE",
            "  FROM VXCLIENT",
            " WHERE CODCLI > 0",
            "END",
            "BEGIN 00",
            "   AND CODCLI = CAST(:PARAM1 AS INTEGER)",
            " ORDER BY CODCLI",
            "END",
            "BEGIN 01",
            "   AND UPPER(CLIENTE) LIKE :PARAM1",
            "   AND CODFILIAL = :FILIAL",
            "   AND CODCLI >= :MINIMO",
            " ORDER BY CODCLI",
            "END",
            "BEGIN 02",
            "   AND CLIENTE = :PARAM1",
            "END"};
  }

  // The CODCLI column of the dataset, in order.
  std::vector<long long> Codigos() const {
    std::vector<long long> codigos;
    const auto coluna = dataSet->IndiceColuna("CODCLI");
    // With no CODCLI column the result is an empty list, not an error.
    if (!coluna) {
      return codigos;
    }
    for (std::size_t linha = 0; linha < dataSet->RecordCount(); ++linha) {
      const std::string nome = "CODCLI";
      // The cell goes through a Float field and AsInteger, so the code comes back as an integer
      // whatever numeric type the engine returned.
      codigos.push_back(
          db::Field(nome, db::FieldType::Float, dataSet->Valor(linha, *coluna)).AsInteger());
    }
    return codigos;
  }

  framework::TDialogosRoteiro dialogos;
  framework::TContextoRotina contexto{&dialogos};
  std::unique_ptr<framework::TDataSetPesquisa> dataSet;
  std::unique_ptr<framework::TPesquisar> pesquisa;
};

}  // namespace vx::test
