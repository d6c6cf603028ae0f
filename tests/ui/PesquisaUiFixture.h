#pragma once

// The search widgets on a database with the ERP's routine tables (VXFILIAL:
// branches 1, 2, 3 excluded, 10 and 99 "Todas as filiais"), the search
// component over it, the search dialog installed as the process's, and the
// framework's messages recorded by scripted dialogs instead of shown.

#include "erp-sample/RoutineSchema.h"
#include "support/TestDatabase.h"
#include "ui/FrmPesquisar.h"
#include "vxframework/search/DataSetPesquisa.h"
#include "vxframework/search/Pesquisar.h"
#include "vxframework/services/VXDialogos.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vx::ui::teste {

class PesquisaUiTest : public vx::test::EngineTest {
 protected:
  void SetUp() override {
    vx::test::EngineTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    sample::CreateRoutineTables(*session);
    framework::TDialogos::SetPadrao(&roteiro);
    TfrmPesquisar::RegistrarComoPadrao();
    dataSet = std::make_unique<framework::TDataSetPesquisa>(*session);
    pesquisa = std::make_unique<framework::TPesquisar>(nullptr, "Filiais");
    pesquisa->SetDataSet(dataSet.get());
  }

  void TearDown() override {
    pesquisa.reset();
    dataSet.reset();
    framework::TPesquisar::SetFabricaDialogoPadrao({});
    framework::TDialogos::SetPadrao(nullptr);
    vx::test::EngineTest::TearDown();
  }

  // The branches that are not excluded: variant 0 by code, variant 1 by the
  // start of the name (an empty value, bound as NULL, takes every name),
  // variant 2 by code within the state given as UF.
  void PesquisarFiliais() {
    pesquisa->ScriptSQL() = {
        "BEGIN SELECT",
        "SELECT CODIGO, RAZAOSOCIAL",
        "  FROM VXFILIAL",
        " WHERE DTEXCLUSAO IS NULL",
        "END",
        "BEGIN 00",
        "   AND CODIGO = :PARAM1",
        " ORDER BY CODIGO",
        "END",
        "BEGIN 01",
        "   AND UPPER(RAZAOSOCIAL) LIKE COALESCE(:PARAM1, '') || '%'",
        " ORDER BY RAZAOSOCIAL",
        "END",
        "BEGIN 02",
        "   AND CODIGO = :PARAM1",
        "   AND UF = :UF",
        "END",
    };
    pesquisa->IndiceCompleto().Clear();
    pesquisa->IndiceCompleto().Add("Código", framework::TFieldType::ftString);
    pesquisa->IndiceCompleto().Add("Razão social", framework::TFieldType::ftString);
    pesquisa->IndiceCompleto().Add("Código no estado", framework::TFieldType::ftString);
    pesquisa->Colunas() = {{"CODIGO", "Código", 60}, {"RAZAOSOCIAL", "Razão social", 250}};
  }

  // `linhas` rows numbered from 1 (CODIGO) named "Item n" (NOME), made by
  // the statement itself; variant 0 takes no value.
  void PesquisarSequencia(int linhas) {
    pesquisa->ScriptSQL() = {
        "BEGIN SELECT",
        "SELECT CODIGO, NOME FROM (",
        "  WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < " +
            std::to_string(linhas) + ")",
        "  SELECT I AS CODIGO, 'Item ' || I AS NOME FROM N",
        ") T",
        "END",
        "BEGIN 00",
        " ORDER BY CODIGO",
        "END",
    };
    pesquisa->IndiceCompleto().Clear();
    pesquisa->IndiceCompleto().Add("Todos", framework::TFieldType::ftString);
    pesquisa->Colunas() = {{"CODIGO", "Código", 60}, {"NOME", "Nome", 200}};
  }

  // A dialog prepared as TPesquisar::Exec prepares it, not shown.
  std::unique_ptr<TfrmPesquisar> Dialogo(bool multiSelecao = false) {
    auto dialogo = std::make_unique<TfrmPesquisar>(pesquisa.get());
    framework::TDadosDialogoPesquisa dados;
    dados.Caption = pesquisa->Titulo();
    dados.DataSet = dataSet.get();
    for (const framework::TIndice& indice : pesquisa->IndiceCompleto().Itens()) {
      dados.Indices.push_back({indice.Descricao, indice.Tipo});
    }
    dados.KeyNull = pesquisa->KeyNull();
    dados.ColunaSelecaoVisivel = multiSelecao;
    for (const framework::TColunaPesquisa& coluna : pesquisa->Colunas()) {
      dados.Colunas.push_back({coluna.FieldName, coluna.Caption, coluna.Width});
    }
    pesquisa->SetMultiSelecao(multiSelecao);
    dialogo->Preparar(dados);
    return dialogo;
  }

  // The texts of the messages shown so far.
  std::vector<std::string> Mensagens() const {
    std::vector<std::string> textos;
    for (const framework::TDialogo& dialogo : roteiro.Mostrados()) {
      textos.push_back(dialogo.Texto);
    }
    return textos;
  }

  framework::TDialogosRoteiro roteiro;
  std::unique_ptr<framework::TDataSetPesquisa> dataSet;
  std::unique_ptr<framework::TPesquisar> pesquisa;
};

}  // namespace vx::ui::teste
