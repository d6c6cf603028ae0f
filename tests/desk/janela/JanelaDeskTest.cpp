// The desk's window on the offscreen platform, against a real database after
// a service cycle in which AT&M refused branch 2's documents: the pages show
// what the controller reads, the buttons write through it, its refusals and
// successes come out as the routine's dialogs (scripted here), and a user
// without the controls gets read-only pages.

#include "JanelaDesk.h"
#include "JanelaFixture.h"
#include "RespostaIndentada.h"
#include "ui/FrmPesquisar.h"
#include "ui/GradePesquisa.h"
#include "ui/PesquisarEditButton.h"
#include "vxframework/platform/TextFile.h"
#include "vxframework/reports/MotorRelatorio.h"
#include "vxframework/reports/Relatorio.h"
#include "vxframework/reports/RelatorioDeLayout.h"
#include "vxframework/services/VXDialogos.h"
#include "vxframework/services/VXLinguas.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QTimer>

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vx::test {
namespace {

class DeskJanela : public JanelaCicloFixture {
 protected:
  // Opens the search dialog of a code field with its button and answers it
  // (see AtenderPesquisa).
  int Pesquisar(const char* campo, const std::function<void(ui::TfrmPesquisar&)>& acao) {
    auto* edit = Achar<ui::TPesquisarEditButton>(campo);
    return edit == nullptr ? 0 : AtenderPesquisa(*edit->PesquisarSpeedButton(), acao);
  }

  QString Descricao(const char* campo) {
    auto* edit = Achar<ui::TPesquisarEditButton>(campo);
    return edit ? edit->PesquisarEdit()->Texto() : QString();
  }

  // The last dialog shown, and the number shown so far.
  const framework::TDialogo& UltimoDialogo() { return dialogos_.Mostrados().back(); }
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
  EXPECT_NE(UltimoDialogo().Texto.find("Valor inválido: O intervalo \"sete\""), std::string::npos)
      << UltimoDialogo().Texto;
  EXPECT_EQ(Text("SELECT INTERVALOSINCRONISMO AS V FROM VXINTEGRACAOATEMCONFIG"), "7");
}

TEST_P(DeskJanela, SavesTheFilterAndTheBranchGrid) {
  Janela(Gerente(&dialogos_));
  auto* filiais = Achar<QLineEdit>("edFiliais");
  // As the sample ERP saved it: several branches, listed beside the field.
  EXPECT_EQ(filiais->text(), "MULTIPLOS");
  EXPECT_EQ(Descricao("edFiliais"), "1,2,4");
  filiais->setText("2,1");
  Achar<QCheckBox>("ckCte")->setChecked(false);
  Clicar("btGravarFiltro");
  EXPECT_EQ(UltimoDialogo().Texto, "Filtro de averbação gravado.");
  EXPECT_EQ(Text("SELECT FILIALID AS V FROM VXINTEGRACAOATEMFILTROAVERBAC"), "MULTIPLOS");
  EXPECT_EQ(Text("SELECT FILIALDESCRICAO AS V FROM VXINTEGRACAOATEMFILTROAVERBAC"), "2,1");
  EXPECT_EQ(Text("SELECT TIPOAVERBACAOCTE AS V FROM VXINTEGRACAOATEMFILTROAVERBAC"), "N");

  // Ten vehicles in use whose codes do not fit the column together.
  std::string longa;
  for (int i = 0; i < 10; ++i) {
    longa += (longa.empty() ? "" : ",") + std::to_string(1000000000 + i);
    Exec("INSERT INTO VXCARREG (NUMCAR, CODVEICULO) VALUES (" + std::to_string(990000 + i) + ", " +
         std::to_string(1000000000 + i) + ")");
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

TEST_P(DeskJanela, BranchesTickedInTheSearchDialogAreSavedAsMultiplos) {
  auto& janela = Janela(Gerente(&dialogos_));
  // A fresh choice: the saved one emptied first (the dialog would open on it).
  Achar<ui::TPesquisarEditButton>("edFiliais")->Clear();
  const int atendidos = Pesquisar("edFiliais", [](ui::TfrmPesquisar& dialogo) {
    // The button opens on the search by name, which lists every branch in
    // use with an empty key: Campinas (2), Matriz (1), Recife (10), ...
    EXPECT_EQ(dialogo.cbxIndice->currentIndex(), 1);
    dialogo.Pesquisar();
    EXPECT_GE(dialogo.dbgLocal->model()->rowCount(), 3);
    for (int linha : {0, 2}) {
      dialogo.dbgLocal->setCurrentIndex(dialogo.dbgLocal->model()->index(linha, 1));
      QTest::keyClick(dialogo.dbgLocal, Qt::Key_Space);
    }
    dialogo.ConfirmarEscolha();
  });
  ASSERT_EQ(atendidos, 1);
  EXPECT_EQ(Achar<QLineEdit>("edFiliais")->text(), "MULTIPLOS");
  EXPECT_EQ(Descricao("edFiliais"), "2,10");
  Clicar("btGravarFiltro");
  EXPECT_EQ(UltimoDialogo().Texto, "Filtro de averbação gravado.");
  // In the order they were ticked.
  EXPECT_EQ(Text("SELECT FILIALID AS V FROM VXINTEGRACAOATEMFILTROAVERBAC"), "MULTIPLOS");
  EXPECT_EQ(Text("SELECT FILIALDESCRICAO AS V FROM VXINTEGRACAOATEMFILTROAVERBAC"), "2,10");

  // Read back, the field shows the stored codes again, and saving keeps them.
  janela.Recarregar();
  EXPECT_EQ(Achar<QLineEdit>("edFiliais")->text(), "MULTIPLOS");
  EXPECT_EQ(Descricao("edFiliais"), "2,10");
  Clicar("btGravarFiltro");
  EXPECT_EQ(Text("SELECT FILIALDESCRICAO AS V FROM VXINTEGRACAOATEMFILTROAVERBAC"), "2,10");
}

TEST_P(DeskJanela, VehiclesAndCfopsComeFromTheLoadsAndTheInvoiceItems) {
  Janela(Gerente(&dialogos_));
  struct Caso {
    const char* campo;
    const char* codigos;  // the distinct codes in use
    const char* coluna;   // stored list column
  };
  const Caso casos[] = {
      {"edVeiculos", "SELECT DISTINCT CODVEICULO AS V FROM VXCARREG WHERE CODVEICULO IS NOT NULL",
       "VEICULODESCRICAO"},
      {"edCfops", "SELECT DISTINCT CODFISCAL AS V FROM VXMOV WHERE CODFISCAL IS NOT NULL",
       "CFOPDESCRICAO"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.campo);
    std::vector<std::string> emUso;
    {
      db::Query q(*session);
      q.SQL().Add(caso.codigos);
      q.Open();
      for (q.First(); !q.Eof(); q.Next()) {
        emUso.push_back(q.FieldByName("V").AsString());
      }
    }
    ASSERT_FALSE(emUso.empty());
    // A fresh choice: the saved one emptied first (the dialog would open on it).
    Achar<ui::TPesquisarEditButton>(caso.campo)->Clear();
    const int atendidos = Pesquisar(caso.campo, [&](ui::TfrmPesquisar& dialogo) {
      dialogo.Pesquisar();
      auto* modelo = dialogo.dbgLocal->model();
      // One row per code in use, however many rows carry it.
      EXPECT_EQ(modelo->rowCount(), static_cast<int>(emUso.size()));
      dialogo.InverterSelecao();
      dialogo.ConfirmarEscolha();
    });
    ASSERT_EQ(atendidos, 1);
    if (emUso.size() > 1) {
      EXPECT_EQ(Achar<QLineEdit>(caso.campo)->text(), "MULTIPLOS");
    }
    auto* edit = Achar<ui::TPesquisarEditButton>(caso.campo);
    ASSERT_NE(edit, nullptr);
    const std::string lista = edit->GetSelecionados(1, ",", false);
    for (const std::string& codigo : emUso) {
      EXPECT_NE(("," + lista + ",").find("," + codigo + ","), std::string::npos) << codigo;
    }
  }
  Clicar("btGravarFiltro");
  ASSERT_EQ(UltimoDialogo().Tipo, framework::TMsgDlgType::mtInformation) << UltimoDialogo().Texto;
  for (const Caso& caso : casos) {
    auto* edit = Achar<ui::TPesquisarEditButton>(caso.campo);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(
        Text(std::string("SELECT ") + caso.coluna + " AS V FROM VXINTEGRACAOATEMFILTROAVERBAC"),
        edit->GetSelecionados(1, ",", false))
        << caso.campo;
  }
}

TEST_P(DeskJanela, TheWindowIsTranslatedAsALiveForm) {
  // Portuguese texts and their Mexican Spanish translation.
  const std::vector<std::pair<std::string, std::string>> termos = {
      {"Configuração", "Configuración"},
      {"Filtro de averbação", "Filtro de aseguramiento"},
      {"Gravar", "Guardar"},
      {"Filiais:", "Sucursales:"},
      {"Enviar notas canceladas", "Enviar notas anuladas"},
      {"Frete", "Flete"},
      {"Filial", "Sucursal"},
      {"Recusadas", "Rechazadas"},
      {"Usuário:", "Usuario:"},
      {"Endereço do serviço AT&M:", "Dirección del servicio AT&M:"},
  };
  std::vector<std::string> linhas;
  for (const auto& [portugues, espanhol] : termos) {
    linhas.push_back("?=" + framework::GereTermoPesquisa(portugues));
    linhas.push_back("PT-BR=" + portugues);
    linhas.push_back("ES-MX=" + espanhol);
  }
  const auto pasta = folder_.Path() / "linguas";
  std::filesystem::create_directories(pasta);
  WriteTextFile(pasta / "orvalis-todos.lng", linhas, TextEncoding::Utf8Bom);
  auto& controlador = Gerente(&dialogos_);
  auto& linguas = UltimoContexto().Linguas();
  linguas.SetDiretorioListas(pasta.string());
  linguas.SetIdioma("ES-MX");
  Janela(controlador);

  auto* paginas = Achar<QTabWidget>("Paginas");
  ASSERT_NE(paginas, nullptr);
  EXPECT_EQ(paginas->tabText(0), "Configuración");
  EXPECT_EQ(paginas->tabText(2), "Filtro de aseguramiento");
  // Translated once: a caption is never looked up again in Spanish.
  EXPECT_EQ(Achar<QPushButton>("btGravarFiltro")->text(), "Guardar");
  EXPECT_EQ(Achar<QPushButton>("btGravarConfiguracao")->text(), "Guardar");
  EXPECT_EQ(Achar<QCheckBox>("ckCanceladas")->text(), "Enviar notas anuladas");
  auto* combo = Achar<QComboBox>("cbLinhas");
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->itemText(2), "Rechazadas");
  EXPECT_EQ(combo->currentIndex(), 0);
  auto* grade = Achar<QTableWidget>("gradeFiliais");
  ASSERT_NE(grade, nullptr);
  EXPECT_EQ(grade->horizontalHeaderItem(0)->text(), "Sucursal");
  // The code fields' labels, form rows and group boxes are part of the form.
  auto* filiais = Achar<ui::TPesquisarEditButton>("edFiliais");
  ASSERT_NE(filiais, nullptr);
  EXPECT_EQ(filiais->PesquisarLabel()->text(), "Sucursales:");
  std::vector<QString> rotulos;
  for (auto* rotulo : janela_->findChildren<QLabel*>()) {
    rotulos.push_back(rotulo->text());
  }
  for (const char* esperado : {"Usuario:", "Dirección del servicio AT&M:"}) {
    EXPECT_NE(std::find(rotulos.begin(), rotulos.end(), QString::fromUtf8(esperado)), rotulos.end())
        << esperado;
  }
  bool flete = false;
  for (auto* grupo : janela_->findChildren<QGroupBox*>()) {
    flete = flete || grupo->title() == "Flete";
  }
  EXPECT_TRUE(flete);
  // What the database holds is shown as it is, after the translation.
  EXPECT_EQ(Achar<QLineEdit>("edFiliais")->text(), "MULTIPLOS");
  EXPECT_EQ(Descricao("edFiliais"), "1,2,4");
  EXPECT_EQ(Achar<QLineEdit>("edUsuario")->text(), "transportadora");
}

// The code fields' searches hold Portuguese texts; the search dialog
// translates its title, variants and column captions once, so a known term
// is never shown as unknown ("#...#").
TEST_P(DeskJanela, TheBranchSearchIsTranslatedOnce) {
  const std::vector<std::pair<std::string, std::string>> termos = {
      {"Pesquisa de filiais", "Búsqueda de sucursales"},
      {"Código", "Clave"},
      {"Razão social", "Razón social"},
  };
  std::vector<std::string> linhas;
  for (const auto& [portugues, espanhol] : termos) {
    linhas.push_back("?=" + framework::GereTermoPesquisa(portugues));
    linhas.push_back("PT-BR=" + portugues);
    linhas.push_back("ES-MX=" + espanhol);
  }
  const auto pasta = folder_.Path() / "linguas";
  std::filesystem::create_directories(pasta);
  WriteTextFile(pasta / "orvalis-todos.lng", linhas, TextEncoding::Utf8Bom);
  auto& controlador = Gerente(&dialogos_);
  auto& linguas = UltimoContexto().Linguas();
  linguas.SetDiretorioListas(pasta.string());
  linguas.SetIdioma("ES-MX");
  Janela(controlador);

  QString titulo;
  std::vector<QString> variantes;
  std::vector<QString> colunas;
  const int atendidos = Pesquisar("edFiliais", [&](ui::TfrmPesquisar& dialogo) {
    titulo = dialogo.windowTitle();
    for (int i = 0; i < dialogo.cbxIndice->count(); ++i) {
      variantes.push_back(dialogo.cbxIndice->itemText(i));
    }
    const QAbstractItemModel* modelo = dialogo.dbgLocal->model();
    for (int i = 0; i < modelo->columnCount(); ++i) {
      colunas.push_back(modelo->headerData(i, Qt::Horizontal).toString());
    }
    dialogo.reject();
  });
  ASSERT_EQ(atendidos, 1);
  EXPECT_EQ(titulo, QString::fromUtf8("Búsqueda de sucursales"));
  EXPECT_EQ(variantes, (std::vector<QString>{"Clave", QString::fromUtf8("Razón social")}));
  EXPECT_NE(std::find(colunas.begin(), colunas.end(), QString::fromUtf8("Razón social")),
            colunas.end());
  EXPECT_NE(std::find(colunas.begin(), colunas.end(), QStringLiteral("Clave")), colunas.end());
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
  // The answer as stored, indented, its lines shown as lines (the box keeps
  // no CR).
  std::string resposta = desk::IndentarXml(
      Text("SELECT XMLRETORNO AS V FROM VXINTEGRACAOATEMLOG WHERE NUMTRANSVENDA = " + numero));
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

// The option dialog of the print dialogue: prints the standard layout.
class TDialogoImprimePadrao : public framework::TDialogoOpcoesRelatorio {
 public:
  void OcultarCancelar() override {}
  void SelecionarOpcao(int) override {}
  int Executar() override { return framework::acImprimirPadrao; }
};

// The preview: keeps the text of the report it was asked to show.
class TPreviewGravado : public framework::TSaidaInterativa {
 public:
  explicit TPreviewGravado(std::vector<std::string>& textos) : fTextos(textos) {}
  void Visualizar(framework::TMotorRelatorio& motor, const framework::TConfiguracaoImpressao&,
                  const std::string&) override {
    fTextos.push_back(framework::TMotorRelatorio::Texto(motor.PreRenderizar()));
  }
  void ImprimirNaImpressora(framework::TMotorRelatorio&, const framework::TConfiguracaoImpressao&,
                            const std::string&, const std::string&) override {
    ADD_FAILURE() << "printed instead of previewed";
  }

 private:
  std::vector<std::string>& fTextos;
};

// The process's print dialogue keeps the first toolkit that asks for it;
// each test gives the window one of its own.
TEST_P(DeskJanela, PrintsThePeriodsEndorsementsThroughThePrintDialogue) {
  auto& desk = Gerente(&dialogos_);
  framework::TRelatorio emissao(desk.Ferramentas());
  Janela(desk).SetEmissao(&emissao);
  // Without the report windows the action fails with an error message.
  Clicar("btImprimirAverbacoes");
  ASSERT_EQ(dialogos_.Mostrados().size(), 1U);
  EXPECT_EQ(UltimoDialogo().Tipo, framework::TMsgDlgType::mtError);
  EXPECT_NE(UltimoDialogo().Texto.find("Não foi possível imprimir o relatório"), std::string::npos)
      << UltimoDialogo().Texto;

  // With them, the standard layout is previewed over the page's period.
  std::vector<std::string> textos;
  emissao.SetFabricaDialogo([] { return std::make_unique<TDialogoImprimePadrao>(); });
  framework::TRelatorioDeLayout::RegistrarSaidaInterativa(
      [&textos] { return std::make_unique<TPreviewGravado>(textos); });
  struct Desfazer {
    ~Desfazer() { framework::TRelatorioDeLayout::RegistrarSaidaInterativa({}); }
  } desfazer;
  Clicar("btImprimirAverbacoes");
  EXPECT_EQ(dialogos_.Mostrados().size(), 1U) << UltimoDialogo().Texto;
  ASSERT_EQ(textos.size(), 1U);
  EXPECT_NE(textos[0].find("Averbações do período"), std::string::npos) << textos[0];
  const std::string numero = std::to_string(
      Scalar("SELECT CAST(MIN(NUMTRANSVENDA) AS INTEGER) AS N FROM VXINTEGRACAOATEMLOG WHERE "
             "CODERROATEM IS NULL"));
  EXPECT_NE(textos[0].find(numero), std::string::npos) << numero << "\n" << textos[0];
  EXPECT_NE(textos[0].find("REAIS"), std::string::npos) << textos[0];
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
