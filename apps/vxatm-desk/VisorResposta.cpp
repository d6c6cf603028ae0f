/*
 * Builds the read-only answer view and its find bar, and runs the searches. Mostrar loads indented
 * text and Limpar empties it. The find field, both buttons and three view-wide shortcuts all lead
 * to Localizar, which moves the text box's selection and sets or clears the message label beside
 * the field. That label is shared state: a new text, an edited search string or a successful find
 * clears it.
 */
#include "VisorResposta.h"

#include "CamposDesk.h"
#include "RespostaIndentada.h"
#include "ui/TextoQt.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace vx::desk {

namespace {

// Enter finds the next occurrence, Shift+Enter the previous one.
class TCampoLocalizar : public QLineEdit {
 public:
  // Keeps a reference to the view it steers. It lives as a child inside that view's layout, so it
  // cannot outlive it.
  explicit TCampoLocalizar(TVisorResposta& visor) : fvisor(visor) {}

 protected:
  // Return and Enter are accepted here and never reach QLineEdit, so the field's own Enter
  // handling does not run; Shift picks a backward search. Every other key is typed normally.
  void keyPressEvent(QKeyEvent* evento) override {
    if (evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter) {
      fvisor.Localizar(evento->modifiers().testFlag(Qt::ShiftModifier));
      evento->accept();
      return;
    }
    QLineEdit::keyPressEvent(evento);
  }

 private:
  TVisorResposta& fvisor;
};

}  // namespace

// The widgets are made without a parent and are adopted by this view when the layouts below are
// installed on it.
TVisorResposta::TVisorResposta(const QString& naoEncontrado, const QString& vazio, QWidget* parent)
    : QWidget(parent), fnaoEncontrado(naoEncontrado) {
  setObjectName("VisorResposta");
  ftexto = new QPlainTextEdit;
  ftexto->setObjectName("mmResposta");
  ftexto->setReadOnly(true);
  AparenciaSomenteLeitura(*ftexto);
  // Indentation lines up in a fixed-width font; long lines scroll.
  ftexto->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  ftexto->setLineWrapMode(QPlainTextEdit::NoWrap);
  ftexto->setPlaceholderText(vazio);

  fedLocalizar = new TCampoLocalizar(*this);
  fedLocalizar->setObjectName("edLocalizarResposta");
  fedLocalizar->setClearButtonEnabled(true);
  fbtAnterior = new QPushButton(QString::fromUtf8("Anterior"));
  fbtAnterior->setObjectName("btAnteriorResposta");
  fbtProximo = new QPushButton(QString::fromUtf8("Próximo"));
  fbtProximo->setObjectName("btProximoResposta");
  flbLocalizar = new QLabel;
  flbLocalizar->setObjectName("lbLocalizarResposta");
  auto* lbRotulo = new QLabel(QString::fromUtf8("Localizar:"));
  lbRotulo->setBuddy(fedLocalizar);
  connect(fbtProximo, &QPushButton::clicked, this, [this] { Localizar(false); });
  connect(fbtAnterior, &QPushButton::clicked, this, [this] { Localizar(true); });
  // A new search string drops the old "not found" message, which belonged to the previous string.
  connect(fedLocalizar, &QLineEdit::textChanged, this, [this] { flbLocalizar->clear(); });

  // Anywhere in the view: Ctrl+F to the find field, F3 / Shift+F3 to the
  // next and previous occurrence.
  const auto atalho = [this](const QKeySequence& teclas, auto&& acao) {
    auto* a = new QShortcut(teclas, this);
    // The shortcuts fire only while the focus is inside this view, so other widgets in the same
    // window keep those keys.
    a->setContext(Qt::WidgetWithChildrenShortcut);
    connect(a, &QShortcut::activated, this, acao);
  };
  atalho(QKeySequence::Find, [this] { FocarLocalizar(); });
  atalho(QKeySequence(Qt::Key_F3), [this] { Localizar(false); });
  atalho(QKeySequence(QStringLiteral("Shift+F3")), [this] { Localizar(true); });

  auto* barra = new QHBoxLayout;
  barra->setContentsMargins(0, 0, 0, 0);
  barra->addWidget(lbRotulo);
  barra->addWidget(fedLocalizar, 1);
  barra->addWidget(fbtAnterior);
  barra->addWidget(fbtProximo);
  barra->addWidget(flbLocalizar, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(ftexto);
  layout->addLayout(barra);
}

void TVisorResposta::Mostrar(const std::string& resposta) {
  // The answer is indented first and converted afterwards, so IndentarXml works on the stored
  // std::string.
  QString texto = ui::ParaQt(IndentarXml(resposta));
  // The box breaks lines at LF; a stored CR would show as a blank box.
  texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // The order matters: replacing CR alone first would turn "a\r\nb" into "a\n\nb" and add a blank
  // line.
  texto.replace(QChar('\r'), QChar('\n'));
  ftexto->setPlainText(texto);
  // A message left from an earlier search would not describe the new text.
  flbLocalizar->clear();
}

void TVisorResposta::Limpar() {
  ftexto->clear();
  flbLocalizar->clear();
}

// No case flag is passed, so the search ignores letter case. It starts from the current cursor, so
// after a find with the selected hit it continues past that hit.
bool TVisorResposta::Localizar(bool paraTras) {
  const QString procurado = fedLocalizar->text();
  // An empty search string finds nothing and shows no message.
  if (procurado.isEmpty()) {
    flbLocalizar->clear();
    return false;
  }
  const QTextDocument::FindFlags sentido =
      paraTras ? QTextDocument::FindBackward : QTextDocument::FindFlags();
  QTextDocument* documento = ftexto->document();
  QTextCursor achado = documento->find(procurado, ftexto->textCursor(), sentido);
  if (achado.isNull()) {
    // Round again from the other end.
    QTextCursor ponta(documento);
    ponta.movePosition(paraTras ? QTextCursor::End : QTextCursor::Start);
    achado = documento->find(procurado, ponta, sentido);
  }
  if (achado.isNull()) {
    AvisoLocalizar(false);
    return false;
  }
  ftexto->setTextCursor(achado);
  ftexto->ensureCursorVisible();
  AvisoLocalizar(true);
  return true;
}

void TVisorResposta::AvisoLocalizar(bool encontrado) {
  // On success an empty string clears the label.
  flbLocalizar->setText(encontrado ? QString() : fnaoEncontrado);
}

void TVisorResposta::FocarLocalizar() {
  fedLocalizar->setFocus(Qt::ShortcutFocusReason);
  // Selecting the field's text lets typing replace the old search string.
  fedLocalizar->selectAll();
}

}  // namespace vx::desk
