#pragma once

// The report outputs that need widgets: the preview window on the engine's
// view (pages, zoom, text search, printing, PDF file, e-mail) and the
// printer (the system's print dialog, then the engine's print renderer).
// The user interface registers them as the reports' interactive output
// (RegistrarSaidaInterativaQt), so that "screen" and "printer" work.
//
// Every print, PDF or e-mail renders the report afresh (the engine's print
// renderer moves what it draws), and the preview then shows a new
// rendering of its own.

// moc does not parse the C++20 library headers these reach.
#ifndef Q_MOC_RUN
#include "vxframework/reports/Relatorio.h"
#endif

#include <QDialog>
#include <QPrinter>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class KReportView;
class ORODocument;
class QComboBox;
class QGraphicsView;
class QLabel;
class QLineEdit;
class QAction;
class QToolBar;

namespace vx::framework {
class TMotorRelatorio;
class TSaidaInterativa;
class TVXLinguas;
}  // namespace vx::framework

namespace vx::ui {

// Starts a program: argumentos[0] looked up in PATH, the rest its
// arguments, no shell in between. Throws std::runtime_error when it cannot
// be started.
using TLancadorPrograma = std::function<void(const std::vector<std::string>& argumentos)>;
// The launcher of the desktop: posix_spawnp, the child reaped by a thread
// of its own (the program it starts, a mail client, may run for long).
void LancarPrograma(const std::vector<std::string>& argumentos);

// The printer named `nome`, or the system's default when it is empty.
using TFabricaImpressora = std::function<std::unique_ptr<QPrinter>(const QString& nome)>;
std::unique_ptr<QPrinter> CriarImpressora(const QString& nome);

// What the outputs reach outside themselves; tests put their own in.
struct TAmbienteSaida {
  TLancadorPrograma Lancador = LancarPrograma;
  TFabricaImpressora FabricaImpressora = CriarImpressora;
  // Where errors are shown (not owned); none: a translation component of
  // the outputs' own on the process's dialogs.
  framework::TVXLinguas* Linguas = nullptr;
};

// The program that mails a file, with its arguments.
inline constexpr const char* kProgramaEmail = "xdg-email";
inline constexpr const char* kOpcaoAnexo = "--attach";

// The system's print dialog on `impressora`, pages 1 to `paginas`; true when
// the user accepted it.
bool MostrarDialogoImpressao(QPrinter& impressora, int paginas, QWidget* pai);

// The preview window. Its tool bar's buttons: kBotao... below; the zoom
// list offers the page's width, the whole page and percentages; the search
// box finds the next page (after the one shown, wrapping round to the
// first) whose text has the text, in any letter case.
class TfrmPreviewRelatorio : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kBotaoPrimeira = "Primeira";
  static constexpr const char* kBotaoAnterior = "Anterior";
  static constexpr const char* kBotaoProxima = "Próxima";
  static constexpr const char* kBotaoUltima = "Última";
  static constexpr const char* kBotaoPesquisar = "Pesquisar";
  static constexpr const char* kBotaoImprimir = "Imprimir";
  static constexpr const char* kBotaoSalvarPdf = "Salvar PDF";
  static constexpr const char* kBotaoEmail = "E-mail";
  static constexpr const char* kBotaoFechar = "Fechar";
  static constexpr const char* kZoomLarguraPagina = "Largura da página";
  static constexpr const char* kZoomPaginaInteira = "Página inteira";
  static constexpr const char* kTextoNaoEncontrado = "Texto não encontrado: %s";

  // Renders `motor` (which must outlive the window) for the first time;
  // throws ERelatorio when the engine cannot.
  TfrmPreviewRelatorio(framework::TMotorRelatorio& motor,
                       const framework::TConfiguracaoImpressao& configuracao,
                       std::string nomeDocumento, TAmbienteSaida ambiente = {},
                       QWidget* pai = nullptr);
  ~TfrmPreviewRelatorio() override;

  // Shows it as the settings say (maximised or not): modally, or not for a
  // look at it from a program of its own.
  void Executar();
  void Mostrar();

  int PaginaAtual() const;
  int TotalPaginas() const;
  QString RotuloPaginas() const;
  void IrParaPagina(int pagina);

  // The zoom: the engine's page scaled by Escala().
  void SetZoom(framework::TZoomPreview zoom, int percentual = 100);
  double Escala() const;
  QGraphicsView& Visao() const;

  QLineEdit& CaixaPesquisa() const { return *fPesquisa; }
  // Moves to the next page holding `texto` and returns true; false (saying
  // so) when no page has it.
  bool Pesquisar(const QString& texto);

  // What the buttons do; a failure is shown as an error and the preview
  // goes on. Imprimir: the system's print dialog on the default printer,
  // then the print. SalvarPdf: a file dialog proposing the document's name
  // + ".pdf". EnviarEmail: the PDF, named as the settings' ArquivoEmail,
  // in a new folder only the user can read, handed to "xdg-email --attach"
  // (the folder stays: the mail client reads the file when it pleases).
  void Imprimir();
  void SalvarPdf();
  void EnviarEmail();
  // The file the last e-mail handed to the mail client.
  const std::string& UltimoAnexo() const { return fUltimoAnexo; }

  // The rendering the view shows.
  const ORODocument* Documento() const { return fDocumento; }

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  QAction* Acao(QToolBar& barra, const char* texto, const char* nome);
  void MontarZoom();
  void AplicarZoom();
  void Atualizar();
  // Shows a new rendering, on the page shown before.
  void Renderizar();
  void Erro(const char* mensagem, const std::exception& causa);
  framework::TVXLinguas& Linguas();
  // `nome` as a file name of the folder it is put in.
  static QString NomeArquivo(QString nome);

  framework::TMotorRelatorio& fMotor;
  framework::TConfiguracaoImpressao fConfiguracao;
  std::string fNomeDocumento;
  TAmbienteSaida fAmbiente;
  std::unique_ptr<framework::TVXLinguas> fLinguasProprias;
  ORODocument* fDocumento = nullptr;
  KReportView* fVisao = nullptr;
  QAction* fPrimeira = nullptr;
  QAction* fAnterior = nullptr;
  QAction* fProxima = nullptr;
  QAction* fUltima = nullptr;
  QLabel* fPaginas = nullptr;
  QComboBox* fZoom = nullptr;
  QLineEdit* fPesquisa = nullptr;
  framework::TZoomPreview fModoZoom = framework::TZoomPreview::LarguraPagina;
  int fPercentual = 100;
  std::string fUltimoAnexo;
};

// The outputs on the widgets: the preview window ("screen") and the
// printer ("printer": the one named, unless empty or "Default" in any
// letter case, then the system's default; the print dialog first when the
// settings ask for it, and nothing printed when it is cancelled).
std::unique_ptr<framework::TSaidaInterativa> CriarSaidaInterativaQt(TAmbienteSaida ambiente = {});
// Makes these the outputs of every report of the process.
void RegistrarSaidaInterativaQt(TAmbienteSaida ambiente = {});

}  // namespace vx::ui
