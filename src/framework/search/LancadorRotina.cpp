/*
 * Starts ERP routine programs as separate processes and names their executables. Padrao returns
 * one process-wide TLancadorProcesso. That launcher checks that the program can be run, spawns it
 * with the given argv and environment and only the standard descriptors, and detaches a thread
 * that reaps the child.
 */
#include "vxframework/search/LancadorRotina.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vx::framework {
namespace {

// The pointers point into the given strings, so those strings must outlive the use of the array.
// The array ends with nullptr, as posix_spawn expects of argv and envp.
std::vector<char*> Ponteiros(const std::vector<std::string>& textos) {
  std::vector<char*> ponteiros;
  ponteiros.reserve(textos.size() + 1);
  for (const auto& texto : textos) {
    ponteiros.push_back(const_cast<char*>(texto.c_str()));
  }
  ponteiros.push_back(nullptr);
  return ponteiros;
}

class TLancadorProcesso : public TLancadorRotina {
 public:
  void Iniciar(const TComandoRotina& comando) override {
    if (comando.Argumentos.empty()) {
      throw std::runtime_error("No program to start");
    }
    const std::string& programa = comando.Argumentos.front();
    // access gives an early, readable error naming the program, with the reason taken from errno.
    if (::access(programa.c_str(), X_OK) != 0) {
      throw std::runtime_error("The routine's program " + programa +
                               " cannot be run: " + std::strerror(errno));
    }
    std::vector<char*> argv = Ponteiros(comando.Argumentos);
    std::vector<char*> envp = Ponteiros(comando.Ambiente);
    // The routine gets none of our open files (the database's connection
    // among them): only standard input, output and error.
    posix_spawn_file_actions_t acoes;
    ::posix_spawn_file_actions_init(&acoes);
    ::posix_spawn_file_actions_addclosefrom_np(&acoes, 3);
    pid_t pid = 0;
    const int erro =
        ::posix_spawn(&pid, programa.c_str(), &acoes, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&acoes);
    // posix_spawn returns its error number instead of setting errno, so strerror is given that
    // number.
    if (erro != 0) {
      throw std::runtime_error("The routine's program " + programa +
                               " could not be started: " + std::strerror(erro));
    }
    // Not waited for here: a thread of its own collects it when it ends.
    std::thread([pid] {
      int estado = 0;
      // waitpid is retried when a signal interrupts it; any other result ends the thread.
      while (::waitpid(pid, &estado, 0) == -1 && errno == EINTR) {
      }
    }).detach();
  }
};

}  // namespace

TLancadorRotina& TLancadorRotina::Padrao() {
  // A function-local static, built on the first call and shared by every caller.
  static TLancadorProcesso lancador;
  return lancador;
}

std::string ExecutavelRotina(const std::string& pastaErp, int codigoRotina) {
  char nome[32];
  // %04d pads to at least four digits: 132 becomes "vxrot0132" and 12345 becomes "vxrot12345".
  std::snprintf(nome, sizeof nome, "vxrot%04d", codigoRotina);
  std::string caminho = pastaErp;
  // A slash is added only when the folder does not end in one; an empty folder yields the bare
  // file name.
  if (!caminho.empty() && caminho.back() != '/') {
    caminho += '/';
  }
  return caminho + nome;
}

}  // namespace vx::framework
