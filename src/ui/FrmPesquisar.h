#pragma once

// TfrmPesquisar, the search dialog of TPesquisar: the user picks a search
// variant ("Classificação"), types a value in the editor the variant's type
// chooses, searches, looks at the rows in the grid, ticks rows when several
// may be chosen, and confirms. Searches run through the owning TPesquisar
// (Find); the dialog itself runs no SQL.
//
// Keys: Enter moves to the next control, and searches while a value editor
// has the focus; F3 searches; Esc cancels. In the grid: Space ticks (multi-
// selection), Enter ticks (multi-selection) and confirms, a double click the
// same; a click on a column header makes that column the incremental-search
// column.

// moc does not parse the C++20 library headers these reach.
#ifndef Q_MOC_RUN
#include "vxframework/search/DialogoPesquisa.h"
#include "vxframework/search/RegrasDialogoPesquisa.h"
#endif

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPagedPaintDevice;
class QPrintPreviewDialog;
class QPushButton;
class QStackedWidget;

namespace vx::framework {
class TPesquisar;
class TVXLinguas;
}  // namespace vx::framework

namespace vx::ui {

class TFiltroColunas;
class TGradePesquisa;
class TLinhaFiltro;
class TModeloMemTable;

class TfrmPesquisar : public QDialog, public framework::TDialogoPesquisa {
  Q_OBJECT

 public:
  static constexpr const char* kCaptionImpressao = "Relatório";
  // The check column of multi-selection.
  static constexpr const char* kCaptionSelecionado = "Sel.";

  // Throws std::invalid_argument "Sr. programador, Create do TfrmPesquisar
  // deve receber um TPesquisar como parâmetro." without a search component.
  explicit TfrmPesquisar(framework::TPesquisar* dono, QWidget* parent = nullptr);
  ~TfrmPesquisar() override;

  // Makes TfrmPesquisar the dialog every TPesquisar of the process shows.
  static void RegistrarComoPadrao();

  // TDialogoPesquisa
  void Preparar(const framework::TDadosDialogoPesquisa& dados) override;
  // Shows the dialog modally. An error of a search is shown in an error box
  // ("Erro ao executar o comando SQL." translated, CR LF and the error's
  // message) and the dialog stays open; no error leaves the dialog's event
  // handlers.
  framework::TResultadoDialogoPesquisa Execute() override;
  void SoltarTeclaCtrl() override;

  QString MensagemAviso() const;
  framework::TPesquisar& Pesquisa() const { return fPesquisa; }

  // The actions behind the buttons, for the keys and for tests.
  void Pesquisar();
  void InverterSelecao();
  void ConfirmarEscolha();
  void SetRecursosAnalise(bool ativo);
  // The print preview of the grid (caption "Relatório"), not yet shown.
  std::unique_ptr<QPrintPreviewDialog> CriarVisualizacaoImpressao();
  // Draws the grid's rows (as filtered) onto a printer's pages; the number of pages.
  int DesenharImpressao(QPagedPaintDevice& dispositivo) const;
  // The editor of the chosen variant's type, in use.
  framework::TEditorChave EditorEmUso() const { return editorEmUso_; }
  QWidget* ComponenteChave() const { return FComponenteChave; }
  // The search value as typed in the editor in use.
  QString TextoChave() const;

 protected:
  void keyPressEvent(QKeyEvent* evento) override;

 private:
  void CriarControles();
  void MudarIndice(int posicao);
  void AtualizarBotoes();
  // The dataset's rows (and, without the component's columns, its columns)
  // in the grid afresh.
  void MostrarLinhas();
  void AlternarMarcaAtual();
  void ConfirmarPelaGrade();
  void LinhaAtualMudou();
  void FocoMudou(QWidget* novo);
  void EnterNoFormulario();
  // Every entry point from Qt runs through here: an error is shown and stops.
  void Proteger(const std::function<void()>& acao);
  void Traduzir();
  framework::TVXLinguas& Linguas();
  void Avisar(std::string_view mensagem);

  framework::TPesquisar& fPesquisa;
  framework::TDadosDialogoPesquisa dados_;
  std::unique_ptr<framework::TVXLinguas> linguasLocal_;
  framework::TResultadoDialogoPesquisa resultado_;
  bool fSaiuOK = false;
  bool fTraduziuForm = false;
  framework::TEditorChave editorEmUso_ = framework::TEditorChave::Texto;
  // The picked codes kept from search to search (MarcarSelecionados).
  std::optional<framework::TEscolhaMantida> escolha_;
  QMetaObject::Connection focoMudou_;

 public:
  // The controls, named as the form names them.
  QLabel* lblTitulo = nullptr;
  QLabel* lblIndice = nullptr;
  QComboBox* cbxIndice = nullptr;
  QLabel* lblChave = nullptr;
  QStackedWidget* pnlChave = nullptr;
  QLineEdit* edtChave = nullptr;
  QLineEdit* intChave = nullptr;
  QLineEdit* douChave = nullptr;
  QDateEdit* dtaChave = nullptr;
  QWidget* FComponenteChave = nullptr;
  QAction* actPesquisar = nullptr;
  QPushButton* btnPesquisar = nullptr;
  TGradePesquisa* dbgLocal = nullptr;
  TModeloMemTable* modelo = nullptr;
  TFiltroColunas* filtro = nullptr;
  TLinhaFiltro* linhaFiltro = nullptr;
  QCheckBox* chkUtilizaRecursosGridteste = nullptr;
  QGroupBox* gbAviso = nullptr;
  QLabel* lblAviso = nullptr;
  QPushButton* btnConfirmar = nullptr;
  QPushButton* btnCancelar = nullptr;
  QPushButton* btnImprimir = nullptr;
  QFrame* sepInverterSelecao = nullptr;
  QPushButton* btnInverterSelecao = nullptr;
  QPushButton* btnCadastro = nullptr;
};

}  // namespace vx::ui
