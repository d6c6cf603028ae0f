// vx-preview-tela: the report preview window on a sample report of three
// pages, shown without a modal loop, for a look at how it is drawn:
//
//   vx-preview-tela [OUT.png]
//
// With OUT.png the window is pictured once it has settled and the program
// ends; without it the window stays until it is closed. Run it on a display
// or under Xvfb (xvfb-run -a vx-preview-tela OUT.png); the offscreen
// platform works as well. The report functions need a session: a SQLite
// database of its own is made in a temporary folder.

#include "ui/reports/FrmPreviewRelatorio.h"
#include "vxframework/db/MemTable.h"
#include "vxframework/db/Session.h"
#include "vxframework/reports/MotorRelatorio.h"
#include "vxframework/reports/Relatorio.h"
#include "vxframework/reports/RelatorioDeLayout.h"
#include "vxframework/toolkit/VXFerramentas.h"

#include <QApplication>
#include <QLocale>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace vx;

// Builds one report:field element of the detail line. The three-string arg() call fills %1 to %3
// with name, data source and horizontal alignment in a single pass; the two numeric calls then
// fill %4 (x) and %5 (width), both in centimetres. The data source is inserted into its attribute
// as is, so callers pass plain column names.
QString Campo(const QString& nome, const QString& fonte, double xCm, double larguraCm,
              const QString& alinhamento = QStringLiteral("left")) {
  return QStringLiteral(
             "<report:field report:name=\"%1\" report:item-data-source=\"%2\" "
             "report:horizontal-align=\"%3\" report:vertical-align=\"center\" "
             "report:z-index=\"1\" svg:x=\"%4cm\" svg:y=\"0.1cm\" svg:width=\"%5cm\" "
             "svg:height=\"0.5cm\"><report:text-style fo:font-size=\"10\" "
             "fo:font-family=\"DejaVu Sans\" fo:foreground-color=\"#000000\" "
             "fo:background-color=\"#ffffff\" fo:background-opacity=\"0%\"/></report:field>")
      .arg(nome, fonte, alinhamento)
      .arg(xCm)
      .arg(larguraCm);
}

// Builds a bold report:label for the page header. The caption is HTML-escaped because it lands
// inside an attribute, and tamanho becomes fo:font-size (%5), filled after x (%3) and width (%4).
QString Rotulo(const QString& nome, const QString& texto, double xCm, double larguraCm,
               int tamanho) {
  return QStringLiteral(
             "<report:label report:name=\"%1\" report:caption=\"%2\" "
             "report:horizontal-align=\"left\" report:vertical-align=\"center\" "
             "report:z-index=\"1\" svg:x=\"%3cm\" svg:y=\"0.2cm\" svg:width=\"%4cm\" "
             "svg:height=\"0.8cm\"><report:text-style fo:font-size=\"%5\" "
             "fo:font-family=\"DejaVu Sans\" fo:font-weight=\"bold\" "
             "fo:foreground-color=\"#000000\" fo:background-color=\"#ffffff\" "
             "fo:background-opacity=\"0%\"/></report:label>")
      .arg(nome, texto.toHtmlEscaped())
      .arg(xCm)
      .arg(larguraCm)
      .arg(tamanho);
}

// The sample layout is an A4 portrait page whose 1.5 cm side margins leave 18 cm of width. The 17
// cm title and the fields at 0–4, 4.5–12.5 and 13–17 cm all fit inside it. main builds this text
// twice: once for the engine and once for the layout model that yields the print settings.
QString Layout() {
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
             "</report:body>\n</report:content>\n</kexireport>\n")
      .arg(Rotulo(QStringLiteral("titulo"), QStringLiteral("Averbações do período"), 0.0, 17.0, 14),
           Campo(QStringLiteral("documento"), QStringLiteral("DOCUMENTO"), 0.0, 4.0),
           Campo(QStringLiteral("seguradora"), QStringLiteral("SEGURADORA"), 4.5, 8.0),
           Campo(QStringLiteral("valor"), QStringLiteral("VALOR"), 13.0, 4.0,
                 QStringLiteral("right")));
}

// Makes 100 rows of three string columns. DOCUMENTO is 1000+i zero-padded to six digits, e.g. i=1
// gives "NF-e 001001". SEGURADORA cycles by i % 3, so row 1 takes the second name and row 3 the
// first. VALOR is i*1234.5 in Brazilian format, e.g. i=2 gives "2.469,00".
db::MemTable Dados() {
  const std::vector<std::string> seguradoras = {"Seguradora Atlântica S.A.", "Porto Cargas Seguros",
                                                "Rodovia Seguros"};
  const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
  std::vector<std::vector<db::Value>> linhas;
  // At 0.7 cm a line, the 27.7 cm of page height less the 1.4 cm header holds about 37 lines, so
  // 100 rows make three pages.
  for (int i = 1; i <= 100; ++i) {
    linhas.push_back(
        {db::Value(QStringLiteral("NF-e %1").arg(1000 + i, 6, 10, QLatin1Char('0')).toStdString()),
         db::Value(seguradoras[i % seguradoras.size()]),
         db::Value(brasil.toString(i * 1234.5, 'f', 2).toStdString())});
  }
  return db::MemTable({{"DOCUMENTO", db::FieldType::String},
                       {"SEGURADORA", db::FieldType::String},
                       {"VALOR", db::FieldType::String}},
                      std::move(linhas));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication aplicacao(argc, argv);
  try {
    // pasta is declared before sessao, so it is destroyed after it: the session lets go of tela.db
    // before the folder and the file are removed.
    QTemporaryDir pasta;
    if (!pasta.isValid()) {
      throw std::runtime_error("no temporary folder");
    }
    db::Session sessao;
    // The folder is new on each run, so CreateIfMissing always starts from an empty SQLite file.
    sessao.Connect("sqlite:" + pasta.filePath(QStringLiteral("tela.db")).toStdString(), "", "",
                   db::Session::SqliteFile::CreateIfMissing);
    // The report functions reach the database through this toolkit, so the engine, the report and
    // the layout model all share it.
    framework::TVXFerramentas ferramentas(sessao);
    framework::TMotorRelatorio motor(Layout(), ferramentas);
    motor.SetDados(Dados());
    framework::TRelatorio relatorio(ferramentas);
    framework::TConfiguracaoImpressao configuracao;
    {
      framework::TRelatorioDeLayout modelo(Layout().toStdString(), ferramentas);
      modelo.SetNomeDocumento("Averbações do período");
      configuracao = relatorio.ConfigurarRelatorio(modelo);
    }
    // Turned off so that the 1280x800 size set below is the size that gets pictured.
    configuracao.PreviewMaximizado = false;
    ui::TfrmPreviewRelatorio preview(motor, configuracao, "Averbações do período");
    preview.resize(1280, 800);
    preview.Mostrar();
    if (argc < 2) {
      return aplicacao.exec();
    }
    // Lets the event loop lay out and paint the pages before grab() copies the window.
    QTest::qWait(300);
    if (!preview.grab().save(QString::fromLocal8Bit(argv[1]))) {
      throw std::runtime_error(std::string("could not write ") + argv[1]);
    }
    // The path goes to standard output only after a successful save, for the caller to pick up.
    std::cout << argv[1] << "\n";
    return 0;
  } catch (const std::exception& erro) {
    std::cerr << "vx-preview-tela: " << erro.what() << "\n";
    return 1;
  }
}
