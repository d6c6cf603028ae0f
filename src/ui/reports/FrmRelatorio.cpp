/*
 * Builds the report option dialog and ends it with the action the user chose. CriarControles lays
 * out a caption banner, a radio group whose button ids are the indices of
 * framework::kOpcoesDialogo, and the confirm and cancel buttons in a grid. Confirmar and Cancelar
 * both go through Fechar, which stores the action and calls done(); accept and reject do nothing
 * while the dialog is visible, so its buttons and done() are what close it. Executar resets the
 * action to acCancelar before exec, so it returns whatever Fechar last stored during that showing.
 */
#include "ui/reports/FrmRelatorio.h"

#include "ui/FormularioQt.h"
#include "ui/TextoQt.h"

#include <QButtonGroup>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace vx::ui {

namespace {

// Column 0 of the button grid stretches and pushes the buttons to the right edge; OcultarCancelar
// moves confirm into the cancel column.
constexpr int kColunaConfirmar = 1;
constexpr int kColunaCancelar = 2;
constexpr int kLarguraMinimaBotao = 90;

// The object name is taken as Latin-1, while the caption and tooltip are converted with ParaQt.
QPushButton* NovoBotao(const char* nome, std::string_view caption, std::string_view hint,
                       QWidget* pai) {
  auto* botao = new QPushButton(ParaQt(caption), pai);
  botao->setObjectName(QString::fromLatin1(nome));
  botao->setToolTip(ParaQt(hint));
  return botao;
}

}  // namespace

TfrmRelatorio::TfrmRelatorio(QWidget* pai, framework::TVXLinguas* linguas) : QDialog(pai) {
  setObjectName(QStringLiteral("frmRelatorio"));
  setWindowTitle(ParaQt(framework::kCaptionDialogo));
  // No context help button; the close button stays (and is refused).
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // Controls must exist before translation, and translation must run before the widths below are
  // measured so they fit the translated captions.
  CriarControles();
  if (linguas != nullptr) {
    TraduzirFormulario(*linguas, *this);
  }
  // Both buttons as wide as the wider caption needs, so that confirm fits
  // cancel's place; the dialog keeps the size its controls ask for.
  const int largura = std::max(
      {kLarguraMinimaBotao, btnConfirmar->sizeHint().width(), btnCancelar->sizeHint().width()});
  btnConfirmar->setFixedWidth(largura);
  btnCancelar->setFixedWidth(largura);
  // Runs last, after the button widths are fixed, so the dialog's fixed size includes them.
  setFixedSize(sizeHint());
}

TfrmRelatorio::~TfrmRelatorio() = default;

void TfrmRelatorio::CriarControles() {
  auto* pilha = new QVBoxLayout(this);
  pilha->setContentsMargins(0, 0, 0, 8);

  // The header banner, with the dialog's caption.
  pnlCabecalho = new QFrame(this);
  pnlCabecalho->setObjectName(QStringLiteral("pnlCabecalho"));
  pnlCabecalho->setAutoFillBackground(true);
  QPalette cores = pnlCabecalho->palette();
  cores.setColor(QPalette::Window, QColor(0x1f, 0x3a, 0x5f));
  cores.setColor(QPalette::WindowText, Qt::white);
  pnlCabecalho->setPalette(cores);
  auto* faixa = new QHBoxLayout(pnlCabecalho);
  faixa->setContentsMargins(12, 10, 12, 10);
  lblCabecalho = new QLabel(ParaQt(framework::kCaptionDialogo), pnlCabecalho);
  lblCabecalho->setObjectName(QStringLiteral("lblCabecalho"));
  QFont fonte = lblCabecalho->font();
  fonte.setBold(true);
  fonte.setPointSizeF(fonte.pointSizeF() * 1.4);
  lblCabecalho->setFont(fonte);
  faixa->addWidget(lblCabecalho);
  pilha->addWidget(pnlCabecalho);

  // The options, a radio group: a group box holding only its radio buttons.
  rgTipoAcao = new QGroupBox(ParaQt(framework::kCaptionOpcoes), this);
  rgTipoAcao->setObjectName(QStringLiteral("rgTipoAcao"));
  auto* itens = new QVBoxLayout(rgTipoAcao);
  // Each radio's id in the group is its index in kOpcoesDialogo, so checkedId() returns that index
  // directly (the third option gives 2).
  fGrupoOpcoes = new QButtonGroup(this);
  fGrupoOpcoes->setExclusive(true);
  for (std::size_t i = 0; i < framework::kOpcoesDialogo.size(); ++i) {
    auto* opcao = new QRadioButton(ParaQt(framework::kOpcoesDialogo[i]), rgTipoAcao);
    opcao->setObjectName(QStringLiteral("rgTipoAcaoItem%1").arg(i));
    fGrupoOpcoes->addButton(opcao, static_cast<int>(i));
    itens->addWidget(opcao);
  }
  // An option is checked from the start, so Confirmar passes an option index rather than
  // checkedId's -1 for an empty group.
  Opcao(framework::acImprimirPadrao)->setChecked(true);
  auto* margem = new QVBoxLayout;
  margem->setContentsMargins(12, 4, 12, 4);
  margem->addWidget(rgTipoAcao);
  pilha->addLayout(margem);

  btnConfirmar =
      NovoBotao("btnConfirmar", framework::kCaptionConfirmar, framework::kHintConfirmar, this);
  btnConfirmar->setDefault(true);
  btnCancelar =
      NovoBotao("btnCancelar", framework::kCaptionCancelar, framework::kHintCancelar, this);
  fBotoes = new QGridLayout;
  fBotoes->setContentsMargins(12, 0, 12, 0);
  fBotoes->setColumnStretch(0, 1);
  fBotoes->addWidget(btnConfirmar, 0, kColunaConfirmar);
  fBotoes->addWidget(btnCancelar, 0, kColunaCancelar);
  pilha->addLayout(fBotoes);

  connect(btnConfirmar, &QPushButton::clicked, this, &TfrmRelatorio::Confirmar);
  connect(btnCancelar, &QPushButton::clicked, this, &TfrmRelatorio::Cancelar);
}

QRadioButton* TfrmRelatorio::Opcao(int indice) const {
  // button() returns null for an id not in the group; every button added is a QRadioButton, so the
  // cast matches.
  return static_cast<QRadioButton*>(fGrupoOpcoes->button(indice));
}

int TfrmRelatorio::OpcaoSelecionada() const {
  return fGrupoOpcoes->checkedId();
}

// Confirm takes cancel's column so it stays at the right edge; both buttons share one fixed width,
// so it fills the same space.
void TfrmRelatorio::OcultarCancelar() {
  btnCancelar->hide();
  fBotoes->removeWidget(btnCancelar);
  fBotoes->removeWidget(btnConfirmar);
  fBotoes->addWidget(btnConfirmar, 0, kColunaCancelar);
}

void TfrmRelatorio::SelecionarOpcao(int indice) {
  // A null result means the index is not in the group.
  QRadioButton* opcao = Opcao(indice);
  if (opcao == nullptr) {
    throw std::out_of_range("TfrmRelatorio: a opção " + std::to_string(indice) +
                            " não existe no grupo \"" + std::string(framework::kCaptionOpcoes) +
                            "\"");
  }
  opcao->setChecked(true);
}

// exec() returns only after Fechar or a direct done(); a done() from elsewhere leaves the
// acCancelar set here.
int TfrmRelatorio::Executar() {
  fTipoAcao = framework::acCancelar;
  exec();
  return fTipoAcao;
}

void TfrmRelatorio::Confirmar() {
  Fechar(OpcaoSelecionada());
}

void TfrmRelatorio::Cancelar() {
  Fechar(framework::acCancelar);
}

// done() does not pass through the accept/reject overrides, so it closes the dialog while it is
// shown; only acCancelar maps to Rejected, and any option index maps to Accepted.
void TfrmRelatorio::Fechar(int acao) {
  fTipoAcao = acao;
  done(acao == framework::acCancelar ? QDialog::Rejected : QDialog::Accepted);
}

void TfrmRelatorio::accept() {
  // Once hidden, for example after a non-modal show has ended, the call goes through to QDialog.
  if (isVisible()) {
    return;  // only the buttons close it
  }
  QDialog::accept();
}

void TfrmRelatorio::reject() {
  // Esc and the window's close button come here; refused while shown.
  if (isVisible()) {
    return;
  }
  QDialog::reject();
}

std::unique_ptr<framework::TDialogoOpcoesRelatorio> CriarDialogoRelatorioQt(
    QWidget* pai, framework::TVXLinguas* linguas) {
  return std::make_unique<TfrmRelatorio>(pai, linguas);
}

}  // namespace vx::ui
