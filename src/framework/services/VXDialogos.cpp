/*
 * Implements the dialog helpers: the mapping of buttons to modal results and to platform captions,
 * the button set kept as bits, the process-wide choice of dialog implementation, the scripted
 * headless dialogs and the program information shown in the dialogs' strip. Two pieces of process
 * state each have their own mutex: the registered TDialogos pointer, and the application title and
 * version. InfoAplicacao combines the executable's path with that title and version, and
 * TextoFaixaInformacao turns the result into one line.
 */
#include "vxframework/services/VXDialogos.h"

#include "vxframework/services/VXComponentes.h"

#include <filesystem>
#include <mutex>
#include <system_error>

namespace vx::framework {

namespace {

struct EstadoAplicacao {
  std::mutex mutex;
  std::optional<std::string> titulo;
  std::string versao;
};

EstadoAplicacao& Aplicacao() {
  static EstadoAplicacao estado;
  return estado;
}

std::filesystem::path CaminhoExecutavel() {
  std::error_code erro;
  // Linux exposes the running executable as this symbolic link. On any error the path is empty, so
  // the name, the folder and the default title all come out empty.
  auto caminho = std::filesystem::read_symlink("/proc/self/exe", erro);
  return erro ? std::filesystem::path() : caminho;
}

std::mutex& MutexPadrao() {
  static std::mutex m;
  return m;
}

TDialogos*& DialogosDefinidos() {
  static TDialogos* dialogos = nullptr;
  return dialogos;
}

}  // namespace

TModalResult ResultadoDoBotao(TMsgDlgBtn botao) {
  switch (botao) {
    case TMsgDlgBtn::mbYes:
      return TModalResult::mrYes;
    case TMsgDlgBtn::mbNo:
      return TModalResult::mrNo;
    case TMsgDlgBtn::mbOK:
      return TModalResult::mrOk;
    case TMsgDlgBtn::mbCancel:
      return TModalResult::mrCancel;
    case TMsgDlgBtn::mbAbort:
      return TModalResult::mrAbort;
    case TMsgDlgBtn::mbRetry:
      return TModalResult::mrRetry;
    case TMsgDlgBtn::mbIgnore:
      return TModalResult::mrIgnore;
    case TMsgDlgBtn::mbAll:
      return TModalResult::mrAll;
    case TMsgDlgBtn::mbNoToAll:
      return TModalResult::mrNoToAll;
    case TMsgDlgBtn::mbYesToAll:
      return TModalResult::mrYesToAll;
    case TMsgDlgBtn::mbHelp:
      return TModalResult::mrHelp;
    case TMsgDlgBtn::mbClose:
      return TModalResult::mrClose;
  }
  // Reached only for a value outside the listed enumerators.
  return TModalResult::mrNone;
}

std::string CaptionPlataforma(TMsgDlgBtn botao) {
  switch (botao) {
    case TMsgDlgBtn::mbYes:
      return "&Yes";
    case TMsgDlgBtn::mbNo:
      return "&No";
    case TMsgDlgBtn::mbOK:
      return "OK";
    case TMsgDlgBtn::mbCancel:
      return "Cancel";
    case TMsgDlgBtn::mbAbort:
      return "&Abort";
    case TMsgDlgBtn::mbRetry:
      return "&Retry";
    case TMsgDlgBtn::mbIgnore:
      return "&Ignore";
    case TMsgDlgBtn::mbAll:
      return "&All";
    case TMsgDlgBtn::mbNoToAll:
      return "N&o to All";
    case TMsgDlgBtn::mbYesToAll:
      return "Yes to &All";
    case TMsgDlgBtn::mbHelp:
      return "&Help";
    case TMsgDlgBtn::mbClose:
      return "&Close";
  }
  return {};
}

TMsgDlgButtons::TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> botoes) {
  for (TMsgDlgBtn botao : botoes) {
    Incluir(botao);
  }
}

std::vector<TMsgDlgBtn> TMsgDlgButtons::EmOrdem() const {
  std::vector<TMsgDlgBtn> botoes;
  // Walks the enumerators in numeric order, which is creation order, so {mbCancel, mbYes} comes
  // back as mbYes, mbCancel.
  for (unsigned i = 0; i <= static_cast<unsigned>(TMsgDlgBtn::mbClose); ++i) {
    const auto botao = static_cast<TMsgDlgBtn>(i);
    if (Contem(botao)) {
      botoes.push_back(botao);
    }
  }
  return botoes;
}

const TBotaoDialogo* TDialogo::Botao(TMsgDlgBtn tipo) const {
  for (const auto& botao : Botoes) {
    if (botao.Tipo == tipo) {
      return &botao;
    }
  }
  return nullptr;
}

TDialogos& TDialogos::Padrao() {
  // This fallback keeps no record, so nothing builds up in it however many dialogs run with no
  // implementation set.
  static TDialogosRoteiro semRegistro(false);
  std::lock_guard lock(MutexPadrao());
  TDialogos* definidos = DialogosDefinidos();
  return definidos ? *definidos : semRegistro;
}

void TDialogos::SetPadrao(TDialogos* dialogos) {
  std::lock_guard lock(MutexPadrao());
  DialogosDefinidos() = dialogos;
}

void TDialogosRoteiro::Limpar() {
  mostrados_.clear();
  entradas_.clear();
  paginas_.clear();
  focados_.clear();
}

TModalResult TDialogosRoteiro::Mostrar(const TDialogo& dialogo) {
  if (registrar_) {
    // Every dialog is recorded first, whether its answer then comes from the script or from its
    // buttons.
    mostrados_.push_back(dialogo);
  }
  if (!respostas_.empty()) {
    const TModalResult resposta = respostas_.front();
    respostas_.pop_front();
    return resposta;
  }
  for (const auto& botao : dialogo.Botoes) {
    // The default is taken from the buttons' Padrao flags, and the first flagged button wins.
    if (botao.Padrao) {
      return ResultadoDoBotao(botao.Tipo);
    }
  }
  return dialogo.Botoes.empty() ? TModalResult::mrNone
                                : ResultadoDoBotao(dialogo.Botoes.front().Tipo);
}

std::optional<std::string> TDialogosRoteiro::PedirTexto(const TEntradaTexto& entrada) {
  if (registrar_) {
    entradas_.push_back(entrada);
  }
  if (!textos_.empty()) {
    auto texto = std::move(textos_.front());
    textos_.pop_front();
    // A scripted none is returned as it is and stands for a cancelled box.
    return texto;
  }
  return entrada.ValorPadrao;
}

void TDialogosRoteiro::AtivarPagina(TComponente& pagina) {
  if (registrar_) {
    paginas_.push_back(pagina.Name());
  }
}

void TDialogosRoteiro::Focar(TComponente& componente) {
  if (registrar_) {
    focados_.push_back(componente.Name());
  }
}

TInfoAplicacao InfoAplicacao() {
  const auto caminho = CaminhoExecutavel();
  TInfoAplicacao info;
  info.NomeExecutavel = caminho.filename().string();
  // For /usr/bin/prog the name is prog and the folder is /usr/bin/. For /prog the parent is
  // already / and gets no second slash.
  info.PastaExecutavel = caminho.has_parent_path() ? caminho.parent_path().string() : "";
  if (!info.PastaExecutavel.empty() && info.PastaExecutavel.back() != '/') {
    info.PastaExecutavel += '/';
  }
  auto& estado = Aplicacao();
  std::lock_guard lock(estado.mutex);
  // A title set by SetTituloAplicacao wins; otherwise the title is the file name without
  // extension.
  info.Titulo = estado.titulo.value_or(caminho.stem().string());
  info.VersaoExecutavel = estado.versao;
  return info;
}

void SetTituloAplicacao(std::string titulo) {
  auto& estado = Aplicacao();
  std::lock_guard lock(estado.mutex);
  estado.titulo = std::move(titulo);
}

void SetVersaoExecutavel(std::string versao) {
  auto& estado = Aplicacao();
  std::lock_guard lock(estado.mutex);
  estado.versao = std::move(versao);
}

std::string TextoFaixaInformacao() {
  const TInfoAplicacao info = InfoAplicacao();
  std::string texto = info.NomeExecutavel;
  // With no version and the folder /usr/bin/, the text is "prog /usr/bin/".
  for (const std::string* parte : {&info.VersaoExecutavel, &info.PastaExecutavel}) {
    if (!parte->empty()) {
      texto += ' ';
      texto += *parte;
    }
  }
  return texto;
}

}  // namespace vx::framework
