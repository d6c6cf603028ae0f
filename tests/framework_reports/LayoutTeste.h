#pragma once

// Report layouts built in tests: KReport's XML for a portrait A4 page with
// one detail section of 1 cm holding fields.

#include <QString>

#include <vector>

namespace vx::test {

// A field of a layout: its place on the detail section and its expression
// or column ("=..." is evaluated by the script engine).
struct TCampoLayout {
  QString fonte;
  double xCm = 0.5;
  double yCm = 0.2;
  double larguraCm = 18.0;
};

// The layout holding the fields, the detail sorted by `ordenarPor` when
// given (descending when it begins with "-"), the script `script` named
// when given.
inline QString Layout(const std::vector<TCampoLayout>& campos, const QString& script = {},
                      const QString& ordenarPor = {}) {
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

}  // namespace vx::test
