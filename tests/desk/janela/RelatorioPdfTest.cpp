// vxatm-desk --relatorio-pdf FILE: the report of the endorsements of the
// log page's default period written to a PDF without a window, the way a
// script or a cron job asks for it; its messages on standard error.

#include "DeskFixture.h"
#include "support/Arquivos.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

extern char** environ;

namespace vx::test {
namespace {

namespace fs = std::filesystem;

class DeskRelatorioPdf : public DeskFixture {
 protected:
  // Runs the desk of user 1 with --relatorio-pdf `pdf`; its exit status,
  // and its standard error in `erros`.
  int Imprimir(const fs::path& pdf, std::string& erros) {
    const fs::path saidaErros = folder_.Path() / "stderr.txt";
    ChildCommand comando(VXATM_DESK_EXE,
                         {"--matricula", "1", "--spool", spool_.string(), "--relatorio-pdf",
                          pdf.string(), "--", User().empty() ? "demo" : User(), "-", Server(), ""},
                         {{"VX_DB_PASSWORD", Password()}},
                         // No display: the option needs none.
                         {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"});
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, 2, saidaErros.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = -1;
    const int iniciado =
        posix_spawn(&pid, comando.Program(), &acoes, nullptr, comando.Argv(), comando.Envp());
    posix_spawn_file_actions_destroy(&acoes);
    EXPECT_EQ(iniciado, 0);
    int status = -1;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    erros = Ler(saidaErros);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_P(DeskRelatorioPdf, WritesTheReportOfTheLastDaysWithoutAWindow) {
  StartSimulator(std::chrono::milliseconds(0), "transportadora;senha;ATM-1\n");
  Generate(8);
  Configure();
  ASSERT_EQ(RunOnce(spool_), 0) << lastStderr_;
  ASSERT_NE(Text("SELECT COUNT(*) AS V FROM VXINTEGRACAOATEMLOG WHERE CODERROATEM IS NULL"), "0");
  const fs::path pdf = folder_.Path() / "averbacoes.pdf";
  std::string erros;
  ASSERT_EQ(Imprimir(pdf, erros), 0) << erros;
  ASSERT_TRUE(fs::exists(pdf));
  // The engine reads the layout's growing fields without a warning on the
  // user's terminal.
  EXPECT_EQ(erros.find("kproperty"), std::string::npos) << erros;
  EXPECT_EQ(erros.find("INCOMPATIBLE TYPES"), std::string::npos) << erros;
  std::unique_ptr<FILE, int (*)(FILE*)> leitura(
      ::popen(("pdftotext -raw -enc UTF-8 '" + pdf.string() + "' - 2>&1").c_str(), "r"), ::pclose);
  ASSERT_TRUE(leitura);
  std::string texto;
  char bloco[4096];
  std::size_t lidos = 0;
  while ((lidos = std::fread(bloco, 1, sizeof bloco, leitura.get())) > 0) {
    texto.append(bloco, lidos);
  }
  EXPECT_NE(texto.find("Averbações do período"), std::string::npos) << texto;
  EXPECT_NE(texto.find("Usuário: " + Text("SELECT NOME AS V FROM VXEMPR WHERE MATRICULA = 1")),
            std::string::npos)
      << texto;
  const std::string numero =
      Text("SELECT MIN(NUMEROAVERBACAO) AS V FROM VXNFSAID WHERE NUMEROAVERBACAO IS NOT NULL");
  ASSERT_FALSE(numero.empty());
  EXPECT_NE(texto.find(numero), std::string::npos) << numero << "\n" << texto;
}

TEST_P(DeskRelatorioPdf, NothingToPrintIsAnErrorWithItsMessage) {
  const fs::path pdf = folder_.Path() / "vazio.pdf";
  std::ofstream(pdf) << "a file of an earlier run";
  std::string erros;
  EXPECT_EQ(Imprimir(pdf, erros), 1);
  EXPECT_NE(erros.find("vxatm-desk: Não existem dados a serem impressos!"), std::string::npos)
      << erros;
  EXPECT_FALSE(fs::exists(pdf));
}

}  // namespace

VX_INSTANTIATE_ENGINE_TESTS(DeskRelatorioPdf);

}  // namespace vx::test
