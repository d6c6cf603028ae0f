// vx-designer-tela: the report designer window on a sample layout (a page
// header with a title, a detail line of three fields, a script calling our
// report functions), shown without a modal loop, for a look at how it is
// drawn:
//
//   vx-designer-tela [OUT.png [SCRIPT.png]]
//
// OUT.png pictures the window with a field selected and its properties in
// the editor; SCRIPT.png, when given, the same window on its script page
// (the function list and the script). Without arguments the window stays
// until it is closed; "Salvar" then prints the layout on the standard
// output. Run it on a display or under Xvfb (xvfb-run -a vx-designer-tela
// OUT.png); the offscreen platform works as well.

#include "framework/services/VXLinguas.h"
#include "ui/reports/DesignerRelatorio.h"

#include <KReport3/KReportDesigner>
#include <KReport3/KReportItemBase>

#include <QApplication>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPixmap>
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
    return 0;
  } catch (const std::exception& erro) {
    std::cerr << "vx-designer-tela: " << erro.what() << "\n";
    return 1;
  }
}
