#pragma once

// The desk's window: one page per screen of the controller (configuration,
// branches, filter, log, queue). Widgets only: every read and write goes
// through TControladorDesk, every text through the routine's translation (the
// captions by translating the live form) and every message through its
// dialogs. Widgets carry object names, so tests
// and screenshots can find them.

#include "ui/ModeloMemTable.h"

#include <QMainWindow>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;

namespace vx::framework {
class TDataSetPesquisa;
class TPesquisar;
class TRelatorio;
class TVXLinguas;
}  // namespace vx::framework

namespace vx::ui {
class TPesquisarEditButton;
}

namespace vx::desk {

class TControladorDesk;
class TVisorResposta;
struct TFiltroLog;

class TJanelaDesk : public QMainWindow {
 public:
  // Neither is owned; both must outlive the window.
  TJanelaDesk(TControladorDesk& controlador, framework::TVXLinguas& linguas,
              QWidget* parent = nullptr);
  ~TJanelaDesk() override;

  // Reads every page from the database again.
  void Recarregar();

  // The print dialogue the window's reports go through (not owned); none,
  // the default: the process's, made with the desk's toolkit.
  void SetEmissao(framework::TRelatorio* emissao) { femissao = emissao; }

  QTabWidget* Paginas() const { return fpaginas; }
  ui::TModeloMemTable* ModeloLog() const { return fmodeloLog; }
  ui::TModeloMemTable* ModeloFila() const { return fmodeloFila; }

 private:
  QWidget* PaginaConfiguracao();
  QWidget* PaginaFiliais();
  QWidget* PaginaFiltro();
  QWidget* PaginaLog();
  QWidget* PaginaFila();

  // The search behind a code field of the filter page.
  struct TPesquisaCodigos;
  enum class TCodigos { Filiais, Veiculos, Cfops };
  // A code field with multi-selection over its search, placed at row `linha`
  // of `pai`.
  ui::TPesquisarEditButton* CampoCodigos(QWidget& pai, TCodigos codigos, const char* nome,
                                         int linha);

  void CarregarConfiguracao();
  void GravarConfiguracao();
  void CarregarFiliais();
  void GravarFiliais();
  void CarregarFiltro();
  void GravarFiltro();
  // The log page's period, branches and choice of rows.
  TFiltroLog FiltroDoLog() const;
  void PesquisarLog();
  // The report of the period's endorsements, through the framework's print
  // dialogue.
  void ImprimirAverbacoes();
  void MostrarResposta();
  void Reenviar();
  void PreencherSeguro();
  void CarregarFila();

  // Runs an action of the controller, showing a refusal as a warning and a
  // database failure as an error. True when it went through.
  template <class F>
  bool Executar(F&& acao);
  // A text shown at once in the routine's language (messages, hints, the
  // grids' titles).
  QString T(const char* texto) const;
  // A caption as written, in Portuguese: the form's translation translates
  // it with the window.
  static QString S(const char* texto);
  QCheckBox* Marca(const char* nome, const char* texto);
  QPushButton* Botao(const char* nome, const char* texto);
  // Under a page whose fields the user may not change: says so (nome: the
  // label's object name).
  QLabel* AvisoSomenteLeitura(const char* nome, const char* texto);
  // The selected row of the log grid, or -1.
  int LinhaDoLog() const;

  TControladorDesk& fcontrolador;
  framework::TVXLinguas& flinguas;
  framework::TRelatorio* femissao = nullptr;
  QTabWidget* fpaginas = nullptr;

  QLineEdit* fedEndereco = nullptr;
  QLineEdit* fedUsuario = nullptr;
  QLineEdit* fedSenha = nullptr;
  QLineEdit* fedIntervalo = nullptr;
  QLabel* flbUltimoSincronismo = nullptr;

  QTableWidget* fgradeFiliais = nullptr;

  std::vector<std::unique_ptr<TPesquisaCodigos>> fpesquisas;
  ui::TPesquisarEditButton* fedFiliais = nullptr;
  ui::TPesquisarEditButton* fedVeiculos = nullptr;
  ui::TPesquisarEditButton* fedCfops = nullptr;
  QCheckBox* fckNfe = nullptr;
  QCheckBox* fckCte = nullptr;
  QCheckBox* fckCanceladas = nullptr;
  QCheckBox* fckSimplesRemessa = nullptr;
  QCheckBox* fckCif = nullptr;
  QCheckBox* fckFob = nullptr;
  QCheckBox* fckTerceiros = nullptr;
  QCheckBox* fckRemetente = nullptr;
  QCheckBox* fckDestinatario = nullptr;
  QCheckBox* fckSemTransporte = nullptr;
  QLineEdit* fedNotaInicial = nullptr;
  QLineEdit* fedNotaFinal = nullptr;
  QLineEdit* fedCarInicial = nullptr;
  QLineEdit* fedCarFinal = nullptr;
  QLineEdit* fedTransacao = nullptr;

  QDateEdit* fdtInicio = nullptr;
  QDateEdit* fdtFim = nullptr;
  ui::TPesquisarEditButton* fedFiliaisLog = nullptr;
  QComboBox* fcbLinhas = nullptr;
  QTableView* fgradeLog = nullptr;
  ui::TModeloMemTable* fmodeloLog = nullptr;
  // What the grid holds: its rows, or that the filter was refused.
  QLabel* flbSituacaoLog = nullptr;
  TVisorResposta* fvisorResposta = nullptr;

  QTableView* fgradeFila = nullptr;
  ui::TModeloMemTable* fmodeloFila = nullptr;
};

}  // namespace vx::desk
