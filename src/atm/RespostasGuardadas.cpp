/*
 * Keeps each AT&M answer durably in a file of its own and reads them all back. Guardar checks the
 * header values and makes the folder. It writes the header and the text to a ".tmp" sibling, syncs
 * and closes it, renames it onto the final name and syncs the folder. Remover unlinks a file and
 * syncs its folder. Listar parses each "atem_resposta_*.txt" file with Ler and orders the answers
 * by their RECEBIDA stamp. Each failing system call goes through Falhar, which turns errno into a
 * runtime_error that names the path.
 */
#include "atm/RespostasGuardadas.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "atm/AtemWebService.h"

namespace vx {
namespace {

constexpr std::string_view kPrefixo = "atem_resposta_";
constexpr std::string_view kExtensao = ".txt";
constexpr std::string_view kTemporario = ".tmp";

[[noreturn]] void Falhar(const std::string& oque, const std::filesystem::path& caminho) {
  // errno is saved first, because building the message allocates and could change it before
  // strerror reads it.
  const int erro = errno;
  throw std::runtime_error(oque + " " + caminho.string() + ": " + std::strerror(erro));
}

// A file descriptor closed on every path.
class TDescritor {
 public:
  explicit TDescritor(int fd) : FFd(fd) {}
  // The descriptor is owned even when open failed and it is -1, so negatives are skipped here.
  ~TDescritor() {
    if (FFd >= 0) {
      ::close(FFd);
    }
  }
  TDescritor(const TDescritor&) = delete;
  TDescritor& operator=(const TDescritor&) = delete;
  int Fd() const { return FFd; }
  // Closes now, so that a failing close is seen.
  int Fechar() {
    // Leaving -1 behind keeps the destructor from closing the descriptor a second time, and the
    // result of close is returned so the caller can check it.
    const int fd = std::exchange(FFd, -1);
    return ::close(fd);
  }

 private:
  int FFd;
};

// Syncing the directory makes a file's creation, rename or removal in it durable, not just the
// file's data.
void SincronizarPasta(const std::filesystem::path& pasta) {
  TDescritor fd(::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The || short-circuits, so a failed open is reported with open's errno and fsync is never
  // called on -1.
  if (fd.Fd() < 0 || ::fsync(fd.Fd()) != 0) {
    Falhar("Não foi possível sincronizar a pasta", pasta);
  }
}

void GravarTudo(int fd, std::string_view bytes, const std::filesystem::path& arquivo) {
  while (!bytes.empty()) {
    // write may store fewer bytes than asked. The loop resumes after what was written and retries
    // when a signal interrupts the call.
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      Falhar("Não foi possível gravar o arquivo", arquivo);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void VerificarValor(const char* nome, const std::string& valor) {
  // A line break would split the header line. That could end the header early at "\n\n" or forge
  // another NAME=value line.
  if (valor.find_first_of("\r\n") != std::string::npos) {
    throw std::runtime_error(std::string("Valor de ") + nome +
                             " com quebra de linha não pode ser guardado");
  }
}

std::string Agora() {
  const std::time_t agora = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&agora, &tm);
  char texto[32];
  // The fields are zero-padded, so comparing these stamps as text orders them in time, which
  // Listar relies on.
  std::strftime(texto, sizeof texto, "%Y-%m-%dT%H:%M:%S", &tm);
  return texto;
}

struct TArquivoLido {
  TRespostasGuardadas::TResposta resposta;
  std::string recebida;
};

TArquivoLido Ler(const std::filesystem::path& arquivo) {
  std::ifstream in(arquivo, std::ios::binary);
  if (!in) {
    Falhar("Não foi possível abrir o arquivo", arquivo);
  }
  std::ostringstream todo;
  todo << in.rdbuf();
  const std::string conteudo = todo.str();
  // The header ends at the first empty line. Everything after it is the answer, byte for byte,
  // even if the answer itself holds empty lines.
  const std::size_t separador = conteudo.find("\n\n");
  if (separador == std::string::npos) {
    throw std::runtime_error("arquivo sem cabeçalho: " + arquivo.string());
  }
  TArquivoLido lido;
  lido.resposta.arquivo = arquivo;
  lido.resposta.texto = conteudo.substr(separador + 2);
  bool temNumero = false;
  std::istringstream cabecalho(conteudo.substr(0, separador));
  for (std::string linha; std::getline(cabecalho, linha);) {
    const std::size_t igual = linha.find('=');
    if (igual == std::string::npos) {
      continue;
    }
    const std::string nome = linha.substr(0, igual);
    const std::string valor = linha.substr(igual + 1);
    if (nome == "NUMTRANSVENDA") {
      const char* fim = valor.data() + valor.size();
      // The whole value must parse: "12abc" or an empty value leaves temNumero false, and the file
      // is reported as unreadable.
      const auto [ptr, ec] = std::from_chars(valor.data(), fim, lido.resposta.numTransVenda);
      temNumero = ec == std::errc() && ptr == fim;
    } else if (nome == "TIPOENVIO") {
      lido.resposta.tipoEnvio = valor;
    } else if (nome == "CODFILIAL") {
      lido.resposta.codFilial = valor;
    } else if (nome == "RECEBIDA") {
      lido.recebida = valor;
    }
  }
  // A missing CODFILIAL or RECEBIDA is tolerated and stays empty. Only the number and the kind are
  // required.
  if (!temNumero || lido.resposta.tipoEnvio.empty()) {
    throw std::runtime_error("cabeçalho sem NUMTRANSVENDA ou TIPOENVIO: " + arquivo.string());
  }
  return lido;
}

}  // namespace

TRespostasGuardadas::TRespostasGuardadas(std::filesystem::path pasta) : FPasta(std::move(pasta)) {}

std::string TRespostasGuardadas::NomeDoArquivo(double numTransVenda, const std::string& tipoEnvio) {
  return std::string(kPrefixo) + TAtemWebService::TextoDoNumero(numTransVenda) + "_" + tipoEnvio +
         std::string(kExtensao);
}

std::filesystem::path TRespostasGuardadas::Guardar(double numTransVenda,
                                                   const std::string& tipoEnvio,
                                                   const std::string& codFilial,
                                                   const std::string& texto) {
  VerificarValor("TIPOENVIO", tipoEnvio);
  VerificarValor("CODFILIAL", codFilial);
  // tipoEnvio becomes part of the file name, so a separator is refused to keep the file inside the
  // folder.
  if (tipoEnvio.find_first_of("/\\") != std::string::npos) {
    throw std::runtime_error("TIPOENVIO inválido para nome de arquivo: \"" + tipoEnvio + "\"");
  }
  // mkdir makes only the last level. EEXIST is accepted, and an existing folder keeps its own
  // mode.
  if (::mkdir(FPasta.c_str(), 0700) != 0 && errno != EEXIST) {
    Falhar("Não foi possível criar a pasta", FPasta);
  }
  const std::filesystem::path arquivo = FPasta / NomeDoArquivo(numTransVenda, tipoEnvio);
  std::filesystem::path temporario = arquivo;
  // The name ends in ".txt.tmp", so Listar, which wants the ".txt" ending, never reads a
  // half-written file.
  temporario += kTemporario;

  std::string conteudo = "NUMTRANSVENDA=" + TAtemWebService::TextoDoNumero(numTransVenda) +
                         "\nTIPOENVIO=" + tipoEnvio + "\nCODFILIAL=" + codFilial +
                         "\nRECEBIDA=" + Agora() + "\n\n";
  conteudo += texto;
  {
    TDescritor fd(
        ::open(temporario.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.Fd() < 0) {
      Falhar("Não foi possível criar o arquivo", temporario);
    }
    // open applies its mode only when it creates the file, and the umask can narrow it. fchmod
    // sets 0600 in every case.
    if (::fchmod(fd.Fd(), 0600) != 0) {
      Falhar("Não foi possível proteger o arquivo", temporario);
    }
    GravarTudo(fd.Fd(), conteudo, temporario);
    // The data reaches the disk before the rename, so the final name never shows a partial file.
    // Closing here lets a failed close fail the save.
    if (::fsync(fd.Fd()) != 0 || fd.Fechar() != 0) {
      Falhar("Não foi possível gravar o arquivo", temporario);
    }
  }
  // rename replaces, in one step, any earlier answer with the same number and kind.
  if (::rename(temporario.c_str(), arquivo.c_str()) != 0) {
    Falhar("Não foi possível gravar o arquivo", arquivo);
  }
  SincronizarPasta(FPasta);
  return arquivo;
}

void TRespostasGuardadas::Remover(const std::filesystem::path& arquivo) {
  // A file that is already gone counts as removed, so a second removal does not throw, and the
  // parent folder is synced either way.
  if (::unlink(arquivo.c_str()) != 0 && errno != ENOENT) {
    Falhar("Não foi possível remover o arquivo", arquivo);
  }
  SincronizarPasta(arquivo.parent_path());
}

TRespostasGuardadas::TLeitura TRespostasGuardadas::Listar() const {
  TLeitura leitura;
  std::error_code erro;
  // A folder that is missing or cannot be checked gives an empty reading with no error.
  if (!std::filesystem::is_directory(FPasta, erro)) {
    return leitura;
  }
  std::vector<TArquivoLido> lidos;
  // If the folder cannot be opened, erro is set and the loop runs no times. That failure is
  // reported below.
  for (const auto& entrada : std::filesystem::directory_iterator(FPasta, erro)) {
    const std::string nome = entrada.path().filename().string();
    if (!nome.starts_with(kPrefixo) || !nome.ends_with(kExtensao)) {
      continue;  // a half-written file (.tmp) was never kept
    }
    try {
      lidos.push_back(Ler(entrada.path()));
    } catch (const std::exception& e) {
      leitura.erros.push_back(e.what());
    }
  }
  if (erro) {
    leitura.erros.push_back("Não foi possível ler a pasta " + FPasta.string() + ": " +
                            erro.message());
  }
  // Answers are sorted by the RECEBIDA text, with the path breaking ties. A file without RECEBIDA
  // has an empty stamp and comes first.
  std::sort(lidos.begin(), lidos.end(), [](const TArquivoLido& a, const TArquivoLido& b) {
    return std::tie(a.recebida, a.resposta.arquivo) < std::tie(b.recebida, b.resposta.arquivo);
  });
  for (TArquivoLido& lido : lidos) {
    leitura.respostas.push_back(std::move(lido.resposta));
  }
  return leitura;
}

}  // namespace vx
