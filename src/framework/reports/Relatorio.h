#pragma once

// TRelatorio, the routine framework's one object for printing reports: the
// print dialogue of a routine's report (its standard layout, the customised
// layout the site keeps in a file, editing that layout in the designer,
// restoring it from the standard one), with the framework's common print
// settings. The report, the option dialog and the designer are reached
// through the interfaces below, so that the dialogue runs the same with the
// engine's widgets and headless.
//
// The customised layouts are the engine's layout files (".kreport"); every
// user of the site shares them, so they are written to a temporary file in
// their folder and renamed into place.

#include "vxframework/platform/Clock.h"
#include "vxframework/reports/ComponentesRelatorio.h"

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class QPlainTextEdit;
class QPrinter;
class QTextEdit;

namespace vx::framework {

class TVXFerramentas;

// What the report's data gives to print.
enum class TEstadoDados {
  SemFonte,      // the report reads no data set: it always has something to print
  Desconectado,  // it names a data set that is not connected
  Vazio,         // its data set has no current record
  ComDados
};

// How the preview fits the page.
enum class TZoomPreview { PaginaInteira, LarguraPagina, Percentual };

// The settings a print is made with.
struct TConfiguracaoImpressao {
  std::string Dispositivo;  // the engine's device name ("screen", "printer", "pdf", "text")
  std::string ArquivoTexto;
  bool MostrarDialogoImpressao = true;
  bool MostrarDialogoCancelar = true;
  bool PermitirArquivar = false;
  bool PermitirArquivo = false;
  bool PermitirEmail = false;
  std::string ArquivoEmail;  // the PDF handed to the mail client
  bool PreviewMaximizado = false;
  TZoomPreview Zoom = TZoomPreview::PaginaInteira;
  bool PreviewUmaPagina = false;  // one page at a time
  bool PesquisaTexto = false;
  std::string TextoPesquisa;
  bool EmBrancoSemDados = false;  // without data the engine prints a blank report
};

// A report as the print dialogue sees it.
class TRelatorioImprimivel {
 public:
  virtual ~TRelatorioImprimivel() = default;

  virtual TEstadoDados EstadoDados() const = 0;
  // The data set's on-screen controls, detached while printing.
  virtual bool ControlesDesabilitados() const = 0;
  virtual void DesabilitarControles() = 0;
  virtual void HabilitarControles() = 0;

  // The layout the report holds now, as the engine's layout file text.
  virtual std::string Layout() const = 0;
  // Puts `texto` in place of the layout; throws when it is not a layout.
  virtual void CarregarLayout(const std::string& texto) = 0;
  // The file the layout came from; empty for the routine's own.
  virtual std::string ArquivoLayout() const = 0;
  virtual void SetArquivoLayout(const std::string& arquivo) = 0;
  virtual std::string NomeDocumento() const = 0;
  virtual void SetNomeDocumento(const std::string& nome) = 0;
  virtual void SetImpressora(const std::string& nome) = 0;

  // Prints the layout it holds now.
  virtual void Imprimir(const TConfiguracaoImpressao& configuracao) = 0;

  // The columns of the rows it prints, which the designer offers for a
  // field's data source; none when it reads no data set.
  virtual std::vector<std::string> Colunas() const { return {}; }
};

// The option dialog of the print dialogue (TfrmRelatorio): caption
// kCaptionDialogo, the radio group kCaptionOpcoes with kOpcoesDialogo, the
// confirm and cancel buttons. Its action is -1 until a button closes it; it
// closes only through its buttons.
class TDialogoOpcoesRelatorio {
 public:
  virtual ~TDialogoOpcoesRelatorio() = default;
  // Hides the cancel button and moves the confirm button into its place.
  virtual void OcultarCancelar() = 0;
  // Selects an option of the radio group.
  virtual void SelecionarOpcao(int indice) = 0;
  // Shows the dialog modally; the action it closed with: the selected
  // option's index for "C&onfirmar", -1 for "&Cancelar".
  virtual int Executar() = 0;
};

inline constexpr std::string_view kCaptionDialogo = "Impressão";
inline constexpr std::string_view kCaptionOpcoes = "Opções";
inline constexpr std::array<std::string_view, 4> kOpcoesDialogo = {
    "Imprimir relatório padrão", "Imprimir relatório customizado", "Alterar layout customizado",
    "Restaurar layout padrão"};
inline constexpr std::string_view kCaptionConfirmar = "C&onfirmar";
inline constexpr std::string_view kHintConfirmar = "Confirmar a opçaõ escolhida";
inline constexpr std::string_view kCaptionCancelar = "&Cancelar";
inline constexpr std::string_view kHintCancelar = "Cancelar impressão";

// The report designer, opened modally on a report whose layout came from
// `arquivoLayout`; it saves through GravarLayoutAtomico.
class TDesignerRelatorio {
 public:
  virtual ~TDesignerRelatorio() = default;
  virtual void Editar(TRelatorioImprimivel& relatorio, const std::string& arquivoLayout,
                      const std::string& arquivoConfiguracao) = 0;
};

// The actions of the dialog.
enum TAcaoRelatorio : int {
  acCancelar = -1,
  acImprimirPadrao = 0,
  acImprimirCustomizado = 1,
  acAlterarLayout = 2,
  acRestaurarLayout = 3
};

// Writes `texto` to a new file beside `arquivo` and renames it over
// `arquivo`, so that a reader sees the old layout or the new one, never a
// part. Throws std::runtime_error naming the file.
void GravarLayoutAtomico(const std::string& arquivo, const std::string& texto);

// The output file of a file device printing a layout read from `layout`:
// the same folder and name with the device's extension (".pdf" for "pdf",
// ".txt" for "text").
std::string SaidaAoLadoDoLayout(const std::string& layout, std::string_view dispositivo);

class TRelatorio {
 public:
  static constexpr std::string_view kParametroPastaErp = "CON_DIRORVALIS";
  static constexpr std::string_view kExtensaoLayout = ".kreport";

  // The single instance, made on the first call with `voFerramenta`; later
  // calls return it unchanged.
  static TRelatorio& GetInstance(TVXFerramentas* voFerramenta);

  // An object of its own (the routine framework uses GetInstance).
  explicit TRelatorio(TVXFerramentas& ferramentas, const Clock& clock = Clock::System());
  TRelatorio(const TRelatorio&) = delete;
  TRelatorio& operator=(const TRelatorio&) = delete;

  TVXFerramentas& Ferramentas() const { return fFerramentas; }

  // Where the option dialog and the designer come from; without them the
  // dialog cannot be shown and the designer cannot be opened.
  using TFabricaDialogo = std::function<std::unique_ptr<TDialogoOpcoesRelatorio>()>;
  void SetFabricaDialogo(TFabricaDialogo fabrica) { fFabricaDialogo = std::move(fabrica); }
  using TFabricaDesigner = std::function<std::unique_ptr<TDesignerRelatorio>()>;
  void SetFabricaDesigner(TFabricaDesigner fabrica) { fFabricaDesigner = std::move(fabrica); }

  // The whole print dialogue. `pTextFileName` is the output file of the file
  // devices; when it names an existing layout file (".kreport") that file is
  // the customised layout, and the output goes beside it
  // (SaidaAoLadoDoLayout), never over it. The customised layout's path in
  // the ERP's folder (parameter CON_DIRORVALIS) is worked out only when the
  // dialogue needs it: printing the standard layout without the dialog
  // never reads the parameter.
  void Emitir(TRelatorioImprimivel& pReport, const std::string& pArquivo, int pCodControleAcesso,
              bool bOcultarCancelar = false, const std::string& pDeviceType = "screen",
              const std::string& pTextFileName = {}, bool pShowPrintDialog = true,
              bool pExibeTelaOpcoes = true, bool pDesabilitaControle = true);

  // True when the report has something to print.
  static bool ValidaImpressao(const TRelatorioImprimivel& pReport);

  void Imprimir(TRelatorioImprimivel& pReport, bool pShowPrintDialog);
  void ImprimirPadrao(TRelatorioImprimivel& pReport, bool pShowPrintDialog) {
    Imprimir(pReport, pShowPrintDialog);
  }
  void ImprimirCusmizavel(TRelatorioImprimivel& pReport, const std::string& pArquivo,
                          bool pShowPrintDialog, const std::string& pPrinterName);
  // Prints with the dialogs the arguments ask for and nothing else set.
  void ImprimirDireto(TRelatorioImprimivel& pReport, bool pShowPrintDialog, bool pShowCancelDialog);
  // Prints the layout alone: a blank report when there is no data.
  void ImprimirSomenteLayout(TRelatorioImprimivel& Report, TZoomPreview ZoomPreview);
  // True when `pArquivo` exists and loads; the document's name stays.
  static bool CarregarLayout(TRelatorioImprimivel& pReport, const std::string& pArquivo,
                             const std::string& pPrinterName);
  // The common settings, from the object's device, file and dialog flag.
  TConfiguracaoImpressao ConfigurarRelatorio(const TRelatorioImprimivel& pReport) const;

  // The customised layout of `pArquivo` for the running routine: the ERP's
  // folder, "ETC/RELATORIOS/", "REL", the routine's code in four digits or
  // more, "-", `pArquivo`, ".kreport".
  std::string ArquivoLayoutCustomizado(std::string_view pArquivo);
  // A new, empty temporary file in the spool folder for the standard
  // layout: "temp", the date and time as DDMMYYYYHHMMSS, "usuario", the
  // user's code, a unique part, ".kreport".
  std::string CriarArquivoTemporario() const;

  void AlterarLayoutCustomizavel(TRelatorioImprimivel& pReport, const std::string& pArquivo,
                                 int pCodControleAcesso);
  // Writes the standard layout to `pArquivo`: within Emitir the routine's
  // own layout (also after an edit in the same dialogue), otherwise the one
  // the report holds.
  void CriarLayoutPadrao(TRelatorioImprimivel& pReport, const std::string& pArquivo,
                         int pCodControleAcesso);

  // Prints the memo's lines as plain text, one line per line, in the
  // memo's font, on the printer the factory makes (the default printer).
  void ImprimirMemo(const QPlainTextEdit& Memo);
  void ImprimirMemo(const QTextEdit& Memo);
  using TFabricaImpressora = std::function<std::unique_ptr<QPrinter>()>;
  void SetFabricaImpressora(TFabricaImpressora fabrica) { fFabricaImpressora = std::move(fabrica); }

  // ---- components (ComponentesRelatorio.h: the classes, units and what
  // the engine lacks) ----
  static void SetCompMascara(const TComponenteRelatorio& componente, const std::string& mascara);
  static void SetCompMascara(TRelatorioImprimivel& owner, const std::string& nome,
                             const std::string& mascara);
  static void SetCaptionLabel(TRelatorioImprimivel& owner, const std::string& nome,
                              const std::string& caption);
  static void SetCompTop(const TComponenteRelatorio& componente, double valor);
  static void SetCompLeft(const TComponenteRelatorio& componente, double valor);
  static void SetCompWidth(const TComponenteRelatorio& componente, double valor);
  static void SetCompHeight(const TComponenteRelatorio& componente, double valor);
  // Labels, memos, data texts and the detail band.
  static void SetCompHeight(TRelatorioImprimivel& owner, const std::string& nome, double valor);
  static void SetCompVisivel(const TComponenteRelatorio& componente, bool visivel);
  static void SetCompVisivel(TRelatorioImprimivel& owner, const std::string& nome, bool visivel);
  // 0 for a missing component or one without that size or position.
  static double GetCompHeight(const TComponenteRelatorio& componente);
  static double GetCompLeft(const TComponenteRelatorio& componente);
  static double GetCompWidth(const TComponenteRelatorio& componente);
  static bool GetCompVisivel(const TComponenteRelatorio& componente);
  // Binds the data texts to the column `campo`.
  static void SetDataField(TRelatorioImprimivel& owner, const std::string& nome,
                           const std::string& campo);
  // Whether a new page starts after each of the group's values.
  static void StartNewPage(const TGrupoRelatorio& grupo, bool novaPagina);

  // A label's caption, a variable's, memo's or checkbox's fixed value.
  void ImpToRtm(const TComponenteRelatorio& componente, const TValorRtm& valor);
  // "Sim" or "Não", translated; a checkbox is ticked by the Boolean itself.
  void ImpToRtm(const TComponenteRelatorio& componente, bool valor);
  // "Todos" for an empty text, "Multi-seleção" for "MULTISELECAO" (both
  // translated), else the text, " - " and the description as they are.
  void ImpToRtm(const TComponenteRelatorio& componente, const TTextoPesquisa& pesquisa);
  // Labels and memos.
  void ImpToRtm(TRelatorioImprimivel& owner, const std::string& nome, const std::string& texto);
  // Checkboxes.
  void ImpToRtm(TRelatorioImprimivel& owner, const std::string& nome, bool valor);
  // A literal is a text and a number a number, never a Boolean.
  void ImpToRtm(const TComponenteRelatorio& componente, const char* texto) {
    ImpToRtm(componente, TValorRtm(std::string(texto)));
  }
  template <typename T,
            typename = std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>>
  void ImpToRtm(const TComponenteRelatorio& componente, T valor) {
    ImpToRtm(componente, TValorRtm(static_cast<double>(valor)));
  }
  void ImpToRtm(TRelatorioImprimivel& owner, const std::string& nome, const char* texto) {
    ImpToRtm(owner, nome, std::string(texto));
  }
  template <typename T,
            typename = std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>>
  void ImpToRtm(TRelatorioImprimivel& owner, const std::string& nome, T valor) = delete;
  // A variable's value as a number (0 when it is none); 0 for anything else.
  static double RtmToFloat(const TComponenteRelatorio& componente);
  // A label's caption, a variable's value; empty otherwise (a bound data
  // text shows its column's values only in a render).
  static std::string RtmToStr(const TComponenteRelatorio& componente);

  int TipoAcao() const { return fTipoAcao; }
  const std::string& DeviceType() const { return fDeviceType; }
  const std::string& TextFileName() const { return fTextFileName; }
  bool ShowPrintDialog() const { return fShowPrintDialog; }

 private:
  // True when the user may change the layouts guarded by the number.
  bool PodeAlterar(int pCodControleAcesso);
  // The ERP folder's "ETC/" and "ETC/RELATORIOS/", made when missing.
  void CriarPastas();
  void Informar(std::string_view mensagem);
  std::unique_ptr<QPrinter> CriarImpressora() const;
  // The customised layout's file, worked out at the first call.
  using TCaminhoLayout = std::function<const std::string&()>;
  void Emitindo(TRelatorioImprimivel& pReport, const TCaminhoLayout& arquivoLayout,
                int pCodControleAcesso, bool bOcultarCancelar, bool pExibeTelaOpcoes,
                const std::string& temporario);
  // The customised layout file exists; false when its path cannot be made.
  static bool ExisteLayoutCustomizado(const TCaminhoLayout& arquivoLayout);

  int fTipoAcao = acCancelar;
  std::string fDeviceType;
  std::string fTextFileName;
  bool fShowPrintDialog = true;
  // The copy of the standard layout while Emitir runs; empty otherwise.
  std::string fArquivoPadrao;
  TVXFerramentas& fFerramentas;
  const Clock& fClock;
  TFabricaDialogo fFabricaDialogo;
  TFabricaDesigner fFabricaDesigner;
  TFabricaImpressora fFabricaImpressora;
};

}  // namespace vx::framework
