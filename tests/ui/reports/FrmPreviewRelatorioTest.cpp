// The preview window and the printer on a real three-page report: moving
// between pages, the zoom, the text search, printing, the PDF file and the
// e-mail from the preview (the report rendered again afterwards), and the
// printer device with the system's print dialog answered or cancelled.
// Printers are PDF printers whose files pdftotext reads back.

#include "framework_reports/LayoutTeste.h"
#include "support/AtendenteModal.h"
#include "support/TestDatabase.h"
#include "ui/reports/FrmPreviewRelatorio.h"
#include "vxframework/db/MemTable.h"
#include "vxframework/db/Session.h"
#include "vxframework/reports/MotorRelatorio.h"
#include "vxframework/reports/RelatorioDeLayout.h"
#include "vxframework/services/VXDialogos.h"
#include "vxframework/services/VXLinguas.h"
#include "vxframework/toolkit/VXFerramentas.h"

#include <KReport3/KReportRenderObjects>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vx::ui::teste {
namespace {

namespace fs = std::filesystem;
using framework::TZoomPreview;

// Sixty rows at one row per centimetre fill exactly three pages, and every page count and page
// number below depends on that; with this value the search for "LINHA" from page 1 visits 2, 3, 1
// and 2.
constexpr int kLinhas = 60;       // three A4 pages of 1 cm lines
// Row 40 falls on page 2. The search test checks this with PaginasCom before relying on it.
constexpr int kLinhaAgulha = 40;  // on the second page
// The case differs from the searches "agulha" and "Agulha No", so those searches only find it if
// the match ignores case.
constexpr const char* kAgulha = "AGULHA no palheiro";
// The caption includes the mnemonic ampersand because ClicarBotao finds the button by its exact
// text. It also serves as an answer in the printer-device cases.
constexpr const char* kImprimirDialogo = "&Print";  // the system's print dialog

// A portrait A4 layout whose detail section (1 cm) shows the column TEXTO.
QString Layout() {
  return test::Layout({{QStringLiteral("TEXTO")}});
}

// "Linha 001" ... with the needle in one line.
db::MemTable Linhas() {
  // Each row holds one value. Row kLinhaAgulha gets the needle in place of its number, so "Linha
  // 040" appears nowhere in the report.
  std::vector<std::vector<db::Value>> linhas;
  for (int i = 1; i <= kLinhas; ++i) {
    linhas.push_back({db::Value(
        i == kLinhaAgulha
            ? std::string(kAgulha)
            : QStringLiteral("Linha %1").arg(i, 3, 10, QLatin1Char('0')).toStdString())});
  }
  // The single String column is named TEXTO so that the layout's one field finds it.
  return db::MemTable({{"TEXTO", db::FieldType::String}}, std::move(linhas));
}

// The pages (counted from 1) whose text boxes hold `texto`.
std::vector<int> PaginasCom(const ORODocument& documento, const QString& texto) {
  // Each page is added at most once, numbered from 1. Primitives that are not OROTextBox are
  // skipped.
  std::vector<int> paginas;
  for (int p = 0; p < documento.pageCount(); ++p) {
    const OROPage* pagina = documento.page(p);
    for (int i = 0; i < pagina->primitiveCount(); ++i) {
      const auto* caixa = dynamic_cast<const OROTextBox*>(pagina->primitive(i));
      if (caixa && caixa->text().contains(texto)) {
        paginas.push_back(p + 1);
        // The first matching box on a page is enough, so later boxes on the same page cannot add
        // it twice.
        break;
      }
    }
  }
  return paginas;
}

// The text pdftotext reads from a PDF file.
std::string TextoPdf(const std::string& arquivo) {
  QProcess processo;
  // The "-" output argument makes pdftotext write to standard output, which is read back below.
  processo.start(QStringLiteral("pdftotext"),
                 {QString::fromStdString(arquivo), QStringLiteral("-")});
  // If the process does not finish within 30 s or exits non-zero, a non-fatal failure is recorded
  // and an empty string is returned. The callers' find checks then fail and print that empty text.
  if (!processo.waitForFinished(30000) || processo.exitCode() != 0) {
    ADD_FAILURE() << "pdftotext failed on " << arquivo << ": "
                  << processo.readAllStandardError().toStdString();
    return {};
  }
  return processo.readAllStandardOutput().toStdString();
}

class PreviewRelatorioTest : public ::testing::Test {
 protected:
  // Order matters here: the session comes before the tools, the languages are attached before the
  // engine is built on the tools, and the engine gets its rows before any preview renders it.
  void SetUp() override {
    ASSERT_TRUE(pasta.isValid());
    sessao = banco.Connect();
    ferramentas = std::make_unique<framework::TVXFerramentas>(*sessao);
    ferramentas->SetVXLinguas(&linguas);
    motor = std::make_unique<framework::TMotorRelatorio>(Layout(), *ferramentas);
    motor->SetDados(Linhas());
    // The "screen" device with file and e-mail allowed makes every tool-bar button exist. The
    // search text "<Pesquisar>" is read back in the search test.
    configuracao.Dispositivo = "screen";
    configuracao.PermitirArquivo = true;
    configuracao.PermitirEmail = true;
    configuracao.ArquivoEmail = "Documentos.pdf";
    configuracao.Zoom = TZoomPreview::LarguraPagina;
    configuracao.PesquisaTexto = true;
    configuracao.TextoPesquisa = "<Pesquisar>";
    ambiente.Linguas = &linguas;
    // Every argument list is recorded. When falhaLancador is set, its text is thrown as
    // runtime_error after recording, so the error path still sees one launch.
    ambiente.Lancador = [this](const std::vector<std::string>& argumentos) {
      lancados.push_back(argumentos);
      if (falhaLancador) {
        throw std::runtime_error(falhaLancador);
      }
    };
    // The requested name is recorded; the tests expect an empty name when the default printer is
    // meant. Whatever the name, the printer writes a high-resolution PDF to ArquivoImpresso so
    // that pdftotext can read back what was printed.
    ambiente.FabricaImpressora = [this](const QString& nome) {
      impressorasPedidas.push_back(nome.toStdString());
      auto impressora = std::make_unique<QPrinter>(QPrinter::HighResolution);
      impressora->setOutputFormat(QPrinter::PdfFormat);
      impressora->setOutputFileName(QString::fromStdString(ArquivoImpresso()));
      return impressora;
    };
  }

  // RegistrarSaidaInterativa is static. Resetting it with an empty value keeps one test's
  // RegistrarSaidaInterativaQt from reaching later tests.
  void TearDown() override { framework::TRelatorioDeLayout::RegistrarSaidaInterativa({}); }

  std::string ArquivoImpresso() const {
    // The printer factory and the assertions both build the path here, so they always agree on the
    // file.
    return pasta.filePath(QStringLiteral("impresso.pdf")).toStdString();
  }

  // Wide enough for the whole tool bar unless told otherwise.
  std::unique_ptr<TfrmPreviewRelatorio> AbrirPreview(QSize tamanho = QSize(1600, 700)) {
    // The preview is built on the fixture's engine, settings and environment, so changes made to
    // configuracao or ambiente before this call decide what it shows.
    auto preview =
        std::make_unique<TfrmPreviewRelatorio>(*motor, configuracao, "Documentos", ambiente);
    preview->resize(tamanho);
    preview->show();
    // Events are processed after show() so that the layout and the zoom fitting have run before
    // any test reads sizes or buttons.
    QApplication::processEvents();
    return preview;
  }

  QToolButton& Botao(QWidget& janela, const char* caption) {
    for (QToolButton* botao : janela.findChildren<QToolButton*>()) {
      // The comparison is exact, so captions must be given with their mnemonic ampersands.
      if (botao->text() == QString::fromUtf8(caption)) {
        return *botao;
      }
    }
    // Throwing rather than returning null makes a missing or renamed button fail the test at once.
    throw std::logic_error(std::string("no button ") + caption);
  }

  // Members are destroyed in reverse order, so motor goes before the ferramentas it was built on,
  // and ferramentas before sessao.
  QTemporaryDir pasta;
  test::TestDatabase banco{test::Engine::Sqlite};
  std::unique_ptr<db::Session> sessao;
  // Every message shown through the dialogs service is recorded here and read back with
  // Mostrados(). linguas is declared after it because it takes its address.
  framework::TDialogosRoteiro roteiro;
  framework::TVXLinguas linguas{&roteiro};
  std::unique_ptr<framework::TVXFerramentas> ferramentas;
  std::unique_ptr<framework::TMotorRelatorio> motor;
  framework::TConfiguracaoImpressao configuracao;
  TAmbienteSaida ambiente;
  std::vector<std::vector<std::string>> lancados;
  const char* falhaLancador = nullptr;
  std::vector<std::string> impressorasPedidas;
};

TEST_F(PreviewRelatorioTest, TheRegisteredPreviewShowsThePagesAndMovesBetweenThem) {
  // This registration makes relatorio.Imprimir open the Qt preview. Imprimir blocks while the
  // preview is modal, so every check runs inside the atendente callback.
  RegistrarSaidaInterativaQt(ambiente);
  framework::TRelatorioDeLayout relatorio(Layout().toStdString(), *ferramentas);
  relatorio.SetDados(Linhas());
  relatorio.SetNomeDocumento("Documentos");
  configuracao.PreviewMaximizado = true;
  struct Passo {
    const char* botao;
    int pagina;
  };
  // The steps go 1→2→3→2→1→3. They end on the last page so that the next and last buttons can be
  // checked as disabled.
  const std::vector<Passo> passos = {
      {TfrmPreviewRelatorio::kBotaoProxima, 2},  {TfrmPreviewRelatorio::kBotaoProxima, 3},
      {TfrmPreviewRelatorio::kBotaoAnterior, 2}, {TfrmPreviewRelatorio::kBotaoPrimeira, 1},
      {TfrmPreviewRelatorio::kBotaoUltima, 3},
  };
  bool visto = false;
  TAtendenteModal atendente;
  atendente.Quando([&](QWidget& janela) {
    auto* preview = qobject_cast<TfrmPreviewRelatorio*>(&janela);
    ASSERT_NE(preview, nullptr) << janela.metaObject()->className();
    visto = true;
    EXPECT_TRUE(preview->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Documentos"));
    ASSERT_EQ(preview->TotalPaginas(), 3);
    EXPECT_EQ(preview->PaginaAtual(), 1);
    EXPECT_EQ(preview->RotuloPaginas(), QStringLiteral("Página 1 de 3"));
    // On the first page, moving back or to the first page must be impossible.
    EXPECT_FALSE(Botao(*preview, TfrmPreviewRelatorio::kBotaoAnterior).isEnabled());
    EXPECT_FALSE(Botao(*preview, TfrmPreviewRelatorio::kBotaoPrimeira).isEnabled());
    for (const Passo& passo : passos) {
      SCOPED_TRACE(passo.botao);
      Botao(*preview, passo.botao).click();
      EXPECT_EQ(preview->PaginaAtual(), passo.pagina);
      EXPECT_EQ(preview->RotuloPaginas(), QStringLiteral("Página %1 de 3").arg(passo.pagina));
    }
    EXPECT_FALSE(Botao(*preview, TfrmPreviewRelatorio::kBotaoProxima).isEnabled());
    EXPECT_FALSE(Botao(*preview, TfrmPreviewRelatorio::kBotaoUltima).isEnabled());
    // On the small offscreen screen "Fechar" is behind the tool bar's extension.
    auto* fechar = preview->findChild<QAction*>(QStringLiteral("acFechar"));
    ASSERT_NE(fechar, nullptr);
    EXPECT_EQ(fechar->text(), QString::fromUtf8(TfrmPreviewRelatorio::kBotaoFechar));
    // Triggering close ends the modal preview and lets Imprimir return, so visto is checked
    // afterwards.
    fechar->trigger();
  });
  relatorio.Imprimir(configuracao);
  EXPECT_TRUE(visto);
  EXPECT_TRUE(roteiro.Mostrados().empty());
}

TEST_F(PreviewRelatorioTest, TheZoomFitsThePageAsAskedAndFollowsTheWindow) {
  struct Caso {
    const char* nome;
    TZoomPreview zoom;
  };
  // Each mode gets a fresh preview at 800×600. That preview is then enlarged to show whether the
  // scale follows the window.
  for (const Caso& caso : {Caso{"page width", TZoomPreview::LarguraPagina},
                           Caso{"whole page", TZoomPreview::PaginaInteira},
                           Caso{"percentage", TZoomPreview::Percentual}}) {
    SCOPED_TRACE(caso.nome);
    configuracao.Zoom = caso.zoom;
    auto preview = AbrirPreview(QSize(800, 600));
    QGraphicsView& visao = preview->Visao();
    // The scene rectangle is taken once, before the resize, and multiplied by the current scale to
    // get the drawn page size.
    const QRectF cena = visao.scene()->sceneRect();
    const auto conferir = [&] {
      const double escala = preview->Escala();
      const QSize visivel = visao.viewport()->size();
      const double largura = cena.width() * escala;
      const double altura = cena.height() * escala;
      SCOPED_TRACE(QStringLiteral("scale %1, page %2 x %3, viewport %4 x %5, window %6 x %7")
                       .arg(escala)
                       .arg(largura)
                       .arg(altura)
                       .arg(visivel.width())
                       .arg(visivel.height())
                       .arg(preview->width())
                       .arg(preview->height())
                       .toStdString());
      switch (caso.zoom) {
        // Page width means the page spans the viewport within one pixel over or two pixels under.
        // The portrait page's height must then exceed the viewport, which makes it scroll.
        case TZoomPreview::LarguraPagina:
          EXPECT_LE(largura, visivel.width() + 1.0);
          EXPECT_GE(largura, visivel.width() - 2.0);
          EXPECT_GT(altura, visivel.height());
          break;
        // Whole page means both sides fit within one pixel, and at least one side touches the
        // viewport.
        case TZoomPreview::PaginaInteira:
          EXPECT_LE(largura, visivel.width() + 1.0);
          EXPECT_LE(altura, visivel.height() + 1.0);
          EXPECT_TRUE(largura >= visivel.width() - 2.0 || altura >= visivel.height() - 2.0);
          break;
        // The percentage mode set in configuracao keeps 100%, whatever the window size.
        case TZoomPreview::Percentual:
          EXPECT_DOUBLE_EQ(escala, 1.0);
          break;
      }
    };
    conferir();
    const double antes = preview->Escala();
    preview->resize(1200, 1000);
    QApplication::processEvents();
    conferir();
    // A larger window raises the fitted scales but must leave the percentage scale alone.
    if (caso.zoom == TZoomPreview::Percentual) {
      EXPECT_DOUBLE_EQ(preview->Escala(), antes);
    } else {
      EXPECT_GT(preview->Escala(), antes);
    }
  }
}

TEST_F(PreviewRelatorioTest, TheZoomListSetsTheScale) {
  auto preview = AbrirPreview();
  auto* lista = preview->findChild<QComboBox*>(QStringLiteral("cbZoom"));
  ASSERT_NE(lista, nullptr);
  // The list starts on the entry that matches configuracao.Zoom, which is page width.
  EXPECT_EQ(lista->currentText(), QString::fromUtf8(TfrmPreviewRelatorio::kZoomLarguraPagina));
  for (const auto& [texto, escala] : std::vector<std::pair<QString, double>>{
           {QStringLiteral("200%"), 2.0}, {QStringLiteral("50%"), 0.5}}) {
    const int indice = lista->findText(texto);
    ASSERT_GE(indice, 0) << texto.toStdString();
    lista->setCurrentIndex(indice);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so it is
    // emitted by hand to drive the preview's handler.
    emit lista->activated(indice);
    EXPECT_DOUBLE_EQ(preview->Escala(), escala) << texto.toStdString();
  }
}

TEST_F(PreviewRelatorioTest, TheSearchGoesToTheNextPageWithTheTextWrappingRound) {
  struct Caso {
    const char* texto;
    std::vector<int> paginas;  // after each search, from the first page
    bool encontrado;
  };
  // Each search starts after the current page and wraps past the last page. From page 1 this is
  // why even "LINHA", which is on page 1, is first found on page 2.
  const std::vector<Caso> casos = {
      {"agulha", {2, 2}, true},        // only on page 2: found again after wrapping
      {"LINHA", {2, 3, 1, 2}, true},   // on every page
      {"inexistente", {1, 1}, false},  // nowhere: stays and says so
  };
  auto preview = AbrirPreview();
  // This guards the premise of the cases: the needle appears on page 2 only.
  ASSERT_EQ(PaginasCom(*preview->Documento(), QString::fromUtf8(kAgulha)), std::vector<int>{2});
  EXPECT_EQ(preview->CaixaPesquisa().text(), QStringLiteral("<Pesquisar>"));
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.texto);
    // Messages are cleared per case so that the count below covers only that case's searches.
    roteiro.Limpar();
    preview->IrParaPagina(1);
    for (const int esperada : caso.paginas) {
      EXPECT_EQ(preview->Pesquisar(QString::fromUtf8(caso.texto)), caso.encontrado);
      EXPECT_EQ(preview->PaginaAtual(), esperada);
    }
    if (caso.encontrado) {
      EXPECT_TRUE(roteiro.Mostrados().empty());
    } else {
      // A failed search shows one information message each time. Two searches therefore give two
      // messages, and the page stays at 1.
      ASSERT_EQ(roteiro.Mostrados().size(), caso.paginas.size());
      EXPECT_EQ(roteiro.Mostrados()[0].Texto, std::string("Texto não encontrado: ") + caso.texto);
      EXPECT_EQ(roteiro.Mostrados()[0].Tipo, framework::TMsgDlgType::mtInformation);
    }
  }
  // The box and its button do the same.
  preview->IrParaPagina(1);
  // "Agulha No" matches "AGULHA no palheiro" only if case is ignored. The button starts the search
  // from page 1, just as Pesquisar does.
  preview->CaixaPesquisa().setText(QStringLiteral("Agulha No"));
  Botao(*preview, TfrmPreviewRelatorio::kBotaoPesquisar).click();
  EXPECT_EQ(preview->PaginaAtual(), 2);
}

TEST_F(PreviewRelatorioTest, TheSearchBoxAndTheFileButtonsFollowTheSettings) {
  // With search, file and e-mail all off, the search box and those buttons are hidden, while
  // printing is always offered.
  configuracao.PesquisaTexto = false;
  configuracao.PermitirArquivo = false;
  configuracao.PermitirEmail = false;
  auto semNada = AbrirPreview();
  EXPECT_FALSE(semNada->CaixaPesquisa().isVisible());
  EXPECT_FALSE(Botao(*semNada, TfrmPreviewRelatorio::kBotaoPesquisar).isVisible());
  EXPECT_FALSE(Botao(*semNada, TfrmPreviewRelatorio::kBotaoSalvarPdf).isVisible());
  EXPECT_FALSE(Botao(*semNada, TfrmPreviewRelatorio::kBotaoEmail).isVisible());
  EXPECT_TRUE(Botao(*semNada, TfrmPreviewRelatorio::kBotaoImprimir).isVisible());
  // The first preview is closed before the second opens with everything switched back on.
  semNada->close();

  configuracao.PesquisaTexto = true;
  // The starting text of the search box comes from TextoPesquisa.
  configuracao.TextoPesquisa = "Linha 05";
  configuracao.PermitirArquivo = true;
  configuracao.PermitirEmail = true;
  auto comTudo = AbrirPreview();
  EXPECT_TRUE(comTudo->CaixaPesquisa().isVisible());
  EXPECT_EQ(comTudo->CaixaPesquisa().text(), QStringLiteral("Linha 05"));
  EXPECT_TRUE(Botao(*comTudo, TfrmPreviewRelatorio::kBotaoSalvarPdf).isVisible());
  EXPECT_TRUE(Botao(*comTudo, TfrmPreviewRelatorio::kBotaoEmail).isVisible());
}

TEST_F(PreviewRelatorioTest, TheEmailHandsTheMailClientAPdfNamedAfterTheDocument) {
  auto preview = AbrirPreview();
  // The preview is moved off the first page, to show that the e-mail covers the whole report and
  // that the preview returns to page 2 afterwards.
  preview->IrParaPagina(2);
  const std::string mostrado = framework::TMotorRelatorio::Texto(*preview->Documento());
  Botao(*preview, TfrmPreviewRelatorio::kBotaoEmail).click();
  ASSERT_EQ(lancados.size(), 1U);
  ASSERT_EQ(lancados[0].size(), 3U);
  // The path is taken from the third argument so that the whole argument list can be compared with
  // it.
  const std::string arquivo = lancados[0][2];
  EXPECT_EQ(lancados[0], (std::vector<std::string>{"xdg-email", "--attach", arquivo}));
  EXPECT_EQ(preview->UltimoAnexo(), arquivo);
  const fs::path caminho(arquivo);
  // The attachment is named after ArquivoEmail, inside its own folder directly under the system
  // temporary directory.
  EXPECT_EQ(caminho.filename(), "Documentos.pdf");
  EXPECT_EQ(caminho.parent_path().parent_path(), fs::path(QDir::tempPath().toStdString()));
  struct stat info {};
  ASSERT_EQ(::stat(caminho.parent_path().c_str(), &info), 0);
  // The permission bits of that folder must allow only its owner (0700).
  EXPECT_EQ(info.st_mode & 0777, 0700U) << "the folder is not private";
  const std::string texto = TextoPdf(arquivo);
  EXPECT_NE(texto.find(kAgulha), std::string::npos) << texto;
  // The first and last rows are checked along with the needle because the PDF holds all three
  // pages, not only the page shown.
  EXPECT_NE(texto.find("Linha 001"), std::string::npos) << texto;
  EXPECT_NE(texto.find("Linha 060"), std::string::npos) << texto;
  // The preview shows a new rendering, on the page it showed.
  EXPECT_EQ(preview->TotalPaginas(), 3);
  EXPECT_EQ(preview->PaginaAtual(), 2);
  // Comparing the rendered text proves the new rendering matches the one shown before the e-mail.
  EXPECT_EQ(framework::TMotorRelatorio::Texto(*preview->Documento()), mostrado);
  EXPECT_TRUE(roteiro.Mostrados().empty());
  std::error_code ignorado;
  // The attachment folder is left behind on success (UltimoAnexo still names it), so the test
  // removes it itself.
  fs::remove_all(caminho.parent_path(), ignorado);
}

TEST_F(PreviewRelatorioTest, AMailClientThatCannotStartIsShownAsAnError) {
  // Setting this makes the launcher record the call and then throw this message.
  falhaLancador = "xdg-email não encontrado";
  auto preview = AbrirPreview();
  preview->EnviarEmail();
  ASSERT_EQ(lancados.size(), 1U);
  ASSERT_EQ(roteiro.Mostrados().size(), 1U);
  EXPECT_EQ(roteiro.Mostrados()[0].Tipo, framework::TMsgDlgType::mtError);
  // The message joins a fixed prefix with the launcher's exception text.
  EXPECT_EQ(roteiro.Mostrados()[0].Texto,
            "Não foi possível enviar o relatório por e-mail: xdg-email não encontrado");
  // Nobody will read the file: its folder is gone.
  EXPECT_FALSE(fs::exists(fs::path(lancados[0][2]).parent_path()));
  // After a failed launch no attachment is recorded, and the preview still holds its three pages.
  EXPECT_TRUE(preview->UltimoAnexo().empty());
  EXPECT_EQ(preview->TotalPaginas(), 3);
}

TEST_F(PreviewRelatorioTest, TheLauncherStartsTheProgramWithItsArgumentsAsGiven) {
  // A shell would split this name and run what follows the semicolon.
  const std::string arquivo = pasta.filePath(QStringLiteral("a b;touch c")).toStdString();
  // LancarPrograma returns without waiting for touch, so the file's appearance is polled every 20
  // ms for up to 20 s.
  LancarPrograma({"touch", arquivo});
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(arquivo) && std::chrono::steady_clock::now() < limite) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(fs::exists(arquivo));
  // If the name had gone through a shell, "touch c" would have made this file.
  EXPECT_FALSE(fs::exists(pasta.filePath(QStringLiteral("c")).toStdString()));
  // A program that cannot be found is reported as runtime_error, and an empty argument list as
  // invalid_argument.
  EXPECT_THROW(LancarPrograma({"vx-programa-que-nao-existe"}), std::runtime_error);
  EXPECT_THROW(LancarPrograma({}), std::invalid_argument);
}

TEST_F(PreviewRelatorioTest, PrintingFromThePreviewPrintsAndStillShowsThePages) {
  auto preview = AbrirPreview();
  // Printing from page 3 must leave the preview on page 3 with the same rendered text.
  preview->IrParaPagina(3);
  const std::string mostrado = framework::TMotorRelatorio::Texto(*preview->Documento());
  TAtendenteModal atendente;
  // The callback expects the system print dialog and accepts it through its print button.
  atendente.Quando([](QWidget& dialogo) {
    EXPECT_NE(qobject_cast<QPrintDialog*>(&dialogo), nullptr) << dialogo.metaObject()->className();
    ClicarBotao(dialogo, QString::fromLatin1(kImprimirDialogo));
  });
  Botao(*preview, TfrmPreviewRelatorio::kBotaoImprimir).click();
  // Pendente() being false shows that the queued answer was used, that is, the dialog really
  // appeared.
  EXPECT_FALSE(atendente.Pendente());
  // The preview asks the factory for one printer, with an empty name for the default.
  EXPECT_EQ(impressorasPedidas, std::vector<std::string>{""});
  const std::string texto = TextoPdf(ArquivoImpresso());
  EXPECT_NE(texto.find(kAgulha), std::string::npos) << texto;
  EXPECT_NE(texto.find("Linha 060"), std::string::npos) << texto;
  EXPECT_EQ(preview->TotalPaginas(), 3);
  EXPECT_EQ(preview->PaginaAtual(), 3);
  EXPECT_EQ(framework::TMotorRelatorio::Texto(*preview->Documento()), mostrado);
  EXPECT_TRUE(roteiro.Mostrados().empty());

  // Printing again works on the new rendering; cancelled, nothing is written.
  fs::remove(ArquivoImpresso());
  // The print dialog is answered with Cancel.
  atendente.Clicar(QStringLiteral("Cancel"));
  preview->Imprimir();
  EXPECT_FALSE(atendente.Pendente());
  EXPECT_FALSE(fs::exists(ArquivoImpresso()));
  EXPECT_TRUE(roteiro.Mostrados().empty());
}

TEST_F(PreviewRelatorioTest, APrinterThatRefusesIsShownAsAnErrorAndThePreviewStays) {
  // This factory writes into a folder that does not exist, so the printer cannot open its file.
  ambiente.FabricaImpressora = [this](const QString&) {
    auto impressora = std::make_unique<QPrinter>(QPrinter::HighResolution);
    impressora->setOutputFormat(QPrinter::PdfFormat);
    impressora->setOutputFileName(pasta.filePath(QStringLiteral("sem-pasta/impresso.pdf")));
    return impressora;
  };
  auto preview = AbrirPreview();
  preview->IrParaPagina(2);
  const std::string mostrado = framework::TMotorRelatorio::Texto(*preview->Documento());
  TAtendenteModal atendente;
  atendente.Quando([](QWidget& dialogo) {
    // The dialog itself would refuse a file in a missing folder.
    static_cast<QDialog&>(dialogo).done(QDialog::Accepted);
  });
  preview->Imprimir();
  EXPECT_FALSE(atendente.Pendente());
  ASSERT_EQ(roteiro.Mostrados().size(), 1U);
  EXPECT_EQ(roteiro.Mostrados()[0].Tipo, framework::TMsgDlgType::mtError);
  // The printer's refusal reaches the user as one error message, and the preview keeps its page
  // and rendering.
  EXPECT_EQ(roteiro.Mostrados()[0].Texto,
            "Erro ao imprimir o relatório: A impressora recusou o relatório");
  EXPECT_EQ(preview->TotalPaginas(), 3);
  EXPECT_EQ(preview->PaginaAtual(), 2);
  EXPECT_EQ(framework::TMotorRelatorio::Texto(*preview->Documento()), mostrado);
}

TEST_F(PreviewRelatorioTest, APrinterNamedIsLookedForAndAMissingOneRefused) {
  // An empty name gives the default printer, while an unknown name is refused with ERelatorio
  // instead of returning null.
  EXPECT_NE(CriarImpressora(QString()), nullptr);
  EXPECT_THROW(CriarImpressora(QStringLiteral("vx-impressora-que-nao-existe")),
               framework::ERelatorio);
}

TEST_F(PreviewRelatorioTest, SavingAPdfProposesTheDocumentsName) {
  auto preview = AbrirPreview();
  const std::string arquivo = pasta.filePath(QStringLiteral("salvo.pdf")).toStdString();
  TAtendenteModal atendente;
  atendente.Quando([&](QWidget& janela) {
    auto* dialogo = qobject_cast<QFileDialog*>(&janela);
    ASSERT_NE(dialogo, nullptr) << janela.metaObject()->className();
    // fileNameEdit is the name box of Qt's own file dialog, and it is used to read the proposed
    // name "Documentos.pdf".
    auto* nome = dialogo->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(nome, nullptr);
    EXPECT_EQ(nome->text(), QStringLiteral("Documentos.pdf"));
    // The file is chosen inside the temporary folder and then accepted, so the PDF is written
    // where pdftotext can read it.
    dialogo->selectFile(QString::fromStdString(arquivo));
    static_cast<QDialog*>(dialogo)->accept();
  });
  Botao(*preview, TfrmPreviewRelatorio::kBotaoSalvarPdf).click();
  EXPECT_FALSE(atendente.Pendente());
  const std::string texto = TextoPdf(arquivo);
  EXPECT_NE(texto.find(kAgulha), std::string::npos) << texto;
  EXPECT_EQ(preview->TotalPaginas(), 3);
  EXPECT_TRUE(roteiro.Mostrados().empty());
}

TEST_F(PreviewRelatorioTest, ThePrinterDeviceAsksTheDialogAndPrintsOnTheNamedPrinter) {
  struct Caso {
    const char* nome;
    std::string impressora;
    bool dialogo;
    const char* resposta;  // none: no dialog expected
    std::string pedida;
    bool impresso;
  };
  // "Default" in any case maps to the default printer, which reaches the factory as an empty name,
  // while "Laser 2" is passed as given. A cancelled dialog still asks the factory once but prints
  // nothing. When MostrarDialogoImpressao is off, no dialog appears.
  const std::vector<Caso> casos = {
      {"dialog cancelled", "Default", true, "Cancel", "", false},
      {"dialog accepted", "Default", true, kImprimirDialogo, "", true},
      {"named printer", "Laser 2", true, kImprimirDialogo, "Laser 2", true},
      {"default in any case", "DEFAULT", false, nullptr, "", true},
      {"no name", "", false, nullptr, "", true},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    std::error_code ignorado;
    // Each case starts without an output file and without recorded printer requests, so its checks
    // see only its own printing.
    fs::remove(ArquivoImpresso(), ignorado);
    impressorasPedidas.clear();
    configuracao.Dispositivo = "printer";
    configuracao.MostrarDialogoImpressao = caso.dialogo;
    // Each case gets a fresh atendente. A case that expects no dialog queues no answer, and
    // Atendidos() must then stay at 0.
    TAtendenteModal atendente;
    if (caso.resposta) {
      atendente.Quando([&](QWidget& dialogo) {
        EXPECT_NE(qobject_cast<QPrintDialog*>(&dialogo), nullptr);
        ClicarBotao(dialogo, QString::fromLatin1(caso.resposta));
      });
    }
    // A new interactive output is built for each case from the fixture's environment, so the
    // printer factory above serves it.
    CriarSaidaInterativaQt(ambiente)->ImprimirNaImpressora(*motor, configuracao, caso.impressora,
                                                           "Documentos");
    EXPECT_EQ(atendente.Atendidos(), caso.resposta ? 1 : 0);
    EXPECT_EQ(impressorasPedidas, std::vector<std::string>{caso.pedida});
    ASSERT_EQ(fs::exists(ArquivoImpresso()), caso.impresso);
    if (caso.impresso) {
      const std::string texto = TextoPdf(ArquivoImpresso());
      EXPECT_NE(texto.find("Linha 001"), std::string::npos) << texto;
      EXPECT_NE(texto.find(kAgulha), std::string::npos) << texto;
    }
  }
}

}  // namespace
}  // namespace vx::ui::teste
