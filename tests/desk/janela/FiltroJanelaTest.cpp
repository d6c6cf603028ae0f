// The filter page's code fields as an operator meets them, on the offscreen
// platform against the stand-in ERP: a typed code the register does not
// have is said and kept, a typed list becomes a multiple choice (or is
// refused naming the unknown codes), "Gravar" never turns such a field into
// "all", the search dialog reopens a multiple choice with its codes ticked
// (a code the register lost kept), and the log page's branches are chosen
// with the same field.

#include "JanelaDesk.h"
#include "JanelaFixture.h"
#include "ui/FrmPesquisar.h"
#include "ui/GradePesquisa.h"
#include "ui/PesquisarEditButton.h"
#include "vxframework/services/VXDialogos.h"
#include "vxframework/services/VXLinguas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace vx::test {
namespace {

class DeskFiltroJanela : public JanelaDeskFixture {
 protected:
  void SetUp() override {
    DeskFixture::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    // The sample's saved filter: branches 1, 2 and 4 (4 is not in the
    // register), vehicles 101, 102 and 103.
    StartSimulator();
    Generate(6);
    Configure();
    // Every vehicle of the saved filter in use, and two CFOP codes, whichever
    // the generated documents took.
    for (int i = 1; i <= 3; ++i) {
      Exec("INSERT INTO VXCARREG (NUMCAR, CODVEICULO) VALUES (" + std::to_string(990000 + i) +
           ", " + std::to_string(100 + i) + ")");
    }
    for (const char* cfop : {"5102", "6102"}) {
      Exec(std::string("INSERT INTO VXMOV (NUMTRANSVENDA, CODFISCAL) VALUES (990000, ") + cfop +
           ")");
    }
  }

  ui::TPesquisarEditButton& Campo(const char* nome) {
    auto* campo = janela_->findChild<ui::TPesquisarEditButton*>(nome);
    if (campo == nullptr) {
      throw std::runtime_error(std::string("no code field ") + nome);
    }
    return *campo;
  }

  // Types a text into a field and leaves it, as the operator does.
  void Digitar(const char* nome, const QString& texto) {
    auto& campo = Campo(nome);
    campo.clear();
    QTest::keyClicks(&campo, texto);
    QFocusEvent saida(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&campo, &saida);
  }

  void Gravar() {
    QTest::mouseClick(janela_->findChild<QPushButton*>("btGravarFiltro"), Qt::LeftButton);
  }

  std::string Coluna(const std::string& coluna) {
    return Text("SELECT " + coluna + " AS V FROM VXINTEGRACAOATEMFILTROAVERBAC WHERE ID = 1");
  }

  std::vector<std::string> Mensagens() const {
    std::vector<std::string> textos;
    for (const auto& dialogo : dialogos_.Mostrados()) {
      textos.push_back(dialogo.Texto);
    }
    return textos;
  }

  // Opens a field's search dialog with its button and answers it (see
  // AtenderPesquisa).
  int Pesquisar(const char* nome, const std::function<void(ui::TfrmPesquisar&)>& acao) {
    return AtenderPesquisa(*Campo(nome).PesquisarSpeedButton(), acao);
  }

  // Under scripts/screens with VX_DESK_TELAS set (on a display: run with
  // QT_QPA_PLATFORM=xcb), asks for a picture of the screen as it stands:
  //   VX_DESK_TELAS=1 scripts/screens OUT -- build/default/tests/test_desk_ui
  //       --gtest_filter='*DeskFiltroJanela*sqlite'
  static void Foto(const char* nome) {
    if (!qEnvironmentVariableIsSet("VX_DESK_TELAS")) {
      return;
    }
    QTest::qWait(300);
    std::cout << "vx-screenshot: " << nome << std::endl;
    std::string linha;
    std::getline(std::cin, linha);
  }

  void FotoDoFiltro(const char* nome) {
    if (qEnvironmentVariableIsSet("VX_DESK_TELAS")) {
      janela_->resize(1100, 720);
      janela_->Paginas()->setCurrentWidget(janela_->findChild<QWidget*>("PaginaFiltro"));
    }
    Foto(nome);
  }
};

const std::string kRecusaFimSalvo =
    " não é um código do cadastro nem uma lista deles. Corrija o campo, ou esvazie-o para todos; "
    "o filtro não foi gravado.";

TEST_P(DeskFiltroJanela, ATypedUnknownCodeIsSaidKeptAndNeverSavedAsAll) {
  Janela(Gerente(&dialogos_));
  struct Caso {
    const char* campo;
    const char* digitado;
    const char* nome;
    const char* coluna;
  };
  const Caso casos[] = {
      {"edVeiculos", "555", "Veículos", "VEICULOID"},
      {"edFiliais", "77", "Filiais", "FILIALID"},
      {"edCfops", "9999", "CFOP", "CFOPID"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.campo);
    dialogos_.Limpar();
    const std::string antes = Snapshot();
    const std::string guardado = Coluna(caso.coluna);
    Digitar(caso.campo, QString::fromUtf8(caso.digitado));
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Registro não encontrado!"});
    EXPECT_EQ(Campo(caso.campo).text().toStdString(), caso.digitado);
    Gravar();
    EXPECT_EQ(Mensagens().back(),
              std::string(caso.nome) + ": \"" + caso.digitado + "\"" + kRecusaFimSalvo);
    EXPECT_EQ(dialogos_.Mostrados().back().Tipo, framework::TMsgDlgType::mtWarning);
    EXPECT_EQ(Snapshot(), antes);
    EXPECT_EQ(Coluna(caso.coluna), guardado);
    // Emptied by the operator: "all", saved.
    Campo(caso.campo).clear();
    Gravar();
    EXPECT_EQ(Mensagens().back(), "Filtro de averbação gravado.");
    EXPECT_EQ(Coluna(caso.coluna), "<null>");
  }
}

TEST_P(DeskFiltroJanela, ATypedListBecomesAMultipleChoiceCodeByCode) {
  Janela(Gerente(&dialogos_));
  Digitar("edFiliais", QStringLiteral("10, 2"));
  EXPECT_EQ(Campo("edFiliais").text(), QStringLiteral("MULTIPLOS"));
  EXPECT_EQ(Campo("edFiliais").PesquisarEdit()->Texto(), QStringLiteral("10,2"));
  // A whole-number field takes the list's commas.
  Digitar("edVeiculos", QStringLiteral("103,101"));
  EXPECT_EQ(Campo("edVeiculos").text(), QStringLiteral("MULTIPLOS"));
  FotoDoFiltro("filtro-listas-digitadas");
  // Typed and saved without leaving the field: looked up at the save.
  Campo("edCfops").setText(QStringLiteral("5102;6102"));
  Gravar();
  EXPECT_EQ(Mensagens(), std::vector<std::string>{"Filtro de averbação gravado."});
  EXPECT_EQ(Coluna("FILIALID"), "MULTIPLOS");
  EXPECT_EQ(Coluna("FILIALDESCRICAO"), "10,2");
  EXPECT_EQ(Coluna("VEICULOID"), "MULTIPLOS");
  EXPECT_EQ(Coluna("VEICULODESCRICAO"), "103,101");
  EXPECT_EQ(Coluna("CFOPID"), "MULTIPLOS");
  EXPECT_EQ(Coluna("CFOPDESCRICAO"), "5102,6102");
  // One code typed with a comma is that code.
  Digitar("edFiliais", QStringLiteral("10,"));
  Gravar();
  EXPECT_EQ(Coluna("FILIALID"), "10");
}

TEST_P(DeskFiltroJanela, AListWithAnUnknownCodeIsRefusedNamingIt) {
  Janela(Gerente(&dialogos_));
  const std::string antes = Snapshot();
  Digitar("edFiliais", QStringLiteral("1,77,2,3"));
  // 3 is excluded from the register.
  EXPECT_EQ(Mensagens(), std::vector<std::string>{"Códigos não encontrados: 77, 3. Corrija a lista "
                                                  "digitada ou esvazie o campo."});
  EXPECT_EQ(Campo("edFiliais").text(), QStringLiteral("1,77,2,3"));
  FotoDoFiltro("filtro-lista-recusada");
  Gravar();
  EXPECT_EQ(Mensagens().back(), "Filiais: \"1,77,2,3\"" + kRecusaFimSalvo);
  EXPECT_EQ(Snapshot(), antes);
  EXPECT_EQ(Coluna("FILIALDESCRICAO"), "1,2,4");
  // Corrected, it is saved.
  Digitar("edFiliais", QStringLiteral("1,2"));
  Gravar();
  EXPECT_EQ(Mensagens().back(), "Filtro de averbação gravado.");
  EXPECT_EQ(Coluna("FILIALDESCRICAO"), "1,2");
}

TEST_P(DeskFiltroJanela, TheDialogReopensAMultipleChoiceTickedAndKeepsTheLostBranch) {
  Janela(Gerente(&dialogos_));
  ASSERT_EQ(Campo("edFiliais").text(), QStringLiteral("MULTIPLOS"));
  std::vector<std::string> marcadas;
  std::string semCadastro;
  const int atendidos = Pesquisar("edFiliais", [&](ui::TfrmPesquisar& dialogo) {
    // Open on every branch, the saved ones ticked.
    const QAbstractItemModel* grade = dialogo.dbgLocal->model();
    for (int linha = 0; linha < grade->rowCount(); ++linha) {
      if (grade->index(linha, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked) {
        marcadas.push_back(grade->index(linha, 1).data().toString().toStdString());
      }
      if (grade->index(linha, 1).data().toString() == "4") {
        semCadastro = grade->index(linha, 2).data().toString().toStdString();
      }
    }
    if (qEnvironmentVariableIsSet("VX_DESK_TELAS")) {
      dialogo.resize(720, 460);
      dialogo.dbgLocal->setCurrentIndex(grade->index(1, 1));
      Foto("pesquisa-filiais-reaberta");
    }
    // Branch 1 out, 10 in.
    for (int linha = 0; linha < grade->rowCount(); ++linha) {
      const QString codigo = grade->index(linha, 1).data().toString();
      if (codigo == "1" || codigo == "10") {
        dialogo.dbgLocal->setCurrentIndex(grade->index(linha, 1));
        QTest::keyClick(dialogo.dbgLocal, Qt::Key_Space);
      }
    }
    dialogo.ConfirmarEscolha();
  });
  ASSERT_EQ(atendidos, 1);
  EXPECT_EQ(std::multiset<std::string>(marcadas.begin(), marcadas.end()),
            (std::multiset<std::string>{"1", "2", "4"}));
  EXPECT_EQ(semCadastro, "(não encontrado na pesquisa)");
  EXPECT_EQ(Campo("edFiliais").text(), QStringLiteral("MULTIPLOS"));
  Gravar();
  EXPECT_EQ(Mensagens().back(), "Filtro de averbação gravado.");
  const std::string gravado = Coluna("FILIALDESCRICAO");
  std::set<std::string> codigos;
  for (const QString& codigo : QString::fromStdString(gravado).split(',')) {
    codigos.insert(codigo.toStdString());
  }
  EXPECT_EQ(codigos, (std::set<std::string>{"2", "4", "10"})) << gravado;
}

TEST_P(DeskFiltroJanela, ASingleSavedCodeTheRegisterLostIsShownAndKept) {
  Exec("UPDATE VXINTEGRACAOATEMFILTROAVERBAC SET FILIALID = '4', FILIALDESCRICAO = '4'");
  Janela(Gerente(&dialogos_));
  EXPECT_EQ(Campo("edFiliais").text(), QStringLiteral("4"));
  EXPECT_EQ(Campo("edFiliais").PesquisarEdit()->Texto(),
            QStringLiteral("(não encontrado no cadastro)"));
  EXPECT_TRUE(Mensagens().empty());  // nothing said while the page loads
  Gravar();
  EXPECT_EQ(Mensagens(), std::vector<std::string>{"Filtro de averbação gravado."});
  EXPECT_EQ(Coluna("FILIALID"), "4");
}

TEST_P(DeskFiltroJanela, SearchDescriptionsReadAsWritten) {
  Janela(Gerente(&dialogos_));
  for (const auto& [campo, padrao] : {std::pair{"edVeiculos", "^\\d+ carregamento\\(s\\)$"},
                                      std::pair{"edCfops", "^\\d+ item\\(ns\\) de nota$"}}) {
    SCOPED_TRACE(campo);
    Campo(campo).Clear();
    std::vector<QString> descricoes;
    Pesquisar(campo, [&](ui::TfrmPesquisar& dialogo) {
      const QAbstractItemModel* grade = dialogo.dbgLocal->model();
      for (int linha = 0; linha < grade->rowCount(); ++linha) {
        descricoes.push_back(grade->index(linha, 2).data().toString());
      }
      dialogo.reject();
    });
    ASSERT_FALSE(descricoes.empty());
    for (const QString& descricao : descricoes) {
      EXPECT_TRUE(QRegularExpression(QString::fromLatin1(padrao)).match(descricao).hasMatch())
          << descricao.toStdString();
    }
  }
  // Looked up by code, the description field reads the same.
  Digitar("edVeiculos", QStringLiteral("101"));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+ carregamento\\(s\\)$"))
                  .match(Campo("edVeiculos").PesquisarEdit()->Texto())
                  .hasMatch())
      << Campo("edVeiculos").PesquisarEdit()->Texto().toStdString();
}

TEST_P(DeskFiltroJanela, TheLogPageChoosesBranchesWithTheSearchField) {
  ASSERT_EQ(RunOnce(spool_), 0) << lastStderr_;
  auto& janela = Janela(Desk(kEstagiario, 0, &dialogos_));
  auto& filiais = Campo("edFiliaisLog");
  if (qEnvironmentVariableIsSet("VX_DESK_TELAS")) {
    janela.resize(1100, 720);
    janela.Paginas()->setCurrentWidget(janela_->findChild<QWidget*>("PaginaLog"));
    Foto("log-filiais");
  }
  // A query: open to a user who may not change the filter.
  EXPECT_FALSE(filiais.isReadOnly());
  EXPECT_TRUE(filiais.PesquisarSpeedButton()->isEnabled());
  EXPECT_TRUE(Campo("edFiliais").isReadOnly());
  const auto filiaisNaGrade = [&] {
    std::set<std::string> codigos;
    for (int linha = 0; linha < janela.ModeloLog()->rowCount(); ++linha) {
      codigos.insert(janela.ModeloLog()->Texto(linha, 1).toStdString());
    }
    return codigos;
  };
  const std::set<std::string> todas = filiaisNaGrade();
  ASSERT_GT(todas.size(), 1u);
  const std::string uma = *todas.begin();
  const std::string outra = *todas.rbegin();
  Digitar("edFiliaisLog", QString::fromStdString(uma + "," + outra));
  EXPECT_EQ(filiais.text(), QStringLiteral("MULTIPLOS"));
  QTest::mouseClick(janela_->findChild<QPushButton*>("btPesquisarLog"), Qt::LeftButton);
  EXPECT_EQ(filiaisNaGrade(), (std::set<std::string>{uma, outra}));
  Digitar("edFiliaisLog", QString::fromStdString(outra));
  QTest::mouseClick(janela_->findChild<QPushButton*>("btPesquisarLog"), Qt::LeftButton);
  EXPECT_EQ(filiaisNaGrade(), (std::set<std::string>{outra}));
  Digitar("edFiliaisLog", QString());
  QTest::mouseClick(janela_->findChild<QPushButton*>("btPesquisarLog"), Qt::LeftButton);
  EXPECT_EQ(filiaisNaGrade(), todas);
}

}  // namespace

VX_INSTANTIATE_ENGINE_TESTS(DeskFiltroJanela);

}  // namespace vx::test
