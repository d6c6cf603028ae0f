/*
 * Drives the printing of a report object through TRelatorio, one instance per process obtained
 * from GetInstance. Emitir saves the report's standard layout to a temporary file in the spool
 * folder. Emitindo then loops on the options dialogue: it prints the standard or the customised
 * layout and stops, or it creates or edits the customised layout file under the ERP folder's
 * ETC/RELATORIOS and asks again. The device, text file and print-dialog settings passed to Emitir
 * stay in members that ConfigurarRelatorio and ImprimirDireto read later. Layout files are written
 * to a temporary and then renamed, and Emitir gives the report its standard layout back however it
 * ends.
 */
#include "vxframework/reports/Relatorio.h"

#include "vxframework/services/VXLinguas.h"
#include "vxframework/toolkit/VXFerramentas.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

namespace vx::framework {

namespace {

constexpr std::string_view kSemDados = "Não existem dados a serem impressos!";
constexpr std::string_view kNaoConectado = "Relatório não conectado ao componente de dados!";
constexpr std::string_view kNaoCustomizado = "Este relatório não foi customizádo";
constexpr std::string_view kImpressoraPadrao = "Default";
constexpr std::string_view kTextoPesquisa = "<Pesquisar>";
// The designer's settings file, placed in the spool folder.
constexpr std::string_view kConfiguracaoDesigner = "RBuilder.ini";

std::string ErroDoSistema(const std::string& prefixo, const std::string& arquivo) {
  // Reads errno, so it must be built right after the failing system call, before anything else can
  // change errno.
  return prefixo + " " + arquivo + ": " + std::strerror(errno);
}

std::string LerArquivo(const std::string& arquivo) {
  // The file is read in binary, so line ends reach the layout unchanged.
  std::ifstream entrada(arquivo, std::ios::binary);
  if (!entrada) {
    throw std::runtime_error("Não foi possível ler " + arquivo);
  }
  std::ostringstream texto;
  texto << entrada.rdbuf();
  return texto.str();
}

// Writes the whole text to the descriptor.
void EscreverTudo(int descritor, std::string_view texto) {
  while (!texto.empty()) {
    // write may write fewer bytes than asked, so the loop moves past what was written and tries
    // again. A write of 10 bytes that writes 4 leaves 6 for the next turn; an interrupted call is
    // simply retried.
    const ssize_t escritos = ::write(descritor, texto.data(), texto.size());
    if (escritos < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw std::runtime_error(std::string("erro de escrita: ") + std::strerror(errno));
    }
    texto.remove_prefix(static_cast<std::size_t>(escritos));
  }
}

// A descriptor closed when it goes.
class TDescritor {
 public:
  explicit TDescritor(int descritor) : fDescritor(descritor) {}
  ~TDescritor() { Fechar(); }
  TDescritor(const TDescritor&) = delete;
  TDescritor& operator=(const TDescritor&) = delete;
  int Get() const { return fDescritor; }
  // Closes now; false when the close reports an error.
  bool Fechar() {
    // A second close does nothing: after Fechar the destructor finds -1 and returns true.
    if (fDescritor < 0) {
      return true;
    }
    const int resultado = ::close(fDescritor);
    fDescritor = -1;
    return resultado == 0;
  }

 private:
  int fDescritor;
};

}  // namespace

void GravarLayoutAtomico(const std::string& arquivo, const std::string& texto) {
  // mkstemp needs a writable, NUL-terminated template that ends in six X. Building it from the
  // target path puts the temporary in the same folder, so rename can replace the target in one
  // step.
  std::vector<char> modelo(arquivo.begin(), arquivo.end());
  const std::string_view sufixo = ".XXXXXX";
  modelo.insert(modelo.end(), sufixo.begin(), sufixo.end());
  modelo.push_back('\0');
  TDescritor descritor(::mkstemp(modelo.data()));
  if (descritor.Get() < 0) {
    throw std::runtime_error(ErroDoSistema("Não foi possível criar o temporário de", arquivo));
  }
  // mkstemp has replaced the X in place, so the buffer now holds the real name.
  const std::string temporario(modelo.data());
  try {
    // Every user of the site reads it; the group may write it again.
    if (::fchmod(descritor.Get(), 0664) != 0) {
      throw std::runtime_error(std::string("erro de permissão: ") + std::strerror(errno));
    }
    EscreverTudo(descritor.Get(), texto);
    // fsync makes the data durable before the name switches. The close is checked as well, since
    // it can report a lost write.
    if (::fsync(descritor.Get()) != 0 || !descritor.Fechar()) {
      throw std::runtime_error(std::string("erro de escrita: ") + std::strerror(errno));
    }
    // rename replaces any existing layout in one step, so a reader sees either the old file or the
    // new one whole.
    if (::rename(temporario.c_str(), arquivo.c_str()) != 0) {
      throw std::runtime_error(std::string("erro ao renomear: ") + std::strerror(errno));
    }
  } catch (const std::exception& erro) {
    ::unlink(temporario.c_str());
    // The temporary has already been unlinked, also when rename failed, and the error names the
    // target along with the failing step.
    throw std::runtime_error("Não foi possível gravar " + arquivo + ": " + erro.what());
  }
}

// The first call must pass the tools object, and later calls ignore the argument. The mutex
// serialises that first creation.
TRelatorio& TRelatorio::GetInstance(TVXFerramentas* voFerramenta) {
  static std::mutex trava;
  static std::unique_ptr<TRelatorio> instancia;
  const std::lock_guard<std::mutex> guarda(trava);
  if (!instancia) {
    if (voFerramenta == nullptr) {
      throw std::invalid_argument("TRelatorio criado sem o objeto de ferramentas");
    }
    instancia = std::make_unique<TRelatorio>(*voFerramenta);
  }
  return *instancia;
}

TRelatorio::TRelatorio(TVXFerramentas& ferramentas, const Clock& clock)
    : fFerramentas(ferramentas), fClock(clock) {}

bool TRelatorio::ValidaImpressao(const TRelatorioImprimivel& pReport) {
  // Printing goes ahead with no data source or with data; any other state, Desconectado among
  // them, refuses.
  const TEstadoDados estado = pReport.EstadoDados();
  return estado == TEstadoDados::SemFonte || estado == TEstadoDados::ComDados;
}

void TRelatorio::Informar(std::string_view mensagem) {
  fFerramentas.VXLinguas().Informar(mensagem);
}

TConfiguracaoImpressao TRelatorio::ConfigurarRelatorio(const TRelatorioImprimivel& pReport) const {
  TConfiguracaoImpressao configuracao;
  configuracao.PermitirArquivar = true;
  configuracao.PermitirArquivo = true;
  configuracao.PermitirEmail = true;
  // The e-mail attachment takes the document's name plus ".pdf".
  configuracao.ArquivoEmail = pReport.NomeDocumento() + ".pdf";
  configuracao.PreviewMaximizado = true;
  configuracao.Zoom = TZoomPreview::LarguraPagina;
  configuracao.PreviewUmaPagina = true;
  configuracao.PesquisaTexto = true;
  configuracao.TextoPesquisa = std::string(kTextoPesquisa);
  // These three come from the members that Emitir or Imprimir set last, not from the report.
  configuracao.Dispositivo = fDeviceType;
  configuracao.ArquivoTexto = fTextFileName;
  configuracao.MostrarDialogoImpressao = fShowPrintDialog;
  return configuracao;
}

void TRelatorio::Imprimir(TRelatorioImprimivel& pReport, bool pShowPrintDialog) {
  // The flag is kept in the member, so it stays in force for later configurations too.
  fShowPrintDialog = pShowPrintDialog;
  const TConfiguracaoImpressao configuracao = ConfigurarRelatorio(pReport);
  if (ValidaImpressao(pReport)) {
    pReport.Imprimir(configuracao);
  } else {
    Informar(kSemDados);
  }
}

void TRelatorio::ImprimirDireto(TRelatorioImprimivel& pReport, bool pShowPrintDialog,
                                bool pShowCancelDialog) {
  // Direct printing skips ConfigurarRelatorio and ValidaImpressao: no preview options and no data
  // check.
  TConfiguracaoImpressao configuracao;
  configuracao.Dispositivo = fDeviceType;
  configuracao.ArquivoTexto = fTextFileName;
  configuracao.MostrarDialogoImpressao = pShowPrintDialog;
  configuracao.MostrarDialogoCancelar = pShowCancelDialog;
  pReport.Imprimir(configuracao);
}

void TRelatorio::ImprimirSomenteLayout(TRelatorioImprimivel& Report, TZoomPreview ZoomPreview) {
  TConfiguracaoImpressao configuracao = ConfigurarRelatorio(Report);
  configuracao.Zoom = ZoomPreview;
  // EmBrancoSemDados prints the layout even without data, which is why ValidaImpressao is not
  // asked.
  configuracao.EmBrancoSemDados = true;
  Report.Imprimir(configuracao);
}

bool TRelatorio::CarregarLayout(TRelatorioImprimivel& pReport, const std::string& pArquivo,
                                const std::string& pPrinterName) {
  std::error_code erro;
  // An empty path, a missing file or a non-regular file returns false without a message; the
  // error_code overload never throws.
  if (pArquivo.empty() || !std::filesystem::is_regular_file(pArquivo, erro)) {
    return false;
  }
  try {
    // The document name is read before the layout loads and set again afterwards, so the report
    // keeps its name whatever the loaded layout carries.
    const std::string documento = pReport.NomeDocumento();
    const std::string texto = LerArquivo(pArquivo);
    pReport.SetArquivoLayout(pArquivo);
    pReport.CarregarLayout(texto);
    pReport.SetNomeDocumento(documento);
    pReport.SetImpressora(pPrinterName);
    return true;
  } catch (const std::exception&) {
    // A layout that does not load counts as no customised layout.
    return false;
  }
}

void TRelatorio::ImprimirCusmizavel(TRelatorioImprimivel& pReport, const std::string& pArquivo,
                                    bool pShowPrintDialog, const std::string& pPrinterName) {
  if (CarregarLayout(pReport, pArquivo, pPrinterName)) {
    Imprimir(pReport, pShowPrintDialog);
  } else {
    Informar(kNaoCustomizado);
  }
}

std::string TRelatorio::ArquivoLayoutCustomizado(std::string_view pArquivo) {
  // An empty parameter throws; ExisteLayoutCustomizado turns that into "no layout", and the others
  // pass it on.
  std::string pasta = fFerramentas.ObterParametroString(kParametroPastaErp, "99");
  if (pasta.empty()) {
    // Without it the layouts would land in whatever folder the routine runs in.
    throw std::runtime_error("Parâmetro " + std::string(kParametroPastaErp) +
                             " sem a pasta do ERP");
  }
  if (pasta.back() != '/') {
    pasta += '/';
  }
  // With the folder "/erp/", routine 42 and "VENDAS", this gives
  // "/erp/ETC/RELATORIOS/REL0042-VENDAS" followed by kExtensaoLayout.
  return fmt::format("{}ETC/RELATORIOS/REL{:04d}-{}{}", pasta, fFerramentas.RotinaCorrente(),
                     pArquivo, kExtensaoLayout);
}

bool TRelatorio::ExisteLayoutCustomizado(const TCaminhoLayout& arquivoLayout) {
  std::string arquivo;
  try {
    // Building the path may throw when the ERP folder is not configured.
    arquivo = arquivoLayout();
  } catch (const std::exception&) {
    // No ERP folder: there is no customised layout to offer first.
    return false;
  }
  std::error_code erro;
  // Any error while checking counts as no file.
  return std::filesystem::is_regular_file(arquivo, erro);
}

std::string SaidaAoLadoDoLayout(const std::string& layout, std::string_view dispositivo) {
  std::filesystem::path saida(layout);
  // With "/x/REL" plus the layout extension, the device "pdf" gives "/x/REL.pdf" and "text" gives
  // "/x/REL.txt".
  saida.replace_extension(dispositivo == "text" ? ".txt" : "." + std::string(dispositivo));
  return saida.string();
}

std::string TRelatorio::CriarArquivoTemporario() const {
  const DateTime agora = fClock.Now();
  // The name is made of the spool folder, "temp", the clock's day, month, year, hour, minute and
  // second, "usuario", the registration code, six X and the layout extension.
  const std::string modelo =
      fmt::format("{}temp{:02d}{:02d}{:04d}{:02d}{:02d}{:02d}usuario{}-XXXXXX{}",
                  fFerramentas.DiretorioSpool(), agora.day, agora.month, agora.year, agora.hour,
                  agora.minute, agora.second, fFerramentas.CodMatricula(), kExtensaoLayout);
  std::vector<char> nome(modelo.begin(), modelo.end());
  nome.push_back('\0');
  // mkstemps fills in the six X before the extension, whose length it is given, and creates the
  // file exclusively. The descriptor closes on return, the empty file stays, and its name is
  // returned.
  TDescritor descritor(::mkstemps(nome.data(), static_cast<int>(kExtensaoLayout.size())));
  if (descritor.Get() < 0) {
    throw std::runtime_error(ErroDoSistema("Não foi possível criar", modelo));
  }
  return std::string(nome.data());
}

void TRelatorio::CriarPastas() {
  // The path for an empty name lies inside ETC/RELATORIOS, so its parent is that folder.
  const std::string layout = ArquivoLayoutCustomizado("");
  const std::filesystem::path relatorios = std::filesystem::path(layout).parent_path();
  // ETC/ first, then ETC/RELATORIOS/; a failure reaches the caller.
  std::filesystem::create_directory(relatorios.parent_path());
  // create_directory does not fail for a folder that already exists.
  std::filesystem::create_directory(relatorios);
}

bool TRelatorio::PodeAlterar(int pCodControleAcesso) {
  // A code of zero or less means the layout is not under access control.
  return pCodControleAcesso <= 0 || fFerramentas.TemPermissao(pCodControleAcesso);
}

void TRelatorio::CriarLayoutPadrao(TRelatorioImprimivel& pReport, const std::string& pArquivo,
                                   int pCodControleAcesso) {
  CriarPastas();
  if (!PodeAlterar(pCodControleAcesso)) {
    Informar("Usuário sem acesso para criar arquivo de relatório!");
    return;
  }
  TVXLinguas& linguas = fFerramentas.VXLinguas();
  try {
    std::error_code erro;
    // Only an existing file triggers the question; a refusal leaves the file untouched and shows
    // no message.
    if (std::filesystem::exists(pArquivo, erro) &&
        !linguas.Questionar("Deseja sobrescrever arquivo de relatório?", 2)) {
      return;
    }
  } catch (const std::exception&) {
    Informar("Não foi possível gravar o arquivo layout de relatório!");
    return;
  }
  try {
    // The standard layout, also after an edit in the same dialogue changed
    // what the report holds.
    const std::string padrao =
        fArquivoPadrao.empty() ? pReport.Layout() : LerArquivo(fArquivoPadrao);
    GravarLayoutAtomico(pArquivo, padrao);
  } catch (const std::exception&) {
    Informar("Não foi possível gravar arquivo layout de relatório!!");
    return;
  }
  linguas.Atencao("Arquivo de relatório criado com sucesso!!");
}

void TRelatorio::AlterarLayoutCustomizavel(TRelatorioImprimivel& pReport,
                                           const std::string& pArquivo, int pCodControleAcesso) {
  CriarPastas();
  if (!PodeAlterar(pCodControleAcesso)) {
    Informar("Usuário sem acesso para alterar layout do relatório customizado.");
    return;
  }
  const std::string impressora(kImpressoraPadrao);
  bool carregou = CarregarLayout(pReport, pArquivo, impressora);
  // A missing or unloadable layout is created from the standard one and loaded once more. If
  // creation was refused or declined, the second load fails and the message below is shown.
  if (!carregou) {
    CriarLayoutPadrao(pReport, pArquivo, pCodControleAcesso);
    carregou = CarregarLayout(pReport, pArquivo, impressora);
  }
  if (!carregou) {
    Informar("Não foi possível carregar layout customizável!");
    return;
  }
  if (!fFabricaDesigner) {
    // A designer factory must be set before a layout can be edited.
    throw std::logic_error("TRelatorio sem designer de relatórios");
  }
  // Made for this use and released when it closes.
  const std::unique_ptr<TDesignerRelatorio> designer = fFabricaDesigner();
  designer->Editar(pReport, pArquivo,
                   fFerramentas.DiretorioSpool() + std::string(kConfiguracaoDesigner));
}

void TRelatorio::Emitir(TRelatorioImprimivel& pReport, const std::string& pArquivo,
                        int pCodControleAcesso, bool bOcultarCancelar,
                        const std::string& pDeviceType, const std::string& pTextFileName,
                        bool pShowPrintDialog, bool pExibeTelaOpcoes, bool pDesabilitaControle) {
  // The state is read once; the data check in Emitindo reads it again.
  const TEstadoDados estado = pReport.EstadoDados();
  bool desabilitou = false;
  std::string temporario;
  // These flags let restaurar undo only the steps that actually happened.
  bool copiaGravada = false;

  // Whatever happened: the standard layout back, its copy gone, the
  // controls attached again. Its own failure is raised only when nothing
  // failed before it.
  const auto restaurar = [&]() -> std::exception_ptr {
    std::exception_ptr falha;
    if (copiaGravada) {
      try {
        // Reloading from the copy undoes any customised layout loaded during the dialogue.
        pReport.CarregarLayout(LerArquivo(temporario));
      } catch (...) {
        falha = std::current_exception();
      }
    }
    if (!temporario.empty()) {
      std::error_code ignorado;
      // A failed removal is ignored and leaves the temporary in the spool folder.
      std::filesystem::remove(temporario, ignorado);
    }
    // The layout file is cleared, so later prints do not point at a customised file.
    pReport.SetArquivoLayout({});
    if (desabilitou) {
      pReport.HabilitarControles();
    }
    return falha;
  };

  // On any exception, restaurar runs and its own failure is dropped, so the original exception is
  // the one raised.
  try {
    if (estado == TEstadoDados::Desconectado) {
      Informar(kNaoConectado);
    } else {
      // Controls are disabled only on request, only with a data source, and only when they are not
      // disabled already, so the re-enabling in restaurar never undoes a caller's own disabling.
      if (pDesabilitaControle && estado != TEstadoDados::SemFonte &&
          !pReport.ControlesDesabilitados()) {
        pReport.DesabilitarControles();
        desabilitou = true;
      }
      fDeviceType = pDeviceType;
      fTextFileName = pTextFileName;
      fShowPrintDialog = pShowPrintDialog;
      // The output file of an earlier print is no layout: only an existing
      // layout file given there takes the customised layout's place. The
      // output is then written beside it, never over it.
      std::error_code erro;
      std::string arquivoDado;
      // Given "/x/REL" plus the layout extension as an existing file with the device "pdf", that
      // file becomes the layout and the output goes to "/x/REL.pdf".
      if (std::filesystem::path(pTextFileName).extension() == kExtensaoLayout &&
          std::filesystem::is_regular_file(pTextFileName, erro)) {
        arquivoDado = pTextFileName;
        fTextFileName = SaidaAoLadoDoLayout(pTextFileName, pDeviceType);
      }
      // The copy holds the report's layout as it is before any customised one is loaded.
      temporario = CriarArquivoTemporario();
      {
        std::ofstream copia(temporario, std::ios::binary | std::ios::trunc);
        copia << pReport.Layout();
        copia.close();
        if (!copia) {
          throw std::runtime_error("Não foi possível gravar " + temporario);
        }
      }
      // The flag is set only after a complete write, so restaurar never loads a partial copy.
      copiaGravada = true;
      // CriarLayoutPadrao writes this copy as the standard layout while the dialogue runs.
      fArquivoPadrao = temporario;
      // The customised layout's path needs the ERP's folder: it is worked
      // out only when the dialogue comes to it (printing the standard
      // layout without the dialog never does).
      std::string customizado;
      // The lambda returns a reference to one of the two locals, which outlive Emitindo. If
      // ArquivoLayoutCustomizado throws, customizado stays empty and the next call tries again.
      const TCaminhoLayout arquivoLayout = [&]() -> const std::string& {
        if (!arquivoDado.empty()) {
          return arquivoDado;
        }
        if (customizado.empty()) {
          customizado = ArquivoLayoutCustomizado(pArquivo);
        }
        return customizado;
      };
      Emitindo(pReport, arquivoLayout, pCodControleAcesso, bOcultarCancelar, pExibeTelaOpcoes,
               temporario);
      // The member is cleared on both paths, so CriarLayoutPadrao outside Emitir goes back to the
      // report's own layout.
      fArquivoPadrao.clear();
    }
  } catch (...) {
    fArquivoPadrao.clear();
    restaurar();
    throw;
  }
  if (const std::exception_ptr falha = restaurar()) {
    std::rethrow_exception(falha);
  }
}

void TRelatorio::Emitindo(TRelatorioImprimivel& pReport, const TCaminhoLayout& arquivoLayout,
                          int pCodControleAcesso, bool bOcultarCancelar, bool pExibeTelaOpcoes,
                          const std::string& temporario) {
  // Released when the dialogue ends, whichever way.
  std::unique_ptr<TDialogoOpcoesRelatorio> dialogo;
  if (fFabricaDialogo) {
    // Without a factory there is no dialogue, which is allowed only when the options screen is not
    // asked for.
    dialogo = fFabricaDialogo();
  }
  if (pExibeTelaOpcoes && !dialogo) {
    throw std::logic_error("TRelatorio sem o diálogo de impressão");
  }
  if (dialogo && bOcultarCancelar) {
    dialogo->OcultarCancelar();
  }
  // Without data the message is shown and the dialogue is never opened.
  if (!ValidaImpressao(pReport)) {
    Informar(kSemDados);
    return;
  }
  // When the customised file exists, it is preselected.
  if (pExibeTelaOpcoes && ExisteLayoutCustomizado(arquivoLayout)) {
    dialogo->SelecionarOpcao(acImprimirCustomizado);
  }
  for (;;) {
    // Without the options screen the loop prints the standard layout once and returns.
    fTipoAcao = pExibeTelaOpcoes ? dialogo->Executar() : acImprimirPadrao;
    switch (fTipoAcao) {
      case acImprimirPadrao:
        // The standard layout is reloaded from the copy, since an earlier edit in this loop may
        // have loaded the customised one, and the layout file is cleared.
        pReport.CarregarLayout(LerArquivo(temporario));
        pReport.SetArquivoLayout({});
        ImprimirPadrao(pReport, true);
        return;
      case acImprimirCustomizado:
        ImprimirCusmizavel(pReport, arquivoLayout(), true, std::string(kImpressoraPadrao));
        return;
      case acAlterarLayout:
        AlterarLayoutCustomizavel(pReport, arquivoLayout(), pCodControleAcesso);
        // Editing and restoring bring the dialogue back; only the two prints and any other action
        // end the loop.
        break;
      case acRestaurarLayout:
        CriarLayoutPadrao(pReport, arquivoLayout(), pCodControleAcesso);
        break;
      default:
        return;
    }
  }
}

}  // namespace vx::framework
