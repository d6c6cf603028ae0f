// The designer offers the report's columns for the data source of the
// items that read one (field, memo, image, check box), those the layout
// holds and those inserted; an expression can still be typed; and the
// print dialogue's designer takes them from the report's rows, on SQLite
// and PostgreSQL.

#include "ui/reports/FrmDesignerRelatorio.h"

#include "framework_reports/EmissaoFixture.h"
#include "support/AtendenteModal.h"
#include "support/TestDatabase.h"
#include "vxframework/db/MemTable.h"
#include "vxframework/reports/RelatorioDeLayout.h"
#include "vxframework/services/VXDialogos.h"
#include "vxframework/services/VXLinguas.h"

#include <KPropertyCore3/KProperty>
#include <KPropertyCore3/KPropertyListData>
#include <KPropertyCore3/KPropertySet>
#include <KReport3/KReportDesigner>
#include <KReport3/KReportItemBase>

#include <QAction>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vx::ui {
namespace {

// Builds a one-section layout. Its detail holds a field bound to DOC, a text and a check box with
// an empty data source, and a label, which has no data source at all. The items' names are the
// keys the test looks them up by.
std::string LayoutComItens() {
  const char* estilo =
      "<report:text-style fo:font-size=\"9\" fo:font-family=\"DejaVu Sans\" "
      "fo:foreground-color=\"#000000\" fo:background-color=\"#ffffff\" "
      "fo:background-opacity=\"0%\"/>";
  return std::string(
             "<?xml version=\"1.0\"?>\n<!DOCTYPE kexireport>\n<kexireport>\n"
             "<report:content xmlns:report=\"http://kexi-project.org/report/2.0\" "
             "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
             "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\">\n"
             "<report:title>Colunas</report:title>\n"
             "<report:page-style report:print-orientation=\"portrait\" fo:margin-bottom=\"1cm\" "
             "fo:margin-top=\"1cm\" fo:margin-left=\"1cm\" fo:margin-right=\"1cm\" "
             "report:page-size=\"A4\">predefined</report:page-style>\n"
             "<report:body><report:detail>"
             "<report:section svg:height=\"2cm\" report:section-type=\"detail\">\n"
             "<report:field report:name=\"campoDoc\" report:item-data-source=\"DOC\" "
             "report:z-index=\"1\" svg:x=\"0.5cm\" svg:y=\"0.2cm\" svg:width=\"3cm\" "
             "svg:height=\"0.5cm\">") +
         estilo +
         "</report:field>\n"
         "<report:text report:name=\"memoObs\" report:item-data-source=\"\" "
         "report:z-index=\"1\" svg:x=\"4cm\" svg:y=\"0.2cm\" svg:width=\"6cm\" "
         "svg:height=\"0.5cm\">" +
         estilo +
         "</report:text>\n"
         "<report:check report:name=\"marcaCancelada\" report:item-data-source=\"\" "
         "report:z-index=\"1\" svg:x=\"11cm\" svg:y=\"0.2cm\" svg:width=\"0.5cm\" "
         "svg:height=\"0.5cm\"/>\n"
         "<report:label report:name=\"rotulo\" report:caption=\"Doc\" report:z-index=\"1\" "
         "svg:x=\"12cm\" svg:y=\"0.2cm\" svg:width=\"2cm\" svg:height=\"0.5cm\">" +
         estilo +
         "</report:label>\n"
         "</report:section></report:detail></report:body>\n"
         "</report:content>\n</kexireport>\n";
}

// The property sets of the designer's items, by name.
std::map<QString, KPropertySet*> Itens(const TfrmDesignerRelatorio& janela) {
  std::map<QString, KPropertySet*> itens;
  // The designer's views, one per section, are all searched. A name seen twice keeps the last
  // property set.
  for (QGraphicsView* secao : janela.Designer().findChildren<QGraphicsView*>()) {
    for (QGraphicsItem* item : secao->scene()->items()) {
      // Only report items pass the cast; any other graphics item in a scene is skipped.
      if (auto* relatorio = dynamic_cast<KReportItemBase*>(item)) {
        itens[relatorio->entityName()] = relatorio->propertySet();
      }
    }
  }
  return itens;
}

// The columns a property set's data source offers (the empty choice
// first, as the designer puts it).
QStringList Oferecidas(KPropertySet* propriedades) {
  // A name missing from Itens reaches here as a null pointer, because the map's operator[] inserts
  // one. The failure is recorded without stopping the test, and an empty list is returned.
  if (!propriedades || !propriedades->contains("item-data-source")) {
    ADD_FAILURE() << "no data source";
    return {};
  }
  const KPropertyListData* lista = propriedades->property("item-data-source").listData();
  // The keys are the values the designer offers, in its order.
  return lista ? lista->keysAsStringList() : QStringList();
}

TEST(DesignerColunas, TheReportsColumnsAreOfferedForEveryItemThatReadsOne) {
  framework::TDialogosRoteiro dialogos;
  framework::TVXLinguas linguas{&dialogos};
  // The save callback ignores what it gets; this test never saves.
  TfrmDesignerRelatorio janela(
      LayoutComItens(), [](const std::string&) {}, {}, linguas);
  const QStringList esperadas = {QString(), QStringLiteral("DOC"), QStringLiteral("FILIAL"),
                                 QStringLiteral("VALOR")};
  // Nothing before the columns are known.
  EXPECT_EQ(Oferecidas(Itens(janela)[QStringLiteral("campoDoc")]), QStringList{QString()});

  // The columns are offered in the order given here, after the empty choice, as esperadas lists
  // them.
  janela.OferecerColunas({"DOC", "FILIAL", "VALOR"});
  EXPECT_FALSE(janela.Modificado()) << "offering columns changes nothing of the layout";
  auto itens = Itens(janela);
  // The field, the text and the check box all read a column, whether or not the layout set their
  // data source.
  for (const char* nome : {"campoDoc", "memoObs", "marcaCancelada"}) {
    EXPECT_EQ(Oferecidas(itens[QString::fromLatin1(nome)]), esperadas) << nome;
  }
  // The label has no data source property, so it gets no offer.
  EXPECT_FALSE(itens[QStringLiteral("rotulo")]->contains("item-data-source"));
  // The field keeps its column; an expression can still be typed.
  KProperty& fonte = itens[QStringLiteral("campoDoc")]->property("item-data-source");
  EXPECT_EQ(fonte.value().toString(), QStringLiteral("DOC"));
  // extraValueAllowed lets the property hold a value that is not among the offered keys. That is
  // how the expression below is kept.
  EXPECT_TRUE(fonte.option("extraValueAllowed").toBool());
  fonte.setValue(QStringLiteral("=Campo('VALOR') * 2"));
  EXPECT_EQ(fonte.value().toString(), QStringLiteral("=Campo('VALOR') * 2"));

  // A field inserted afterwards, through the toolbox.
  janela.show();
  // The toolbox actions and the mouse click need a shown, exposed window.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
  // Triggering the field action arms an insertion; the click below places the item.
  for (QAction* acao : janela.CaixaItens().actions()) {
    if (acao->objectName() == QLatin1String("org.kde.kreport.field")) {
      acao->trigger();
    }
  }
  // The layout has a single section, so the first view found is the detail's.
  QGraphicsView* secao = janela.Designer().findChild<QGraphicsView*>();
  ASSERT_NE(secao, nullptr);
  QTest::mouseClick(secao->viewport(), Qt::LeftButton, {}, {300, 50});
  // The inserted item is left selected, so its property set is the selection's. A name other than
  // campoDoc shows it is the new one, and its offer shows that the columns reach items inserted
  // later.
  KPropertySet* novo = janela.Designer().selectedItemPropertySet();
  ASSERT_NE(novo, nullptr);
  EXPECT_NE((*novo)["name"].value().toString(), QStringLiteral("campoDoc"));
  EXPECT_EQ(Oferecidas(novo), esperadas);
  janela.hide();
}

// ---- from the print dialogue, on SQLite and PostgreSQL ----

class DesignerColunasMotorTest : public test::EmissaoFixture {
 protected:
  // Runs the callback given to Quando on the modal window the designer opens, so Editar returns
  // once that callback closes it.
  teste::TAtendenteModal atendente;
};

TEST_P(DesignerColunasMotorTest, TheDialoguesDesignerOffersTheColumnsOfTheReportsRows) {
  struct Caso {
    const char* nome;
    bool comDados;
    QStringList oferecidas;
  };
  // With a three-column table the offer is the empty choice followed by the columns in the table's
  // order. With no data set it is only the empty choice.
  const std::vector<Caso> casos = {
      {"rows of three columns",
       true,
       {QString(), QStringLiteral("DOC"), QStringLiteral("FILIAL"), QStringLiteral("VALOR")}},
      {"no data set", false, {QString()}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Each case builds a fresh report, so the table set in the first case does not reach the
    // second.
    framework::TRelatorioDeLayout report(LayoutComItens(), *ferramentas);
    if (caso.comDados) {
      report.SetDados(db::MemTable(
          {{"DOC", db::FieldType::Integer},
           {"FILIAL", db::FieldType::String},
           {"VALOR", db::FieldType::Float}},
          {{db::Value(std::int64_t{7}), db::Value(std::string("2")), db::Value(1.5)}}));
    }
    // The offer holds one entry per column plus the leading empty choice: 4 - 1 = 3 columns with
    // data, 1 - 1 = 0 without.
    EXPECT_EQ(static_cast<int>(report.Colunas().size()), caso.oferecidas.size() - 1);
    QStringList vistas;
    // Starting at true makes the check below fail if the callback never ran; vistas starts empty
    // for the same reason.
    bool modificado = true;
    atendente.Quando([&vistas, &modificado](QWidget& modal) {
      auto* janela = dynamic_cast<TfrmDesignerRelatorio*>(&modal);
      ASSERT_NE(janela, nullptr);
      vistas = Oferecidas(Itens(*janela)[QStringLiteral("campoDoc")]);
      modificado = janela->Modificado();
      // Closing through the window's own button, with nothing changed, must ask nothing.
      // dialogos.Mostrados() checks this after Editar returns.
      janela->findChild<QPushButton*>(QStringLiteral("btnFechar"))->click();
    });
    // Editar opens the designer for the report as a modal window, which the atendente's callback
    // answers. The paths are built from the fixture's raiz and spool.
    CriarDesignerRelatorioQt(nullptr, &linguas)
        ->Editar(report, raiz + "/REL1402-COLUNAS.kreport", spool + "RBuilder.ini");
    EXPECT_EQ(vistas, caso.oferecidas);
    EXPECT_FALSE(modificado);
    EXPECT_TRUE(dialogos.Mostrados().empty()) << "closing asked to save";
  }
}

VX_INSTANTIATE_ENGINE_TESTS(DesignerColunasMotorTest);

}  // namespace
}  // namespace vx::ui
