#pragma once

// TVXLinguas, the routine framework's translation component: it turns the
// Portuguese texts of forms, messages and dialogs into the user's language
// through the term list "orvalis-todos.lng" of the list folder, writes every
// text it does not know to the unknown-term log, and offers the framework's
// standard dialogs (question, warning, error, information, choice, input),
// whose texts, titles and button captions go through the same lookup.
//
// Portuguese of Brazil, "PT-BR", is the source language: with it nothing is
// translated and no list is read. Used from the user-interface thread only.

#include "vxframework/platform/Clock.h"
#include "vxframework/platform/DateTime.h"
#include "vxframework/services/ListaTermos.h"
#include "vxframework/services/LogTermoDesconhecido.h"
#include "vxframework/services/VXComponentes.h"
#include "vxframework/services/VXDialogos.h"
#include "vxframework/services/VXFormatacao.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vx::framework {

// Stops an operation without a word: the user has already been told why.
// Callers of the framework catch it and show nothing (as the platform does
// with its silent abort).
class EAbortSilencioso : public std::exception {
 public:
  const char* what() const noexcept override { return "Operação abortada"; }
};

// An object that can tell its class name, such as the database session or
// connection handed to the translation component.
struct TObjetoComClasse {
  virtual ~TObjetoComClasse() = default;
  virtual std::string ClassName() const = 0;
};

// The search key of a text: "#" marks removed in pairs from both ends (a
// text that is all pairs, such as "#a#" or "##", is returned as given, as is
// a text of one character); CR LF and CR written as "^M"; blanks and "&"
// removed; trailing ":" removed; upper case.
std::string GereTermoPesquisa(std::string_view texto);

// True when the trimmed text is not empty and, with its accented letters
// made plain and in upper case, has no blank and no letter A to Z (digits
// and punctuation only).
bool PossuiSomenteSimbolos(std::string_view texto);

// The process-wide name=value settings of the translation, holding
// "AutoTraduzCaptionWallpaper=F" from the start. Names ignore letter case;
// a missing name reads as empty; setting a missing name adds it.
std::string GetPropriedadeVXNac(std::string_view nomePropriedade);
void SetPropriedadeVXNac(std::string_view nomePropriedade, std::string_view valor);

// The locale the grid and editor pack is localised to: 1046 (Portuguese,
// Brazil) once the first translation component of the process was created.
std::optional<int> LocalidadePacoteGrade();

class TVXLinguas {
 public:
  static constexpr std::string_view kIdiomaOrigem = "PT-BR";
  static constexpr std::string_view kVersao = "2.00 de 11/11/2015 15:00";
  // The unknown-term log that framework modules keep in the spool folder.
  static constexpr std::string_view kArquivoTermosDesconhecidos = "termosDesc.txt";

  // Dialogs go to `dialogos` (not owned), or, when none is given, to the
  // process's dialogs of the moment (TDialogos::Padrao()). The clock dates the lines of the
  // debug-mode log.
  explicit TVXLinguas(TDialogos* dialogos = nullptr, const Clock& clock = Clock::System());
  TVXLinguas(const TVXLinguas&) = delete;
  TVXLinguas& operator=(const TVXLinguas&) = delete;

  // ---- properties ----

  // The host's database object; only a "TORASESSION", "TDATABASE" or
  // "TSQLCONNECTION" is kept, anything else leaves none (and says so once).
  TObjetoComClasse* BancoDados() const { return fBancoDados; }
  void SetBancoDados(TObjetoComClasse* bancoDados);
  // Folder of the term list, kept with a trailing "/" (empty when unset).
  const std::string& DiretorioListas() const { return fDiretorioListas; }
  void SetDiretorioListas(std::string_view diretorio);
  bool Enabled() const { return fEnabled; }
  void SetEnabled(bool enabled) { fEnabled = enabled; }
  // Language code, kept in upper case ("ES-MX", "EN").
  const std::string& Idioma() const { return fIdioma; }
  void SetIdioma(std::string_view idioma);
  // Full path of the unknown-term log; empty means no log.
  const std::string& NomeLogTermoDesconhecido() const { return fLog.NomeArquivo(); }
  void SetNomeLogTermoDesconhecido(std::string_view nome);
  TLogMode LogMode() const { return fLog.Modo(); }
  void SetLogMode(TLogMode modo) { fLog.SetModo(modo); }
  bool TraduzDataSource() const { return fTraduzDataSource; }
  void SetTraduzDataSource(bool valor) { fTraduzDataSource = valor; }
  std::string_view Versao() const { return kVersao; }
  // The version is read-only: writing it changes nothing.
  void SetVersao(std::string_view) {}
  bool BloquearCargaDLL() const { return fBloquearCargaDLL; }
  void SetBloquearCargaDLL(bool valor) { fBloquearCargaDLL = valor; }

  TDialogos& Dialogos() const { return fDialogos ? *fDialogos : TDialogos::Padrao(); }
  const TListaTermos& ListaTermos() const { return fLista; }

  // ---- translation ----

  // The text in the current language. A known text keeps the blanks around
  // it; an unknown one comes back between "#" and is logged. "^M" (any
  // letter case) becomes a carriage return.
  std::string ObtenhaTextoNoIdioma(std::string_view texto);
  // Translates, then fills the parameters into its "%s" in order.
  std::string ObtenhaTextoNoIdioma(std::string_view texto, const TParametrosMsg& msgParams);
  // The translation of "%s a %s" with both dates in the short date format.
  std::string ObterPeriodo(const DateTime& inicio, const DateTime& fim);

  // Raise an E (std::runtime_error by default) with the translated message,
  // formatted with `args` in the Fmt forms.
  template <class E = std::runtime_error>
  [[noreturn]] void RaiseError(std::string_view msgErro) {
    throw E(ObtenhaTextoNoIdioma(msgErro));
  }
  template <class E = std::runtime_error>
  [[noreturn]] void RaiseErrorFmt(std::string_view msgErro, const TParametrosMsg& args) {
    throw E(FormatarMensagem(ObtenhaTextoNoIdioma(msgErro), args));
  }

  // ---- form translation ----

  // When enabled and not in Portuguese: sets the paper of the report
  // components, translates the form and hands this component to every owned
  // component whose "VXLinguas" property is unset.
  void Internacionalizar(TComponente& formulario);
  // Translates the form's caption and every owned component with its hint.
  void TraduzirForm(TComponente& container);
  // Translates one component according to its class.
  void TraduzirComponente(TComponente& componente);
  void TraduzirCaption(TComponente& componente) { TraduzirComponente(componente); }

  // ---- dialogs ----

  TModalResult MessageDlg(std::string_view msg, const TParametrosMsg& msgParams,
                          TMsgDlgType dlgType, TMsgDlgButtons buttons, TMsgDlgBtn defaultButton);
  // The default button is OK when present, else Yes when present, else Retry.
  TModalResult MessageDlg(std::string_view msg, const TParametrosMsg& msgParams,
                          TMsgDlgType dlgType, TMsgDlgButtons buttons);

  // Yes/No question; No is the default when botaoDefault > 1. True for Yes.
  bool Questionar(std::string_view mensagem, std::uint8_t botaoDefault = 1);
  bool Questionar(std::string_view mensagem, const TParametrosMsg& msgParams,
                  std::uint8_t botaoDefault = 1);
  bool DesejaGravar(std::uint8_t botaoDefault = 1);
  bool DesejaCancelar(std::uint8_t botaoDefault = 1);
  bool DesejaExcluir(std::uint8_t botaoDefault = 1);
  bool DesejaFechar(std::uint8_t botaoDefault = 1);
  bool DesejaLimpar(std::uint8_t botaoDefault = 1);

  void Atencao(std::string_view mensagem);
  void Atencao(std::string_view mensagem, const TParametrosMsg& msgParams);
  // Only when the condition holds: the warning, then the focus to the
  // component (bringing forward every tab page up to its form), then, when
  // asked, EAbortSilencioso.
  void Atencao(bool pCondicaoMsg, std::string_view mensagem, TComponente* pComponenteFoco,
               bool pAbortarProcesso);
  void Exclamar(std::string_view mensagem);
  void Exclamar(std::string_view mensagem, const TParametrosMsg& msgParams);
  void Erro(std::string_view mensagem);
  void Erro(std::string_view mensagem, const TParametrosMsg& msgParams);
  void ErroBancoDados(const std::exception& excecao);
  void ErroBancoDados(std::string_view mensagemErro);
  void Informar(std::string_view mensagem);
  void Informar(std::string_view mensagem, const TParametrosMsg& msgParams);
  void Concluido();
  void NenhumDado();
  void MensErroCpd();
  // A message of the given kind (warning, error, information) whose text is
  // already in the user's language (translated by the caller, or a value
  // that is no text of ours): shown as given, never looked up; title and
  // OK button translated as in every dialog.
  void MostrarPronto(TMsgDlgType tipo, std::string_view texto);

  // A choice titled "Escolha": the buttons, in creation order, take the
  // captions in order (a button left without one keeps its usual caption);
  // a caption longer than 15 characters wraps on a taller button.
  TModalResult Escolher(std::string_view psMensagem, const TParametrosMsg& msgParams,
                        TMsgDlgButtons buttons, const std::vector<std::string>& psTextoButton,
                        TMsgDlgBtn defaultButton);
  // A choice among Yes (psOpcao1), No (psOpcao2) and Cancel ("Cancelar").
  TModalResult Escolher(std::string_view psTitulo, std::string_view psMensagem,
                        const TParametrosMsg& msgParams, std::string_view psOpcao1,
                        std::string_view psOpcao2);

  // The input box; the answer is trimmed. A cancelled box gives the default;
  // a number or date that does not parse gives the default as well.
  std::string InputBox(std::string_view psTitulo, std::string_view psLabel,
                       std::string_view psValorDefault);
  int InputBox(std::string_view psTitulo, std::string_view psLabel, int psValorDefault);
  DateTime InputBox(std::string_view psTitulo, std::string_view psLabel,
                    const DateTime& psValorDefault);

 private:
  void CarregueListas();
  std::string Traduzir(std::string_view texto, bool traduzir);
  TDialogo MontarDialogo(TMsgDlgType tipo, std::string_view msg, const TParametrosMsg& msgParams,
                         TMsgDlgButtons buttons, std::optional<TMsgDlgBtn> defaultButton,
                         bool traduzir);
  // The component's own notices, in Portuguese whatever the language.
  void Avisar(TMsgDlgType tipo, std::string_view titulo, std::string_view texto);
  void TraduzirCampos(TComponente& dataSet);
  void TraduzirEm(std::string& texto) { texto = ObtenhaTextoNoIdioma(texto); }
  void TraduzirEm(std::optional<std::string>& texto);
  void AjustarPapelRelatorio(TComponente& relatorio);
  void SetVXLinguasToForm(TComponente& formulario);

  TDialogos* fDialogos;  // none: the process's dialogs
  TObjetoComClasse* fBancoDados = nullptr;
  std::string fDiretorioListas;
  bool fEnabled = true;
  std::string fIdioma{kIdiomaOrigem};
  bool fTraduzDataSource = true;
  bool fBloquearCargaDLL = false;
  bool fListaCarregada = false;
  bool fAvisoBancoDadosMostrado = false;
  TListaTermos fLista;
  TLogTermoDesconhecido fLog;
  // Components translated in the current form pass (compared, never used).
  std::unordered_set<const TComponente*> fTraduzidos;
};

// Translates the message through the component and fills the parameters;
// with no component it only fills them and turns "^M" into carriage returns.
std::string TraduzirTexto(TVXLinguas* componente, std::string_view mensagem,
                          const TParametrosMsg& parametros = {});

}  // namespace vx::framework
