#pragma once

// The routine framework's modal dialogs, seen from the framework: a
// description of what to show (kind, title, text, buttons with their
// captions and accelerators, default button, the information strip) handed
// to an implementation of TDialogos, which shows it and answers. The
// headless TDialogosRoteiro records what would have been shown and answers
// from a script; a Qt implementation draws the same descriptions.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace vx::framework {

class TComponente;

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// In the order in which a dialog creates its buttons.
enum class TMsgDlgBtn {
  mbYes,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp,
  mbClose
};

enum class TModalResult {
  mrNone,
  mrOk,
  mrCancel,
  mrAbort,
  mrRetry,
  mrIgnore,
  mrYes,
  mrNo,
  mrAll,
  mrNoToAll,
  mrYesToAll,
  mrHelp,
  mrClose
};

// The result a button closes its dialog with.
TModalResult ResultadoDoBotao(TMsgDlgBtn botao);

// The platform's own caption of a button ("&Yes", "Cancel", "N&o to All"...),
// before the framework puts its Portuguese captions in place.
std::string CaptionPlataforma(TMsgDlgBtn botao);

// A set of buttons.
class TMsgDlgButtons {
 public:
  TMsgDlgButtons() = default;
  TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> botoes);

  bool Contem(TMsgDlgBtn botao) const { return (bits_ & Bit(botao)) != 0; }
  bool Vazio() const { return bits_ == 0; }
  void Incluir(TMsgDlgBtn botao) { bits_ |= Bit(botao); }
  // The buttons in creation order.
  std::vector<TMsgDlgBtn> EmOrdem() const;

 private:
  static std::uint32_t Bit(TMsgDlgBtn botao) { return 1u << static_cast<unsigned>(botao); }
  std::uint32_t bits_ = 0;
};

// Layout of the dialogs, for the implementations that draw them.
inline constexpr int kAlturaBotaoQuebrado = 40;          // a word-wrapped button
inline constexpr std::size_t kMaxCaptionSemQuebra = 15;  // longer captions wrap
inline constexpr int kAcrescimoFaixaInformacao = 9;      // the dialog grows this much
inline constexpr int kMargemFaixaInformacao = 5;         // left edge of its label
inline constexpr int kTamanhoFonteFaixaInformacao = 7;   // Arial, button-shadow colour

struct TBotaoDialogo {
  TMsgDlgBtn Tipo = TMsgDlgBtn::mbOK;
  std::string Caption;  // with its accelerator ("&Sim")
  bool Padrao = false;  // the default button, first in tab order and focused
  bool QuebraLinha = false;
  std::optional<int> Altura;  // none: the dialog's usual height
};

enum class TPosicaoDialogo {
  CentroAplicacao,  // over the main form, else the active form, else the screen
  CentroTela
};

struct TDialogo {
  TMsgDlgType Tipo = TMsgDlgType::mtCustom;
  std::string Titulo;
  std::string Texto;
  std::vector<TBotaoDialogo> Botoes;  // in creation order
  std::optional<TMsgDlgBtn> BotaoPadrao;
  bool IconesBorda = true;
  TPosicaoDialogo Posicao = TPosicaoDialogo::CentroAplicacao;
  // Shown in small print at the bottom; its hint is the same text.
  std::string FaixaInformacao;

  const TBotaoDialogo* Botao(TMsgDlgBtn tipo) const;
};

// The platform's input box.
struct TEntradaTexto {
  std::string Titulo;
  std::string Rotulo;
  std::string ValorPadrao;
};

// Where the framework's dialogs are shown.
class TDialogos {
 public:
  virtual ~TDialogos() = default;

  // Shows the dialog modally and returns how it was closed.
  virtual TModalResult Mostrar(const TDialogo& dialogo) = 0;
  // The text typed in the input box, or none when it was cancelled.
  virtual std::optional<std::string> PedirTexto(const TEntradaTexto& entrada) = 0;
  // Brings a tab page to the front, gives the focus to a component.
  virtual void AtivarPagina(TComponente& pagina) = 0;
  virtual void Focar(TComponente& componente) = 0;
  // The paper names offered by the default printer.
  virtual std::vector<std::string> PapeisImpressoraPadrao() const = 0;

  // The process's dialogs: those set by SetPadrao, else a headless set that
  // keeps nothing and answers every dialog with its default button.
  static TDialogos& Padrao();
  // Not owned; none goes back to the headless set.
  static void SetPadrao(TDialogos* dialogos);
};

// Headless dialogs: each dialog is recorded and answered with the next
// scripted answer, or, when the script is used up, with its default button
// (its first button when it has no default). Input boxes answer the next
// scripted text (none meaning Cancel), else their default value.
class TDialogosRoteiro : public TDialogos {
 public:
  explicit TDialogosRoteiro(bool registrar = true) : registrar_(registrar) {}

  void Responder(TModalResult resposta) { respostas_.push_back(resposta); }
  void ResponderTexto(std::optional<std::string> texto) { textos_.push_back(std::move(texto)); }
  void SetPapeisImpressora(std::vector<std::string> papeis) { papeis_ = std::move(papeis); }

  const std::vector<TDialogo>& Mostrados() const { return mostrados_; }
  const std::vector<TEntradaTexto>& Entradas() const { return entradas_; }
  // Names of the tab pages brought forward and of the focused components.
  const std::vector<std::string>& PaginasAtivadas() const { return paginas_; }
  const std::vector<std::string>& Focados() const { return focados_; }
  void Limpar();

  TModalResult Mostrar(const TDialogo& dialogo) override;
  std::optional<std::string> PedirTexto(const TEntradaTexto& entrada) override;
  void AtivarPagina(TComponente& pagina) override;
  void Focar(TComponente& componente) override;
  std::vector<std::string> PapeisImpressoraPadrao() const override { return papeis_; }

 private:
  bool registrar_;
  std::deque<TModalResult> respostas_;
  std::deque<std::optional<std::string>> textos_;
  std::vector<std::string> papeis_;
  std::vector<TDialogo> mostrados_;
  std::vector<TEntradaTexto> entradas_;
  std::vector<std::string> paginas_;
  std::vector<std::string> focados_;
};

// What the dialogs say about the running program.
struct TInfoAplicacao {
  std::string Titulo;  // the application title; the executable's name without extension
  std::string NomeExecutavel;
  std::string VersaoExecutavel;  // empty when unknown
  std::string PastaExecutavel;   // with a trailing "/"
};
TInfoAplicacao InfoAplicacao();
void SetTituloAplicacao(std::string titulo);
void SetVersaoExecutavel(std::string versao);

// The text of the dialogs' information strip: the executable's name, its
// version and its folder, separated by single blanks (an unknown version is
// left out).
std::string TextoFaixaInformacao();

}  // namespace vx::framework
