#pragma once

// The desk's window: one page per screen of the controller (configuration,
// branches, filter, log, queue). Widgets only: every read and write goes
// through TControladorDesk, every text through the routine's translation and
// every message through its dialogs. Widgets carry object names, so tests
// and screenshots can find them.

#include <QMainWindow>

#include <string>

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
class TVXLinguas;
}

namespace vx::desk {

class TControladorDesk;
class TModeloTabela;

class TJanelaDesk : public QMainWindow {
 public:
  // Neither is owned; both must outlive the window.
  TJanelaDesk(TControladorDesk& controlador, framework::TVXLinguas& linguas,
              QWidget* parent = nullptr);

  // Reads every page from the database again.
  void Recarregar();

  QTabWidget* Paginas() const { return fpaginas; }
  TModeloTabela* ModeloLog() const { return fmodeloLog; }
  TModeloTabela* ModeloFila() const { return fmodeloFila; }

 private:
  QWidget* PaginaConfiguracao();
  QWidget* PaginaFiliais();
  QWidget* PaginaFiltro();
  QWidget* PaginaLog();
  QWidget* PaginaFila();

  void CarregarConfiguracao();
  void GravarConfiguracao();
  void CarregarFiliais();
  void GravarFiliais();
  void CarregarFiltro();
  void GravarFiltro();
  void PesquisarLog();
  void MostrarResposta();
  void Reenviar();
  void PreencherSeguro();
  void CarregarFila();

  // Runs an action of the controller, showing a refusal as a warning and a
  // database failure as an error. True when it went through.
  template <class F>
  bool Executar(F&& acao);
  QString T(const char* texto) const;
  // The translation as a label's caption.
  QString Rotulo(const char* texto) const;
  QCheckBox* Marca(const char* nome, const char* texto);
  QPushButton* Botao(const char* nome, const char* texto);
  // The selected row of the log grid, or -1.
  int LinhaDoLog() const;

  TControladorDesk& fcontrolador;
  framework::TVXLinguas& flinguas;
  QTabWidget* fpaginas = nullptr;

  QLineEdit* fedEndereco = nullptr;
  QLineEdit* fedUsuario = nullptr;
  QLineEdit* fedSenha = nullptr;
  QLineEdit* fedIntervalo = nullptr;
  QLabel* flbUltimoSincronismo = nullptr;

  QTableWidget* fgradeFiliais = nullptr;

  QLineEdit* fedFiliais = nullptr;
  QLineEdit* fedVeiculos = nullptr;
  QLineEdit* fedCfops = nullptr;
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
  QLineEdit* fedFiliaisLog = nullptr;
  QComboBox* fcbLinhas = nullptr;
  QTableView* fgradeLog = nullptr;
  TModeloTabela* fmodeloLog = nullptr;
  QPlainTextEdit* fmmResposta = nullptr;

  QTableView* fgradeFila = nullptr;
  TModeloTabela* fmodeloFila = nullptr;
};

}  // namespace vx::desk
