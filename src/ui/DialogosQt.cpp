#include "ui/DialogosQt.h"

#include "ui/FormularioQt.h"
#include "ui/TextoQt.h"
#include "vxframework/services/VXComponentes.h"

#include <QApplication>
#include <QFont>
#include <QFrame>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QPageSize>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStringList>
#include <QTabWidget>

#include <algorithm>

namespace vx::ui {

using framework::TDialogo;
using framework::TModalResult;
using framework::TMsgDlgBtn;
using framework::TMsgDlgType;

namespace {

QMessageBox::Icon IconeDoTipo(TMsgDlgType tipo) {
  switch (tipo) {
    case TMsgDlgType::mtWarning:
      return QMessageBox::Warning;
    case TMsgDlgType::mtError:
      return QMessageBox::Critical;
    case TMsgDlgType::mtInformation:
      return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation:
      return QMessageBox::Question;
    case TMsgDlgType::mtCustom:
      break;
  }
  return QMessageBox::NoIcon;
}

// Our texts break lines with CR (from "^M") or CR LF; a label breaks at LF.
QString LinhasQt(const std::string& texto) {
  QString qt = ParaQt(texto);
  qt.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  qt.replace(QChar('\r'), QChar('\n'));
  return qt;
}

int CaracteresVisiveis(const QString& texto) {
  return static_cast<int>(texto.size() - texto.count(QChar('&')));
}

// Centres a window over another, or over the screen, keeping its left and
// top edges on the desktop.
void Centrar(QWidget& janela, QWidget* sobre) {
  QScreen* tela = sobre ? sobre->screen() : QGuiApplication::primaryScreen();
  if (!tela) {
    return;
  }
  const QRect area = tela->availableGeometry();
  const QPoint centro = sobre ? sobre->frameGeometry().center() : area.center();
  // A message box has a fixed size once shown: the one set, which the window
  // system may not have reported yet.
  const QSize cliente =
      janela.minimumSize() == janela.maximumSize() ? janela.maximumSize() : janela.size();
  const QSize tamanho = cliente + (janela.frameGeometry().size() - janela.size());
  QPoint canto(centro.x() - tamanho.width() / 2, centro.y() - tamanho.height() / 2);
  canto.setX(std::max(canto.x(), area.left()));
  canto.setY(std::max(canto.y(), area.top()));
  janela.move(canto);
}

// The platform's input box, centred on the screen.
class TCaixaEntrada : public QInputDialog {
 public:
  using QInputDialog::QInputDialog;

 protected:
  void showEvent(QShowEvent* evento) override {
    QInputDialog::showEvent(evento);
    Centrar(*this, nullptr);
  }
};

}  // namespace

QString QuebrarCaption(const QString& caption) {
  if (CaracteresVisiveis(caption) <= static_cast<int>(framework::kMaxCaptionSemQuebra)) {
    return caption;
  }
  // Two lines (the button is two lines high), broken at the blank that
  // leaves the longer line shortest; the first such blank on a tie.
  int melhor = -1;
  int maiorLinha = 0;
  for (int i = 0; i < caption.size(); ++i) {
    if (caption.at(i) != QChar(' '))
      continue;
    const int maior =
        std::max(CaracteresVisiveis(caption.left(i)), CaracteresVisiveis(caption.mid(i + 1)));
    if (melhor < 0 || maior < maiorLinha) {
      melhor = i;
      maiorLinha = maior;
    }
  }
  if (melhor < 0)
    return caption;
  return caption.left(melhor) + QChar('\n') + caption.mid(melhor + 1);
}

TCaixaDialogo::TCaixaDialogo(const TDialogo& dialogo, QWidget* principal)
    : QMessageBox(principal), posicao_(dialogo.Posicao), principal_(principal) {
  setIcon(IconeDoTipo(dialogo.Tipo));
  setWindowTitle(ParaQt(dialogo.Titulo));
  setTextFormat(Qt::PlainText);
  setText(LinhasQt(dialogo.Texto));
  if (!dialogo.IconesBorda) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  }
  CriarBotoes(dialogo);
  if (!dialogo.FaixaInformacao.empty())
    CriarFaixa(dialogo.FaixaInformacao);
}

void TCaixaDialogo::CriarBotoes(const TDialogo& dialogo) {
  std::vector<framework::TBotaoDialogo> descritos = dialogo.Botoes;
  if (descritos.empty()) {
    framework::TBotaoDialogo ok;
    ok.Caption = "OK";
    ok.Padrao = true;
    descritos.push_back(ok);
  }
  QPushButton* padrao = nullptr;
  for (const auto& descrito : descritos) {
    // One role for all keeps the buttons in creation order.
    QPushButton* botao = addButton(ParaQt(descrito.Caption), QMessageBox::ActionRole);
    if (descrito.QuebraLinha)
      botao->setText(QuebrarCaption(ParaQt(descrito.Caption)));
    if (descrito.Altura)
      botao->setFixedHeight(*descrito.Altura);
    botoes_.push_back(botao);
    tipos_[botao] = descrito.Tipo;
    const bool ePadrao =
        dialogo.BotaoPadrao ? descrito.Tipo == *dialogo.BotaoPadrao : descrito.Padrao;
    if (ePadrao && !padrao)
      padrao = botao;
  }
  if (padrao) {
    setDefaultButton(padrao);
    // First in tab order, then the others in creation order.
    QWidget* anterior = padrao;
    for (QPushButton* botao : botoes_) {
      if (botao == padrao)
        continue;
      QWidget::setTabOrder(anterior, botao);
      anterior = botao;
    }
  }
  // Esc answers as the Cancel button, else No, else OK.
  for (TMsgDlgBtn candidato : {TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbOK}) {
    if (QPushButton* botao = Botao(candidato)) {
      setEscapeButton(botao);
      break;
    }
  }
}

void TCaixaDialogo::CriarFaixa(const std::string& texto) {
  // Outside the layout: placed in the room the layout keeps below the
  // buttons (ReservarFaixa) once the message box has its size
  // (PosicionarFaixa).
  faixa_ = new QFrame(this);
  faixa_->setObjectName(kNomeFaixa);
  faixa_->setFrameShape(QFrame::HLine);
  faixa_->setFrameShadow(QFrame::Plain);
  faixa_->setLineWidth(1);
  faixa_->setForegroundRole(QPalette::Dark);

  rotuloFaixa_ = new QLabel(ParaQt(texto), this);
  rotuloFaixa_->setObjectName(kNomeRotuloFaixa);
  rotuloFaixa_->setTextFormat(Qt::PlainText);
  QFont fonte(QStringLiteral("Arial"));
  fonte.setStyleHint(QFont::SansSerif);  // Arial's stand-in where it is not installed
  fonte.setPointSize(framework::kTamanhoFonteFaixaInformacao);
  rotuloFaixa_->setFont(fonte);
  QPalette cores = rotuloFaixa_->palette();
  cores.setColor(QPalette::WindowText, palette().color(QPalette::Dark));
  rotuloFaixa_->setPalette(cores);
  rotuloFaixa_->setToolTip(rotuloFaixa_->text());
  ReservarFaixa();
}

int TCaixaDialogo::AcrescimoFaixa() const {
  if (!rotuloFaixa_)
    return 0;
  // The line and the label, below the buttons with a little air: the box
  // grows by the described amount, or more when the label (its font fixed,
  // whatever the application's) needs it over the layout's own margin.
  const int necessario = 1 + rotuloFaixa_->sizeHint().height() + kFolgaFaixaInformacao;
  return std::max(framework::kAcrescimoFaixaInformacao, necessario - margemInferior_);
}

void TCaixaDialogo::ReservarFaixa() {
  QLayout* grade = layout();
  if (!rotuloFaixa_ || !grade || grade == gradeComFaixa_)
    return;
  // The message box makes its layout anew when its parts change: each new
  // one gets the room below the buttons, so the box sizes itself with the
  // strip and the buttons never reach into it.
  gradeComFaixa_ = grade;
  QMargins margens = grade->contentsMargins();
  margemInferior_ = margens.bottom();
  margens.setBottom(margemInferior_ + AcrescimoFaixa());
  grade->setContentsMargins(margens);
}

void TCaixaDialogo::PosicionarFaixa() {
  if (!rotuloFaixa_)
    return;
  ReservarFaixa();
  // The size the message box set for itself (the window system may report
  // it later).
  const QSize tamanho = minimumSize() == maximumSize() ? maximumSize() : size();
  const int margem = framework::kMargemFaixaInformacao;
  const int largura = tamanho.width() - 2 * margem;
  const int alturaRotulo = rotuloFaixa_->sizeHint().height();
  // The label ends at the bottom edge, the line lies just above it.
  const int topoRotulo = tamanho.height() - alturaRotulo;
  faixa_->setGeometry(margem, topoRotulo - 1, largura, 1);
  // Full width less the margins: a long folder is cut, never widens the box.
  rotuloFaixa_->setGeometry(margem, topoRotulo, largura, alturaRotulo);
  faixa_->raise();
  rotuloFaixa_->raise();
}

bool TCaixaDialogo::event(QEvent* evento) {
  // Before the message box sizes itself from a new layout.
  if (evento->type() == QEvent::LayoutRequest)
    ReservarFaixa();
  const bool tratado = QMessageBox::event(evento);
  if (evento->type() == QEvent::LayoutRequest)
    PosicionarFaixa();
  return tratado;
}

QPushButton* TCaixaDialogo::Botao(TMsgDlgBtn tipo) const {
  for (const auto& [botao, seu] : tipos_) {
    if (seu == tipo)
      return static_cast<QPushButton*>(botao);
  }
  return nullptr;
}

std::optional<TMsgDlgBtn> TCaixaDialogo::Escolhido() const {
  const auto it = tipos_.find(clickedButton());
  if (it == tipos_.end())
    return std::nullopt;
  return it->second;
}

void TCaixaDialogo::Posicionar() {
  QWidget* sobre = nullptr;
  if (posicao_ == framework::TPosicaoDialogo::CentroAplicacao) {
    sobre = principal_;
    if (!sobre || !sobre->isVisible()) {
      QWidget* ativa = QApplication::activeWindow();
      sobre = ativa != this ? ativa : nullptr;
    }
  }
  Centrar(*this, sobre);
}

void TCaixaDialogo::showEvent(QShowEvent* evento) {
  QMessageBox::showEvent(evento);
  PosicionarFaixa();
  Posicionar();
  if (QPushButton* padrao = defaultButton())
    padrao->setFocus(Qt::OtherFocusReason);
}

std::unique_ptr<TCaixaDialogo> TDialogosQt::Montar(const TDialogo& dialogo) const {
  return std::make_unique<TCaixaDialogo>(dialogo, principal_.data());
}

std::unique_ptr<QInputDialog> TDialogosQt::MontarEntrada(
    const framework::TEntradaTexto& entrada) const {
  std::unique_ptr<QInputDialog> caixa = std::make_unique<TCaixaEntrada>(principal_.data());
  caixa->setInputMode(QInputDialog::TextInput);
  caixa->setWindowTitle(ParaQt(entrada.Titulo));
  caixa->setLabelText(LinhasQt(entrada.Rotulo));
  caixa->setTextValue(ParaQt(entrada.ValorPadrao));
  caixa->setOkButtonText(QStringLiteral("OK"));
  caixa->setCancelButtonText(QStringLiteral("Cancelar"));
  return caixa;
}

TModalResult TDialogosQt::Mostrar(const TDialogo& dialogo) {
  const auto caixa = Montar(dialogo);
  caixa->exec();
  const auto escolhido = caixa->Escolhido();
  // Closed without a button (the window's close): as Cancel.
  return escolhido ? framework::ResultadoDoBotao(*escolhido) : TModalResult::mrCancel;
}

std::optional<std::string> TDialogosQt::PedirTexto(const framework::TEntradaTexto& entrada) {
  const auto caixa = MontarEntrada(entrada);
  if (caixa->exec() != QDialog::Accepted)
    return std::nullopt;
  return DeQt(caixa->textValue());
}

void TDialogosQt::AtivarPagina(framework::TComponente& pagina) {
  QWidget* widget = TFormularioQt::WidgetDe(pagina);
  if (!widget)
    return;
  auto* pilha = qobject_cast<QStackedWidget*>(widget->parentWidget());
  auto* abas = pilha ? qobject_cast<QTabWidget*>(pilha->parentWidget()) : nullptr;
  if (abas) {
    abas->setCurrentWidget(widget);
  } else if (pilha) {
    pilha->setCurrentWidget(widget);
  }
}

void TDialogosQt::Focar(framework::TComponente& componente) {
  if (QWidget* widget = TFormularioQt::WidgetDe(componente))
    widget->setFocus(Qt::OtherFocusReason);
}

std::vector<std::string> TDialogosQt::PapeisImpressoraPadrao() const {
  std::vector<std::string> papeis;
  const QPrinterInfo impressora = QPrinterInfo::defaultPrinter();
  if (impressora.isNull())
    return papeis;
  for (const QPageSize& papel : impressora.supportedPageSizes()) {
    papeis.push_back(DeQt(papel.name()));
  }
  return papeis;
}

}  // namespace vx::ui
