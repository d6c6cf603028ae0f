// The desk's window on the offscreen platform, against a real database after
// a service cycle in which AT&M refused branch 2's documents: the pages show
// what the controller reads, the buttons write through it, its refusals and
// successes come out as the routine's dialogs (scripted here), and a user
// without the controls gets read-only pages.

#include "DeskFixture.h"
#include "JanelaDesk.h"
#include "ModeloTabela.h"
#include "framework/services/VXDialogos.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <fstream>

namespace vx::test {
namespace {

class DeskJanela : public DeskFixture {
 protected:
  void SetUp() override {
    DeskFixture::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    const auto users = folder_.Path() / "users.txt";
    std::ofstream(users) << "transportadora;senha;ATM-1\n";
    sim::SimulatorOptions options;
    options.UsersFile = users.string();
    simulator_ = std::make_unique<sim::AtmSimulator>(options);
    simulator_->Start();
    Generate(6);
    Configure();
    ASSERT_EQ(RunOnce(spool_), 0) << lastStderr_;
  }

  void TearDown() override {
    janela_.reset();
    DeskFixture::TearDown();
  }

  desk::TJanelaDesk& Janela(desk::TControladorDesk& controlador) {
    janela_ = std::make_unique<desk::TJanelaDesk>(controlador, UltimoContexto().Linguas());
    janela_->show();
    return *janela_;
  }

  template <class W>
  W* Achar(const char* nome) {
    auto* widget = janela_->findChild<W*>(nome);
    EXPECT_NE(widget, nullptr) << nome;
    return widget;
  }

  void Clicar(const char* nome) {
    auto* botao = Achar<QPushButton>(nome);
    ASSERT_NE(botao, nullptr);
    ASSERT_TRUE(botao->isEnabled()) << nome;
    QTest::mouseClick(botao, Qt::LeftButton);
  }

  // The last dialog shown, and the number shown so far.
  const framework::TDialogo& UltimoDialogo() { return dialogos_.Mostrados().back(); }

  framework::TDialogosRoteiro dialogos_;
  std::unique_ptr<desk::TJanelaDesk> janela_;
};

TEST_P(DeskJanela, SavesTheConfigurationKeepingTheMaskedPassword) {
  Janela(Gerente(&dialogos_));
  auto* senha = Achar<QLineEdit>("edSenha");
  EXPECT_EQ(senha->echoMode(), QLineEdit::Password);
  EXPECT_EQ(senha->text(), "********");
  auto* intervalo = Achar<QLineEdit>("edIntervalo");
  intervalo->clear();
  QTest::keyClicks(intervalo, "7");
  Clicar("btGravarConfiguracao");
  ASSERT_FALSE(dialogos_.Mostrados().empty());
  EXPECT_EQ(UltimoDialogo().Tipo, framework::TMsgDlgType::mtInformation);
  EXPECT_EQ(UltimoDialogo().Texto, "Configuração gravada.");
  EXPECT_EQ(Text("SELECT INTERVALOSINCRONISMO AS V FROM VXINTEGRACAOATEMCONFIG"), "7");
  EXPECT_EQ(Text("SELECT SENHAWEBSERVICE AS V FROM VXINTEGRACAOATEMCONFIG"), "senha");

  // A refusal is a warning, and nothing is written.
  intervalo->setText("sete");
  Clicar("btGravarConfiguracao");
  EXPECT_EQ(UltimoDialogo().Tipo, framework::TMsgDlgType::mtWarning);
  EXPECT_NE(UltimoDialogo().Texto.find("Valor inválido: interval"), std::string::npos)
      << UltimoDialogo().Texto;
  EXPECT_EQ(Text("SELECT INTERVALOSINCRONISMO AS V FROM VXINTEGRACAOATEMCONFIG"), "7");
}

TEST_P(DeskJanela, SavesTheFilterAndTheBranchGrid) {
  Janela(Gerente(&dialogos_));
  auto* filiais = Achar<QLineEdit>("edFiliais");
  EXPECT_EQ(filiais->text(), "1,2,4");  // as the sample ERP saved it
  filiais->setText("2,1");
  Achar<QCheckBox>("ckCte")->setChecked(false);
  Clicar("btGravarFiltro");
  EXPECT_EQ(UltimoDialogo().Texto, "Filtro de averbação gravado.");
  EXPECT_EQ(Text("SELECT FILIALID AS V FROM VXINTEGRACAOATEMFILTROAVERBAC"), "MULTIPLOS");
  EXPECT_EQ(Text("SELECT FILIALDESCRICAO AS V FROM VXINTEGRACAOATEMFILTROAVERBAC"), "2,1");
  EXPECT_EQ(Text("SELECT TIPOAVERBACAOCTE AS V FROM VXINTEGRACAOATEMFILTROAVERBAC"), "N");

  std::string longa;
  for (int i = 0; i < 10; ++i) {
    longa += (longa.empty() ? "" : ",") + std::to_string(1000000000 + i);
  }
  Achar<QLineEdit>("edVeiculos")->setText(QString::fromStdString(longa));
  Clicar("btGravarFiltro");
  EXPECT_EQ(UltimoDialogo().Tipo, framework::TMsgDlgType::mtWarning);
  EXPECT_NE(UltimoDialogo().Texto.find("ocupa 109 caracteres"), std::string::npos)
      << UltimoDialogo().Texto;
  EXPECT_EQ(Text("SELECT VEICULODESCRICAO AS V FROM VXINTEGRACAOATEMFILTROAVERBAC"), "101,102,103");

  auto* grade = Achar<QTableWidget>("gradeFiliais");
  ASSERT_EQ(grade->rowCount(), 2);
  Clicar("btIncluirFilial");
  grade->setItem(2, 0, new QTableWidgetItem("10"));
  grade->setItem(2, 1, new QTableWidgetItem("ATM-10"));
  Clicar("btGravarFiliais");
  EXPECT_EQ(UltimoDialogo().Texto, "Códigos AT&M das filiais gravados.");
  EXPECT_EQ(Text("SELECT CODATEM AS V FROM VXINTEGRACAOATEMCONFIGFILIAL WHERE CODFILIAL = '10'"),
            "ATM-10");
  EXPECT_EQ(Text("SELECT COUNT(*) AS V FROM VXINTEGRACAOATEMCONFIGFILIAL"), "3");
}

TEST_P(DeskJanela, TheLogShowsTheRawAnswerAndResendsARefusedDocument) {
  auto& janela = Janela(Gerente(&dialogos_));
  auto* modelo = janela.ModeloLog();
  ASSERT_EQ(std::to_string(modelo->rowCount()),
            Text("SELECT COUNT(*) AS V FROM VXINTEGRACAOATEMLOG"));
  int recusada = -1;
  for (int linha = 0; linha < modelo->rowCount(); ++linha) {
    if (!modelo->Texto(linha, 5).isEmpty()) {
      recusada = linha;
      break;
    }
  }
  ASSERT_GE(recusada, 0);
  const std::string numero = modelo->Texto(recusada, 2).toStdString();
  auto* grade = Achar<QTableView>("gradeLog");
  grade->selectRow(recusada);
  // The answer as stored, its lines shown as lines (the box keeps no CR).
  std::string resposta =
      Text("SELECT XMLRETORNO AS V FROM VXINTEGRACAOATEMLOG WHERE NUMTRANSVENDA = " + numero);
  resposta.erase(std::remove(resposta.begin(), resposta.end(), '\r'), resposta.end());
  ASSERT_NE(resposta.find("<Erros>"), std::string::npos);
  EXPECT_EQ(Achar<QPlainTextEdit>("mmResposta")->toPlainText().toStdString(), resposta);

  Clicar("btReenviar");
  EXPECT_EQ(UltimoDialogo().Tipo, framework::TMsgDlgType::mtInformation);
  EXPECT_NE(UltimoDialogo().Texto.find("A transação " + numero + " entrou na fila de novo"),
            std::string::npos)
      << UltimoDialogo().Texto;
  ASSERT_EQ(janela.ModeloFila()->rowCount(), 1);
  EXPECT_EQ(janela.ModeloFila()->Texto(0, 1).toStdString(), numero);
  Clicar("btReenviar");
  EXPECT_NE(UltimoDialogo().Texto.find("já está na fila"), std::string::npos);
  EXPECT_EQ(QueueSize(), 1);
}

TEST_P(DeskJanela, AUserWithoutTheControlsGetsReadOnlyPages) {
  Janela(Desk(kEstagiario, 0, &dialogos_));
  for (const char* nome : {"edEndereco", "edUsuario", "edSenha", "edIntervalo", "edFiliais",
                           "edVeiculos", "edCfops", "edNotaInicial", "edTransacao"}) {
    auto* edit = Achar<QLineEdit>(nome);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isReadOnly()) << nome;
  }
  for (const char* nome : {"btGravarConfiguracao", "btGravarFiliais", "btIncluirFilial",
                           "btGravarFiltro", "btReenviar", "btPreencherSeguro"}) {
    auto* botao = Achar<QPushButton>(nome);
    ASSERT_NE(botao, nullptr);
    EXPECT_FALSE(botao->isEnabled()) << nome;
  }
  EXPECT_FALSE(Achar<QCheckBox>("ckNfe")->isEnabled());
  EXPECT_EQ(Achar<QTableWidget>("gradeFiliais")->editTriggers(), QAbstractItemView::NoEditTriggers);
  // Still readable.
  EXPECT_GT(janela_->ModeloLog()->rowCount(), 0);
  EXPECT_TRUE(dialogos_.Mostrados().empty());
}

}  // namespace

VX_INSTANTIATE_ENGINE_TESTS(DeskJanela);

}  // namespace vx::test
