// The routine's language and term list folder: read from the command line
// (and $ORVALIS_LISTAS), handed to the translation component whenever they
// change, and passed on to a routine started by this one.

#include "vxframework/platform/TextFile.h"
#include "vxframework/services/ContextoRotina.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>

namespace vx::test {
namespace {

using framework::EArgumentosRotina;
using framework::TContextoRotina;
using framework::TFontesContexto;

// Checks how TContextoRotina takes the language code and the term-list folder: from --idioma and
// --listas, in either the spaced or the = form, with ORVALIS_LISTAS as the folder's fallback, or
// later through SetIdioma and SetDiretorioListas. Ler builds a context from arguments and a copied
// environment map, discards warnings and gives it an empty input. The tests show the language
// trimmed and upper-cased, the folder given a trailing slash, bad values refused with
// EArgumentosRotina, the Linguas component following later changes, and ComandoRotina passing both
// options on to a child only when they are set.
TContextoRotina Ler(const std::vector<std::string>& argumentos,
                    const std::map<std::string, std::string>& ambiente = {}) {
  TFontesContexto fontes;
  // Captures the map by value, so the lookup stays valid after Ler returns even when the caller
  // passed a temporary.
  fontes.Ambiente = [ambiente](const std::string& nome) -> std::optional<std::string> {
    const auto it = ambiente.find(nome);
    return it == ambiente.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
  fontes.Aviso = [](const std::string&) {};
  // Static, so the pointer stored in Entrada outlives the call. Every context built here shares
  // this one empty stream.
  static std::istringstream vazia;
  fontes.Entrada = &vazia;
  return TContextoRotina::DaLinhaDeComando(argumentos, fontes);
}

TEST(IdiomaRotina, TheLanguageAndTheListFolderComeFromTheOptionsElseTheEnvironment) {
  struct Caso {
    const char* nome;
    std::vector<std::string> argumentos;
    std::map<std::string, std::string> ambiente;
    std::string idioma;
    std::string listas;
  };
  // Worked cases: "es-mx" is read as "ES-MX", "/opt/linguas" becomes "/opt/linguas/", and "/l/"
  // keeps a single slash. An empty ORVALIS_LISTAS counts as unset.
  const Caso casos[] = {
      {"nothing given", {}, {}, "", ""},
      {"both options",
       {"--idioma", "es-mx", "--listas", "/opt/linguas"},
       {},
       "ES-MX",
       "/opt/linguas/"},
      {"the = form", {"--idioma=EN", "--listas=/l/"}, {}, "EN", "/l/"},
      {"the environment's folder", {}, {{"ORVALIS_LISTAS", "/env/listas"}}, "", "/env/listas/"},
      {"the option wins over the environment",
       {"--listas", "/opcao"},
       {{"ORVALIS_LISTAS", "/env"}},
       "",
       "/opcao/"},
      {"an empty environment variable is none", {}, {{"ORVALIS_LISTAS", ""}}, "", ""},
      {"with a login after them",
       {"--idioma", "ES-MX", "U", "-", "sqlite:/tmp/x.db", "DONO"},
       {{"VX_DB_PASSWORD", "p"}},
       "ES-MX",
       ""},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const TContextoRotina contexto = Ler(caso.argumentos, caso.ambiente);
    EXPECT_EQ(contexto.Idioma(), caso.idioma);
    EXPECT_EQ(contexto.DiretorioListas(), caso.listas);
  }
}

TEST(IdiomaRotina, RefusesALanguageThatIsNotACodeAndAnEmptyFolder) {
  // Refused values: an empty code, a code with a space, one with a quote and semicolon, eleven
  // letters, an empty folder, and an option with no value after it.
  const std::vector<std::vector<std::string>> recusados = {
      {"--idioma", ""},
      {"--idioma", "pt br"},
      {"--idioma", "ES-MX'; DROP"},
      {"--idioma", "ABCDEFGHIJK"},
      {"--listas", ""},
      {"--idioma"},
  };
  for (const auto& argumentos : recusados) {
    // The trace shows the value, or the option itself when no value follows it.
    SCOPED_TRACE(argumentos.size() > 1 ? argumentos[1] : argumentos[0]);
    EXPECT_THROW(Ler(argumentos), EArgumentosRotina);
  }
}

TEST(IdiomaRotina, TheTranslationFollowsTheContextBeforeAndAfterItIsMade) {
  const auto pasta =
      std::filesystem::path(::testing::TempDir()) / ("idioma-rotina-" + std::to_string(::getpid()));
  std::filesystem::create_directories(pasta);
  // One list file in the folder, holding the same term in each language, written with a UTF-8
  // byte-order mark.
  WriteTextFile(pasta / "orvalis-todos.lng",
                {"?=GRAVAR", "PT-BR=Gravar", "ES-MX=Guardar", "EN=Save"}, TextEncoding::Utf8Bom);
  framework::TDialogosRoteiro dialogos;

  // Set before the translation component is made.
  TContextoRotina contexto(&dialogos);
  // Set before Linguas exists. The padded lower-case code is stored trimmed and upper-cased.
  contexto.SetIdioma(" es-mx ");
  contexto.SetDiretorioListas(pasta.string());
  EXPECT_EQ(contexto.Idioma(), "ES-MX");
  // The component is created on first use and takes the language and folder already set.
  auto& linguas = contexto.Linguas();
  EXPECT_EQ(linguas.Idioma(), "ES-MX");
  EXPECT_EQ(linguas.DiretorioListas(), pasta.string() + "/");
  EXPECT_EQ(linguas.ObtenhaTextoNoIdioma("Gravar"), "Guardar");

  // Changed afterwards: the component follows and reads the list again.
  contexto.SetIdioma("EN");
  // The same reference, taken earlier, now answers in the new language, because the context pushes
  // every change to it.
  EXPECT_EQ(linguas.ObtenhaTextoNoIdioma("Gravar"), "Save");
  // No language: Portuguese of Brazil, nothing looked up.
  contexto.SetIdioma("");
  // An empty language falls back to PT-BR, and the term is returned unchanged without a lookup.
  EXPECT_EQ(linguas.Idioma(), "PT-BR");
  EXPECT_EQ(linguas.ObtenhaTextoNoIdioma("Gravar"), "Gravar");
  // No dialog was shown, so reading the list and switching languages raised no visible error.
  EXPECT_TRUE(dialogos.Mostrados().empty());
  std::filesystem::remove_all(pasta);
}

TEST(IdiomaRotina, ARoutineStartedByAnotherSpeaksItsLanguage) {
  const TContextoRotina pai =
      Ler({"--idioma", "ES-MX", "--listas", "/opt/linguas", "U", "-", "sqlite:/tmp/x.db", "DONO"},
          {{"VX_DB_PASSWORD", "p"}});
  const auto comando = pai.ComandoRotina("/opt/erp/VX5915", 5915, std::vector<std::string>{});
  // The child is built from the words after the program name. VX_DB_PASSWORD is given again
  // because this helper does not take comando's environment.
  const TContextoRotina filho =
      Ler(std::vector<std::string>(comando.Argumentos.begin() + 1, comando.Argumentos.end()),
          {{"VX_DB_PASSWORD", "p"}});
  EXPECT_EQ(filho.Idioma(), "ES-MX");
  EXPECT_EQ(filho.DiretorioListas(), "/opt/linguas/");

  // A context without them passes neither option.
  const auto semIdioma = Ler({"U", "-", "sqlite:/tmp/x.db", "DONO"}, {{"VX_DB_PASSWORD", "p"}})
                             .ComandoRotina("/opt/erp/VX5915", 5915, std::vector<std::string>{});
  // Checks each argument, so neither option appears anywhere in the command of a context that has
  // no language or folder.
  for (const auto& argumento : semIdioma.Argumentos) {
    EXPECT_NE(argumento, "--idioma");
    EXPECT_NE(argumento, "--listas");
  }
}

}  // namespace
}  // namespace vx::test
