// How a report prints its values: masks of numbers and dates and the
// regional formats without one, value by value; then through the engine, a
// date and an amount read from the database printed to a PDF read back with
// pdftotext, with and without masks, the functions' dates and numbers, a
// hidden column, a memo's expression and ConsultaSQL's table, a question
// asked once per render, and no warning of the engine on standard error.

#include "RelatorioTeste.h"

#include "FerramentasRelatorioFixture.h"
#include "erp-sample/RoutineSchema.h"
#include "support/TestDatabase.h"
#include "vxframework/db/MemTable.h"
#include "vxframework/db/Query.h"
#include "vxframework/reports/FormatoRelatorio.h"
#include "vxframework/reports/MotorRelatorio.h"
#include "vxframework/reports/Relatorio.h"
#include "vxframework/reports/RelatorioDeLayout.h"
#include "vxframework/services/VXDialogos.h"
#include "vxframework/services/VXFormatacao.h"
#include "vxframework/services/VXLinguas.h"
#include "vxframework/toolkit/VXFerramentas.h"

#include <KReport3/KReportRenderObjects>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace vx::test {
namespace {

namespace fs = std::filesystem;
using framework::FormatarValor;
using framework::TMotorRelatorio;
using framework::TRelatorio;

// Omitted time parts default to midnight, giving the date-only cases that should print without a
// time.
QDateTime Data(int a, int m, int d, int h = 0, int n = 0, int s = 0) {
  return QDateTime(QDate(a, m, d), QTime(h, n, s));
}

// Worked cases worth noting. 0.1 + 0.2 holds binary noise yet prints "0,3". -0.004 under two
// decimals prints "0,00" with no minus sign. 12.5 under "#" prints "13". 2.555, held in binary
// slightly below 2.555, still expects "2,56". The text "1.767,26" is read in the regional format,
// so under "#,##0.0" it becomes 1767.3.
TEST(FormatoRelatorio, ValuesPrintUnderTheirMasks) {
  struct Caso {
    QVariant valor;
    const char* mascara;
    const char* esperado;
  };
  const std::vector<Caso> casos = {
      // Numbers without a mask: decimal comma, no thousands, no needless zeros.
      {1767.26, "", "1767,26"},
      {1234567890.0, "", "1234567890"},
      {qlonglong(4002), "", "4002"},
      {-0.5, "", "-0,5"},
      {0.1 + 0.2, "", "0,3"},
      {1e15, "", "1000000000000000"},
      {0.0, "", "0"},
      // Number masks.
      {1767.26, "#,##0.00", "1.767,26"},
      {999999999999.99, "#,##0.00", "999.999.999.999,99"},
      {-1234.5, "#,##0.00", "-1.234,50"},
      {0.5, "#,##0.00", "0,50"},
      {0.004, "#,##0.00", "0,00"},
      {-0.004, "#,##0.00", "0,00"},
      {2.5, "0.##", "2,5"},
      {2.0, "0.##", "2"},
      {2.555, "0.0#", "2,56"},
      {7.0, "0000", "0007"},
      {1234567.0, "#,#", "1.234.567"},
      {0.25, "#.00", ",25"},
      {12.5, "#", "13"},
      {qlonglong(1234), "#,##0.00", "1.234,00"},
      {QStringLiteral("1767.26"), "#,##0.00", "1.767,26"},
      {QStringLiteral("1.767,26"), "#,##0.0", "1.767,3"},
      // A text that is no number, or a date, under a number mask prints as
      // without one.
      {QStringLiteral("AVB-0001"), "#,##0.00", "AVB-0001"},
      {Data(2026, 12, 14), "#,##0.00", "14/12/2026"},
      // Dates without a mask: the short date, the time when not midnight.
      {Data(2026, 12, 14, 20, 14, 14), "", "14/12/2026 20:14:14"},
      {Data(2026, 12, 14), "", "14/12/2026"},
      {QDate(2024, 3, 1), "", "01/03/2024"},
      // Dates the database gave as text (SQLite).
      {QStringLiteral("2026-12-14 20:14:14"), "", "14/12/2026 20:14:14"},
      {QStringLiteral("2026-03-01 00:00:00"), "", "01/03/2026"},
      {QStringLiteral("2026-12-14T20:14:14.000"), "", "14/12/2026 20:14:14"},
      {QStringLiteral("2026-12-14 e mais"), "", "2026-12-14 e mais"},
      // Date masks, codes in any case, separators as written.
      {Data(2026, 12, 14, 20, 4, 9), "dd/mm/yyyy hh:nn:ss", "14/12/2026 20:04:09"},
      {Data(2026, 1, 2, 3, 4, 5), "yyyy-mm-dd", "2026-01-02"},
      {Data(2026, 1, 2, 3, 4, 5), "HH:NN", "03:04"},
      {Data(2026, 1, 2), "dd.mm.yyyy", "02.01.2026"},
      {QStringLiteral("2026-12-14T20:14:14.000"), "dd/mm/yyyy", "14/12/2026"},
      {QStringLiteral("2026-12-14"), "dd/mm/yyyy hh:nn", "14/12/2026 00:00"},
      // A number under a date mask prints as without one.
      {1767.26, "dd/mm/yyyy", "1767,26"},
      // Texts as they are; lines ended by CR alone or CR LF as lines.
      {QStringLiteral("00123"), "", "00123"},
      {QStringLiteral("a\rb\r\nc\r"), "", "a\nb\nc\n"},
      // Nothing prints as nothing.
      {QVariant(), "#,##0.00", ""},
      {QVariant(), "", ""},
  };
  // One EXPECT serves every case, so SCOPED_TRACE tags a failure with the value and mask that
  // produced it.
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.valor.toString().toStdString() + " / " + caso.mascara);
    EXPECT_EQ(FormatarValor(caso.valor, QString::fromUtf8(caso.mascara)).toStdString(),
              caso.esperado);
  }
}

// The short date here uses Qt's codes ("MM" for month), unlike the report masks. The original
// format is put back before any expectation runs, so the global setting is restored whatever the
// results. The unmasked number shows no thousands separator even with "," as the separator.
TEST(FormatoRelatorio, TheSeparatorsAreTheRegionalOnes) {
  const framework::TFormatoRegional brasil = framework::FormatoRegional();
  framework::TFormatoRegional outro = brasil;
  outro.SeparadorDecimal = '.';
  outro.SeparadorMilhar = ',';
  outro.DataCurta = "yyyy-MM-dd";
  framework::SetFormatoRegional(outro);
  const std::string mascarado = FormatarValor(1234.5, QStringLiteral("#,##0.00")).toStdString();
  const std::string livre = FormatarValor(1234.5).toStdString();
  const std::string data = FormatarValor(Data(2026, 12, 14)).toStdString();
  framework::SetFormatoRegional(brasil);
  EXPECT_EQ(mascarado, "1,234.50");
  EXPECT_EQ(livre, "1234.5");
  EXPECT_EQ(data, "2026-12-14");
}

// ---- through the engine ----

std::string Saida(const std::string& comando) {
  // pclose is the unique_ptr's deleter, so the pipe is closed on every return. A command that
  // cannot be started yields an empty string; output is read in 4096-byte blocks until fread
  // returns 0.
  std::unique_ptr<FILE, int (*)(FILE*)> saida(::popen(comando.c_str(), "r"), ::pclose);
  std::string texto;
  if (!saida) {
    return texto;
  }
  char bloco[4096];
  std::size_t lidos = 0;
  while ((lidos = std::fread(bloco, 1, sizeof bloco, saida.get())) > 0) {
    texto.append(bloco, lidos);
  }
  return texto;
}

// A field of a layout, with what else it carries.
struct TItem {
  // Becomes the XML element's name, both the opening and the closing tag.
  const char* tag;  // "field", "text"
  QString nome;
  QString fonte;
  // Position and width in centimetres, written into svg attributes; the height is fixed at 0.5cm.
  double xCm, yCm, larguraCm;
  // Raw attributes pasted into the element as written, such as report:value or can-grow.
  QString extra;
};

// The first arg call fills %1, %2 and %3. Each later single arg fills the lowest placeholder still
// left, %4 to %7 in order, so the order of the calls matters. The data source is HTML-escaped
// because expressions carry quotes and angle brackets that would break the XML.
QString Itens(const std::vector<TItem>& itens) {
  QString texto;
  for (const TItem& item : itens) {
    texto += QStringLiteral(
                 "<report:%1 report:name=\"%2\" report:item-data-source=\"%3\" "
                 "report:horizontal-align=\"left\" report:vertical-align=\"top\" "
                 "report:z-index=\"1\" svg:x=\"%4cm\" svg:y=\"%5cm\" svg:width=\"%6cm\" "
                 "svg:height=\"0.5cm\" %7><report:text-style fo:font-size=\"9\" "
                 "fo:font-family=\"DejaVu Sans Mono\" fo:foreground-color=\"#000000\" "
                 "fo:background-color=\"#ffffff\" fo:background-opacity=\"0%\"/></report:%1>\n")
                 .arg(QLatin1String(item.tag), item.nome, item.fonte.toHtmlEscaped())
                 .arg(item.xCm)
                 .arg(item.yCm)
                 .arg(item.larguraCm)
                 .arg(item.extra);
  }
  return texto;
}

// A page header and a detail section of `alturaCm`.
std::string LayoutCom(const std::vector<TItem>& cabecalho, const std::vector<TItem>& detalhe,
                      double alturaCm = 1.0) {
  // The two-string arg fills %1 (page header) and %2 (detail), and the following arg puts alturaCm
  // into %3. The page header's 1.2cm height is fixed.
  return QStringLiteral(
             "<?xml version=\"1.0\"?>\n<!DOCTYPE kexireport>\n<kexireport>\n"
             "<report:content xmlns:report=\"http://kexi-project.org/report/2.0\" "
             "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
             "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\">\n"
             "<report:title>Formatos</report:title>\n"
             "<report:page-style report:print-orientation=\"portrait\" fo:margin-bottom=\"1cm\" "
             "fo:margin-top=\"1cm\" fo:margin-left=\"1cm\" fo:margin-right=\"1cm\" "
             "report:page-size=\"A4\">predefined</report:page-style>\n<report:body>\n"
             "<report:section svg:height=\"1.2cm\" report:section-type=\"header-page-any\">\n%1"
             "</report:section>\n<report:detail>\n"
             "<report:section svg:height=\"%3cm\" report:section-type=\"detail\">\n%2"
             "</report:section>\n</report:detail>\n</report:body>\n</report:content>\n"
             "</kexireport>\n")
      .arg(Itens(cabecalho), Itens(detalhe))
      .arg(alturaCm)
      .toStdString();
}

class FormatoRenderTest : public FerramentasRelatorioFixture {
 protected:
  // Two endorsements read from the database: a time of day and a date at
  // midnight, an amount, a transaction number and a code.
  db::MemTable Averbacoes() {
    // Inserts through bound parameters and reads the rows back through a query, so values come in
    // the types the engine's database returns. The descending order makes 1234567890 the first row
    // and 42 the second.
    Exec(
        "CREATE TABLE TESTE_FORMATOS (NUMTRANSVENDA NUMERIC(10), DATA TIMESTAMP, "
        "VALOR NUMERIC(18,2), CODIGO VARCHAR(10))");
    db::Query insere(*session);
    insere.SQL().Add(
        "INSERT INTO TESTE_FORMATOS (NUMTRANSVENDA, DATA, VALOR, CODIGO) "
        "VALUES (:N, :D, :V, :C)");
    const struct {
      double numero;
      DateTime data;
      double valor;
      const char* codigo;
    } linhas[] = {{1234567890, DateTime{2026, 12, 14, 20, 14, 14}, 1767.26, "007"},
                  {42, DateTime{2026, 3, 1, 0, 0, 0}, 999999999999.99, "A-1"}};
    for (const auto& linha : linhas) {
      insere.ParamByName("N").SetAsFloat(linha.numero);
      insere.ParamByName("D").SetAsDateTime(linha.data);
      insere.ParamByName("V").SetAsFloat(linha.valor);
      insere.ParamByName("C").SetAsString(linha.codigo);
      insere.ExecSQL();
    }
    db::Query consulta(*session);
    consulta.SQL().Add(
        "SELECT NUMTRANSVENDA, DATA, VALOR, CODIGO FROM TESTE_FORMATOS ORDER BY NUMTRANSVENDA "
        "DESC");
    consulta.Open();
    return consulta.Result();
  }

  // The PDF's text, its blanks as in the page (pdftotext -layout).
  std::string Pdf(TMotorRelatorio& motor, const char* nome = "r.pdf") {
    // The file name is single-quoted for the shell. -layout keeps each printed row on one text
    // line, which the line-based checks rely on. 2>&1 folds pdftotext's errors into the text the
    // checks read.
    const std::string arquivo = spool + "/" + nome;
    motor.GravarPdf(arquivo);
    // (With VX_RELATORIOS_GUARDAR naming a folder, the PDF is copied there
    // to be looked at.)
    if (const char* guardar = std::getenv("VX_RELATORIOS_GUARDAR")) {
      std::string teste = ::testing::UnitTest::GetInstance()->current_test_info()->name();
      // Parameterised test names contain '/', which would otherwise turn into a subfolder in the
      // copied file's path.
      std::replace(teste.begin(), teste.end(), '/', '-');
      fs::create_directories(guardar);
      fs::copy_file(arquivo, fs::path(guardar) / (teste + ".pdf"),
                    fs::copy_options::overwrite_existing);
    }
    return Saida("pdftotext -layout -enc UTF-8 '" + arquivo + "' - 2>&1");
  }

  // Tests expect its Fechados() list to be empty at the end.
  TVigiaModal vigia;
};

// The lines of a text that hold `parte`.
std::vector<std::string> LinhasCom(const std::string& texto, const std::string& parte) {
  std::vector<std::string> linhas;
  std::istringstream entrada(texto);
  for (std::string linha; std::getline(entrada, linha);) {
    if (linha.find(parte) != std::string::npos) {
      linhas.push_back(linha);
    }
  }
  return linhas;
}

// Detail fields repeat DATA and VALOR with and without masks, so the same value is seen in both
// forms on one line. Header fields call the report functions, and one call is masked.
TEST_P(FormatoRenderTest, ADateAndAnAmountPrintWithAndWithoutMasks) {
  const std::vector<TItem> detalhe = {
      {"field", QStringLiteral("numero"), QStringLiteral("NUMTRANSVENDA"), 0.0, 0.1, 2.5, {}},
      {"field", QStringLiteral("codigo"), QStringLiteral("CODIGO"), 2.6, 0.1, 1.0, {}},
      {"field", QStringLiteral("data"), QStringLiteral("DATA"), 3.7, 0.1, 4.0, {}},
      {"field", QStringLiteral("dataMascara"), QStringLiteral("DATA"), 7.8, 0.1, 2.2, {}},
      {"field", QStringLiteral("valor"), QStringLiteral("VALOR"), 10.1, 0.1, 3.0, {}},
      {"field", QStringLiteral("valorMascara"), QStringLiteral("VALOR"), 13.2, 0.1, 4.5, {}},
  };
  const std::vector<TItem> cabecalho = {
      {"field", QStringLiteral("agora"), QStringLiteral("=DataHoraServidor()"), 0.0, 0.1, 5.0, {}},
      {"field",
       QStringLiteral("agoraMascara"),
       QStringLiteral("=DataHoraServidor()"),
       5.5,
       0.1,
       3.0,
       {}},
      {"field",
       QStringLiteral("inicio"),
       QStringLiteral("=ParametroData('CON_DTINICIOAVERBACAO', '')"),
       9.0,
       0.1,
       3.0,
       {}},
      {"field",
       QStringLiteral("juros"),
       QStringLiteral("=ParametroDouble('CON_PERCJUROS', '')"),
       12.5,
       0.1,
       2.0,
       {}},
      {"field",
       QStringLiteral("jurosMascara"),
       QStringLiteral("=ParametroDouble('CON_PERCJUROS', '')"),
       15.0,
       0.1,
       3.0,
       {}},
  };
  std::vector<TItem> comFixo = cabecalho;
  // A variable: a field bound to nothing, given its value from code.
  comFixo.push_back({"field", QStringLiteral("fixo"), QString(), 0.0, 0.6, 5.0, {}});
  framework::TRelatorioDeLayout relatorio(LayoutCom(comFixo, detalhe), *ferramentas);
  TRelatorio emissao(*ferramentas);
  // Gives the unbound field "fixo" the fixed value 98765.4, which the "#,##0.00" mask below turns
  // into "98.765,40".
  emissao.ImpToRtm(framework::TComponenteRelatorio{&relatorio, "fixo"}, 98765.4);
  TRelatorio::SetCompMascara({&relatorio, "fixo"}, "#,##0.00");
  TRelatorio::SetCompMascara({&relatorio, "dataMascara"}, "dd.mm.yyyy");
  TRelatorio::SetCompMascara({&relatorio, "valorMascara"}, "#,##0.00");
  TRelatorio::SetCompMascara({&relatorio, "agoraMascara"}, "hh:nn");
  // The overload taking the report and the component name as separate arguments, next to the ones
  // that take a component pair.
  TRelatorio::SetCompMascara(relatorio, "jurosMascara", "0.000");

  // The server clock is read before and after rendering, so the printed date may match either day
  // if the render crosses midnight.
  const DateTime antes = ferramentas->ObterDataHoraServidor();
  // Built after the calls above, from the layout text the report gives back.
  TMotorRelatorio motor(QString::fromStdString(relatorio.Layout()), *ferramentas);
  motor.SetDados(Averbacoes());
  const std::string texto = Pdf(motor);
  const DateTime depois = ferramentas->ObterDataHoraServidor();

  // A missing line yields an empty string after the failed count, so later searches fail instead
  // of reading an empty vector's front.
  const auto linha = [&](const std::string& parte) {
    const auto achadas = LinhasCom(texto, parte);
    EXPECT_EQ(achadas.size(), 1U) << parte << "\n" << texto;
    return achadas.empty() ? std::string() : achadas.front();
  };
  // Each part is searched from the end of the previous match, so the parts must appear left to
  // right on the line. ASSERT_NE only leaves the lambda.
  const auto naOrdem = [&](const std::string& onde, const std::vector<std::string>& partes) {
    std::size_t de = 0;
    for (const std::string& parte : partes) {
      const std::size_t achou = onde.find(parte, de);
      ASSERT_NE(achou, std::string::npos) << parte << " in: " << onde << "\n" << texto;
      de = achou + parte.size();
    }
  };
  // The transaction number prints without decimals and the time of day appears, while the masked
  // copy prints only the date in "dd.mm.yyyy".
  naOrdem(linha("1234567890"),
          {"1234567890", "007", "14/12/2026 20:14:14", "14.12.2026", "1767,26", "1.767,26"});
  // Midnight prints no time; the largest amount fits its column.
  naOrdem(linha("A-1"),
          {"42", "A-1", "01/03/2026", "01.03.2026", "999999999999,99", "999.999.999.999,99"});
  // The functions' dates and numbers in the same formats.
  const std::string topo = linha("01/03/2024");
  // ParametroData's date prints as a short date, and ParametroDouble prints 2,5 bare and 2,500
  // under "0.000".
  naOrdem(topo, {"01/03/2024", "2,5", "2,500"});
  const auto dia = [](const DateTime& d) {
    return QStringLiteral("%1/%2/%3")
        .arg(d.day, 2, 10, QLatin1Char('0'))
        .arg(d.month, 2, 10, QLatin1Char('0'))
        .arg(d.year)
        .toStdString();
  };
  EXPECT_TRUE(topo.find(dia(antes)) != std::string::npos ||
              topo.find(dia(depois)) != std::string::npos)
      << topo;
  // The masked fixed value appears on exactly one line, since the page header prints once here.
  EXPECT_EQ(LinhasCom(texto, "98.765,40").size(), 1U) << texto;
  // None of the raw forms may reach the PDF: an ISO time, milliseconds, an ISO date, dot decimals,
  // or the fixed value unmasked.
  for (const char* iso : {"T20:", ".000", "2026-12-14", "1767.26", "2.5 ", "98765"}) {
    EXPECT_EQ(texto.find(iso), std::string::npos) << iso << "\n" << texto;
  }
  EXPECT_TRUE(vigia.Fechados().isEmpty()) << vigia.Fechados().join(", ").toStdString();
}

// The titles are static texts given through report:value, and the detail fields sit under them at
// the same x positions.
TEST_P(FormatoRenderTest, AHiddenColumnIsAbsentFromThePdf) {
  const std::vector<TItem> cabecalho = {
      {"field", QStringLiteral("tituloValor"), QString(), 10.1, 0.1, 3.0,
       QStringLiteral("report:value=\"Valor averbado\"")},
      {"field", QStringLiteral("tituloCodigo"), QString(), 2.6, 0.1, 3.0,
       QStringLiteral("report:value=\"Código\"")},
  };
  const std::vector<TItem> detalhe = {
      {"field", QStringLiteral("numero"), QStringLiteral("NUMTRANSVENDA"), 0.0, 0.1, 2.5, {}},
      {"field", QStringLiteral("codigo"), QStringLiteral("CODIGO"), 2.6, 0.1, 3.0, {}},
      {"field", QStringLiteral("valor"), QStringLiteral("VALOR"), 10.1, 0.1, 4.0, {}},
  };
  framework::TRelatorioDeLayout relatorio(LayoutCom(cabecalho, detalhe), *ferramentas);
  const db::MemTable linhas = Averbacoes();
  relatorio.SetDados(linhas);

  const auto imprimir = [&](const char* nome) {
    framework::TConfiguracaoImpressao configuracao;
    configuracao.Dispositivo = "pdf";
    configuracao.ArquivoTexto = spool + "/" + nome;
    relatorio.Imprimir(configuracao);
    return Saida("pdftotext -layout -enc UTF-8 '" + configuracao.ArquivoTexto + "' - 2>&1");
  };
  const std::string antes = imprimir("antes.pdf");
  for (const char* parte : {"Valor averbado", "1767,26", "Código", "007", "1234567890"}) {
    EXPECT_NE(antes.find(parte), std::string::npos) << parte << "\n" << antes;
  }
  // A user without the permission: the value's column goes, title and data.
  TRelatorio::SetCompVisivel(relatorio, "valor", false);
  TRelatorio::SetCompVisivel({&relatorio, "tituloValor"}, false);
  EXPECT_FALSE(TRelatorio::GetCompVisivel({&relatorio, "valor"}));
  EXPECT_FALSE(TRelatorio::GetCompVisivel({&relatorio, "tituloValor"}));
  EXPECT_TRUE(TRelatorio::GetCompVisivel({&relatorio, "codigo"}));
  const std::string oculto = imprimir("oculto.pdf");
  for (const char* parte : {"Valor averbado", "1767,26", "999999999999,99"}) {
    EXPECT_EQ(oculto.find(parte), std::string::npos) << parte << "\n" << oculto;
  }
  for (const char* parte : {"Código", "007", "A-1", "1234567890", "42"}) {
    EXPECT_NE(oculto.find(parte), std::string::npos) << parte << "\n" << oculto;
  }
  // Shown again, it prints again.
  TRelatorio::SetCompVisivel(relatorio, "valor", true);
  // Visibility is read on each print, so making the field visible again restores it in the next
  // PDF.
  EXPECT_NE(imprimir("de-novo.pdf").find("1767,26"), std::string::npos);
  // A hidden detail band prints no row and takes no room.
  TRelatorio::SetCompVisivel(relatorio, "detail", false);
  const std::string semLinhas = imprimir("sem-linhas.pdf");
  EXPECT_EQ(semLinhas.find("1234567890"), std::string::npos) << semLinhas;
  EXPECT_NE(semLinhas.find("Código"), std::string::npos) << semLinhas;
}

// Inside the JavaScript string, \' becomes a quote in the SQL, while the double-quoted aliases
// give the table's headings. The 0.7cm detail holds each row's number with its table.
TEST_P(FormatoRenderTest, AMemoPrintsItsExpressionAndConsultaSqlsTableAsLines) {
  const std::vector<TItem> cabecalho = {
      {"text",
       QStringLiteral("memoUsuario"),
       QStringLiteral("='Emitido por ' + UsuarioLogadoNome()"),
       0.0,
       0.1,
       9.0,
       {}},
  };
  const std::vector<TItem> detalhe = {
      {"field", QStringLiteral("numero"), QStringLiteral("NUMTRANSVENDA"), 0.0, 0.1, 2.5, {}},
      {"text",
       QStringLiteral("memoTabela"),
       QStringLiteral("=ConsultaSQL('SELECT CODIGO AS \"COD\", RAZAOSOCIAL AS \"NOME\" FROM "
                      "VXFILIAL WHERE CODIGO IN (\\'1\\', \\'2\\') ORDER BY CODIGO')"),
       3.0,
       0.1,
       15.0,
       {}},
  };
  TMotorRelatorio motor(QString::fromStdString(LayoutCom(cabecalho, detalhe, 0.7)), *ferramentas);
  // Two rows, so the table is drawn twice and each border line is expected twice.
  motor.SetDados(db::MemTable({{"NUMTRANSVENDA", db::FieldType::Integer}},
                              {{db::Value(std::int64_t{501})}, {db::Value(std::int64_t{502})}}));
  const std::string texto = Pdf(motor);
  EXPECT_NE(texto.find("Emitido por Maria Vendedora"), std::string::npos) << texto;
  // Every line of the table on a line of its own, once per row.
  const std::string filial1 = Text("SELECT RAZAOSOCIAL AS V FROM VXFILIAL WHERE CODIGO = '1'");
  const std::string filial2 = Text("SELECT RAZAOSOCIAL AS V FROM VXFILIAL WHERE CODIGO = '2'");
  ASSERT_FALSE(filial1.empty());
  EXPECT_EQ(LinhasCom(texto, "┌───┬").size(), 2U) << texto;
  EXPECT_EQ(LinhasCom(texto, "│COD│NOME").size(), 2U) << texto;
  EXPECT_EQ(LinhasCom(texto, "╞═══╪").size(), 2U) << texto;
  // (pdftotext -layout may narrow a run of blanks.)
  for (const auto& [codigo, filial] : {std::pair{"│1 ", filial1}, std::pair{"│2 ", filial2}}) {
    const auto linhas = LinhasCom(texto, filial);
    EXPECT_EQ(linhas.size(), 2U) << filial << "\n" << texto;
    for (const std::string& linha : linhas) {
      EXPECT_NE(linha.find(codigo), std::string::npos) << linha;
    }
  }
  EXPECT_EQ(LinhasCom(texto, "└───┴").size(), 2U) << texto;
  // Nothing of one line ran into another, and the rows come in order,
  // each with its table below it.
  const std::size_t primeira = texto.find("501");
  const std::size_t segunda = texto.find("502");
  ASSERT_NE(primeira, std::string::npos) << texto;
  ASSERT_NE(segunda, std::string::npos) << texto;
  const std::size_t fimPrimeira = texto.find("└───┴", primeira);
  EXPECT_LT(fimPrimeira, segunda) << texto;
  EXPECT_TRUE(vigia.Fechados().isEmpty()) << vigia.Fechados().join(", ").toStdString();
}

// Two distinct questions across three fields. The answers queued Yes then No go to "Mostrar?" then
// "Outra?", and each text is asked once per render even though the page header and 70 detail rows
// use them. Yes prints "S" and No prints "N".
TEST_P(FormatoRenderTest, PerguntarAsksOncePerRender) {
  const std::vector<TItem> cabecalho = {
      {"field",
       QStringLiteral("pergunta"),
       QStringLiteral("='Totais: ' + Perguntar('Mostrar?')"),
       0.0,
       0.1,
       6.0,
       {}},
  };
  const std::vector<TItem> detalhe = {
      {"field", QStringLiteral("numero"), QStringLiteral("NUMTRANSVENDA"), 0.0, 0.1, 2.5, {}},
      {"field",
       QStringLiteral("resposta"),
       QStringLiteral("=Perguntar('Mostrar?') == 'S' ? 'com' : 'sem'"),
       3.0,
       0.1,
       3.0,
       {}},
      {"field",
       QStringLiteral("outra"),
       QStringLiteral("='B' + Perguntar('Outra?')"),
       7.0,
       0.1,
       3.0,
       {}},
  };
  // Enough rows for three pages: the page header asks on every page.
  std::vector<std::vector<db::Value>> linhas;
  // At 1cm per detail row, an A4 page (29.7cm less 2cm of margins less the 1.2cm header) fits
  // about 26 rows, so 70 rows take three pages.
  for (std::int64_t n = 1; n <= 70; ++n) {
    linhas.push_back({db::Value(n)});
  }
  TMotorRelatorio motor(QString::fromStdString(LayoutCom(cabecalho, detalhe)), *ferramentas);
  motor.SetDados(db::MemTable({{"NUMTRANSVENDA", db::FieldType::Integer}}, linhas));
  dialogos.Responder(framework::TModalResult::mrYes);
  dialogos.Responder(framework::TModalResult::mrNo);
  const ORODocument& documento = motor.PreRenderizar();
  ASSERT_GE(documento.pageCount(), 3);
  ASSERT_EQ(dialogos.Mostrados().size(), 2U);
  EXPECT_EQ(dialogos.Mostrados()[0].Texto, "Mostrar?");
  EXPECT_EQ(dialogos.Mostrados()[1].Texto, "Outra?");
  const QStringList textos = TextosDasCaixas(documento);
  EXPECT_EQ(textos.count(QStringLiteral("Totais: S")), documento.pageCount());
  EXPECT_EQ(textos.count(QStringLiteral("com")), 70);
  EXPECT_EQ(textos.count(QStringLiteral("BN")), 70);
  // A new render asks again, and takes the new answer.
  dialogos.Limpar();
  dialogos.Responder(framework::TModalResult::mrNo);
  dialogos.Responder(framework::TModalResult::mrYes);
  const QStringList segunda = TextosDasCaixas(motor.PreRenderizar());
  EXPECT_EQ(dialogos.Mostrados().size(), 2U);
  EXPECT_EQ(segunda.count(QStringLiteral("sem")), 70);
  EXPECT_EQ(segunda.count(QStringLiteral("BS")), 70);
}

// What Qt's messages say while it lives.
class TMensagensQt {
 public:
  // Installing returns the previous handler, which the destructor puts back. The static Ativa
  // pointer lets the plain-function callback reach this object; with two alive, messages go to the
  // latest, and the first one destroyed clears the pointer.
  TMensagensQt() : fAnterior(qInstallMessageHandler(&TMensagensQt::Guardar)) { Ativa() = this; }
  ~TMensagensQt() {
    qInstallMessageHandler(fAnterior);
    Ativa() = nullptr;
  }
  const QStringList& Mensagens() const { return fMensagens; }

 private:
  static TMensagensQt*& Ativa() {
    static TMensagensQt* ativa = nullptr;
    return ativa;
  }
  // Stores the category and text; the message is not passed on to the previous handler while this
  // one is active. A null category is written as an empty prefix.
  static void Guardar(QtMsgType, const QMessageLogContext& contexto, const QString& texto) {
    if (Ativa() != nullptr) {
      Ativa()->fMensagens << QString::fromLatin1(contexto.category ? contexto.category : "") +
                                 QStringLiteral(": ") + texto;
    }
  }
  QtMessageHandler fAnterior;
  QStringList fMensagens;
};

// The 4cm field with can-grow and word-wrap must wrap the long text, while the 2cm one with both
// off keeps its size. The spy only lives inside the block, so the messages cover building and
// rendering the engine's document.
TEST_P(FormatoRenderTest, GrowingFieldsGrowWithoutTheEnginesWarnings) {
  const QString longo = QStringLiteral(
      "UM MIL, DUZENTOS E TRINTA E QUATRO REAIS E CINQUENTA CENTAVOS PAGOS NA ENTREGA");
  const std::vector<TItem> detalhe = {
      {"field", QStringLiteral("numero"), QStringLiteral("NUMTRANSVENDA"), 0.0, 0.1, 2.5, {}},
      {"field", QStringLiteral("extenso"), QStringLiteral("='") + longo + QStringLiteral("'"), 3.0,
       0.1, 4.0, QStringLiteral("report:can-grow=\"true\" report:word-wrap=\"true\"")},
      {"field", QStringLiteral("curto"), QStringLiteral("='fixo'"), 8.0, 0.1, 2.0,
       QStringLiteral("report:can-grow=\"false\" report:word-wrap=\"0\"")},
  };
  struct TCaixa {
    QString texto;
    double topo, altura;
    bool cresce, quebra;
  };
  std::vector<TCaixa> caixas;
  QStringList mensagens;
  {
    const TMensagensQt espiao;
    TMotorRelatorio motor(QString::fromStdString(LayoutCom({}, detalhe, 0.7)), *ferramentas);
    motor.SetDados(db::MemTable({{"NUMTRANSVENDA", db::FieldType::Integer}},
                                {{db::Value(std::int64_t{1})}, {db::Value(std::int64_t{2})}}));
    const ORODocument& documento = motor.PreRenderizar();
    const OROPage* pagina = documento.page(0);
    for (int i = 0; i < pagina->primitiveCount(); ++i) {
      // The boxes' text and geometry are copied out because the motor and its document are
      // destroyed at the end of the block.
      if (const auto* caixa = dynamic_cast<const OROTextBox*>(pagina->primitive(i))) {
        caixas.push_back({caixa->text(), caixa->position().y(), caixa->size().height(),
                          caixa->canGrow(), caixa->wordWrap()});
      }
    }
    mensagens = espiao.Mensagens();
  }
  for (const QString& mensagem : mensagens) {
    EXPECT_FALSE(mensagem.contains(QStringLiteral("INCOMPATIBLE"))) << mensagem.toStdString();
    EXPECT_FALSE(mensagem.contains(QStringLiteral("kproperty"))) << mensagem.toStdString();
  }
  // The long text wrapped into a taller box; the short one kept its size;
  // the second row starts below the first one's grown box.
  std::vector<const TCaixa*> extensos, curtos, numeros;
  for (const TCaixa& caixa : caixas) {
    if (caixa.texto == longo) {
      extensos.push_back(&caixa);
    } else if (caixa.texto == QLatin1String("fixo")) {
      curtos.push_back(&caixa);
    } else if (caixa.texto == QLatin1String("1") || caixa.texto == QLatin1String("2")) {
      numeros.push_back(&caixa);
    }
  }
  ASSERT_EQ(extensos.size(), 2U);
  ASSERT_EQ(curtos.size(), 2U);
  ASSERT_EQ(numeros.size(), 2U);
  EXPECT_TRUE(extensos[0]->quebra);
  EXPECT_TRUE(extensos[0]->cresce);
  EXPECT_FALSE(curtos[0]->cresce);
  EXPECT_FALSE(curtos[0]->quebra);
  // A box more than 2.5 times the fixed one's height means the long text took at least three
  // lines.
  EXPECT_GT(extensos[0]->altura, 2.5 * curtos[0]->altura);
  // The second number's top is at or below the bottom of the first row's grown box, with a
  // tolerance of 1.0 in the page's units.
  EXPECT_GE(numeros[1]->topo, extensos[0]->topo + extensos[0]->altura - 1.0);
}

// Instantiates each TEST_P of this fixture with the parameters the macro supplies.
VX_INSTANTIATE_ENGINE_TESTS(FormatoRenderTest);

}  // namespace
}  // namespace vx::test
