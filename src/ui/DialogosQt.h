#pragma once

// The framework's dialogs drawn with Qt: a TDialogo becomes a QMessageBox
// with the icon of its kind, its title and text, its buttons in creation
// order with their captions (accelerators included), the default button
// first in tab order and focused, and the information strip at the bottom;
// it is centred as the description says and answers with the button
// pressed.

#include "vxframework/services/VXDialogos.h"

#include <QLayout>
#include <QMessageBox>
#include <QPointer>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QFrame;
class QInputDialog;
class QLabel;
class QWidget;

namespace vx::ui {

// The message box of one dialog: which button is which, and the strip.
class TCaixaDialogo : public QMessageBox {
  Q_OBJECT

 public:
  static constexpr const char* kNomeFaixa = "FaixaInformacao";
  static constexpr const char* kNomeRotuloFaixa = "RotuloFaixaInformacao";
  // Pixels at least between the buttons' bottom edge and the strip's line.
  static constexpr int kFolgaFaixaInformacao = 4;

  TCaixaDialogo(const framework::TDialogo& dialogo, QWidget* principal);

  // The button drawn for a kind, or none.
  QPushButton* Botao(framework::TMsgDlgBtn tipo) const;
  // The buttons in creation order.
  const std::vector<QPushButton*>& Botoes() const { return botoes_; }
  QLabel* RotuloFaixa() const { return rotuloFaixa_; }
  // The one-pixel line above it.
  QFrame* LinhaFaixa() const { return faixa_; }
  // How much taller the strip makes the box: the described growth, or what
  // the line and the label need below the buttons when that is more.
  int AcrescimoFaixa() const;
  // How the dialog was closed: the kind of the button clicked (the escape
  // button's when it was closed with Esc), none before.
  std::optional<framework::TMsgDlgBtn> Escolhido() const;
  // Centres the dialog as its description says and keeps its left and top
  // edges on the desktop (done again when it is shown, at its final size).
  void Posicionar();

 protected:
  void showEvent(QShowEvent* evento) override;
  bool event(QEvent* evento) override;

 private:
  void CriarBotoes(const framework::TDialogo& dialogo);
  void CriarFaixa(const std::string& texto);
  void ReservarFaixa();
  void PosicionarFaixa();

  framework::TPosicaoDialogo posicao_;
  QPointer<QWidget> principal_;
  std::vector<QPushButton*> botoes_;
  std::map<QAbstractButton*, framework::TMsgDlgBtn> tipos_;
  QFrame* faixa_ = nullptr;
  QLabel* rotuloFaixa_ = nullptr;
  QPointer<QLayout> gradeComFaixa_;  // the layout whose margin holds the strip
  int margemInferior_ = 0;           // its bottom margin before
};

// A caption longer than kMaxCaptionSemQuebra characters (the "&" not
// counted) broken into two lines at the blank that leaves the longer line
// shortest; a caption without a blank stays whole.
QString QuebrarCaption(const QString& caption);

class TDialogosQt : public framework::TDialogos {
 public:
  // principal: the application's main form, over which dialogs are centred
  // (none: the active window, else the screen). Not owned.
  explicit TDialogosQt(QWidget* principal = nullptr) : principal_(principal) {}

  void SetPrincipal(QWidget* principal) { principal_ = principal; }

  // The message box of a dialog, ready to be shown.
  std::unique_ptr<TCaixaDialogo> Montar(const framework::TDialogo& dialogo) const;
  // The input box of an input dialog.
  std::unique_ptr<QInputDialog> MontarEntrada(const framework::TEntradaTexto& entrada) const;

  framework::TModalResult Mostrar(const framework::TDialogo& dialogo) override;
  std::optional<std::string> PedirTexto(const framework::TEntradaTexto& entrada) override;
  // Through the widgets of live forms mapped for translation (TFormularioQt).
  void AtivarPagina(framework::TComponente& pagina) override;
  void Focar(framework::TComponente& componente) override;
  std::vector<std::string> PapeisImpressoraPadrao() const override;

 private:
  QPointer<QWidget> principal_;
};

}  // namespace vx::ui
