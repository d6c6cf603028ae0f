// The guard of the entry points from Qt shows an error's message as it
// stands, in any language: never looked up (no "#...#"), while "Erro
// desconhecido." and the box's title are translated.

#include "ui/GuardaQt.h"
#include "vxframework/platform/TextFile.h"
#include "vxframework/services/VXDialogos.h"
#include "vxframework/services/VXLinguas.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <functional>
#include <stdexcept>

namespace vx::ui {
namespace {

TEST(GuardaQt, AnErrorsMessageIsShownAsItStandsInAnyLanguage) {
  const auto pasta =
      std::filesystem::path(::testing::TempDir()) / ("guarda-qt-" + std::to_string(::getpid()));
  std::filesystem::create_directories(pasta);
  WriteTextFile(pasta / "orvalis-todos.lng",
                {"?=ERRO", "ES-MX=Error", "?=ERRODESCONHECIDO.", "ES-MX=Error desconocido."},
                TextEncoding::Utf8Bom);
  framework::TDialogosRoteiro dialogos;
  framework::TVXLinguas linguas(&dialogos);
  linguas.SetDiretorioListas(pasta.string());
  linguas.SetIdioma("ES-MX");

  struct Caso {
    std::function<void()> erro;
    std::string texto;
  };
  const Caso casos[] = {
      {[] { throw std::runtime_error("La transacción 12 no existe."); },
       "La transacción 12 no existe."},
      {[] { throw 42; }, "Error desconocido."},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.texto);
    EXPECT_FALSE(ProtegerEntrada(&linguas, caso.erro));
    ASSERT_FALSE(dialogos.Mostrados().empty());
    EXPECT_EQ(dialogos.Mostrados().back().Texto, caso.texto);
    EXPECT_EQ(dialogos.Mostrados().back().Titulo, "Error");
  }
  std::filesystem::remove_all(pasta);
}

}  // namespace
}  // namespace vx::ui
