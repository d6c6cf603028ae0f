// The engine's own texts in the designer follow the framework's language:
// the catalogues Debian ships for the engine and its property editor are
// loaded for Portuguese of Brazil and Spanish, none for English; the names
// of the toolbox's items come from the engine's plugins in that language.

#include "ui/reports/TraducaoMotorRelatorio.h"

#include "ui/reports/FrmDesignerRelatorio.h"
#include "vxframework/services/VXDialogos.h"
#include "vxframework/services/VXLinguas.h"

#include <KPropertyCore3/KProperty>
#include <KPropertyCore3/KPropertySet>
#include <KReport3/KReportDesigner>
#include <KReport3/KReportItemBase>

#include <QAction>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vx::ui {
namespace {

// Each case passes a language code to PastasLocaleIdioma and expects the locale folders to search,
// region first. "PT-BR" gives pt_BR then pt. Letter case and surrounding spaces make no
// difference. A code with no region, like "EN", gives only en, and an empty code gives no folders.
TEST(TraducaoMotorRelatorio, TheFoldersOfALanguageCodeMostPreciseFirst) {
  struct Caso {
    const char* idioma;
    QStringList pastas;
  };
  const std::vector<Caso> casos = {
      {"PT-BR", {QStringLiteral("pt_BR"), QStringLiteral("pt")}},
      {"es-mx", {QStringLiteral("es_MX"), QStringLiteral("es")}},
      {" pt_br ", {QStringLiteral("pt_BR"), QStringLiteral("pt")}},
      {"EN", {QStringLiteral("en")}},
      {"", {}},
  };
  for (const Caso& caso : casos) {
    // The code is streamed after a failure so the failing case can be told apart.
    EXPECT_EQ(PastasLocaleIdioma(caso.idioma), caso.pastas) << caso.idioma;
  }
}

// The designer's texts as a user reads them: the toolbox's items and the
// report's property captions.
struct TTextosDesigner {
  QStringList itens;
  QStringList propriedades;
};

// Builds a designer window on a minimal layout: one detail section on an A4 portrait page. It then
// copies out the toolbox actions' texts and the captions of four report properties. The window is
// a local, so it is destroyed on return and only the copied strings leave. Its second argument is
// a callback that ignores the string it receives.
TTextosDesigner Textos(framework::TVXLinguas& linguas) {
  const std::string layout =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE kexireport>\n<kexireport>\n"
      "<report:content xmlns:report=\"http://kexi-project.org/report/2.0\" "
      "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
      "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\">\n"
      "<report:title>T</report:title>\n"
      "<report:page-style report:print-orientation=\"portrait\" fo:margin-bottom=\"1cm\" "
      "fo:margin-top=\"1cm\" fo:margin-left=\"1cm\" fo:margin-right=\"1cm\" "
      "report:page-size=\"A4\">predefined</report:page-style>\n"
      "<report:body><report:detail>"
      "<report:section svg:height=\"1cm\" report:section-type=\"detail\"/>"
      "</report:detail></report:body>\n</report:content>\n</kexireport>\n";
  TfrmDesignerRelatorio janela(
      layout, [](const std::string&) {}, {}, linguas);
  TTextosDesigner textos;
  for (const QAction* acao : janela.CaixaItens().actions()) {
    textos.itens << acao->text();
  }
  const KPropertySet* propriedades = janela.Designer().propertySet();
  // The property names are read in this fixed order, so the caller can compare the captions as a
  // whole list.
  for (const char* nome : {"title", "page-size", "print-orientation", "margin-top"}) {
    textos.propriedades << propriedades->property(nome).caption();
  }
  return textos;
}

class TraducaoMotorRelatorioTest : public ::testing::Test {
 protected:
  // The other tests' windows are in the framework's source language.
  void TearDown() override { CarregarTraducoesMotorRelatorio("PT-BR"); }

  // linguas is built with the address of dialogos, so dialogos must stay declared before it;
  // members are constructed in declaration order.
  framework::TDialogosRoteiro dialogos;
  framework::TVXLinguas linguas{&dialogos};
};

// For each language, the test sets the framework's language, then loads and counts the engine's
// catalogues and checks each path against the expected folder. Last, it reads a freshly built
// designer. English loads no catalogue, so its texts are the engine's own untranslated ones. ES-MX
// loads from the plain es folder, because no es_MX catalogue matches and the search falls back to
// the language alone.
TEST_F(TraducaoMotorRelatorioTest, TheDesignerSpeaksTheFrameworksLanguage) {
  struct Caso {
    const char* idioma;
    std::size_t catalogos;
    const char* pasta;  // where the catalogues come from
    QStringList itens;  // some of the toolbox's items
    QStringList propriedades;
  };
  const std::vector<Caso> casos = {
      {"EN",
       0,
       "",
       {QStringLiteral("Label"), QStringLiteral("Field"), QStringLiteral("Line")},
       {QStringLiteral("Title"), QStringLiteral("Page Size"), QStringLiteral("Page Orientation"),
        QStringLiteral("Top Margin")}},
      {"PT-BR",
       3,
       "/locale/pt_BR/LC_MESSAGES/",
       {QStringLiteral("Legenda"), QStringLiteral("Campo"), QStringLiteral("Linha")},
       {QStringLiteral("Título"), QStringLiteral("Tamanho da página"),
        QStringLiteral("Orientação da página"), QStringLiteral("Margem superior")}},
      {"ES-MX",
       3,
       "/locale/es/LC_MESSAGES/",
       {QStringLiteral("Etiqueta"), QStringLiteral("Campo"), QStringLiteral("Línea")},
       {QStringLiteral("Título"), QStringLiteral("Tamaño de la página"),
        QStringLiteral("Orientación de la página"), QStringLiteral("Margen superior")}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.idioma);
    linguas.SetIdioma(caso.idioma);
    // ASSERT ends the test on a wrong count, since the text checks below only make sense with the
    // expected catalogues loaded; the loaded paths are printed to show what was found.
    const QStringList arquivos = CarregarTraducoesMotorRelatorio(caso.idioma);
    ASSERT_EQ(static_cast<std::size_t>(arquivos.size()), caso.catalogos)
        << arquivos.join(' ').toStdString();
    for (const QString& arquivo : arquivos) {
      EXPECT_TRUE(arquivo.contains(QLatin1String(caso.pasta))) << arquivo.toStdString();
    }
    const TTextosDesigner textos = Textos(linguas);
    // Items are checked by membership rather than position, since only some of the toolbox's
    // entries are listed; the property captions, read in a fixed order, are compared whole.
    for (const QString& item : caso.itens) {
      EXPECT_TRUE(textos.itens.contains(item))
          << item.toStdString() << " in " << textos.itens.join(", ").toStdString();
    }
    EXPECT_EQ(textos.propriedades, caso.propriedades);
  }
}

}  // namespace
}  // namespace vx::ui
