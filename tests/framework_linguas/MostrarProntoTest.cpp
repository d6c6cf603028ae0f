// A message already in the user's language is shown as given: never looked
// up again (no "#...#", nothing in the unknown-term log), while its title and
// OK button are translated as in every dialog. The "%s" model is no way to
// do that: it holds a letter, so it is looked up like any text.

#include "LinguasTeste.h"

namespace vx::framework::teste {
namespace {

class MostrarPronto : public LinguasTeste {};

TEST_F(MostrarPronto, ShowsTheTextAsGivenWithATranslatedTitleAndButton) {
  Espanhol();
  struct Caso {
    TMsgDlgType tipo;
    std::string texto;
    std::string mostrado;
    std::string titulo;
  };
  const Caso casos[] = {
      {TMsgDlgType::mtWarning, "Valor no válido: El intervalo \"abc\"",
       "Valor no válido: El intervalo \"abc\"", "Atención"},
      {TMsgDlgType::mtError, "Salvar^Mlinha", "Salvar\rlinha", "#Erro#"},
      {TMsgDlgType::mtInformation, "#Texto com marcas#", "#Texto com marcas#", "#Informação#"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.texto);
    linguas->MostrarPronto(caso.tipo, caso.texto);
    const TDialogo& dialogo = dialogos.Mostrados().back();
    EXPECT_EQ(dialogo.Tipo, caso.tipo);
    EXPECT_EQ(dialogo.Texto, caso.mostrado);
    EXPECT_EQ(dialogo.Titulo, caso.titulo);
    ASSERT_EQ(dialogo.Botoes.size(), 1U);
    EXPECT_EQ(dialogo.Botoes.front().Caption, "&Aceptar");
  }
  // Only the two titles the list lacks were logged, never a text.
  for (const auto& linha : LinhasLog()) {
    if (linha.rfind("PT-BR=", 0) == 0) {
      EXPECT_TRUE(linha == "PT-BR=Erro" || linha == "PT-BR=Informação") << linha;
    }
  }

  // The "%s" form looks the model up: in Spanish it comes back marked
  // unknown, which is why the desk does not use it for its own texts.
  linguas->Atencao("%s", {"Guardado"});
  EXPECT_EQ(dialogos.Mostrados().back().Texto, "#Guardado#");
}

}  // namespace
}  // namespace vx::framework::teste
