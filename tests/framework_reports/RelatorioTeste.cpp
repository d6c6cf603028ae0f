#include "RelatorioTeste.h"

#include <KReport3/KReportRenderObjects>

#include <QMessageBox>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace vx::test {

namespace {

class AmbienteQt : public ::testing::Environment {
 public:
  void SetUp() override {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char nome[] = "test_framework_reports";
    static char* argv[] = {nome, nullptr};
    aplicacao_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { aplicacao_.reset(); }

 private:
  std::unique_ptr<QApplication> aplicacao_;
};

[[maybe_unused]] ::testing::Environment* const ambiente =
    ::testing::AddGlobalTestEnvironment(new AmbienteQt);

}  // namespace

TVigiaModal::TVigiaModal() {
  fTimer.setInterval(20);
  QObject::connect(&fTimer, &QTimer::timeout, [this] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      QString texto = modal->windowTitle();
      if (const auto* caixa = qobject_cast<QMessageBox*>(modal)) {
        texto += QStringLiteral(": ") + caixa->text() + QStringLiteral(" ") + caixa->detailedText();
      }
      fFechados << texto;
      modal->close();
    }
  });
  fTimer.start();
}

TVigiaModal::~TVigiaModal() {
  fTimer.stop();
}

QString Layout(const std::vector<TCampoLayout>& campos, const QString& script,
               const QString& ordenarPor) {
  QString itens;
  int n = 0;
  for (const TCampoLayout& campo : campos) {
    QString fonte = campo.fonte.toHtmlEscaped();
    itens += QStringLiteral(
                 "<report:field report:name=\"campo%1\" report:item-data-source=\"%2\" "
                 "report:horizontal-align=\"left\" report:vertical-align=\"top\" "
                 "report:z-index=\"1\" svg:x=\"%3cm\" svg:y=\"%4cm\" svg:width=\"%5cm\" "
                 "svg:height=\"0.5cm\">"
                 "<report:text-style fo:font-size=\"10\" fo:font-family=\"DejaVu Sans Mono\" "
                 "fo:foreground-color=\"#000000\" fo:background-color=\"#ffffff\" "
                 "fo:background-opacity=\"0%\"/>"
                 "</report:field>\n")
                 .arg(n++)
                 .arg(fonte)
                 .arg(campo.xCm)
                 .arg(campo.yCm)
                 .arg(campo.larguraCm);
  }
  const QString ordem =
      ordenarPor.isEmpty()
          ? QString()
          : QStringLiteral("<report:group report:group-column=\"%1\" report:group-sort=\"%2\"/>")
                .arg(ordenarPor.startsWith(QLatin1Char('-')) ? ordenarPor.mid(1) : ordenarPor,
                     ordenarPor.startsWith(QLatin1Char('-')) ? QStringLiteral("descending")
                                                             : QStringLiteral("ascending"));
  const QString roteiro =
      script.isEmpty()
          ? QString()
          : QStringLiteral(
                "<report:script report:script-interpreter=\"javascript\">%1</report:script>")
                .arg(script);
  return QStringLiteral(
             "<?xml version=\"1.0\"?>\n<!DOCTYPE kexireport>\n<kexireport>\n"
             "<report:content xmlns:report=\"http://kexi-project.org/report/2.0\" "
             "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
             "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\">\n"
             "<report:title>Teste</report:title>\n%1"
             "<report:page-style report:print-orientation=\"portrait\" fo:margin-bottom=\"1cm\" "
             "fo:margin-top=\"1cm\" fo:margin-left=\"1cm\" fo:margin-right=\"1cm\" "
             "report:page-size=\"A4\">predefined</report:page-style>\n"
             "<report:body><report:detail>%2"
             "<report:section svg:height=\"1cm\" report:section-type=\"detail\">\n%3"
             "</report:section></report:detail></report:body>\n"
             "</report:content>\n</kexireport>\n")
      .arg(roteiro, ordem, itens);
}

QStringList TextosDasCaixas(const ORODocument& documento) {
  QStringList textos;
  for (int p = 0; p < documento.pageCount(); ++p) {
    const OROPage* pagina = documento.page(p);
    for (int i = 0; i < pagina->primitiveCount(); ++i) {
      if (const auto* caixa = dynamic_cast<const OROTextBox*>(pagina->primitive(i))) {
        textos << caixa->text();
      }
    }
  }
  return textos;
}

}  // namespace vx::test
