/*
 * Shows a report the engine has pre-rendered in a window with page buttons, zoom, text search,
 * printing, saving as PDF and sending by e-mail, and supplies the interactive output that layout
 * reports use. The window borrows the engine's pre-rendered document and takes it again after each
 * print, PDF or e-mail, so the view shows what the engine holds afterwards. The zoom mode and
 * percentage live in the window and are applied again whenever the viewport is resized in a
 * fitting mode. TSaidaInterativaQt either opens the window modally or prints straight away, and
 * RegistrarSaidaInterativaQt registers a factory that builds one of these outputs on request.
 */
#include "ui/reports/FrmPreviewRelatorio.h"

#include "ui/TextoQt.h"
#include "vxframework/reports/MotorRelatorio.h"
#include "vxframework/reports/RelatorioDeLayout.h"
#include "vxframework/services/VXLinguas.h"

#include <KReport3/KReportRenderObjects>
#include <KReport3/KReportView>

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <sys/wait.h>

#include <spawn.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <utility>

// The process's own environment, handed to posix_spawnp so the launched program inherits it.
extern char** environ;

namespace vx::ui {

namespace {

using framework::ERelatorio;
using framework::TZoomPreview;

// The percentages offered after the two fitting entries, from combo index 2 onwards; each item's
// data is its percentage.
constexpr int kPercentuais[] = {25, 50, 75, 100, 125, 150, 200, 400};

// Looks only at the page's text boxes and ignores case, so "total" matches a box reading "Total
// geral"; other primitives are never searched.
bool PaginaContem(const OROPage& pagina, const QString& texto) {
  for (int i = 0; i < pagina.primitiveCount(); ++i) {
    const auto* caixa = dynamic_cast<const OROTextBox*>(pagina.primitive(i));
    if (caixa && caixa->text().contains(texto, Qt::CaseInsensitive)) {
      return true;
    }
  }
  return false;
}

// A folder of our own under the temporary folder, readable by the user only.
std::string CriarPastaPrivada() {
  // mkdtemp replaces the six X's in place in the string's buffer and creates the folder with mode
  // 0700, so on success modelo already holds the final path.
  std::string modelo = DeQt(QDir::tempPath()) + "/vx-email-XXXXXX";
  if (!::mkdtemp(modelo.data())) {
    throw std::runtime_error("Não foi possível criar uma pasta temporária: " +
                             std::string(std::strerror(errno)));
  }
  return modelo;
}

}  // namespace

// Starts the program without waiting and without a shell. PATH is searched for argumentos[0],
// which also becomes the child's argv[0]; an empty list throws before anything runs.
void LancarPrograma(const std::vector<std::string>& argumentos) {
  if (argumentos.empty()) {
    throw std::invalid_argument("Nenhum programa a executar");
  }
  // argv points into the strings of argumentos, which outlive the spawn call; the null pointer at
  // the end terminates the list as exec requires.
  std::vector<char*> argv;
  argv.reserve(argumentos.size() + 1);
  for (const std::string& argumento : argumentos) {
    argv.push_back(const_cast<char*>(argumento.c_str()));
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int erro = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  if (erro != 0) {
    throw std::runtime_error("Não foi possível executar " + argumentos[0] + ": " +
                             std::strerror(erro));
  }
  // A detached thread reaps the child so it does not linger as a zombie, and it calls waitpid
  // again whenever a signal interrupts it.
  std::thread([pid] {
    int estado = 0;
    while (::waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

std::unique_ptr<QPrinter> CriarImpressora(const QString& nome) {
  // An empty name leaves the printer on the system default.
  auto impressora = std::make_unique<QPrinter>(QPrinter::HighResolution);
  if (!nome.isEmpty()) {
    // An unknown name would quietly print to a file instead.
    if (QPrinterInfo::printerInfo(nome).isNull()) {
      throw ERelatorio("Impressora não encontrada: " + DeQt(nome));
    }
    impressora->setPrinterName(nome);
  }
  return impressora;
}

bool MostrarDialogoImpressao(QPrinter& impressora, int paginas, QWidget* pai) {
  QPrintDialog dialogo(&impressora, pai);
  // Limits the page range to the document's pages, with at least 1, so an empty document still
  // gives a valid 1..1 range.
  dialogo.setMinMax(1, std::max(1, paginas));
  return dialogo.exec() == QDialog::Accepted;
}

// ---- the preview window ----

TfrmPreviewRelatorio::TfrmPreviewRelatorio(framework::TMotorRelatorio& motor,
                                           const framework::TConfiguracaoImpressao& configuracao,
                                           std::string nomeDocumento, TAmbienteSaida ambiente,
                                           QWidget* pai)
    : QDialog(pai),
      fMotor(motor),
      fConfiguracao(configuracao),
      fNomeDocumento(std::move(nomeDocumento)),
      fAmbiente(std::move(ambiente)),
      fModoZoom(configuracao.Zoom) {
  setObjectName(QStringLiteral("frmPreviewRelatorio"));
  setWindowTitle(fNomeDocumento.empty() ? QStringLiteral("Visualização") : ParaQt(fNomeDocumento));
  setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

  // A tool bar, which puts what does not fit behind its extension button.
  auto* barra = new QToolBar(this);
  barra->setObjectName(QStringLiteral("tbPreview"));
  barra->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Page buttons, the page label, zoom, search and the actions are added in that order; a button's
  // text becomes its tooltip once it is drawn as an arrow.
  fPrimeira = Acao(*barra, kBotaoPrimeira, "acPrimeira");
  fAnterior = Acao(*barra, kBotaoAnterior, "acAnterior");
  fPaginas = new QLabel(this);
  fPaginas->setObjectName(QStringLiteral("lblPaginas"));
  fPaginas->setContentsMargins(6, 0, 6, 0);
  barra->addWidget(fPaginas);
  fProxima = Acao(*barra, kBotaoProxima, "acProxima");
  fUltima = Acao(*barra, kBotaoUltima, "acUltima");
  // The page buttons as arrows, their names as hints.
  const std::pair<QAction*, QStyle::StandardPixmap> setas[] = {
      {fPrimeira, QStyle::SP_MediaSkipBackward},
      {fAnterior, QStyle::SP_MediaSeekBackward},
      {fProxima, QStyle::SP_MediaSeekForward},
      {fUltima, QStyle::SP_MediaSkipForward}};
  for (const auto& [acao, seta] : setas) {
    acao->setIcon(style()->standardIcon(seta));
    acao->setToolTip(acao->text());
    if (auto* botao = qobject_cast<QToolButton*>(barra->widgetForAction(acao))) {
      botao->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
  }
  connect(fPrimeira, &QAction::triggered, this, [this] { IrParaPagina(1); });
  // Previous and next may ask for page 0 or total+1; IrParaPagina clamps the request.
  connect(fAnterior, &QAction::triggered, this, [this] { IrParaPagina(PaginaAtual() - 1); });
  connect(fProxima, &QAction::triggered, this, [this] { IrParaPagina(PaginaAtual() + 1); });
  connect(fUltima, &QAction::triggered, this, [this] { IrParaPagina(TotalPaginas()); });
  barra->addSeparator();

  fZoom = new QComboBox(this);
  fZoom->setObjectName(QStringLiteral("cbZoom"));
  barra->addWidget(fZoom);
  barra->addSeparator();

  fPesquisa = new QLineEdit(this);
  fPesquisa->setObjectName(QStringLiteral("edtPesquisa"));
  // Wide enough for about twelve 'M's.
  fPesquisa->setMinimumWidth(fPesquisa->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 12);
  // The search field and its button stay hidden unless the configuration allows searching; the
  // configured text starts out selected, so typing replaces it.
  barra->addWidget(fPesquisa)->setVisible(configuracao.PesquisaTexto);
  QAction* pesquisar = Acao(*barra, kBotaoPesquisar, "acPesquisar");
  pesquisar->setVisible(configuracao.PesquisaTexto);
  const auto pesquisarTexto = [this] { Pesquisar(fPesquisa->text()); };
  connect(pesquisar, &QAction::triggered, this, pesquisarTexto);
  connect(fPesquisa, &QLineEdit::returnPressed, this, pesquisarTexto);
  if (configuracao.PesquisaTexto) {
    fPesquisa->setText(ParaQt(configuracao.TextoPesquisa));
    fPesquisa->selectAll();
  }
  barra->addSeparator();

  connect(Acao(*barra, kBotaoImprimir, "acImprimir"), &QAction::triggered, this,
          &TfrmPreviewRelatorio::Imprimir);
  QAction* pdf = Acao(*barra, kBotaoSalvarPdf, "acSalvarPdf");
  pdf->setVisible(configuracao.PermitirArquivo);
  connect(pdf, &QAction::triggered, this, &TfrmPreviewRelatorio::SalvarPdf);
  QAction* email = Acao(*barra, kBotaoEmail, "acEmail");
  email->setVisible(configuracao.PermitirEmail);
  connect(email, &QAction::triggered, this, &TfrmPreviewRelatorio::EnviarEmail);
  connect(Acao(*barra, kBotaoFechar, "acFechar"), &QAction::triggered, this, &QDialog::accept);

  fVisao = new KReportView(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(barra);
  layout->addWidget(fVisao, 1);
  // Filters the viewport's events so that a resize refits the page in the fitting zoom modes.
  Visao().viewport()->installEventFilter(this);

  // The document belongs to the engine, and the window keeps only a pointer to it; MontarZoom
  // needs it already in the view because AplicarZoom reads the scene.
  fDocumento = &fMotor.PreRenderizar();
  fVisao->setDocument(fDocumento);
  MontarZoom();
  Atualizar();
  resize(900, 700);
}

TfrmPreviewRelatorio::~TfrmPreviewRelatorio() = default;

QAction* TfrmPreviewRelatorio::Acao(QToolBar& barra, const char* texto, const char* nome) {
  QAction* acao = barra.addAction(QString::fromUtf8(texto));
  acao->setObjectName(QLatin1String(nome));
  return acao;
}

// Combo index 0 fits the page width, index 1 fits the whole page, and the later indices carry
// their percentage as data.
void TfrmPreviewRelatorio::MontarZoom() {
  fZoom->addItem(QString::fromUtf8(kZoomLarguraPagina));
  fZoom->addItem(QString::fromUtf8(kZoomPaginaInteira));
  for (const int percentual : kPercentuais) {
    fZoom->addItem(QStringLiteral("%1%").arg(percentual), percentual);
  }
  const auto escolher = [this](int indice) {
    if (indice == 0) {
      SetZoom(TZoomPreview::LarguraPagina);
    } else if (indice == 1) {
      SetZoom(TZoomPreview::PaginaInteira);
    } else if (indice > 1) {
      SetZoom(TZoomPreview::Percentual, fZoom->itemData(indice).toInt());
    }
  };
  SetZoom(fModoZoom, fPercentual);
  // activated fires only on a user's choice, so the setCurrentIndex inside SetZoom does not call
  // escolher again.
  connect(fZoom, qOverload<int>(&QComboBox::activated), this, escolher);
}

// Modal; Mostrar below is the non-modal counterpart, and both maximise first when the
// configuration asks.
void TfrmPreviewRelatorio::Executar() {
  if (fConfiguracao.PreviewMaximizado) {
    setWindowState(windowState() | Qt::WindowMaximized);
  }
  exec();
}

void TfrmPreviewRelatorio::Mostrar() {
  if (fConfiguracao.PreviewMaximizado) {
    setWindowState(windowState() | Qt::WindowMaximized);
  }
  show();
}

int TfrmPreviewRelatorio::PaginaAtual() const {
  return fVisao->currentPage();
}

int TfrmPreviewRelatorio::TotalPaginas() const {
  return fVisao->pageCount();
}

QString TfrmPreviewRelatorio::RotuloPaginas() const {
  return fPaginas->text();
}

void TfrmPreviewRelatorio::IrParaPagina(int pagina) {
  // Keeps the page within 1..total, with 1 when there are no pages: for 7 pages, a request for
  // page 8 shows page 7.
  fVisao->moveToPage(std::clamp(pagina, 1, std::max(1, TotalPaginas())));
  Atualizar();
}

void TfrmPreviewRelatorio::Atualizar() {
  const int pagina = PaginaAtual();
  const int total = TotalPaginas();
  fPaginas->setText(QStringLiteral("Página %1 de %2").arg(pagina).arg(total));
  fPrimeira->setEnabled(pagina > 1);
  fAnterior->setEnabled(pagina > 1);
  fProxima->setEnabled(pagina < total);
  fUltima->setEnabled(pagina < total);
}

QGraphicsView& TfrmPreviewRelatorio::Visao() const {
  // The engine's view is a graphics view holding the page.
  return *static_cast<QGraphicsView*>(fVisao->scrollArea());
}

double TfrmPreviewRelatorio::Escala() const {
  return Visao().transform().m11();
}

// A percentage of zero or less becomes 100. A percentage missing from the list is appended, so 90
// adds a "90%" item and selects it; page-width mode selects index 0.
void TfrmPreviewRelatorio::SetZoom(TZoomPreview zoom, int percentual) {
  fModoZoom = zoom;
  fPercentual = percentual > 0 ? percentual : 100;
  int indice = 0;
  if (zoom == TZoomPreview::PaginaInteira) {
    indice = 1;
  } else if (zoom == TZoomPreview::Percentual) {
    indice = fZoom->findData(fPercentual);
    if (indice < 0) {
      fZoom->addItem(QStringLiteral("%1%").arg(fPercentual), fPercentual);
      indice = fZoom->count() - 1;
    }
  }
  fZoom->setCurrentIndex(indice);
  AplicarZoom();
}

void TfrmPreviewRelatorio::AplicarZoom() {
  QGraphicsView& visao = Visao();
  const QRectF cena = visao.scene()->sceneRect();
  // In Percentual mode the scale is just the percentage, so 150 gives 1.5; the fitting modes need
  // a scene with both sides above zero.
  double escala = fPercentual / 100.0;
  if (fModoZoom != TZoomPreview::Percentual && cena.width() > 0 && cena.height() > 0) {
    // The room left by the scroll bars always shown (the engine's view
    // always shows the horizontal one).
    const int barra = visao.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &visao);
    const QSize maximo = visao.maximumViewportSize();
    const double largura = maximo.width();
    const double altura = std::max(1, maximo.height());
    if (fModoZoom == TZoomPreview::PaginaInteira) {
      // For example, a 600×850 scene in a 900×700 viewport gives min(1.5, 0.82), about 0.82.
      escala = std::min(largura / cena.width(), altura / cena.height());
    } else {
      escala = largura / cena.width();
      // A page taller than the room brings the vertical bar.
      if (cena.height() * escala > altura) {
        // For the same 600×850 page at width 1.5 the page is 1275 tall, which is more than 700, so
        // with a 16-pixel bar the scale becomes 884/600, about 1.47.
        escala = std::max(1.0, largura - barra) / cena.width();
      }
    }
  }
  // Leaves the transform alone when it would not change, so repeated resizes do not set the same
  // scale again.
  if (escala > 0 && !qFuzzyCompare(escala, Escala())) {
    visao.setTransform(QTransform::fromScale(escala, escala));
  }
}

bool TfrmPreviewRelatorio::eventFilter(QObject* objeto, QEvent* evento) {
  // The event always goes on to the base filter; a resize only refits first.
  if (evento->type() == QEvent::Resize && fModoZoom != TZoomPreview::Percentual) {
    AplicarZoom();
  }
  return QDialog::eventFilter(objeto, evento);
}

// Empty text or a document with no pages gives false with no message; a text found nowhere tells
// the user and gives false.
bool TfrmPreviewRelatorio::Pesquisar(const QString& texto) {
  const int total = fDocumento ? fDocumento->pageCount() : 0;
  if (texto.isEmpty() || total == 0) {
    return false;
  }
  const int atual = PaginaAtual();
  // The pages after the one shown, then from the first round to it.
  for (int passo = 1; passo <= total; ++passo) {
    // With page 3 of 5 shown, the pages tried are 4, 5, 1, 2 and then 3, so the page shown is
    // checked last.
    const int pagina = (atual - 1 + passo) % total + 1;
    if (PaginaContem(*fDocumento->page(pagina - 1), texto)) {
      IrParaPagina(pagina);
      return true;
    }
  }
  Linguas().Informar(kTextoNaoEncontrado, {DeQt(texto)});
  return false;
}

void TfrmPreviewRelatorio::Renderizar() {
  // Takes the engine's document again, because printing or writing a PDF goes through the engine
  // and the view must show what it holds now.
  fDocumento = &fMotor.PreRenderizar();
  fVisao->setDocument(fDocumento);
  // The view draws a new document's first page but keeps counting the page
  // it showed: draw that page (the last, when there are fewer now).
  const int total = fDocumento->pageCount();
  if (total > 0 && fVisao->currentPage() > total) {
    fVisao->moveToPage(total);
  }
  fVisao->refreshCurrentPage();
  AplicarZoom();
  Atualizar();
}

void TfrmPreviewRelatorio::Imprimir() {
  try {
    // The environment's printer factory gets an empty name, so the dialogue starts on the default
    // printer; cancelling returns before any re-render.
    std::unique_ptr<QPrinter> impressora = fAmbiente.FabricaImpressora(QString());
    impressora->setDocName(ParaQt(fNomeDocumento));
    if (!MostrarDialogoImpressao(*impressora, TotalPaginas(), this)) {
      return;
    }
    try {
      // The document is re-rendered whether printing succeeds or fails; a failure is then rethrown
      // to the outer catch, which reports it.
      framework::TMotorRelatorio::ImprimirDocumento(fMotor.PreRenderizar(), *impressora);
    } catch (...) {
      Renderizar();
      throw;
    }
    Renderizar();
  } catch (const std::exception& erro) {
    Erro("Erro ao imprimir o relatório: %s", erro);
  }
}

void TfrmPreviewRelatorio::SalvarPdf() {
  // The dialogue suggests the document's name made into a plain file name; cancelling or picking
  // no file writes nothing.
  QFileDialog dialogo(this, QStringLiteral("Salvar PDF"));
  dialogo.setOption(QFileDialog::DontUseNativeDialog);
  dialogo.setAcceptMode(QFileDialog::AcceptSave);
  dialogo.setFileMode(QFileDialog::AnyFile);
  dialogo.setNameFilter(QStringLiteral("PDF (*.pdf)"));
  dialogo.setDefaultSuffix(QStringLiteral("pdf"));
  dialogo.selectFile(NomeArquivo(ParaQt(fNomeDocumento) + QStringLiteral(".pdf")));
  if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) {
    return;
  }
  const std::string arquivo = DeQt(dialogo.selectedFiles().constFirst());
  try {
    try {
      fMotor.GravarPdf(arquivo);
    } catch (...) {
      Renderizar();
      throw;
    }
    Renderizar();
  } catch (const std::exception& erro) {
    Erro("Não foi possível gravar o arquivo PDF: %s", erro);
  }
}

// "a/b.pdf" becomes "a_b.pdf", and a name that is empty or starts with a dot gets "relatorio" in
// front, so an empty document name turns ".pdf" into "relatorio.pdf".
QString TfrmPreviewRelatorio::NomeArquivo(QString nome) {
  // A name only: no folder in it may take the file elsewhere.
  nome.replace(QLatin1Char('/'), QLatin1Char('_'));
  if (nome.isEmpty() || nome.startsWith(QLatin1Char('.'))) {
    nome.prepend(QStringLiteral("relatorio"));
  }
  return nome;
}

void TfrmPreviewRelatorio::EnviarEmail() {
  std::string pasta;
  try {
    pasta = CriarPastaPrivada();
    // The attachment is named after ArquivoEmail when it is set, otherwise after the document plus
    // ".pdf".
    const QString nome = fConfiguracao.ArquivoEmail.empty()
                             ? ParaQt(fNomeDocumento) + QStringLiteral(".pdf")
                             : ParaQt(fConfiguracao.ArquivoEmail);
    const std::string arquivo = pasta + "/" + DeQt(NomeArquivo(nome));
    try {
      fMotor.GravarPdf(arquivo);
    } catch (...) {
      Renderizar();
      throw;
    }
    Renderizar();
    // The launcher gets the mail program, its attachment option and the file path.
    fAmbiente.Lancador({kProgramaEmail, kOpcaoAnexo, arquivo});
    // The mail client reads the file when it pleases: it stays.
    fUltimoAnexo = arquivo;
  } catch (const std::exception& erro) {
    // Any failure after the folder exists, including the launcher's, removes the folder and
    // everything in it before the user is told.
    if (!pasta.empty()) {
      std::error_code ignorado;
      std::filesystem::remove_all(pasta, ignorado);
    }
    Erro("Não foi possível enviar o relatório por e-mail: %s", erro);
  }
}

// The message holds a %s, and the exception's what() is passed as its argument.
void TfrmPreviewRelatorio::Erro(const char* mensagem, const std::exception& causa) {
  Linguas().Erro(mensagem, {std::string(causa.what())});
}

// With no TVXLinguas in the environment, the window creates its own on first use and keeps it for
// later calls.
framework::TVXLinguas& TfrmPreviewRelatorio::Linguas() {
  if (fAmbiente.Linguas) {
    return *fAmbiente.Linguas;
  }
  if (!fLinguasProprias) {
    fLinguasProprias = std::make_unique<framework::TVXLinguas>();
  }
  return *fLinguasProprias;
}

// ---- the outputs ----

namespace {

// The interactive output for the Qt program: a preview window or direct printing, both built from
// the environment it was created with.
class TSaidaInterativaQt : public framework::TSaidaInterativa {
 public:
  explicit TSaidaInterativaQt(TAmbienteSaida ambiente) : fAmbiente(std::move(ambiente)) {}
  void Visualizar(framework::TMotorRelatorio& motor,
                  const framework::TConfiguracaoImpressao& configuracao,
                  const std::string& nomeDocumento) override;
  void ImprimirNaImpressora(framework::TMotorRelatorio& motor,
                            const framework::TConfiguracaoImpressao& configuracao,
                            const std::string& impressora,
                            const std::string& nomeDocumento) override;

 private:
  TAmbienteSaida fAmbiente;
};

void TSaidaInterativaQt::Visualizar(framework::TMotorRelatorio& motor,
                                    const framework::TConfiguracaoImpressao& configuracao,
                                    const std::string& nomeDocumento) {
  // The window lives on the stack and Executar blocks until it is closed.
  TfrmPreviewRelatorio preview(motor, configuracao, nomeDocumento, fAmbiente);
  preview.Executar();
}

void TSaidaInterativaQt::ImprimirNaImpressora(framework::TMotorRelatorio& motor,
                                              const framework::TConfiguracaoImpressao& configuracao,
                                              const std::string& impressora,
                                              const std::string& nomeDocumento) {
  QString nome = ParaQt(impressora);
  // "Default", in any case, is turned into an empty name, which means the system default printer;
  // any other name goes to the environment's factory as given.
  if (nome.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0) {
    nome.clear();
  }
  std::unique_ptr<QPrinter> printer = fAmbiente.FabricaImpressora(nome);
  printer->setDocName(ParaQt(nomeDocumento));
  ORODocument& documento = motor.PreRenderizar();
  // The dialogue appears only when the configuration asks for it, with the pre-rendered page count
  // as its range; cancelling prints nothing.
  if (configuracao.MostrarDialogoImpressao &&
      !MostrarDialogoImpressao(*printer, documento.pageCount(), nullptr)) {
    return;
  }
  framework::TMotorRelatorio::ImprimirDocumento(documento, *printer);
}

}  // namespace

std::unique_ptr<framework::TSaidaInterativa> CriarSaidaInterativaQt(TAmbienteSaida ambiente) {
  return std::make_unique<TSaidaInterativaQt>(std::move(ambiente));
}

void RegistrarSaidaInterativaQt(TAmbienteSaida ambiente) {
  // The registered lambda holds its own copy of the environment, and each call builds a new output
  // from it.
  framework::TRelatorioDeLayout::RegistrarSaidaInterativa(
      [ambiente] { return CriarSaidaInterativaQt(ambiente); });
}

}  // namespace vx::ui
