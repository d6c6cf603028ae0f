// scripts/screens with the dialog gallery under a real X server (Xvfb): one
// picture per dialog, each dialog drawn in the middle of the screen.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool Existe(const char* programa) {
  return std::system((std::string("command -v ") + programa + " >/dev/null 2>&1").c_str()) == 0;
}

std::vector<std::string> Linhas(const std::filesystem::path& arquivo) {
  std::vector<std::string> linhas;
  std::ifstream entrada(arquivo);
  for (std::string linha; std::getline(entrada, linha);) {
    if (!linha.empty())
      linhas.push_back(linha);
  }
  return linhas;
}

// The part of the picture that differs from its corner's colour.
QRect Desenhado(const QImage& imagem) {
  const QRgb fundo = imagem.pixel(0, 0);
  QRect area;
  for (int y = 0; y < imagem.height(); ++y) {
    for (int x = 0; x < imagem.width(); ++x) {
      if (imagem.pixel(x, y) != fundo)
        area |= QRect(x, y, 1, 1);
    }
  }
  return area;
}

TEST(CapturaTela, GaleriaDeDialogosFotografadaSobXvfb) {
  for (const char* programa : {"xvfb-run", "xwd", "convert", "Xvfb"}) {
    if (!Existe(programa))
      GTEST_SKIP() << programa << " is not installed (scripts/deps)";
  }
  std::string modelo = (std::filesystem::temp_directory_path() / "vxui_telas_XXXXXX").string();
  ASSERT_NE(mkdtemp(modelo.data()), nullptr);
  const std::filesystem::path pasta = modelo;
  // Removed however the test ends.
  struct Limpeza {
    std::filesystem::path pasta;
    ~Limpeza() {
      std::error_code erro;
      std::filesystem::remove_all(pasta, erro);
    }
  } limpeza{pasta};
  const std::string galeria = VX_UI_GALLERY_EXE;
  ASSERT_EQ(std::system((galeria + " --list > " + (pasta / "lista.txt").string()).c_str()), 0);
  const std::vector<std::string> nomes = Linhas(pasta / "lista.txt");
  ASSERT_GE(nomes.size(), 5u);

  // The pictures are what is checked here, not the gallery's leaks at exit
  // (X and font libraries' caches) in a sanitizer build.
  const std::string comando = "ASAN_OPTIONS=detect_leaks=0 " + std::string(VX_SOURCE_DIR) +
                              "/scripts/screens --size 800x600 " + (pasta / "telas").string() +
                              " -- " + galeria + " > " + (pasta / "saida.txt").string() + " 2>&1";
  const int status = std::system(comando.c_str());
  std::string saida;
  for (const auto& linha : Linhas(pasta / "saida.txt"))
    saida += linha + "\n";
  ASSERT_EQ(status, 0) << "scripts/screens failed:\n" << saida;

  for (const std::string& nome : nomes) {
    const std::filesystem::path png = pasta / "telas" / (nome + ".png");
    QImage imagem;
    ASSERT_TRUE(imagem.load(QString::fromStdString(png.string()))) << png;
    EXPECT_EQ(imagem.size(), QSize(800, 600)) << nome;
    const QRect dialogo = Desenhado(imagem);
    ASSERT_FALSE(dialogo.isEmpty()) << nome << ": nothing drawn";
    EXPECT_GE(dialogo.width(), 120) << nome;
    EXPECT_LE(dialogo.width(), 700) << nome;
    EXPECT_GE(dialogo.height(), 60) << nome;
    // With no main window, on the middle of the screen (within a window
    // frame's few pixels).
    EXPECT_LE(std::abs(dialogo.center().x() - 400), 8) << nome;
    EXPECT_LE(std::abs(dialogo.center().y() - 300), 8) << nome;
  }
}

}  // namespace
