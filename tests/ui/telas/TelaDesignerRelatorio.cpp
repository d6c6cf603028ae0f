// vx-designer-tela: the report designer window on a sample layout (a page
// header with a title, a detail line of three fields, a script calling our
// report functions), shown without a modal loop, for a look at how it is
// drawn:
//
//   vx-designer-tela [OUT.png [SCRIPT.png [COLUNAS.png]]]
//
// OUT.png pictures the window with a field selected and its properties in
// the editor; SCRIPT.png, when given, the same window on its script page
// (the function list and the script); COLUNAS.png the field's data source
// being chosen among the report's columns. Without arguments the window stays
// until it is closed; "Salvar" then prints the layout on the standard
// output. Run it on a display or under Xvfb (xvfb-run -a vx-designer-tela
// OUT.png); the offscreen platform works as well.

#include "ui/reports/FrmDesignerRelatorio.h"
#include "vxframework/services/VXLinguas.h"

#include <KPropertyCore3/KProperty>
#include <KPropertyCore3/KPropertySet>
#include <KPropertyWidgets3/KPropertyEditorView>
#include <KReport3/KReportDesigner>
#include <KReport3/KReportItemBase>

#include <QApplication>
#include <QComboBox>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <iostream>
#include <stdexcept>
#include <string>

namespace {

using namespace vx;

QString Campo(const QString& nome, const QString& fonte, double xCm, double larguraCm) {
  return QStringLiteral(
             "<report:field report:name=\"%1\" report:item-data-source=\"%2\" "
             "report:horizontal-align=\"left\" report:vertical-align=\"center\" "
             "report:z-index=\"1\" svg:x=\"%3cm\" svg:y=\"0.1cm\" svg:width=\"%4cm\" "
             "svg:height=\"0.5cm\"><report:text-style fo:font-size=\"10\" "
             "fo:font-family=\"DejaVu Sans\" fo:foreground-color=\"#000000\" "
             "fo:background-color=\"#ffffff\" fo:background-opacity=\"0%\"/></report:field>")
      .arg(nome, fonte.toHtmlEscaped())
      .arg(xCm)
      .arg(larguraCm);
}

std::string Layout() {
  const QString titulo = QStringLiteral(
      "<report:label report:name=\"titulo\" report:caption=\"Averbações do período\" "
      "report:horizontal-align=\"left\" report:vertical-align=\"center\" report:z-index=\"1\" "
      "svg:x=\"0cm\" svg:y=\"0.2cm\" svg:width=\"10cm\" svg:height=\"0.8cm\">"
      "<report:text-style fo:font-size=\"14\" fo:font-family=\"DejaVu Sans\" "
      "fo:font-weight=\"bold\" fo:foreground-color=\"#000000\" fo:background-color=\"#ffffff\" "
      "fo:background-opacity=\"0%\"/></report:label>");
  return QStringLiteral(
             "<?xml version=\"1.0\"?>\n<!DOCTYPE kexireport>\n<kexireport>\n"
             "<report:content xmlns:report=\"http://kexi-project.org/report/2.0\" "
             "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
             "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\">\n"
             "<report:title>Averbações do período</report:title>\n"
             "<report:page-style report:print-orientation=\"portrait\" "
             "fo:margin-bottom=\"1cm\" fo:margin-top=\"1cm\" fo:margin-left=\"1.5cm\" "
             "fo:margin-right=\"1.5cm\" report:page-size=\"A4\">predefined</report:page-style>\n"
             "<report:body>\n"
             "<report:section svg:height=\"1.4cm\" report:section-type=\"header-page-any\">%1"
             "</report:section>\n"
             "<report:detail><report:section svg:height=\"0.7cm\" "
             "report:section-type=\"detail\">%2%3%4</report:section></report:detail>\n"
             "</report:body>\n"
             "<vx:codigo-script xmlns:vx=\"urn:vexmar:relatorio\">"
             "var emissor = UsuarioLogadoNome();\n"
             "function extenso(valor) { return ValorPorExtenso(valor); }\n"
             "</vx:codigo-script>\n"
             "</report:content>\n</kexireport>\n")
      .arg(titulo, Campo(QStringLiteral("documento"), QStringLiteral("DOCUMENTO"), 0.0, 4.0),
           Campo(QStringLiteral("seguradora"), QStringLiteral("SEGURADORA"), 4.5, 6.0),
           Campo(QStringLiteral("extenso"), QStringLiteral("=extenso(Campo('VALOR'))"), 11.0, 7.0))
      .toStdString();
}

// Selects the detail line's first field, so the editor shows an item's
// properties.
void SelecionarCampo(ui::TfrmDesignerRelatorio& janela) {
  for (QGraphicsView* secao : janela.Designer().findChildren<QGraphicsView*>()) {
    for (QGraphicsItem* item : secao->scene()->items(Qt::AscendingOrder)) {
      auto* relatorio = dynamic_cast<KReportItemBase*>(item);
      if (relatorio && relatorio->entityName() == QLatin1String("documento")) {
        item->setSelected(true);
        janela.Designer().changeSet(relatorio->propertySet());
        return;
      }
    }
  }
  throw std::runtime_error("the sample layout has no field 'documento'");
}

void Gravar(QWidget& janela, const char* arquivo) {
  QTest::qWait(300);
  if (!janela.grab().save(QString::fromLocal8Bit(arquivo))) {
    throw std::runtime_error(std::string("could not write ") + arquivo);
  }
  std::cout << arquivo << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  QApplication aplicacao(argc, argv);
  try {
    framework::TVXLinguas linguas;
    ui::TfrmDesignerRelatorio janela(
        Layout(), [](const std::string& layout) { std::cout << layout; }, {}, linguas);
    // The columns of the rows the sample report would print.
    janela.OferecerColunas({"DOCUMENTO", "SEGURADORA", "VALOR", "EMISSAO"});
    janela.resize(1280, 800);
    SelecionarCampo(janela);
    janela.show();
    if (argc < 2) {
      return aplicacao.exec();
    }
    Gravar(janela, argv[1]);
    if (argc > 2) {
      auto* abas = janela.findChild<QTabWidget*>(QStringLiteral("abasLateral"));
      if (!abas) {
        throw std::runtime_error("the window has no side pages");
      }
      abas->setCurrentIndex(1);
      QTreeWidget& funcoes = janela.ListaFuncoes();
      funcoes.setCurrentItem(funcoes.topLevelItem(0)->child(20));  // ValorPorExtenso
      Gravar(janela, argv[2]);
    }
    if (argc > 3) {
      auto* abas = janela.findChild<QTabWidget*>(QStringLiteral("abasLateral"));
      abas->setCurrentIndex(0);
      KPropertyEditorView& editor = janela.EditorPropriedades();
      const QString legenda = editor.propertySet()->property("item-data-source").caption();
      const QModelIndexList achados = editor.model()->match(
          editor.model()->index(0, 0), Qt::DisplayRole, legenda, 1, Qt::MatchExactly);
      if (achados.isEmpty()) {
        throw std::runtime_error("the editor shows no data source");
      }
      const QModelIndex valor = achados.front().sibling(achados.front().row(), 1);
      editor.setCurrentIndex(valor);
      editor.QAbstractItemView::edit(valor);
      QTest::qWait(200);
      auto* lista = editor.findChild<QComboBox*>();
      if (!lista) {
        throw std::runtime_error("the data source has no list of columns");
      }
      lista->showPopup();
      QTest::qWait(300);
      // The list opens in a window of its own: the screen holds both.
      const QPixmap tela = janela.screen()->grabWindow(0);
      if (!tela.save(QString::fromLocal8Bit(argv[3]))) {
        throw std::runtime_error(std::string("could not write ") + argv[3]);
      }
      std::cout << argv[3] << "\n";
    }
    return 0;
  } catch (const std::exception& erro) {
    std::cerr << "vx-designer-tela: " << erro.what() << "\n";
    return 1;
  }
}
