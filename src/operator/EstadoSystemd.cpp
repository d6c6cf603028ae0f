/*
 * Asks systemctl for a unit's ActiveState, SubState and StatusText and parses the answer.
 * EstadoDaUnidade returns none unless the systemd marker folder exists. It then spawns systemctl
 * with stdout on a pipe and stderr on /dev/null, reads the pipe to its end, reaps the child and
 * hands the text to LerShow. If the pipe cannot be made or the spawn fails, the result carries
 * only Erro. If systemctl exits nonzero, the result keeps whatever was parsed and also sets Erro.
 */
#include "operator/EstadoSystemd.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vx::operador {

TEstadoSystemd TEstadoSystemd::LerShow(std::string_view saida) {
  TEstadoSystemd estado;
  std::size_t inicio = 0;
  while (inicio < saida.size()) {
    auto fim = saida.find('\n', inicio);
    if (fim == std::string_view::npos) {
      fim = saida.size();
    }
    const std::string_view linha = saida.substr(inicio, fim - inicio);
    // A last line without '\n' ends at the string's end, and moving inicio past the size ends the
    // loop.
    inicio = fim + 1;
    const auto igual = linha.find('=');
    if (igual == std::string_view::npos) {
      continue;
    }
    const std::string_view nome = linha.substr(0, igual);
    // The line is split only at the first '=', so a StatusText that contains '=' keeps it in the
    // value.
    const std::string valor(linha.substr(igual + 1));
    if (nome == "ActiveState") {
      estado.ActiveState = valor;
    } else if (nome == "SubState") {
      estado.SubState = valor;
    } else if (nome == "StatusText") {
      estado.StatusText = valor;
    }
  }
  return estado;
}

std::optional<TEstadoSystemd> EstadoDaUnidade(const std::string& unidade,
                                              const std::filesystem::path& marcaDoSystemd) {
  std::error_code erro;
  if (!std::filesystem::is_directory(marcaDoSystemd, erro)) {
    return std::nullopt;
  }
  int tubo[2];
  // O_CLOEXEC keeps both pipe ends out of the child. Only the dup2 copy on the child's stdout
  // stays open there.
  if (pipe2(tubo, O_CLOEXEC) != 0) {
    TEstadoSystemd estado;
    estado.Erro = std::string("pipe: ") + std::strerror(errno);
    return estado;
  }
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  posix_spawn_file_actions_adddup2(&acoes, tubo[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&acoes, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> argumentos = {
      "systemctl", "show", "--no-pager", "-p", "ActiveState,SubState,StatusText", unidade};
  std::vector<char*> argv;
  for (auto& argumento : argumentos) {
    argv.push_back(argumento.data());
  }
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int falha = posix_spawnp(&pid, "systemctl", &acoes, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&acoes);
  // The parent must close its write end before reading. Otherwise read would never see end of file
  // after the child exits.
  close(tubo[1]);
  TEstadoSystemd estado;
  if (falha != 0) {
    close(tubo[0]);
    estado.Erro = std::string("systemctl: ") + std::strerror(falha);
    return estado;
  }
  std::string saida;
  std::array<char, 4096> bloco;
  ssize_t lidos = 0;
  // Reads until end of file. EINTR retries the read, and any other error stops with the text read
  // so far.
  while ((lidos = read(tubo[0], bloco.data(), bloco.size())) != 0) {
    if (lidos < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    saida.append(bloco.data(), static_cast<std::size_t>(lidos));
  }
  close(tubo[0]);
  int status = 0;
  // waitpid is retried on EINTR so the child is reaped before its exit status is tested.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  estado = TEstadoSystemd::LerShow(saida);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    estado.Erro = "systemctl show failed";
  }
  return estado;
}

}  // namespace vx::operador
