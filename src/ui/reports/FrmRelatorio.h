#pragma once

// TfrmRelatorio, the option dialog of the print dialogue (TRelatorio::Emitir):
// a header banner with the caption "Impressão", the radio group "Opções"
// with the four actions (print the standard layout, print the customised
// one, edit it, restore it from the standard one) and the buttons
// "C&onfirmar" and "&Cancelar".
//
// It closes only through its two buttons: Esc, the window's close button,
// accept() and reject() are refused while it is shown. done() still ends it
// (for the code that owns it); the action is then -1.
//
// It can be shown non-modally as well (show()), e.g. for a picture of it;
// the buttons then hide it with the action set.

// moc does not parse the C++20 library headers these reach.
#ifndef Q_MOC_RUN
#include "vxframework/reports/Relatorio.h"
#endif

#include <QDialog>

#include <memory>

class QButtonGroup;
class QFrame;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace vx::framework {
class TVXLinguas;
}

namespace vx::ui {

class TfrmRelatorio : public QDialog, public framework::TDialogoOpcoesRelatorio {
  Q_OBJECT

 public:
  // `linguas`: the translation component the texts go through (not kept);
  // none leaves them in Portuguese.
  explicit TfrmRelatorio(QWidget* pai = nullptr, framework::TVXLinguas* linguas = nullptr);
  ~TfrmRelatorio() override;

  // TDialogoOpcoesRelatorio
  void OcultarCancelar() override;
  // Throws std::out_of_range for an index outside the radio group.
  void SelecionarOpcao(int indice) override;
  // Modal; every showing starts with the action -1, so a dialog ended by
  // other means than its buttons answers "cancel".
  int Executar() override;

  // The action the last button set: the option's index, -1 for cancel.
  int TipoAcao() const { return fTipoAcao; }
  // The index of the checked option.
  int OpcaoSelecionada() const;

  // The buttons' actions.
  void Confirmar();
  void Cancelar();

  void accept() override;
  void reject() override;

  // The controls, named as the form names them.
  QFrame* pnlCabecalho = nullptr;
  QLabel* lblCabecalho = nullptr;
  QGroupBox* rgTipoAcao = nullptr;
  QPushButton* btnConfirmar = nullptr;
  QPushButton* btnCancelar = nullptr;

  // The radio buttons of rgTipoAcao, in index order.
  QRadioButton* Opcao(int indice) const;

 private:
  void CriarControles();
  void Fechar(int acao);

  int fTipoAcao = framework::acCancelar;
  QButtonGroup* fGrupoOpcoes = nullptr;
  QGridLayout* fBotoes = nullptr;
};

// The dialog TRelatorio shows (TRelatorio::SetFabricaDialogo), over `pai`,
// its texts through `linguas` when given.
std::unique_ptr<framework::TDialogoOpcoesRelatorio> CriarDialogoRelatorioQt(
    QWidget* pai, framework::TVXLinguas* linguas = nullptr);

}  // namespace vx::ui
