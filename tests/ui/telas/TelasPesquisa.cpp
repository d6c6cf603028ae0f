// vx-pesquisa-telas: pictures of the search widgets on a database of the
// stand-in ERP, one PNG per screen, for a look at how they are drawn:
//
//   vx-pesquisa-telas OUT_DIR [SERVER]
//
// SERVER is a database with the routine tables (VXFILIAL), e.g.
// "sqlite:var/erp.db" after `erp-sample --routines`; without it a SQLite
// database with those tables is made in OUT_DIR. Run it on a display or
// under Xvfb (xvfb-run -a vx-pesquisa-telas OUT_DIR); the offscreen platform
// works as well. Screens: the dialog after a search by name, the same with
// multi-selection and two rows ticked, the analysis filter row, and a form
// with a search edit showing "MULTIPLOS".

#include "erp-sample/RoutineSchema.h"
#include "ui/FrmPesquisar.h"
#include "ui/GradePesquisa.h"
#include "ui/PesquisarEditButton.h"
#include "vxframework/db/Session.h"
#include "vxframework/search/DataSetPesquisa.h"
#include "vxframework/search/Pesquisar.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>

#include <iostream>
#include <memory>
#include <string>

namespace {

using namespace vx;

// Shows, raises and activates the window, then waits 200 ms so it paints before grab() copies the
// widget itself. The picture is saved as nome.png in pasta, and the path is printed. A failed save
// throws, which ends the run with status 1.
void Fotografar(QWidget& janela, const QDir& pasta, const QString& nome) {
  janela.show();
  janela.raise();
  janela.activateWindow();
  QTest::qWait(200);
  const QString arquivo = pasta.filePath(nome + QStringLiteral(".png"));
  if (!janela.grab().save(arquivo)) {
    throw std::runtime_error("could not write " + arquivo.toStdString());
  }
  std::cout << arquivo.toStdString() << "\n";
}

// Configures the branch search: a SELECT block holds the base query, and the numbered blocks add a
// condition and an order. Block 01 matches names by prefix and turns a null key into '', so an
// empty key lists every branch that has not been deleted. The two indices are added in the same
// order as the blocks, and the dialog later picks the second one, the name.
void ConfigurarFiliais(framework::TPesquisar& pesquisa) {
  pesquisa.ScriptSQL() = {
      "BEGIN SELECT",
      "SELECT CODIGO, RAZAOSOCIAL, CIDADE, UF",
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
  };
  pesquisa.IndiceCompleto().Add("Código", framework::TFieldType::ftString);
  pesquisa.IndiceCompleto().Add("Razão social", framework::TFieldType::ftString);
  // Each column is field name, caption and width; the dialog copies them one to one.
  pesquisa.Colunas() = {{"CODIGO", "Código", 60},
                        {"RAZAOSOCIAL", "Razão social", 260},
                        {"CIDADE", "Cidade", 140},
                        {"UF", "UF", 40}};
  pesquisa.SetTitulo("Pesquisa de filiais");
}

// Builds a search dialog from pesquisa's own settings. Multi-selection is set on pesquisa before
// Preparar reads the data, and the tick column is shown only in that mode. Each call makes a fresh
// dialog, so the three screens do not share widget state.
std::unique_ptr<ui::TfrmPesquisar> Dialogo(framework::TPesquisar& pesquisa, bool multi,
                                           const std::string& aviso) {
  auto dialogo = std::make_unique<ui::TfrmPesquisar>(&pesquisa);
  pesquisa.SetMultiSelecao(multi);
  framework::TDadosDialogoPesquisa dados;
  dados.Caption = pesquisa.Titulo();
  dados.Aviso = aviso;
  dados.DataSet = pesquisa.DataSet();
  for (const framework::TIndice& indice : pesquisa.IndiceCompleto().Itens()) {
    dados.Indices.push_back({indice.Descricao, indice.Tipo});
  }
  dados.ColunaSelecaoVisivel = multi;
  for (const framework::TColunaPesquisa& coluna : pesquisa.Colunas()) {
    dados.Colunas.push_back({coluna.FieldName, coluna.Caption, coluna.Width});
  }
  dados.BotaoCadastroVisivel = true;
  dialogo->Preparar(dados);
  // The title label gets the caption that Preparar left on the window.
  dialogo->lblTitulo->setText(dialogo->windowTitle());
  // Index 1 is "Razão social", so the key typed afterwards is searched by name.
  dialogo->cbxIndice->setCurrentIndex(1);
  return dialogo;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication aplicacao(argc, argv);
  if (argc < 2) {
    std::cerr << "usage: vx-pesquisa-telas OUT_DIR [SERVER]\n";
    // Usage error: exit status 64, distinct from the 1 used for failures during the run.
    return 64;
  }
  try {
    const QDir pasta(QString::fromLocal8Bit(argv[1]));
    // Creates OUT_DIR with any missing parents; an existing folder is used as it is.
    if (!pasta.exists() && !QDir().mkpath(pasta.path())) {
      throw std::runtime_error(std::string("cannot make ") + argv[1]);
    }
    db::Session sessao;
    if (argc > 2) {
      sessao.Connect(argv[2], "", "");
    } else {
      // The old telas.db is removed so each run without SERVER starts from an empty database.
      const std::string arquivo = pasta.filePath(QStringLiteral("telas.db")).toStdString();
      QFile::remove(QString::fromStdString(arquivo));
      sessao.Connect("sqlite:" + arquivo, "", "", db::Session::SqliteFile::CreateIfMissing);
    }
    // The routine tables are made only when absent, so a SERVER database that has them is left as
    // it is.
    if (!sample::RoutineTablesExist(sessao)) {
      sample::CreateRoutineTables(sessao);
    }

    // dataSet is declared before pesquisa and outlives it, because pesquisa keeps only its
    // address.
    framework::TDataSetPesquisa dataSet(sessao);
    framework::TPesquisar pesquisa(nullptr, "Filiais");
    pesquisa.SetDataSet(&dataSet);
    ConfigurarFiliais(pesquisa);

    {
      // Each block destroys its dialog at the closing brace, so a finished screen does not linger
      // behind later grabs.
      auto dialogo = Dialogo(pesquisa, false, "");
      dialogo->edtChave->setText(QStringLiteral("orvalis"));
      dialogo->Pesquisar();
      Fotografar(*dialogo, pasta, QStringLiteral("pesquisa-resultado"));
    }
    {
      auto dialogo = Dialogo(pesquisa, true, "Marque as filiais que entram no filtro.");
      dialogo->Pesquisar();
      // Rows 0 and 2 are ticked by making a cell of each row current and pressing Space, as a user
      // would.
      for (int linha : {0, 2}) {
        dialogo->dbgLocal->setCurrentIndex(dialogo->dbgLocal->model()->index(linha, 1));
        QTest::keyClick(dialogo->dbgLocal, Qt::Key_Space);
      }
      Fotografar(*dialogo, pasta, QStringLiteral("pesquisa-multisselecao"));
      // The same dialog, with its ticks kept, is pictured again with the grid tools on and "sp"
      // typed in filter cell 4.
      dialogo->chkUtilizaRecursosGridteste->setChecked(true);
      dialogo->linhaFiltro->Campo(4)->setText(QStringLiteral("sp"));
      Fotografar(*dialogo, pasta, QStringLiteral("pesquisa-analise"));
    }
    {
      QWidget formulario;
      formulario.setWindowTitle(QStringLiteral("Filtro"));
      formulario.resize(520, 140);
      // Both edits share the one pesquisa. The first is multi-select with three codes set, the
      // second single-select with code 2, so the form shows both displays side by side. SetBounds
      // takes x, y, width and height.
      ui::TPesquisarEditButton filial(QStringLiteral("edtFilial"), &formulario);
      filial.SetCaption(QStringLiteral("Filial"));
      filial.SetBounds(20, 40, 60, 21);
      filial.SetPesquisar(&pesquisa);
      filial.SetMultiSelecao(true);
      filial.PropPesquisar().ColunaPsq1 = "CODIGO";
      filial.PropPesquisar().ColunaPsq2 = "RAZAOSOCIAL";
      filial.SetSelecionados("1,2,10", false);
      ui::TPesquisarEditButton unica(QStringLiteral("edtFilialUnica"), &formulario);
      unica.SetCaption(QStringLiteral("Filial de origem"));
      unica.SetBounds(20, 100, 60, 21);
      unica.SetPesquisar(&pesquisa);
      unica.PropPesquisar().ColunaPsq1 = "CODIGO";
      unica.PropPesquisar().ColunaPsq2 = "RAZAOSOCIAL";
      unica.SetValue(QStringLiteral("2"));
      Fotografar(formulario, pasta, QStringLiteral("edit-multiplos"));
    }
  } catch (const std::exception& erro) {
    std::cerr << "vx-pesquisa-telas: " << erro.what() << "\n";
    return 1;
  }
  return 0;
}
