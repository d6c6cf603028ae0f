// vxatm-desk as the ERP's launcher starts it (the password in VX_DB_PASSWORD),
// on the offscreen platform, writing a picture of every page: the program's
// own start (context, connection, controls, window) against a real database.

#include "DeskFixture.h"

#include <QImage>

#include <spawn.h>
#include <sys/wait.h>

#include <set>
#include <vector>

extern char** environ;

namespace vx::test {
namespace {

class DeskCaptura : public DeskFixture {};

TEST_P(DeskCaptura, TheDeskStartsAsARoutineAndPicturesEveryPage) {
  StartSimulator();
  Generate(4);
  Configure();
  const auto pasta = folder_.Path() / "telas";
  ChildCommand comando(VXATM_DESK_EXE,
                       {"--matricula", "1", "--spool", spool_.string(), "--captura", pasta.string(),
                        "--", User().empty() ? "demo" : User(), "-", Server(), ""},
                       {{"VX_DB_PASSWORD", Password()}, {"QT_QPA_PLATFORM", "offscreen"}});
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, comando.Program(), nullptr, nullptr, comando.Argv(), comando.Envp()),
            0);
  int status = -1;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  std::set<std::string> nomes;
  std::vector<QImage> imagens;
  for (const auto& arquivo : std::filesystem::directory_iterator(pasta)) {
    nomes.insert(arquivo.path().filename().string());
    const QImage imagem(QString::fromStdString(arquivo.path().string()));
    EXPECT_FALSE(imagem.isNull()) << arquivo.path();
    EXPECT_GE(imagem.width(), 600) << arquivo.path();
    imagens.push_back(imagem);
  }
  EXPECT_EQ(nomes, (std::set<std::string>{"01-PaginaConfiguracao.png", "02-PaginaFiliais.png",
                                          "03-PaginaFiltro.png", "04-PaginaLog.png",
                                          "05-PaginaFila.png"}));
  // Each page pictured, not the same one five times.
  for (std::size_t i = 0; i < imagens.size(); ++i) {
    for (std::size_t j = i + 1; j < imagens.size(); ++j) {
      EXPECT_NE(imagens[i], imagens[j]) << i << " " << j;
    }
  }
  // The desk registered its controls on its way up.
  EXPECT_EQ(Text("SELECT COUNT(*) AS V FROM VXROTINAI WHERE CODROTINA = 5914"), "2");
}

}  // namespace

VX_INSTANTIATE_ENGINE_TESTS(DeskCaptura);

}  // namespace vx::test
