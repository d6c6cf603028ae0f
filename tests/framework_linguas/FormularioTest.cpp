// Translation of forms and their components by class name.

#include "LinguasTeste.h"

#include <functional>

namespace vx::framework::teste {
namespace {

// Texts unknown to the list come back between "#": that shows what was
// translated and what was left alone.
struct CasoComponente {
  // Test-name suffix for the row; each must be unique.
  std::string nome;
  // Class name of the component created on the form. It decides which translation rules apply.
  std::string classe;
  // Ancestor classes. They let a derived class, such as TMeuRadioGroup, be handled like
  // TRadioGroup.
  std::vector<std::string> ancestrais;
  // Fills the component before the form pass; the checker then inspects it after the pass.
  std::function<void(TComponente&)> preparar;
  std::function<void(const TComponente&)> conferir;
};

std::string Nome(const ::testing::TestParamInfo<CasoComponente>& info) {
  return info.param.nome;
}

// Runs every table row in Spanish.
class ComponenteTest : public LinguasTeste, public ::testing::WithParamInterface<CasoComponente> {
 protected:
  void SetUp() override {
    // The base SetUp must run first so that linguas exists before Espanhol changes its language.
    LinguasTeste::SetUp();
    Espanhol();
  }
};

// The component is created on a form and translated through TraduzirForm, so each row also
// exercises the form-wide pass.
TEST_P(ComponenteTest, TraduzConformeAClasse) {
  TComponente form("TfrmTeste", "frmTeste", {"TForm"});
  TComponente& componente = form.Criar(GetParam().classe, "cmp", GetParam().ancestrais);
  // "Dica" is not in the list, so after the pass it must come back marked as "#Dica#".
  componente.Hint = "Dica";
  GetParam().preparar(componente);
  linguas->TraduzirForm(form);
  GetParam().conferir(componente);
  // Every owned component's hint is translated by the form pass.
  EXPECT_EQ(componente.Hint, "#Dica#");
}

// The eight wallpaper properties that TWallpaperMenuVX translates. StatusText is deliberately not
// among them.
const std::vector<std::string> kWallpaper = {"HintMaximize",       "HintMinimize", "HintClose",
                                             "HintSimplificarGUI", "LabelVersao",  "LabelUsuario",
                                             "LabelLoja",          "LabelEmpresa"};

// Two rows have no numbered lines. Label keeps its leading spaces but drops a trailing colon ("
// Nome:" becomes "  Nombre"). TTimer has no caption and must still have none afterwards.
INSTANTIATE_TEST_SUITE_P(
    Tabela, ComponenteTest,
    ::testing::Values(
        CasoComponente{"RadioGroup",
                       "TRadioGroup",
                       {},
                       [](TComponente& c) {
                         // Items are translated one by one, so a known item and an unknown one can
                         // sit side by side.
                         c.Items = {"Nome", "Outro"};
                         c.Caption = "Salvar";
                       },
                       [](const TComponente& c) {
                         // "Outro" is not in the list, so only it comes back marked.
                         EXPECT_EQ(c.Items, (std::vector<std::string>{"Nombre", "#Outro#"}));
                         EXPECT_EQ(c.Caption, "Guardar");
                       }},
        CasoComponente{
            "DBRadioGroupHerdado",
            "TMeuRadioGroup",
            {"TRadioGroup"},
            [](TComponente& c) { c.Items = {"Nome"}; },
            [](const TComponente& c) { EXPECT_EQ(c.Items, (std::vector<std::string>{"Nombre"})); }},
        CasoComponente{"ListView",
                       "TListView",
                       {},
                       [](TComponente& c) {
                         // ListView columns are translated whatever their flag.
                         c.Colunas = {{"Nome", true}, {"Salvar", false}};
                         c.Caption = "Nome";
                       },
                       [](const TComponente& c) {
                         EXPECT_EQ(c.Colunas[0].Caption, "Nombre");
                         EXPECT_EQ(c.Colunas[1].Caption, "Guardar");
                         // The ListView's own caption is left alone, not even marked.
                         EXPECT_EQ(c.Caption, "Nome");
                       }},
        CasoComponente{"StatusBarSimples",
                       "TStatusBar",
                       {},
                       [](TComponente& c) {
                         // With SimplePanel on, only SimpleText is translated and the panels are
                         // left as they are.
                         c.SimplePanel = true;
                         c.SimpleText = "Nome";
                         c.Paineis = {"Salvar"};
                       },
                       [](const TComponente& c) {
                         EXPECT_EQ(c.SimpleText, "Nombre");
                         EXPECT_EQ(c.Paineis, (std::vector<std::string>{"Salvar"}));
                       }},
        CasoComponente{"StatusBarPaineis",
                       "TStatusBar",
                       {},
                       [](TComponente& c) {
                         // With SimplePanel off, the panels are translated instead and SimpleText
                         // is left alone.
                         c.SimpleText = "Nome";
                         c.Paineis = {"Salvar", "12:00"};
                       },
                       [](const TComponente& c) {
                         EXPECT_EQ(c.SimpleText, "Nome");
                         // "12:00" is kept as given, without the unknown-text marks.
                         EXPECT_EQ(c.Paineis, (std::vector<std::string>{"Guardar", "12:00"}));
                       }},
        CasoComponente{"ComboBox",
                       "TComboBox",
                       {},
                       [](TComponente& c) {
                         c.Items = {"Nome", "Salvar"};
                         // The selected index must survive the items being replaced by their
                         // translations.
                         c.ItemIndex = 1;
                         c.Caption = "Nome";
                       },
                       [](const TComponente& c) {
                         EXPECT_EQ(c.Items, (std::vector<std::string>{"Nombre", "Guardar"}));
                         EXPECT_EQ(c.ItemIndex, 1);
                         // A combo box's caption is not translated.
                         EXPECT_EQ(c.Caption, "Nome");
                       }},
        CasoComponente{"RxDBComboBox",
                       "TRxDBComboBox",
                       {},
                       [](TComponente& c) {
                         // TRxDBComboBox gets the same item translation and keeps its ItemIndex.
                         c.Items = {"Nome"};
                         c.ItemIndex = 0;
                       },
                       [](const TComponente& c) {
                         EXPECT_EQ(c.Items, (std::vector<std::string>{"Nombre"}));
                         EXPECT_EQ(c.ItemIndex, 0);
                       }},
        CasoComponente{"ButtonPesquisa",
                       "TButtonPesquisaODAC",
                       {},
                       [](TComponente& c) { c.Caption = "Nome"; },
                       [](const TComponente& c) { EXPECT_EQ(c.Caption, "Nome"); }},
        CasoComponente{"WallpaperMenu",
                       "TWallpaperMenuVX",
                       {},
                       [](TComponente& c) {
                         // Sets all eight translated properties, plus StatusText and the caption,
                         // which the menu wallpaper must leave alone.
                         for (const auto& nome : kWallpaper) {
                           c.Propriedades[nome] = "Nome";
                         }
                         c.Propriedades["StatusText"] = "Nome";
                         c.Caption = "Nome";
                       },
                       [](const TComponente& c) {
                         for (const auto& nome : kWallpaper) {
                           EXPECT_EQ(c.Propriedades.at(nome), "Nombre") << nome;
                         }
                         EXPECT_EQ(c.Propriedades.at("StatusText"), "Nome");
                         EXPECT_EQ(c.Caption, "Nome");
                       }},
        CasoComponente{"WallpaperRotina",
                       "TWallpaperRotinaVX",
                       {},
                       [](TComponente& c) {
                         // The routine wallpaper translates LabelLoja, StatusText and the panels.
                         // Whether its caption is translated depends on the
                         // AutoTraduzCaptionWallpaper setting.
                         c.Propriedades["LabelLoja"] = "Nome";
                         c.Propriedades["StatusText"] = "Salvar";
                         c.Paineis = {"Nome"};
                         c.Caption = "Nome";
                       },
                       [](const TComponente& c) {
                         EXPECT_EQ(c.Propriedades.at("LabelLoja"), "Nombre");
                         EXPECT_EQ(c.Propriedades.at("StatusText"), "Guardar");
                         EXPECT_EQ(c.Propriedades.size(), 2u);  // absent ones stay absent
                         EXPECT_EQ(c.Paineis, (std::vector<std::string>{"Nombre"}));
                         EXPECT_EQ(c.Caption, "Nome");  // the setting is "F"
                       }},
        CasoComponente{"CategoryButtons",
                       "TCategoryButtons",
                       {},
                       [](TComponente& c) {
                         // TCategoryButtons keeps its categories in Colunas, and all of them are
                         // translated.
                         c.Colunas = {{"Nome", true}, {"Salvar", true}};
                       },
                       [](const TComponente& c) {
                         EXPECT_EQ(c.Colunas[0].Caption, "Nombre");
                         EXPECT_EQ(c.Colunas[1].Caption, "Guardar");
                       }},
        CasoComponente{"PesquisarEditButton",
                       "TPesquisarEditButton",
                       {},
                       [](TComponente& c) {
                         // The named child components of the search edit button are translated:
                         // the speed button's hint and the label's caption.
                         c.Criar("TSpeedButton", "PesquisarSpeedButton").Hint = "Nome";
                         c.Criar("TLabel", "PesquisarLabel").Caption = "Salvar";
                         c.Caption = "Nome";
                       },
                       [](const TComponente& c) {
                         EXPECT_EQ(c.Buscar("PesquisarSpeedButton")->Hint, "Nombre");
                         EXPECT_EQ(c.Buscar("PesquisarLabel")->Caption, "Guardar");
                         // The edit button's own caption is left untranslated.
                         EXPECT_EQ(c.Caption, "Nome");
                       }},
        CasoComponente{"DataSet",
                       "TOraQuery",
                       {"TDataSet"},
                       [](TComponente& c) {
                         // An empty DisplayLabel is filled from the translated field name (NOME
                         // becomes Nombre). A non-empty label is translated itself.
                         c.Campos = {{"NOME", ""}, {"X", "Salvar"}};
                       },
                       [](const TComponente& c) {
                         EXPECT_EQ(c.Campos[0].DisplayLabel, "Nombre");
                         EXPECT_EQ(c.Campos[1].DisplayLabel, "Guardar");
                       }},
        CasoComponente{"BandedTableView",
                       "TcxGridDBBandedTableView",
                       {},
                       [](TComponente& c) {
                         // Banded grid view columns are translated like the other column lists.
                         c.Colunas = {{"Nome", true}};
                       },
                       [](const TComponente& c) { EXPECT_EQ(c.Colunas[0].Caption, "Nombre"); }},
        CasoComponente{"CxRadioGroup",
                       "TcxDBRadioGroup",
                       {},
                       [](TComponente& c) {
                         // The cx radio group translates both its items and its own caption.
                         c.Items = {"Salvar"};
                         c.Caption = "Nome";
                       },
                       [](const TComponente& c) {
                         EXPECT_EQ(c.Items, (std::vector<std::string>{"Guardar"}));
                         EXPECT_EQ(c.Caption, "Nombre");
                       }},
        CasoComponente{"Label",
                       "TLabel",
                       {},
                       [](TComponente& c) { c.Caption = "  Nome:"; },
                       [](const TComponente& c) { EXPECT_EQ(c.Caption, "  Nombre"); }},
        CasoComponente{"SemCaption",
                       "TTimer",
                       {},
                       [](TComponente&) {},
                       [](const TComponente& c) { EXPECT_FALSE(c.Caption); }}),
    Nome);

// Turns wallpaper caption translation on for a single TraduzirComponente call.
TEST_F(LinguasTeste, WallpaperRotinaTraduzCaptionComOAjusteLigado) {
  Espanhol();
  SetPropriedadeVXNac("AutoTraduzCaptionWallpaper", "T");
  TComponente wallpaper("TWallpaperRotinaVX", "wp");
  wallpaper.Caption = "Nome";
  linguas->TraduzirComponente(wallpaper);
  // Restored to "F" before the assertion, so the WallpaperRotina table row, which expects the
  // setting off, is not affected.
  SetPropriedadeVXNac("AutoTraduzCaptionWallpaper", "F");
  EXPECT_EQ(wallpaper.Caption, "Nombre");
}

// Two grids share one dataset that the form also owns. The pass must translate the dataset's
// fields only once, so the unknown "Código" ends up with single marks rather than being marked
// again for each grid.
TEST_F(LinguasTeste, GradeTraduzOsCamposDoDataSetUmaVezPorPassagem) {
  Espanhol();
  TComponente form("TfrmTeste", "frmTeste", {"TForm"});
  form.Caption = "Salvar";
  TComponente& grade = form.Criar("TDBGrid", "grd");
  TComponente& dados = form.Criar("TOraQuery", "qry", {"TDataSet"});
  TComponente& grade2 = form.Criar("TDBGrid", "grd2");
  grade.DataSet = &dados;
  grade2.DataSet = &dados;
  dados.Campos = {{"NOME", ""}, {"CODIGO", "Código"}};
  // The grid translates its column flagged true, and leaves the one flagged false exactly as
  // given, unmarked.
  grade.Colunas = {{"Nome", true}, {"Automático", false}};

  linguas->TraduzirForm(form);
  EXPECT_EQ(form.Caption, "Guardar");
  EXPECT_EQ(dados.Campos[0].DisplayLabel, "Nombre");
  EXPECT_EQ(dados.Campos[1].DisplayLabel, "#Código#");
  EXPECT_EQ(grade.Colunas[0].Caption, "Nombre");
  EXPECT_EQ(grade.Colunas[1].Caption, "Automático");

  // A new pass translates the dataset again (it would be marked twice).
  dados.Campos[1].DisplayLabel = "Código";
  // Runs a second pass after the label has been reset above.
  linguas->TraduzirForm(form);
  EXPECT_EQ(dados.Campos[1].DisplayLabel, "#Código#");
}

// Internacionalizar translates the form and descends into frames. It hands linguas to every
// component that has the VXLinguas property and no instance assigned yet.
TEST_F(LinguasTeste, InternacionalizarEntraNosFramesEEntregaOComponente) {
  Espanhol();
  TComponente form("TfrmTeste", "frmTeste", {"TForm"});
  form.Caption = "Nome";
  TComponente& frame = form.Criar("TfraEndereco", "fraEndereco", {"TFrame"});
  frame.Hint = "Salvar";
  TComponente& rotulo = frame.Criar("TLabel", "lblNome");
  rotulo.Caption = "Nome";
  TComponente& pesquisaDoFrame = frame.Criar("TPesquisar", "pesqFrame");
  pesquisaDoFrame.PossuiVXLinguas = true;
  TComponente& pesquisa = form.Criar("TPesquisar", "pesq");
  pesquisa.PossuiVXLinguas = true;
  // A second instance sharing the fixture's dialogs, used as the value already assigned to pesq2.
  TVXLinguas outro(&dialogos);
  TComponente& jaAtribuida = form.Criar("TPesquisar", "pesq2");
  jaAtribuida.PossuiVXLinguas = true;
  jaAtribuida.VXLinguas = &outro;
  TComponente& semPropriedade = form.Criar("TLabel", "lbl");

  linguas->Internacionalizar(form);
  EXPECT_EQ(form.Caption, "Nombre");
  EXPECT_EQ(rotulo.Caption, "Nombre");
  EXPECT_EQ(frame.Hint, "Guardar");
  // The frame's caption stays absent, because translation never creates a caption.
  EXPECT_EQ(frame.Caption, std::nullopt);
  EXPECT_EQ(pesquisa.VXLinguas, linguas.get());
  EXPECT_EQ(pesquisaDoFrame.VXLinguas, linguas.get());
  // A VXLinguas already assigned is kept and not replaced.
  EXPECT_EQ(jaAtribuida.VXLinguas, &outro);
  // A component without the property is left with no instance at all.
  EXPECT_EQ(semPropriedade.VXLinguas, nullptr);
}

// A case where nothing may be translated: language, enabled flag and form class.
struct CasoSemTraducao {
  std::string nome;
  std::string idioma;
  bool enabled;
  std::string classeForm;
};

std::string NomeSemTraducao(const ::testing::TestParamInfo<CasoSemTraducao>& caso) {
  return caso.param.nome;
}

class FormSemTraducaoTest : public LinguasTeste,
                            public ::testing::WithParamInterface<CasoSemTraducao> {};

// Runs both Internacionalizar and TraduzirForm, and then expects no change and no log lines.
TEST_P(FormSemTraducaoTest, NadaMuda) {
  Espanhol();
  // Set after Espanhol, so this language overrides the fixture's Spanish.
  linguas->SetIdioma(GetParam().idioma);
  linguas->SetEnabled(GetParam().enabled);
  TComponente form(GetParam().classeForm, "frm", {"TForm"});
  form.Caption = "Nome";
  TComponente& rotulo = form.Criar("TLabel", "lbl");
  rotulo.Caption = "Nome";
  TComponente& pesquisa = form.Criar("TPesquisar", "pesq");
  pesquisa.PossuiVXLinguas = true;
  linguas->Internacionalizar(form);
  linguas->TraduzirForm(form);
  EXPECT_EQ(form.Caption, "Nome");
  EXPECT_EQ(rotulo.Caption, "Nome");
  EXPECT_TRUE(LinhasLog().empty());
}

// Portuguese needs no translation. A disabled component does nothing. A TppPrintDialog form is
// skipped even in ES-MX.
INSTANTIATE_TEST_SUITE_P(
    Casos, FormSemTraducaoTest,
    ::testing::Values(CasoSemTraducao{"Portugues", "PT-BR", true, "TfrmTeste"},
                      CasoSemTraducao{"Desabilitado", "ES-MX", false, "TfrmTeste"},
                      CasoSemTraducao{"DialogoDeImpressao", "ES-MX", true, "TppPrintDialog"}),
    NomeSemTraducao);

// A language, the printer's paper names, and the Language and PaperName the report must get.
struct CasoRelatorio {
  std::string idioma;
  std::vector<std::string> papeis;
  std::string linguagem;
  std::string papel;
};

class RelatorioTest : public LinguasTeste, public ::testing::WithParamInterface<CasoRelatorio> {};

// A TppReport on the form gets Language and PaperName from the current language and from the paper
// list held by the dialogs.
TEST_P(RelatorioTest, IdiomaEPapelDoRelatorio) {
  Espanhol();
  linguas->SetIdioma(GetParam().idioma);
  dialogos.SetPapeisImpressora(GetParam().papeis);
  TComponente form("TfrmTeste", "frm", {"TForm"});
  TComponente& relatorio = form.Criar("TppReport", "ppRelatorio");
  linguas->Internacionalizar(form);
  EXPECT_EQ(relatorio.Propriedades.at("Language"), GetParam().linguagem);
  EXPECT_EQ(relatorio.Propriedades.at("PaperName"), GetParam().papel);
}

// With no papers listed the paper is Letter. For FR and DE, a "carta" in any case gives "Carta",
// while EN with A4 and Letter stays Letter. ES-MX with Carta gets A4. EN-US maps to lgDefault.
INSTANTIATE_TEST_SUITE_P(
    Casos, RelatorioTest,
    ::testing::Values(CasoRelatorio{"DA", {}, "lgDanish", "Letter"},
                      CasoRelatorio{"NL", {}, "lgDutch", "Letter"},
                      CasoRelatorio{"EN", {"A4", "Letter"}, "lgEnglish", "Letter"},
                      CasoRelatorio{"FR", {"a4", "carta"}, "lgFrench", "Carta"},
                      CasoRelatorio{"DE", {"CARTA"}, "lgGerman", "Carta"},
                      CasoRelatorio{"IT", {}, "lgItalian", "Letter"},
                      CasoRelatorio{"PT", {}, "lgPortuguese", "Letter"},
                      CasoRelatorio{"NO", {}, "lgNorwegian", "Letter"},
                      CasoRelatorio{"ES-MX", {"Carta"}, "lgSpanishMexico", "A4"},
                      CasoRelatorio{"ES", {}, "lgSpanish", "Letter"},
                      CasoRelatorio{"SV", {}, "lgSwedish", "Letter"},
                      CasoRelatorio{"EN-US", {}, "lgDefault", "Letter"}));

}  // namespace
}  // namespace vx::framework::teste
