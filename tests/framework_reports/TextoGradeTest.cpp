// The text file on one character grid: boxes of pages built here (any font,
// any alignment, texts of several lines) and reports pre-rendered by the
// engine on SQLite and PostgreSQL (a page header over data columns, a
// ConsultaSQL table), written through the code page of the text files.

#include "RelatorioTeste.h"

#include "FerramentasRelatorioFixture.h"
#include "erp-sample/RoutineSchema.h"
#include "support/Arquivos.h"
#include "support/TestDatabase.h"
#include "vxframework/db/MemTable.h"
#include "vxframework/platform/TextFile.h"
#include "vxframework/reports/MotorRelatorio.h"
#include "vxframework/services/VXDialogos.h"
#include "vxframework/services/VXLinguas.h"
#include "vxframework/toolkit/VXFerramentas.h"

#include <KReport3/KReportItemBase>
#include <KReport3/KReportRenderObjects>

#include <QFont>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace vx::test {
namespace {

using framework::TMotorRelatorio;

QFont Fonte(const char* familia, int pontos, bool negrito = false) {
  QFont fonte(QString::fromLatin1(familia), pontos);
  fonte.setBold(negrito);
  return fonte;
}

// The data's font: it prints the most characters of every page below, so
// it sets the grid.
QFont Dados() {
  return Fonte("DejaVu Sans Mono", 10);
}

// The column width is the data font's average character width, the measure the grid test compares
// the engine's grid against.
double Coluna() {
  return QFontMetricsF(Dados()).averageCharWidth();
}

// The line height is the data font's line spacing.
double Linha() {
  return QFontMetricsF(Dados()).lineSpacing();
}

// A box placed in columns and lines of the data's grid.
struct TCaixaGrade {
  QString texto;
  // Positions are in grid units, so fractions such as 1.5 or 0.45 lines are allowed. Documento
  // multiplies them by Linha().
  double coluna;
  double linha;
  double largura;  // in columns
  QFont fonte = Dados();
  Qt::Alignment alinhamento = Qt::AlignLeft;
};

// A document of one page per list of boxes.
std::unique_ptr<ORODocument> Documento(const std::vector<std::vector<TCaixaGrade>>& paginas) {
  auto documento = std::make_unique<ORODocument>();
  for (const auto& caixas : paginas) {
    // Each list of boxes gives one page, in order, so an empty list still gives a blank page.
    auto* pagina = new OROPage;
    documento->addPage(pagina);
    for (const TCaixaGrade& caixa : caixas) {
      auto* texto = new OROTextBox;
      // Grid units become page coordinates through the data font's column width and line height.
      // Every box is one line tall, so a text of several lines depends on the engine splitting it.
      texto->setPosition({caixa.coluna * Coluna(), caixa.linha * Linha()});
      texto->setSize({caixa.largura * Coluna(), Linha()});
      texto->setFont(caixa.fonte);
      KReportTextStyleData estilo;
      estilo.font = caixa.fonte;
      estilo.alignment = caixa.alinhamento;
      texto->setTextStyle(estilo);
      // The alignment is given twice: in the text style, and in the flags with AlignTop added.
      texto->setFlags(static_cast<int>(caixa.alinhamento | Qt::AlignTop));
      texto->setText(caixa.texto);
      pagina->insertPrimitive(texto);
    }
  }
  return documento;
}

// A line of the text file: each text at its column (in characters).
std::string Em(std::vector<std::pair<int, std::string>> textos) {
  // Builds an expected line from (column, text) pairs, padding with blanks as needed and
  // overwriting at each column. Columns count QString units, so ã or a box character is one
  // column. Example: {{2,"ab"},{5,"c"}} first gives "  ab", is then widened to six characters, and
  // ends as "  ab c".
  QString linha;
  for (const auto& [coluna, texto] : textos) {
    const QString q = QString::fromStdString(texto);
    if (linha.size() < coluna + q.size()) {
      linha = linha.leftJustified(coluna + q.size(), QLatin1Char(' '));
    }
    linha.replace(coluna, q.size(), q);
  }
  return linha.toStdString();
}

// Appends LF after every line, matching the form of the engine's text output it is compared with.
std::string Linhas(const std::vector<std::string>& linhas) {
  std::string texto;
  for (const std::string& linha : linhas) {
    texto += linha + "\n";
  }
  return texto;
}

// The data boxes hold 4 + 21 = 25 characters against the title's 23. The grid must therefore
// follow the data font even though the title's font is wider.
TEST(TextoGrade, TheGridIsThatOfTheFontOfTheMostCharacters) {
  const QFont titulo = Fonte("DejaVu Sans", 16, true);
  const auto documento = Documento({{
      {QStringLiteral("Relatório de averbações"), 0, 0, 30, titulo},
      {QStringLiteral("0001"), 0, 2, 5},
      {QStringLiteral("Orvalis Distribuidora"), 6, 2, 25},
  }});
  const framework::TGradeTexto grade = TMotorRelatorio::Grade(*documento);
  EXPECT_DOUBLE_EQ(grade.LarguraColuna, Coluna());
  EXPECT_DOUBLE_EQ(grade.AlturaLinha, Linha());
  EXPECT_NE(QFontMetricsF(titulo).averageCharWidth(), Coluna())
      << "the title's font must differ for the test to tell them apart";
}

TEST(TextoGrade, BoxesAreLaidOnTheOneGrid) {
  const QFont cabecalho = Fonte("DejaVu Sans", 14, true);
  const QFont pequena = Fonte("DejaVu Sans", 7);
  struct Caso {
    const char* nome;
    std::vector<std::vector<TCaixaGrade>> paginas;
    std::vector<std::string> esperadas;  // the text file's lines; "\f" starts a page
  };
  const std::vector<Caso> casos = {
      {"a header in a larger bold font over data columns: each header starts where its column "
       "does",
       {{{QStringLiteral("Documento"), 2, 0, 9, cabecalho},
         {QStringLiteral("Filial"), 14, 0, 10, cabecalho},
         {QStringLiteral("Seguradora"), 30, 0, 20, cabecalho},
         {QStringLiteral("1001"), 2, 1.5, 9},
         {QStringLiteral("2"), 14, 1.5, 10},
         {QStringLiteral("Porto Seguro"), 30, 1.5, 20},
         {QStringLiteral("1002"), 2, 2.5, 9, pequena},
         {QStringLiteral("10"), 14, 2.5, 10},
         {QStringLiteral("Tokio Marine"), 30, 2.5, 20}}},
       {Em({{2, "Documento"}, {14, "Filial"}, {30, "Seguradora"}}),
        Em({{2, "1001"}, {14, "2"}, {30, "Porto Seguro"}}),
        Em({{2, "1002"}, {14, "10"}, {30, "Tokio Marine"}})}},
      {"a text wider than the gap is cut one blank before the next box",
       {{{QStringLiteral("Orvalis Distribuidora Campinas"), 2, 0, 8},
         {QStringLiteral("SP"), 12, 0, 3}}},
       {Em({{2, "Orvalis D"}, {12, "SP"}})}},
      {"an empty next box cuts as well",
       {{{QStringLiteral("Orvalis Distribuidora Campinas"), 2, 0, 8},
         {QString(), 12, 0, 3},
         {QStringLiteral("fim"), 20, 0, 3}}},
       {Em({{2, "Orvalis D"}, {20, "fim"}})}},
      {"the last box of a line keeps its whole text",
       {{{QStringLiteral("A"), 0, 0, 1},
         {QStringLiteral("Orvalis Distribuidora Campinas"), 4, 0, 5}}},
       {Em({{0, "A"}, {4, "Orvalis Distribuidora Campinas"}})}},
      {"right-aligned amounts and their header end at the box's right edge",
       {{{QStringLiteral("Valor"), 10, 0, 12, cabecalho, Qt::AlignRight},
         {QStringLiteral("1.234,56"), 10, 1, 12, Dados(), Qt::AlignRight},
         {QStringLiteral("12,5"), 10, 2, 12, pequena, Qt::AlignRight}}},
       {Em({{17, "Valor"}}), Em({{14, "1.234,56"}}), Em({{18, "12,5"}})}},
      {"a right-aligned text wider than its box starts at its left edge",
       {{{QStringLiteral("123456789"), 10, 0, 4, Dados(), Qt::AlignRight}}},
       {Em({{10, "123456789"}})}},
      {"centred text sits between the box's edges",
       {{{QStringLiteral("Total"), 10, 0, 11, Dados(), Qt::AlignHCenter}}},
       {Em({{13, "Total"}})}},
      {"lines ended by CR alone are lines, at the box's column; a box beside a later line joins "
       "it",
       {{{QStringLiteral("┌─┐\r│A│\r└─┘\r"), 4, 0, 3},
         {QStringLiteral("ao lado"), 12, 1, 8},
         {QStringLiteral("abaixo"), 0, 3, 8}}},
       {Em({{4, "┌─┐"}}), Em({{4, "│A│"}, {12, "ao lado"}}), Em({{4, "└─┘"}}), "abaixo"}},
      {"CR LF and LF end lines too; an empty line inside a text is kept",
       {{{QStringLiteral("um\r\ndois\n\ntrês"), 1, 0, 8}}},
       {Em({{1, "um"}}), Em({{1, "dois"}}), "", Em({{1, "três"}})}},
      {"boxes less than half a line apart share a line; half a line or more does not",
       {{{QStringLiteral("a"), 0, 0, 1},
         {QStringLiteral("b"), 5, 0.45, 1},
         {QStringLiteral("c"), 10, 0.55, 1}}},
       {Em({{0, "a"}, {5, "b"}}), Em({{10, "c"}})}},
      {"lines without text are left out; pages are separated by a form feed",
       {{{QStringLiteral("primeira"), 1, 0, 10}, {QString(), 1, 4, 10}},
        {{QStringLiteral("segunda"), 3, 8, 10}}},
       {Em({{1, "primeira"}}), "\f" + Em({{3, "segunda"}})}},
  };
  // SCOPED_TRACE adds the case's name to any failure inside the loop, so a failure names its case.
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const auto documento = Documento(caso.paginas);
    EXPECT_EQ(TMotorRelatorio::Texto(*documento), Linhas(caso.esperadas));
  }
}

// UTF-8 keeps every character. CP1252 has no box drawing, so corners and joints become "+", single
// horizontals "-", double ones "=" and verticals "|", while ã, which CP1252 has, stays.
TEST(TextoGrade, BoxDrawingTheCodePageLacksIsDrawnWithAscii) {
  const std::string tabela =
      "┌───┬────┐\n│COD│NOME│\n╞═══╪════╡\n│1  │Ana │\n└───┴────┘\nSão Paulo ─ │\n";
  struct Caso {
    const char* paginaCodigo;
    std::string esperado;
  };
  const std::vector<Caso> casos = {
      {"UTF-8", tabela},
      {"CP1252", "+---+----+\n|COD|NOME|\n+===+====+\n|1  |Ana |\n+---+----+\nSão Paulo - |\n"},
      // The DOS code page draws single lines itself, not the mixed joints.
      {"CP850", "┌───┬────┐\n│COD│NOME│\n+═══+════+\n│1  │Ana │\n└───┴────┘\nSão Paulo ─ │\n"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.paginaCodigo);
    // Both the input and the expected result are UTF-8. The code page name only selects which
    // drawing characters survive.
    EXPECT_EQ(TMotorRelatorio::DesenhoNaPaginaDeCodigo(tabela, caso.paginaCodigo), caso.esperado);
  }
}

// ---- reports pre-rendered by the engine ----

struct TItemLayout {
  const char* marca;  // "label" or "field"
  QString texto;      // caption or data source
  double xCm;
  double larguraCm;
  const char* familia;
  int pontos;
  // Horizontal alignment as the layout spells it, written into report:horizontal-align.
  const char* alinhamento = "left";
};

// Builds the items of one section. Labels carry their text in report:caption and fields in
// report:item-data-source, each named with the prefix plus an index (cab0, campo1, ...). Every
// item sits 0.1 cm down and is 0.5 cm tall. The text is HTML-escaped so quotes and ampersands in
// expressions keep the XML valid.
QString Itens(const std::vector<TItemLayout>& itens, const char* prefixo) {
  QString texto;
  int n = 0;
  for (const TItemLayout& item : itens) {
    const QString marca = QString::fromLatin1(item.marca);
    // The two-argument arg fills %1 and %2. Each later arg then fills the lowest remaining
    // placeholder, so %10 gets the font family last.
    texto += QStringLiteral(
                 "<report:%1 report:name=\"%2%3\" %4=\"%5\" report:horizontal-align=\"%6\" "
                 "report:vertical-align=\"top\" report:z-index=\"1\" svg:x=\"%7cm\" "
                 "svg:y=\"0.1cm\" svg:width=\"%8cm\" svg:height=\"0.5cm\">"
                 "<report:text-style fo:font-size=\"%9\" fo:font-family=\"%10\" "
                 "fo:foreground-color=\"#000000\" fo:background-color=\"#ffffff\" "
                 "fo:background-opacity=\"0%\"/></report:%1>\n")
                 .arg(marca, QString::fromLatin1(prefixo))
                 .arg(n++)
                 .arg(marca == QLatin1String("label") ? QStringLiteral("report:caption")
                                                      : QStringLiteral("report:item-data-source"),
                      item.texto.toHtmlEscaped(), QString::fromLatin1(item.alinhamento))
                 .arg(item.xCm)
                 .arg(item.larguraCm)
                 .arg(item.pontos)
                 .arg(QString::fromLatin1(item.familia));
  }
  return texto;
}

// A layout with a page header and a detail section of 0.7 cm.
QString LayoutComCabecalho(const std::vector<TItemLayout>& cabecalho,
                           const std::vector<TItemLayout>& detalhe) {
  // The page header section is 1 cm tall and prints on any page, and the detail section is 0.7 cm
  // tall. The cab and campo prefixes keep header and detail item names from clashing.
  return QStringLiteral(
             "<?xml version=\"1.0\"?>\n<!DOCTYPE kexireport>\n<kexireport>\n"
             "<report:content xmlns:report=\"http://kexi-project.org/report/2.0\" "
             "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
             "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\">\n"
             "<report:title>Grade</report:title>\n"
             "<report:page-style report:print-orientation=\"portrait\" fo:margin-bottom=\"1cm\" "
             "fo:margin-top=\"1cm\" fo:margin-left=\"1cm\" fo:margin-right=\"1cm\" "
             "report:page-size=\"A4\">predefined</report:page-style>\n"
             "<report:body>\n"
             "<report:section svg:height=\"1cm\" report:section-type=\"header-page-any\">\n%1"
             "</report:section>\n"
             "<report:detail><report:section svg:height=\"0.7cm\" report:section-type=\"detail\">\n"
             "%2</report:section></report:detail>\n"
             "</report:body>\n</report:content>\n</kexireport>\n")
      .arg(Itens(cabecalho, "cab"), Itens(detalhe, "campo"));
}

// Splits only on LF, so a CR or form feed stays inside its line.
std::vector<std::string> LinhasDoArquivo(const std::string& texto) {
  std::vector<std::string> linhas;
  std::istringstream leitura(texto);
  for (std::string linha; std::getline(leitura, linha);) {
    linhas.push_back(linha);
  }
  return linhas;
}

// The tools and the spool folder come from FerramentasRelatorioFixture. TearDown clears the code
// page variable so a failing test cannot leave it set for the next one.
class TextoGradeMotorTest : public FerramentasRelatorioFixture {
 protected:
  void TearDown() override {
    ::unsetenv("ORVALIS_CODEPAGE");
    FerramentasRelatorioFixture::TearDown();
  }

  // The text file of `layout` over `dados`, written in `paginaCodigo`
  // and read back as UTF-8.
  std::string TextoDoArquivo(const QString& layout, db::MemTable dados,
                             const char* paginaCodigo = "UTF-8") {
    TMotorRelatorio motor(layout, *ferramentas);
    // Script errors reported through the engine's functions are collected in erros, which the
    // tests require to stay empty.
    motor.Funcoes().SetTratarErro([this](const std::string& erro) { erros.push_back(erro); });
    motor.SetDados(std::move(dados));
    const std::string arquivo = spool + "/relatorio.txt";
    ::setenv("ORVALIS_CODEPAGE", paginaCodigo, 1);
    // The file is written in the code page set in ORVALIS_CODEPAGE just above. It is then
    // converted back from that code page, so the comparisons work on UTF-8.
    motor.GravarTexto(arquivo);
    return FromCodePage(Ler(arquivo), paginaCodigo);
  }

  std::vector<std::string> erros;
  TVigiaModal vigia;
};

// The column at which `parte` begins in `linha`, counted in characters.
long ColunaDe(const std::string& linha, const std::string& parte) {
  const QString q = QString::fromStdString(linha);
  return q.indexOf(QString::fromStdString(parte));
}

// Header labels and data fields share x and width in cm, so each header and its column start at
// the same grid column, and Valor and the amounts end at the same one. The 38-character name in a
// 4 cm box must be cut before the amount's box at 9 cm.
TEST_P(TextoGradeMotorTest, HeaderAndDataColumnsLineUpAndALongValueIsCutAtTheNextColumn) {
  // Header in a larger bold sans font, data in a smaller monospaced one;
  // the amount right-aligned under its right-aligned header.
  const QString layout = LayoutComCabecalho(
      {{"label", QStringLiteral("Documento"), 0.5, 3.0, "DejaVu Sans", 13},
       {"label", QStringLiteral("Seguradora"), 4.0, 4.0, "DejaVu Sans", 13},
       {"label", QStringLiteral("Valor"), 9.0, 4.0, "DejaVu Sans", 13, "right"}},
      {{"field", QStringLiteral("DOC"), 0.5, 3.0, "DejaVu Sans Mono", 9},
       {"field", QStringLiteral("SEGURADORA"), 4.0, 4.0, "DejaVu Sans Mono", 9},
       {"field", QStringLiteral("VALOR"), 9.0, 4.0, "DejaVu Sans Mono", 9, "right"}});
  const std::string longa = "Companhia de Seguros Aliança do Brasil";
  db::MemTable dados(
      {{"DOC", db::FieldType::String},
       {"SEGURADORA", db::FieldType::String},
       {"VALOR", db::FieldType::String}},
      {{db::Value(std::string("1001")), db::Value(std::string("Porto Seguro")),
        db::Value(std::string("1.234,56"))},
       {db::Value(std::string("1002")), db::Value(longa), db::Value(std::string("12,00"))},
       {db::Value(std::string("1003")), db::Value(std::string("Tokio Marine")),
        db::Value(std::string("999.999,99"))}});
  const std::vector<std::string> linhas = LinhasDoArquivo(TextoDoArquivo(layout, dados));
  // One page-header line plus three data lines, since everything fits on one page.
  ASSERT_EQ(linhas.size(), 4U) << ::testing::PrintToString(linhas);
  const long documento = ColunaDe(linhas[0], "Documento");
  const long seguradora = ColunaDe(linhas[0], "Seguradora");
  // Valor is right-aligned, so its end column, its start plus 5, is where every amount must end.
  const long fimValor = ColunaDe(linhas[0], "Valor") + 5;
  ASSERT_GT(documento, 0) << linhas[0];
  ASSERT_GT(seguradora, documento) << linhas[0];
  const char* docs[] = {"1001", "1002", "1003"};
  const char* valores[] = {"1.234,56", "12,00", "999.999,99"};
  for (int i = 0; i < 3; ++i) {
    const std::string& linha = linhas[static_cast<std::size_t>(i) + 1];
    SCOPED_TRACE(linha);
    EXPECT_EQ(ColunaDe(linha, docs[i]), documento);
    EXPECT_EQ(ColunaDe(linha, valores[i]) + static_cast<long>(std::string(valores[i]).size()),
              fimValor);
  }
  EXPECT_EQ(ColunaDe(linhas[1], "Porto Seguro"), seguradora);
  EXPECT_EQ(ColunaDe(linhas[3], "Tokio Marine"), seguradora);
  // The long name runs up to one blank before the amount's box.
  const QString segunda = QString::fromStdString(linhas[2]);
  const QString nome = segunda.mid(static_cast<int>(seguradora));
  // section at a double blank takes the part of the name printed before the gap. That part must be
  // a prefix of the full name and shorter than it.
  EXPECT_TRUE(QString::fromStdString(longa).startsWith(nome.section(QStringLiteral("  "), 0, 0)))
      << linhas[2];
  EXPECT_LT(nome.section(QStringLiteral("  "), 0, 0).size(), static_cast<int>(longa.size()))
      << "cut: " << linhas[2];
  // The message is streamed only when the check fails, so front() is read only when erros has an
  // element.
  EXPECT_TRUE(erros.empty()) << erros.front();
  EXPECT_TRUE(vigia.Fechados().isEmpty());
}

// The field's expression runs ConsultaSQL on the VXFILIAL table. Its quotes are escaped once for
// C++ and once for the script string, and Itens escapes them again for XML.
TEST_P(TextoGradeMotorTest, AConsultaSqlTableInAFieldIsOneLineOfTheFilePerLineOfTheTable) {
  const QString layout = LayoutComCabecalho(
      {{"label", QStringLiteral("Filiais"), 0.5, 3.0, "DejaVu Sans", 11}},
      {{"field",
        QStringLiteral("=ConsultaSQL(\"SELECT CODIGO AS \\\"COD\\\", CIDADE AS \\\"CIDADE\\\" FROM "
                       "VXFILIAL WHERE CODIGO IN ('2', '10') ORDER BY CODIGO\")"),
        0.5, 12.0, "DejaVu Sans Mono", 9}});
  // One data row makes the detail print once, so the file holds the header line plus the table's
  // lines.
  const db::MemTable umaLinha({{"N", db::FieldType::Integer}}, {{db::Value(std::int64_t{1})}});
  struct Caso {
    const char* paginaCodigo;
    std::vector<std::string> tabela;
  };
  // The two branches, ordered as text: "10" before "2".
  const std::vector<Caso> casos = {
      {"UTF-8",
       {"┌───┬────────┐", "│COD│CIDADE  │", "╞═══╪════════╡", "│10 │Recife  │", "│2  │Campinas│",
        "└───┴────────┘"}},
      {"CP1252",
       {"+---+--------+", "|COD|CIDADE  |", "+===+========+", "|10 |Recife  |", "|2  |Campinas|",
        "+---+--------+"}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.paginaCodigo);
    const std::vector<std::string> linhas =
        LinhasDoArquivo(TextoDoArquivo(layout, umaLinha, caso.paginaCodigo));
    // The field is a single box, yet each CR-ended table line becomes its own file line. All of
    // them sit at the field's column, which matches the label's because both are at 0.5 cm.
    ASSERT_EQ(linhas.size(), 1 + caso.tabela.size()) << ::testing::PrintToString(linhas);
    const long coluna = ColunaDe(linhas[0], "Filiais");
    ASSERT_GT(coluna, 0);
    for (std::size_t i = 0; i < caso.tabela.size(); ++i) {
      EXPECT_EQ(ColunaDe(linhas[i + 1], caso.tabela[i]), coluna) << linhas[i + 1];
      // trimmed drops the blanks of the left margin and any trailing ones, leaving exactly the
      // table line.
      EXPECT_EQ(QString::fromStdString(linhas[i + 1]).trimmed().toStdString(), caso.tabela[i]);
    }
  }
  EXPECT_TRUE(erros.empty()) << erros.front();
}

VX_INSTANTIATE_ENGINE_TESTS(TextoGradeMotorTest);

}  // namespace
}  // namespace vx::test
