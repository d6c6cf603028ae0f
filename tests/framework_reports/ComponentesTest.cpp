// The component setters and getters of TRelatorio on a loaded layout: what
// each one changes (and nothing else), the owner forms over every item of
// their classes with the name, missing components, the values put in by
// ImpToRtm in Portuguese and Spanish, the changes seen in a real
// pre-render, and a memo printed to a PDF read back with pdftotext.

#include "RelatorioTeste.h"

#include "support/Arquivos.h"
#include "vxframework/db/MemTable.h"
#include "vxframework/db/Session.h"
#include "vxframework/platform/TextFile.h"
#include "vxframework/reports/ComponentesRelatorio.h"
#include "vxframework/reports/MotorRelatorio.h"
#include "vxframework/reports/Relatorio.h"
#include "vxframework/reports/RelatorioDeLayout.h"
#include "vxframework/services/VXDialogos.h"
#include "vxframework/services/VXLinguas.h"
#include "vxframework/toolkit/VXFerramentas.h"

#include <KReport3/KReportRenderObjects>
#include <KReport3/KReportUnit>

#include <QDomDocument>
#include <QFont>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace vx::test {
namespace {

namespace fs = std::filesystem;
using db::FieldType;
using db::Value;
using framework::TComponenteRelatorio;
using framework::TGrupoRelatorio;
using framework::TRelatorio;
using framework::TRelatorioImprimivel;
using framework::TTextoPesquisa;
using framework::TValorRtm;

// KReport's centimetre in points (its own factor, a little over 72 / 2.54).
constexpr double kPontosPorCm = 28.3465058;

// An item of the test layout: its element, name, place (cm) and what else
// it carries.
QString Item(const char* tag, const char* nome, double xCm, double yCm, double larguraCm,
             const QString& extra = {}) {
  // Each item gets a fixed height of 0.5 cm, a z-index of 1 and the same text style, so only the
  // tag, name, x, y, width and extra attributes differ between items. The two-string arg fills
  // both %1 (the opening and closing tag) and %2, and each later arg fills the lowest placeholder
  // left. For example, Item("label", "lblTitulo", 1.0, 0.2, 6.0, …) writes svg:x="1cm",
  // svg:y="0.2cm" and svg:width="6cm", because arg(double) drops a zero fraction.
  return QStringLiteral(
             "<report:%1 report:name=\"%2\" svg:x=\"%3cm\" svg:y=\"%4cm\" svg:width=\"%5cm\" "
             "svg:height=\"0.5cm\" report:z-index=\"1\" %6>"
             "<report:text-style fo:font-size=\"10\" fo:font-family=\"DejaVu Sans Mono\" "
             "fo:foreground-color=\"#000000\" fo:background-color=\"#ffffff\" "
             "fo:background-opacity=\"0%\"/></report:%1>\n")
      .arg(QLatin1String(tag), QLatin1String(nome))
      .arg(xCm)
      .arg(yCm)
      .arg(larguraCm)
      .arg(extra);
}

// A checkbox, clear.
QString Caixa(const char* nome, double xCm) {
  // The checkbox is a self-closing element 0.5 cm square at 0.2 cm from the section top. Its
  // report:value of 0 is what the tests treat as clear, and ticking it shows up as that attribute
  // becoming "1".
  return QStringLiteral(
             "<report:check report:name=\"%1\" svg:x=\"%2cm\" svg:y=\"0.2cm\" svg:width=\"0.5cm\" "
             "svg:height=\"0.5cm\" report:z-index=\"1\" report:value=\"0\" "
             "report:check-style=\"Cross\" fo:foreground-color=\"#000000\"/>\n")
      .arg(QLatin1String(nome))
      .arg(xCm);
}

// A page header with a title label, a variable (a field bound to nothing),
// a line and a label named "detail"; a detail grouped on GRUPO with a group
// footer; in the detail the bound field fldDoc, a memo, a checkbox, and a
// label, a field, a memo and a checkbox all named "x".
std::string LayoutComponentes() {
  // The header is where the title label, the unbound field varTotal (the "variable", holding 10,5)
  // and a label named "detail" live. That label comes before the detail section in the document,
  // so by-name lookups on "detail" meet the label first.
  const QString cabecalho =
      Item("label", "lblTitulo", 1.0, 0.2, 6.0,
           QStringLiteral("report:caption=\"Relação\" report:horizontal-align=\"left\" "
                          "report:vertical-align=\"top\"")) +
      Item("field", "varTotal", 10.0, 0.2, 4.0,
           QStringLiteral("report:value=\"10,5\" report:horizontal-align=\"left\" "
                          "report:vertical-align=\"top\"")) +
      Item("label", "detail", 15.0, 0.2, 3.0,
           QStringLiteral("report:caption=\"rótulo detail\" report:horizontal-align=\"left\" "
                          "report:vertical-align=\"top\"")) +
      QStringLiteral(
          "<report:line report:name=\"linha\" svg:x1=\"0cm\" svg:y1=\"1.2cm\" svg:x2=\"18cm\" "
          "svg:y2=\"1.2cm\" report:z-index=\"1\"><report:line-style report:line-color=\"#000000\" "
          "report:line-weight=\"1\" report:line-style=\"solid\"/></report:line>\n");
  const QString alinhado =
      QStringLiteral("report:horizontal-align=\"left\" report:vertical-align=\"top\"");
  // Four items of four classes share the name "x", so that the owner forms can be checked class by
  // class. fldDoc is bound to DOC and the field x is bound to NOME, both of them columns of the
  // render rows.
  const QString detalhe =
      Item("field", "fldDoc", 0.5, 0.2, 2.5,
           QStringLiteral("report:item-data-source=\"DOC\" ") + alinhado) +
      Item("label", "x", 3.5, 0.2, 3.0, QStringLiteral("report:caption=\"rótulo x\" ") + alinhado) +
      Item("field", "x", 7.0, 0.2, 3.0,
           QStringLiteral("report:item-data-source=\"NOME\" ") + alinhado) +
      Item("text", "x", 10.5, 0.2, 2.0, QStringLiteral("report:value=\"memo x\" ") + alinhado) +
      Caixa("x", 13.0) +
      Item("text", "memObs", 14.0, 0.2, 4.0, QStringLiteral("report:value=\"obs\" ") + alinhado) +
      Caixa("chkPago", 18.5);
  // The page header fills %1, the group footer's label fills %2 and the detail items fill %3.
  // Section heights are 1.5 cm for the header, 0.8 cm for the group footer and 1 cm for the
  // detail. The getter test expects these heights, and the render tests scale the 1 cm detail
  // height.
  return QStringLiteral(
             "<?xml version=\"1.0\"?>\n<!DOCTYPE kexireport>\n<kexireport>\n"
             "<report:content xmlns:report=\"http://kexi-project.org/report/2.0\" "
             "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
             "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\">\n"
             "<report:title>Componentes</report:title>\n"
             "<report:page-style report:print-orientation=\"portrait\" fo:margin-bottom=\"1cm\" "
             "fo:margin-top=\"1cm\" fo:margin-left=\"1cm\" fo:margin-right=\"1cm\" "
             "report:page-size=\"A4\">predefined</report:page-style>\n"
             "<report:body>\n"
             "<report:section svg:height=\"1.5cm\" report:section-type=\"header-page-any\">\n%1"
             "</report:section>\n"
             "<report:detail>\n"
             "<report:group report:group-column=\"GRUPO\" report:group-sort=\"ascending\">\n"
             "<report:section svg:height=\"0.6cm\" report:section-type=\"group-header\">\n"
             "</report:section>\n"
             "<report:section svg:height=\"0.8cm\" report:section-type=\"group-footer\">\n%2"
             "</report:section>\n</report:group>\n"
             "<report:section svg:height=\"1cm\" report:section-type=\"detail\">\n%3"
             "</report:section>\n</report:detail>\n</report:body>\n"
             "</report:content>\n</kexireport>\n")
      .arg(cabecalho,
           Item("label", "lblRodape", 0.5, 0.1, 5.0,
                QStringLiteral("report:caption=\"fim do grupo\" ") + alinhado),
           detalhe)
      .toStdString();
}

// A report that only holds its layout text and counts the loads.
class TRelatorioLayout : public TRelatorioImprimivel {
 public:
  // The report starts with the given layout text and no loads.
  explicit TRelatorioLayout(std::string texto) : layout(std::move(texto)) {}
  // The data state and the control, file, document-name, printer and print overrides are no-ops or
  // return empty values, because the tests only use the layout text and its load count.
  framework::TEstadoDados EstadoDados() const override { return framework::TEstadoDados::SemFonte; }
  bool ControlesDesabilitados() const override { return false; }
  void DesabilitarControles() override {}
  void HabilitarControles() override {}
  std::string Layout() const override { return layout; }
  // Each load replaces the text and adds one to cargas. The tests read cargas to tell whether a
  // setter wrote the layout back: 0 means the report was left alone.
  void CarregarLayout(const std::string& texto) override {
    layout = texto;
    ++cargas;
  }
  std::string ArquivoLayout() const override { return {}; }
  void SetArquivoLayout(const std::string&) override {}
  std::string NomeDocumento() const override { return {}; }
  void SetNomeDocumento(const std::string&) override {}
  void SetImpressora(const std::string&) override {}
  void Imprimir(const framework::TConfiguracaoImpressao&) override {}

  // The tests read and compare this field directly, both before and after setters run.
  std::string layout;
  int cargas = 0;
};

// Every attribute of every element of a layout: "tag name attribute" (the
// name an item's or a section's type) with the element's place in the
// document, so that two snapshots tell what changed.
using TFoto = std::map<std::pair<int, std::string>, QString>;

// The snapshot keys each attribute by the element's pre-order position plus "tag name attribute".
// This way two elements with the same tag and name still get separate entries.
TFoto Fotografar(const std::string& layout) {
  QDomDocument documento;
  // A layout that does not parse records a test failure, but the walk still runs on an empty
  // document and returns an empty snapshot.
  EXPECT_TRUE(documento.setContent(QString::fromStdString(layout), false)) << layout;
  TFoto foto;
  int ordem = 0;
  // Namespace processing is off, so attribute names keep their prefixes. A declaration such as
  // xmlns:vx is therefore stored as an ordinary attribute, and adding one shows up as a change.
  std::function<void(const QDomElement&)> visitar = [&](const QDomElement& elemento) {
    // The position is taken before the children are visited, which numbers the elements in
    // document order.
    const int aqui = ordem++;
    // Items are named by report:name and sections by their section type. Elements with neither,
    // such as the root or the title, get an empty name.
    const QString nome = elemento.hasAttribute(QStringLiteral("report:name"))
                             ? elemento.attribute(QStringLiteral("report:name"))
                             : elemento.attribute(QStringLiteral("report:section-type"));
    const QDomNamedNodeMap atributos = elemento.attributes();
    for (int i = 0; i < atributos.count(); ++i) {
      const QDomAttr atributo = atributos.item(i).toAttr();
      foto[{aqui,
            (elemento.tagName() + QLatin1Char(' ') + nome + QLatin1Char(' ') + atributo.name())
                .toStdString()}] = atributo.value();
    }
    // An element with no attributes still gets one entry ending in " -", so adding or removing
    // such an element shows in the comparison.
    if (atributos.count() == 0) {
      foto[{aqui, (elemento.tagName() + QStringLiteral(" ") + nome + QStringLiteral(" -"))
                      .toStdString()}] = QString();
    }
    // Only child elements are visited, so text content is outside the snapshot. Every value the
    // tests check lives in an attribute.
    for (QDomElement filho = elemento.firstChildElement(); !filho.isNull();
         filho = filho.nextSiblingElement()) {
      visitar(filho);
    }
  };
  visitar(documento.documentElement());
  return foto;
}

// What differs between two snapshots, with the new values.
std::map<std::string, QString> Mudancas(const TFoto& antes, const TFoto& depois) {
  // The result drops the element position and keeps only "tag name attribute". If two changed
  // attributes share that text, the later one overwrites the earlier in the map.
  std::map<std::string, QString> mudancas;
  for (const auto& [chave, valor] : depois) {
    const auto anterior = antes.find(chave);
    // A key that is new, or one whose value differs, is reported with its new value.
    if (anterior == antes.end() || anterior->second != valor) {
      mudancas[chave.second] = valor;
    }
  }
  // A key present only before is reported as "<removido>". For example, SetDataField with an empty
  // column removes report:item-data-source.
  for (const auto& [chave, valor] : antes) {
    if (depois.count(chave) == 0) {
      mudancas[chave.second] = QStringLiteral("<removido>");
    }
  }
  return mudancas;
}

// Only the keys are kept, so that tests can compare which attributes changed without their values.
std::set<std::string> Chaves(const std::map<std::string, QString>& mudancas) {
  std::set<std::string> chaves;
  for (const auto& [chave, valor] : mudancas) {
    chaves.insert(chave);
  }
  return chaves;
}

// Each test gets its own temporary folder, which holds the unknown-term log, the spool, the term
// lists and the printed files. It also gets a TRelatorio whose tools are never connected to a
// database.
class ComponentesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing X's in place, so the array must be writable and pasta must be
    // read after the call.
    char modelo[] = "/tmp/vx-componentes-XXXXXX";
    ASSERT_NE(::mkdtemp(modelo), nullptr);
    pasta = modelo;
    // Unknown language terms are logged inside the temporary folder, so nothing is written outside
    // it and TearDown removes the log.
    linguas.SetNomeLogTermoDesconhecido(pasta + "/termosDesc.txt");
    ferramentas.SetVXLinguas(&linguas);
    ferramentas.SetDiretorioSpool(pasta);
  }
  void TearDown() override {
    std::error_code ignorado;
    // Removal errors are ignored, so a missing or locked folder does not fail the test.
    fs::remove_all(pasta, ignorado);
  }

  // The component named `nome` of the test's report.
  TComponenteRelatorio Comp(const std::string& nome) { return {&relatorio, nome}; }

  // Spanish of Mexico, with a term list for the words ImpToRtm writes.
  void Espanhol() {
    // The Spanish list is written as UTF-8 with a byte-order mark. It pairs the search term of
    // each Portuguese word with its Mexican Spanish text. The file is written first, then the
    // folder and the language are set.
    WriteTextFile(
        fs::path(pasta) / "orvalis-todos.lng",
        {"?=" + framework::GereTermoPesquisa("Sim"), "ES-MX=Sí",
         "?=" + framework::GereTermoPesquisa("Não"), "ES-MX=No",
         "?=" + framework::GereTermoPesquisa("Todos"), "ES-MX=Todas",
         "?=" + framework::GereTermoPesquisa("Multi-seleção"), "ES-MX=Selección múltiple"},
        TextEncoding::Utf8Bom);
    linguas.SetDiretorioListas(pasta);
    linguas.SetIdioma("es-mx");
  }

  std::string pasta;
  // Members are built in declaration order. The dialogs come before the languages that take their
  // address, and the session comes before the tools that take it.
  framework::TDialogosRoteiro dialogos;
  framework::TVXLinguas linguas{&dialogos};
  db::Session sessao;  // never connected: nothing here reads the database
  framework::TVXFerramentas ferramentas{sessao};
  TRelatorio rel{ferramentas};
  // This report, loaded with the test layout, is the one Comp builds its handles on.
  TRelatorioLayout relatorio{LayoutComponentes()};
  TVigiaModal vigia;
};

// Getters return points, which is centimetres times kPontosPorCm. For example, lblTitulo's left of
// 1 cm reads as 28.3465 and its width of 6 cm as about 170.08. Sections have no left or width, so
// they read 0.
TEST_F(ComponentesTest, GettersReadTheLoadedLayoutInPoints) {
  struct Caso {
    std::string nome;
    double esquerdaCm, larguraCm, alturaCm;
    bool visivel;
  };
  // Every item has a height of 0.5 cm because Item fixes it. Unknown and empty names read all
  // zeros and not visible.
  const std::vector<Caso> casos = {
      {"lblTitulo", 1.0, 6.0, 0.5, true},
      {"fldDoc", 0.5, 2.5, 0.5, true},
      {"x", 3.5, 3.0, 0.5, true},  // the first item of that name: the label
      {"chkPago", 18.5, 0.5, 0.5, true},
      {"detail", 15.0, 3.0, 0.5, true},  // a label of that name comes before the section
      {"header-page-any", 0.0, 0.0, 1.5, true},
      {"group-footer", 0.0, 0.0, 0.8, true},
      {"linha", 0.0, 0.0, 0.0, true},  // a line has end points, no box
      {"nada", 0.0, 0.0, 0.0, false},
      {"", 0.0, 0.0, 0.0, false},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    EXPECT_NEAR(TRelatorio::GetCompLeft(Comp(caso.nome)), caso.esquerdaCm * kPontosPorCm, 1e-6);
    EXPECT_NEAR(TRelatorio::GetCompWidth(Comp(caso.nome)), caso.larguraCm * kPontosPorCm, 1e-6);
    EXPECT_NEAR(TRelatorio::GetCompHeight(Comp(caso.nome)), caso.alturaCm * kPontosPorCm, 1e-6);
    EXPECT_EQ(TRelatorio::GetCompVisivel(Comp(caso.nome)), caso.visivel);
  }
  // A default handle, which points at no report, reads all zeros and not visible.
  const TComponenteRelatorio nenhum;
  EXPECT_EQ(TRelatorio::GetCompHeight(nenhum), 0.0);
  EXPECT_EQ(TRelatorio::GetCompLeft(nenhum), 0.0);
  EXPECT_EQ(TRelatorio::GetCompWidth(nenhum), 0.0);
  EXPECT_FALSE(TRelatorio::GetCompVisivel(nenhum));
  // Reading never writes the layout back, so no load happens.
  EXPECT_EQ(relatorio.cargas, 0);
}

// Each setter is run on a fresh layout. The attributes that changed must be exactly the expected
// set, and each new value must parse back to the points passed in.
TEST_F(ComponentesTest, DirectSettersChangeOnlyTheirComponentsProperty) {
  using TSetter = std::function<void(const TComponenteRelatorio&)>;
  struct Caso {
    const char* descricao;
    std::string nome;
    TSetter setter;
    std::set<std::string> mudancas;  // "tag name attribute"
    // When the expected set is empty the value loop never runs, so 0 is only a placeholder for
    // those cases.
    double pontos;                   // the value written, read back in points
  };
  const std::vector<Caso> casos = {
      {"top of a label",
       "lblTitulo",
       [](const TComponenteRelatorio& c) { TRelatorio::SetCompTop(c, 30.5); },
       {"report:label lblTitulo svg:y"},
       30.5},
      {"left of a field",
       "fldDoc",
       [](const TComponenteRelatorio& c) { TRelatorio::SetCompLeft(c, 12.25); },
       {"report:field fldDoc svg:x"},
       12.25},
      {"width of a checkbox",
       "chkPago",
       [](const TComponenteRelatorio& c) { TRelatorio::SetCompWidth(c, 20); },
       {"report:check chkPago svg:width"},
       20},
      {"height of a memo",
       "memObs",
       [](const TComponenteRelatorio& c) { TRelatorio::SetCompHeight(c, 41); },
       {"report:text memObs svg:height"},
       41},
      {"height of a section",
       "header-page-any",
       [](const TComponenteRelatorio& c) { TRelatorio::SetCompHeight(c, 60); },
       {"report:section header-page-any svg:height"},
       60},
      {"a section has no top",
       "header-page-any",
       [](const TComponenteRelatorio& c) { TRelatorio::SetCompTop(c, 5); },
       {},
       0},
      {"a line has no width",
       "linha",
       [](const TComponenteRelatorio& c) { TRelatorio::SetCompWidth(c, 50); },
       {},
       0},
      {"a missing component",
       "nada",
       [](const TComponenteRelatorio& c) { TRelatorio::SetCompHeight(c, 10); },
       {},
       0},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.descricao);
    // A new report per case keeps one case's changes out of the next case's snapshot.
    TRelatorioLayout rel2{LayoutComponentes()};
    const TFoto antes = Fotografar(rel2.layout);
    caso.setter({&rel2, caso.nome});
    const auto mudancas = Mudancas(antes, Fotografar(rel2.layout));
    EXPECT_EQ(Chaves(mudancas), caso.mudancas);
    for (const auto& [chave, valor] : mudancas) {
      // KReportUnit::parseValue turns the written length, whatever unit it uses, back into points.
      // The -1 argument is returned if the text cannot be parsed, which would fail the comparison.
      EXPECT_DOUBLE_EQ(KReportUnit::parseValue(valor, -1), caso.pontos) << chave;
    }
    // A setter that changes nothing leaves the report's layout alone.
    EXPECT_EQ(rel2.cargas, caso.mudancas.empty() ? 0 : 1);
  }
}

// Values set in points read back unchanged through the getters. For example, a left of 15 points
// reads 15, not 15 cm.
TEST_F(ComponentesTest, SetValuesAreReadBackByTheGetters) {
  TRelatorio::SetCompLeft(Comp("lblTitulo"), 15);
  TRelatorio::SetCompWidth(Comp("lblTitulo"), 100.5);
  TRelatorio::SetCompHeight(Comp("lblTitulo"), 22);
  TRelatorio::SetCompHeight(Comp("group-footer"), 33);
  EXPECT_DOUBLE_EQ(TRelatorio::GetCompLeft(Comp("lblTitulo")), 15);
  EXPECT_DOUBLE_EQ(TRelatorio::GetCompWidth(Comp("lblTitulo")), 100.5);
  EXPECT_DOUBLE_EQ(TRelatorio::GetCompHeight(Comp("lblTitulo")), 22);
  EXPECT_DOUBLE_EQ(TRelatorio::GetCompHeight(Comp("group-footer")), 33);
  // Visibility is stored and read back; the other components keep theirs.
  TRelatorio::SetCompVisivel(Comp("lblTitulo"), false);
  EXPECT_FALSE(TRelatorio::GetCompVisivel(Comp("lblTitulo")));
  EXPECT_TRUE(TRelatorio::GetCompVisivel(Comp("fldDoc")));
  // By-name lookup meets the header label named "detail" before the detail section, so the label
  // is what gets hidden.
  TRelatorio::SetCompVisivel(Comp("detail"), false);  // the label named so comes first
  EXPECT_FALSE(TRelatorio::GetCompVisivel(Comp("detail")));
  TRelatorio::SetCompVisivel(Comp("lblTitulo"), true);
  EXPECT_TRUE(TRelatorio::GetCompVisivel(Comp("lblTitulo")));
  // A layout written with the mark reads as hidden.
  TRelatorioLayout escrito{relatorio.layout};
  EXPECT_FALSE(TRelatorio::GetCompVisivel({&escrito, "detail"}));
  EXPECT_TRUE(TRelatorio::GetCompVisivel({&escrito, "lblTitulo"}));
}

TEST_F(ComponentesTest, VisibilityAndMasksAreMarkedOnTheirComponents) {
  using TSetter = std::function<void(TRelatorioImprimivel&)>;
  // The vx marks are declared with this namespace on the element they are written to. The
  // snapshots therefore expect an xmlns:vx entry next to each vx:visivel or vx:mascara entry.
  const QString ns = QStringLiteral("urn:vexmar:relatorio");
  struct Caso {
    const char* descricao;
    TSetter setter;
    std::map<std::string, QString> mudancas;  // "tag name attribute" → new value
  };
  // A visible component shown again, a label given a mask, and any missing name all leave the
  // layout untouched. By name, "x" hides its label, field and memo but not its checkbox, while
  // "detail" hides both the label and the section.
  const std::vector<Caso> casos = {
      {"a label hidden",
       [](TRelatorioImprimivel& r) {
         TRelatorio::SetCompVisivel({&r, "lblTitulo"}, false);
       },
       {{"report:label lblTitulo vx:visivel", QStringLiteral("0")},
        {"report:label lblTitulo xmlns:vx", ns}}},
      {"a section hidden",
       [](TRelatorioImprimivel& r) {
         TRelatorio::SetCompVisivel({&r, "group-footer"}, false);
       },
       {{"report:section group-footer vx:visivel", QStringLiteral("0")},
        {"report:section group-footer xmlns:vx", ns}}},
      {"a line hidden",
       [](TRelatorioImprimivel& r) {
         TRelatorio::SetCompVisivel({&r, "linha"}, false);
       },
       {{"report:line linha vx:visivel", QStringLiteral("0")}, {"report:line linha xmlns:vx", ns}}},
      {"a visible component shown",
       [](TRelatorioImprimivel& r) {
         TRelatorio::SetCompVisivel({&r, "fldDoc"}, true);
       },
       {}},
      {"a missing component hidden",
       [](TRelatorioImprimivel& r) {
         TRelatorio::SetCompVisivel({&r, "nada"}, false);
       },
       {}},
      {"a field's mask",
       [](TRelatorioImprimivel& r) {
         TRelatorio::SetCompMascara({&r, "fldDoc"}, "#,##0.00");
       },
       {{"report:field fldDoc vx:mascara", QStringLiteral("#,##0.00")},
        {"report:field fldDoc xmlns:vx", ns}}},
      {"a variable's mask",
       [](TRelatorioImprimivel& r) {
         TRelatorio::SetCompMascara({&r, "varTotal"}, "0.000");
       },
       {{"report:field varTotal vx:mascara", QStringLiteral("0.000")},
        {"report:field varTotal xmlns:vx", ns}}},
      {"a label has no display format",
       [](TRelatorioImprimivel& r) {
         TRelatorio::SetCompMascara({&r, "lblTitulo"}, "0.00");
       },
       {}},
      {"a missing component's mask",
       [](TRelatorioImprimivel& r) {
         TRelatorio::SetCompMascara({&r, "nada"}, "dd/mm/yyyy");
       },
       {}},
      {"visibility of the owner's labels, fields, memos (no checkbox)",
       [](TRelatorioImprimivel& r) { TRelatorio::SetCompVisivel(r, "x", false); },
       {{"report:label x vx:visivel", QStringLiteral("0")},
        {"report:label x xmlns:vx", ns},
        {"report:field x vx:visivel", QStringLiteral("0")},
        {"report:field x xmlns:vx", ns},
        {"report:text x vx:visivel", QStringLiteral("0")},
        {"report:text x xmlns:vx", ns}}},
      {"visibility of the detail band and a label of its name",
       [](TRelatorioImprimivel& r) { TRelatorio::SetCompVisivel(r, "detail", false); },
       {{"report:label detail vx:visivel", QStringLiteral("0")},
        {"report:label detail xmlns:vx", ns},
        {"report:section detail vx:visivel", QStringLiteral("0")},
        {"report:section detail xmlns:vx", ns}}},
      {"mask of the owner's fields",
       [](TRelatorioImprimivel& r) { TRelatorio::SetCompMascara(r, "x", "dd/mm/yyyy"); },
       {{"report:field x vx:mascara", QStringLiteral("dd/mm/yyyy")},
        {"report:field x xmlns:vx", ns}}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.descricao);
    TRelatorioLayout rel2{LayoutComponentes()};
    const TFoto antes = Fotografar(rel2.layout);
    caso.setter(rel2);
    // The whole map of changes is compared, so any extra attribute written beside the expected
    // marks fails the case.
    EXPECT_EQ(Mudancas(antes, Fotografar(rel2.layout)), caso.mudancas);
    EXPECT_EQ(rel2.cargas, caso.mudancas.empty() ? 0 : 1);
  }
  // Shown again, and no mask again: the marks go.
  TRelatorioLayout rel3{LayoutComponentes()};
  const TFoto original = Fotografar(rel3.layout);
  TRelatorio::SetCompVisivel({&rel3, "lblTitulo"}, false);
  TRelatorio::SetCompMascara({&rel3, "fldDoc"}, "0");
  TRelatorio::SetCompVisivel({&rel3, "lblTitulo"}, true);
  TRelatorio::SetCompMascara({&rel3, "fldDoc"}, "");
  for (const auto& [chave, valor] : Mudancas(original, Fotografar(rel3.layout))) {
    EXPECT_TRUE(chave.find("xmlns:vx") != std::string::npos)
        << chave << " = " << valor.toStdString();
  }
}

TEST_F(ComponentesTest, AMaskOutsideTheGrammarIsRefused) {
  // Each of these masks must be refused with an ERelatorio. The message must carry the mask and
  // the "Máscara de exibição inválida" text.
  const char* const ruins[] = {"#,##0.00 R$", "0.0.0", "0.0,0",        ",.", "dd/mm/yy",
                               "dd/mm/aaaa",  "dd1mm", "hh:mm:ss.zzz", "R$", "%d"};
  for (const char* mascara : ruins) {
    SCOPED_TRACE(mascara);
    TRelatorioLayout rel2{LayoutComponentes()};
    // Also where no component has the name: the mask is wrong all the same.
    for (const std::string nome : {"fldDoc", "nada"}) {
      try {
        TRelatorio::SetCompMascara({&rel2, nome}, mascara);
        ADD_FAILURE() << "accepted for " << nome;
      } catch (const framework::ERelatorio& erro) {
        EXPECT_NE(std::string(erro.what()).find(mascara), std::string::npos) << erro.what();
        EXPECT_NE(std::string(erro.what()).find("Máscara de exibição inválida"), std::string::npos)
            << erro.what();
      }
    }
    // The owner form refuses these masks as well.
    EXPECT_THROW(TRelatorio::SetCompMascara(rel2, "x", mascara), framework::ERelatorio);
    // A refused mask writes nothing: there are no loads and the text equals a freshly built
    // layout.
    EXPECT_EQ(rel2.cargas, 0);
    EXPECT_EQ(rel2.layout, LayoutComponentes());
  }
  // A layout carrying such a mask (written by hand) is refused when loaded.
  std::string layout = LayoutComponentes();
  const std::string alvo = "report:name=\"fldDoc\"";
  // The bad mask is put right after fldDoc's name attribute. Loading must then fail with a message
  // naming both the item and the mask.
  layout.insert(layout.find(alvo) + alvo.size(), " vx:mascara=\"##x\"");
  try {
    framework::TRelatorioDeLayout motor(layout, ferramentas);
    ADD_FAILURE() << "a layout with a wrong mask was loaded";
  } catch (const framework::ERelatorio& erro) {
    EXPECT_NE(std::string(erro.what()).find("fldDoc"), std::string::npos) << erro.what();
    EXPECT_NE(std::string(erro.what()).find("##x"), std::string::npos) << erro.what();
  }
}

TEST_F(ComponentesTest, SubReportsAndRegionsRaiseAndUnknownNamesStaySilent) {
  using framework::TTipoComponente;
  using TOperacao = std::function<void(const TComponenteRelatorio&)>;
  // Every getter and setter below must raise an ERelatorio for a handle typed as a sub-report or a
  // region. The message must name the operation, the plural word for the type and the component
  // name.
  const std::vector<std::pair<const char*, TOperacao>> operacoes = {
      {"SetCompVisivel",
       [](const TComponenteRelatorio& c) { TRelatorio::SetCompVisivel(c, false); }},
      {"GetCompVisivel", [](const TComponenteRelatorio& c) { TRelatorio::GetCompVisivel(c); }},
      {"SetCompHeight", [](const TComponenteRelatorio& c) { TRelatorio::SetCompHeight(c, 10); }},
      {"SetCompTop", [](const TComponenteRelatorio& c) { TRelatorio::SetCompTop(c, 10); }},
      {"SetCompLeft", [](const TComponenteRelatorio& c) { TRelatorio::SetCompLeft(c, 10); }},
      {"SetCompWidth", [](const TComponenteRelatorio& c) { TRelatorio::SetCompWidth(c, 10); }},
      {"GetCompHeight", [](const TComponenteRelatorio& c) { TRelatorio::GetCompHeight(c); }},
      {"GetCompLeft", [](const TComponenteRelatorio& c) { TRelatorio::GetCompLeft(c); }},
      {"GetCompWidth", [](const TComponenteRelatorio& c) { TRelatorio::GetCompWidth(c); }},
  };
  // The second member of each pair is the word the error message must contain.
  const std::vector<std::pair<TTipoComponente, const char*>> tipos = {
      {TTipoComponente::SubRelatorio, "sub-relatórios"}, {TTipoComponente::Regiao, "regiões"}};
  for (const auto& [tipo, palavra] : tipos) {
    for (const auto& [nome, operacao] : operacoes) {
      SCOPED_TRACE(std::string(nome) + " " + palavra);
      // Even a name an item has: the handle says it is no item.
      const TComponenteRelatorio componente{&relatorio, "lblTitulo", tipo};
      try {
        operacao(componente);
        ADD_FAILURE() << "no error";
      } catch (const framework::ERelatorio& erro) {
        const std::string texto = erro.what();
        EXPECT_NE(texto.find(nome), std::string::npos) << texto;
        EXPECT_NE(texto.find(palavra), std::string::npos) << texto;
        EXPECT_NE(texto.find("lblTitulo"), std::string::npos) << texto;
      }
      // An item of an unknown name is silent.
      EXPECT_NO_THROW(operacao(Comp("nada")));
    }
    // What such a handle has nothing for leaves the item of that name alone.
    const TComponenteRelatorio campo{&relatorio, "fldDoc", tipo};
    TRelatorio::SetCompMascara(campo, "0.00");
    rel.ImpToRtm(TComponenteRelatorio{&relatorio, "varTotal", tipo}, 5.0);
    EXPECT_EQ(TRelatorio::RtmToStr({&relatorio, "lblTitulo", tipo}), "");
  }
  // None of the raising or silent calls above may load or alter the layout.
  EXPECT_EQ(relatorio.cargas, 0);
  EXPECT_EQ(relatorio.layout, LayoutComponentes());
}

// Owner forms change every item with the name across the classes each setter handles. The expected
// maps show which classes are reached: captions only reach labels, heights reach labels, fields
// and memos but not checkboxes, and text goes to label captions and memo values but not to bound
// fields.
TEST_F(ComponentesTest, OwnerFormsChangeEveryItemOfTheirClassesWithTheName) {
  using TSetter = std::function<void(TRelatorio&, TRelatorioImprimivel&, const std::string&)>;
  struct Caso {
    const char* descricao;
    std::string nome;
    TSetter setter;
    std::map<std::string, QString> mudancas;  // "tag name attribute" → new value
  };
  // The svg lengths written are turned into points before comparison, so 20 points is expected as
  // "20pt" whatever unit the setter writes.
  const QString vinte = QStringLiteral("20pt");
  // By name, "group-footer" matches no section in these forms, so its case expects no change. The
  // detail section, however, is reached by "detail" together with the label of that name.
  const std::vector<Caso> casos = {
      {"caption of the labels",
       "x",
       [](TRelatorio&, TRelatorioImprimivel& r, const std::string& n) {
         TRelatorio::SetCaptionLabel(r, n, "Novo rótulo");
       },
       {{"report:label x report:caption", QStringLiteral("Novo rótulo")}}},
      {"height of labels, memos and data texts",
       "x",
       [](TRelatorio&, TRelatorioImprimivel& r, const std::string& n) {
         TRelatorio::SetCompHeight(r, n, 20);
       },
       {{"report:label x svg:height", vinte},
        {"report:field x svg:height", vinte},
        {"report:text x svg:height", vinte}}},
      {"height of the detail band and a label of its name",
       "detail",
       [](TRelatorio&, TRelatorioImprimivel& r, const std::string& n) {
         TRelatorio::SetCompHeight(r, n, 20);
       },
       {{"report:label detail svg:height", vinte}, {"report:section detail svg:height", vinte}}},
      {"height of no group footer",
       "group-footer",
       [](TRelatorio&, TRelatorioImprimivel& r, const std::string& n) {
         TRelatorio::SetCompHeight(r, n, 20);
       },
       {}},
      {"data field of the data texts",
       "x",
       [](TRelatorio&, TRelatorioImprimivel& r, const std::string& n) {
         TRelatorio::SetDataField(r, n, "OUTRO");
       },
       {{"report:field x report:item-data-source", QStringLiteral("OUTRO")}}},
      {"a data text unbound",
       "fldDoc",
       [](TRelatorio&, TRelatorioImprimivel& r, const std::string& n) {
         TRelatorio::SetDataField(r, n, "");
       },
       {{"report:field fldDoc report:item-data-source", QStringLiteral("<removido>")}}},
      {"text of labels and memos",
       "x",
       [](TRelatorio& t, TRelatorioImprimivel& r, const std::string& n) {
         t.ImpToRtm(r, n, "texto novo");
       },
       {{"report:label x report:caption", QStringLiteral("texto novo")},
        {"report:text x report:value", QStringLiteral("texto novo")}}},
      {"tick of the checkboxes",
       "x",
       [](TRelatorio& t, TRelatorioImprimivel& r, const std::string& n) { t.ImpToRtm(r, n, true); },
       {{"report:check x report:value", QStringLiteral("1")}}},
      {"a name nothing has",
       "nada",
       [](TRelatorio&, TRelatorioImprimivel& r, const std::string& n) {
         TRelatorio::SetCaptionLabel(r, n, "nada");
       },
       {}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.descricao);
    TRelatorioLayout rel2{LayoutComponentes()};
    const TFoto antes = Fotografar(rel2.layout);
    // Every case shares the fixture's TRelatorio and applies it to a fresh layout.
    caso.setter(rel, rel2, caso.nome);
    auto mudancas = Mudancas(antes, Fotografar(rel2.layout));
    for (auto& [chave, valor] : mudancas) {
      if (chave.find("svg:") != std::string::npos) {
        // This line normalises a length to points, for example from a written "0.7056cm" to
        // "20pt". Non-length attributes keep their text.
        valor = QString::number(KReportUnit::parseValue(valor, -1)) + QStringLiteral("pt");
      }
    }
    EXPECT_EQ(mudancas, caso.mudancas);
    EXPECT_EQ(rel2.cargas, caso.mudancas.empty() ? 0 : 1);
  }
}

// Each class shows an ImpToRtm value in its own place: a label's caption, a variable's
// report:value, a memo's report:value or a checkbox's 0/1. A bound field, a line and a missing
// name take nothing.
TEST_F(ComponentesTest, ImpToRtmPutsTheValueWhereEachClassShowsIt) {
  using TImp = std::function<void(TRelatorio&, const TComponenteRelatorio&)>;
  struct Caso {
    const char* descricao;
    std::string nome;
    TImp imp;
    std::map<std::string, QString> mudancas;
  };
  // Numbers are written with a comma for the decimal point: 1234.5 becomes "1234,5", -0.125
  // becomes "-0,125" and 7 becomes "7". A checkbox is ticked by true, by "Sim" or by 2. "não"
  // leaves it at its existing "0", so no change shows.
  const std::vector<Caso> casos = {
      {"a label's caption",
       "lblTitulo",
       [](TRelatorio& t, const TComponenteRelatorio& c) { t.ImpToRtm(c, "Vendas de março"); },
       {{"report:label lblTitulo report:caption", QStringLiteral("Vendas de março")}}},
      {"a number in a label",
       "lblTitulo",
       [](TRelatorio& t, const TComponenteRelatorio& c) { t.ImpToRtm(c, 1234.5); },
       {{"report:label lblTitulo report:caption", QStringLiteral("1234,5")}}},
      {"a whole number in a variable",
       "varTotal",
       [](TRelatorio& t, const TComponenteRelatorio& c) { t.ImpToRtm(c, 7); },
       {{"report:field varTotal report:value", QStringLiteral("7")}}},
      {"a negative fraction in a variable",
       "varTotal",
       [](TRelatorio& t, const TComponenteRelatorio& c) { t.ImpToRtm(c, -0.125); },
       {{"report:field varTotal report:value", QStringLiteral("-0,125")}}},
      {"a bound data text holds no value",
       "fldDoc",
       [](TRelatorio& t, const TComponenteRelatorio& c) { t.ImpToRtm(c, "zzz"); },
       {}},
      {"a memo's lines",
       "memObs",
       [](TRelatorio& t, const TComponenteRelatorio& c) { t.ImpToRtm(c, "linha um\nlinha dois"); },
       {{"report:text memObs report:value", QStringLiteral("linha um\nlinha dois")}}},
      {"a checkbox ticked by a Boolean value",
       "chkPago",
       [](TRelatorio& t, const TComponenteRelatorio& c) { t.ImpToRtm(c, TValorRtm(true)); },
       {{"report:check chkPago report:value", QStringLiteral("1")}}},
      {"a checkbox ticked by a text",
       "chkPago",
       [](TRelatorio& t, const TComponenteRelatorio& c) { t.ImpToRtm(c, "Sim"); },
       {{"report:check chkPago report:value", QStringLiteral("1")}}},
      {"a checkbox ticked by a number",
       "chkPago",
       [](TRelatorio& t, const TComponenteRelatorio& c) { t.ImpToRtm(c, 2); },
       {{"report:check chkPago report:value", QStringLiteral("1")}}},
      {"a checkbox left clear",
       "chkPago",
       [](TRelatorio& t, const TComponenteRelatorio& c) { t.ImpToRtm(c, "não"); },
       {}},
      {"the Boolean form in a label",
       "lblTitulo",
       [](TRelatorio& t, const TComponenteRelatorio& c) { t.ImpToRtm(c, false); },
       {{"report:label lblTitulo report:caption", QStringLiteral("Não")}}},
      {"the Boolean form ticks a checkbox",
       "chkPago",
       [](TRelatorio& t, const TComponenteRelatorio& c) { t.ImpToRtm(c, true); },
       {{"report:check chkPago report:value", QStringLiteral("1")}}},
      {"a line takes nothing",
       "linha",
       [](TRelatorio& t, const TComponenteRelatorio& c) { t.ImpToRtm(c, "x"); },
       {}},
      {"a missing component",
       "nada",
       [](TRelatorio& t, const TComponenteRelatorio& c) { t.ImpToRtm(c, "x"); },
       {}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.descricao);
    TRelatorioLayout rel2{LayoutComponentes()};
    const TFoto antes = Fotografar(rel2.layout);
    caso.imp(rel, {&rel2, caso.nome});
    EXPECT_EQ(Mudancas(antes, Fotografar(rel2.layout)), caso.mudancas);
  }
}

// Booleans and search texts are written in the current language. The first pass runs in
// Portuguese; Espanhol then switches the fixture to Mexican Spanish for the second pass.
TEST_F(ComponentesTest, ImpToRtmWritesBooleansAndSearchTextsInTheUsersLanguage) {
  struct Caso {
    std::function<void(TRelatorio&, const TComponenteRelatorio&)> imp;
    const char* portugues;
    const char* espanhol;
  };
  const std::vector<Caso> casos = {
      {[](TRelatorio& t, const TComponenteRelatorio& c) { t.ImpToRtm(c, true); }, "Sim", "Sí"},
      {[](TRelatorio& t, const TComponenteRelatorio& c) { t.ImpToRtm(c, false); }, "Não", "No"},
      {[](TRelatorio& t, const TComponenteRelatorio& c) { t.ImpToRtm(c, TTextoPesquisa{}); },
       "Todos", "Todas"},
      {[](TRelatorio& t, const TComponenteRelatorio& c) {
         t.ImpToRtm(c, TTextoPesquisa{"MULTISELECAO", "1,2,3"});
       },
       "Multi-seleção", "Selección múltiple"},
      {[](TRelatorio& t, const TComponenteRelatorio& c) {
         t.ImpToRtm(c, TTextoPesquisa{"12", "Filial Centro"});
       },
       "12 - Filial Centro", "12 - Filial Centro"},
  };
  for (const bool espanhol : {false, true}) {
    if (espanhol) {
      Espanhol();
    }
    for (const Caso& caso : casos) {
      const std::string esperado = espanhol ? caso.espanhol : caso.portugues;
      SCOPED_TRACE(esperado);
      // The same value is written to the label and to the variable, and each must read back
      // identically through RtmToStr.
      caso.imp(rel, Comp("lblTitulo"));
      EXPECT_EQ(TRelatorio::RtmToStr(Comp("lblTitulo")), esperado);
      caso.imp(rel, Comp("varTotal"));
      EXPECT_EQ(TRelatorio::RtmToStr(Comp("varTotal")), esperado);
    }
  }
}

TEST_F(ComponentesTest, RtmToStrAndRtmToFloatReadLabelsAndVariables) {
  struct Caso {
    std::string nome;
    std::string texto;
    double numero;
  };
  // A label's text does not parse as a number, so it reads 0. Bound fields, memos, checkboxes and
  // unknown names all read an empty text and 0.
  const std::vector<Caso> casos = {
      {"lblTitulo", "Relação", 0.0},                       // a label has no number
      {"varTotal", "10,5", 10.5},    {"fldDoc", "", 0.0},  // bound: its text comes from the rows
      {"memObs", "", 0.0},           {"chkPago", "", 0.0}, {"nada", "", 0.0},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    EXPECT_EQ(TRelatorio::RtmToStr(Comp(caso.nome)), caso.texto);
    EXPECT_DOUBLE_EQ(TRelatorio::RtmToFloat(Comp(caso.nome)), caso.numero);
  }
  // A default handle reads an empty text and 0.
  EXPECT_EQ(TRelatorio::RtmToStr({}), "");
  EXPECT_EQ(TRelatorio::RtmToFloat({}), 0.0);

  // Texts are parsed after the write: "1.234,56" gives 1234.56, with the dot as a thousands
  // separator, and "7.25" gives 7.25. Text that is not a number, or empty text, gives 0.
  const std::vector<std::pair<TValorRtm, double>> valores = {
      {TValorRtm(1234.5), 1234.5},
      {TValorRtm(-0.001), -0.001},
      {TValorRtm(std::string("1.234,56")), 1234.56},
      {TValorRtm(std::string("7.25")), 7.25},
      {TValorRtm(std::string("abc")), 0.0},
      {TValorRtm(std::string("")), 0.0},
  };
  for (const auto& [valor, numero] : valores) {
    rel.ImpToRtm(Comp("varTotal"), valor);
    EXPECT_DOUBLE_EQ(TRelatorio::RtmToFloat(Comp("varTotal")), numero)
        << TRelatorio::RtmToStr(Comp("varTotal"));
  }
}

// A layout that is not XML has no components. Setters, captions, ImpToRtm and page breaks leave it
// untouched and load nothing, while getters read zero, hidden and empty.
TEST_F(ComponentesTest, ALayoutThatIsNoXmlHasNoComponents) {
  TRelatorioLayout estranho{"isto não é um layout"};
  const TComponenteRelatorio comp{&estranho, "lblTitulo"};
  TRelatorio::SetCompHeight(comp, 10);
  TRelatorio::SetCaptionLabel(estranho, "lblTitulo", "x");
  rel.ImpToRtm(comp, "x");
  TRelatorio::StartNewPage({&estranho, "GRUPO"}, true);
  EXPECT_EQ(estranho.cargas, 0);
  EXPECT_EQ(estranho.layout, "isto não é um layout");
  EXPECT_EQ(TRelatorio::GetCompHeight(comp), 0.0);
  EXPECT_FALSE(TRelatorio::GetCompVisivel(comp));
  EXPECT_EQ(TRelatorio::RtmToStr(comp), "");
}

// ---- in a real pre-render ----

db::MemTable Linhas() {
  // There are four rows in two groups, A, A, B and B. DOC runs from 101 to 104, and NOME and OUTRO
  // carry the row index, as in nome0 and outro0.
  std::vector<std::vector<Value>> linhas;
  const char* grupos[] = {"A", "A", "B", "B"};
  for (int i = 0; i < 4; ++i) {
    linhas.push_back({Value(std::string(grupos[i])), Value(std::int64_t(101 + i)),
                      Value("nome" + std::to_string(i)), Value("outro" + std::to_string(i))});
  }
  return db::MemTable({{"GRUPO", FieldType::String},
                       {"DOC", FieldType::Integer},
                       {"NOME", FieldType::String},
                       {"OUTRO", FieldType::String}},
                      std::move(linhas));
}

// Render tests change relatorioMotor through the TRelatorio setters, then rebuild the engine from
// its current layout text to see the effect.
class ComponentesRenderTest : public ComponentesTest {
 protected:
  // Each call builds a new engine from the layout as it stands now and replaces the previous one.
  ORODocument& Renderizar() {
    motor = std::make_unique<framework::TMotorRelatorio>(
        QString::fromStdString(relatorioMotor.Layout()), ferramentas);
    motor->SetDados(Linhas());
    return motor->PreRenderizar();
  }

  // The tops of the text boxes showing `texto`, page by page.
  std::vector<double> Topos(const ORODocument& documento, const QString& prefixo) {
    std::vector<double> topos;
    for (int p = 0; p < documento.pageCount(); ++p) {
      const OROPage* pagina = documento.page(p);
      for (int i = 0; i < pagina->primitiveCount(); ++i) {
        const auto* caixa = dynamic_cast<const OROTextBox*>(pagina->primitive(i));
        if (caixa && caixa->text().startsWith(prefixo)) {
          topos.push_back(caixa->position().y());
        }
      }
    }
    return topos;
  }

  framework::TRelatorioDeLayout relatorioMotor{LayoutComponentes(), ferramentas};
  std::unique_ptr<framework::TMotorRelatorio> motor;
};

TEST_F(ComponentesRenderTest, TheChangesShowInTheRenderedText) {
  // The first render checks the starting state: the label caption "rótulo x", the NOME value nome0
  // and the variable's 10,5.
  const QStringList antes = TextosDasCaixas(Renderizar());
  ASSERT_TRUE(antes.contains(QStringLiteral("rótulo x")))
      << antes.join(QLatin1Char('|')).toStdString();
  ASSERT_TRUE(antes.contains(QStringLiteral("nome0")));
  ASSERT_TRUE(antes.contains(QStringLiteral("10,5")));

  TRelatorio::SetCaptionLabel(relatorioMotor, "x", "Rótulo novo");
  TRelatorio::SetDataField(relatorioMotor, "x", "OUTRO");
  rel.ImpToRtm(TComponenteRelatorio{&relatorioMotor, "varTotal"}, 99.5);
  rel.ImpToRtm(TComponenteRelatorio{&relatorioMotor, "memObs"}, "primeira\nsegunda");
  const QStringList depois = TextosDasCaixas(Renderizar());
  const std::string todos = depois.join(QLatin1Char('|')).toStdString();
  // Each of the four detail rows prints the new caption once, so there are four copies.
  EXPECT_EQ(depois.count(QStringLiteral("Rótulo novo")), 4) << todos;
  EXPECT_FALSE(depois.contains(QStringLiteral("rótulo x"))) << todos;
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(depois.contains(QStringLiteral("outro%1").arg(i))) << todos;
    EXPECT_FALSE(depois.contains(QStringLiteral("nome%1").arg(i))) << todos;
  }
  EXPECT_TRUE(depois.contains(QStringLiteral("99,5"))) << todos;
  // The memo's two lines, in the one box that grows to hold them.
  EXPECT_TRUE(depois.contains(QStringLiteral("primeira\nsegunda"))) << todos;

  // The report prints the layout it now holds to the text device.
  relatorioMotor.SetDados(Linhas());
  framework::TConfiguracaoImpressao configuracao;
  configuracao.Dispositivo = "text";
  configuracao.ArquivoTexto = pasta + "/relatorio.txt";
  relatorioMotor.Imprimir(configuracao);
  std::vector<std::string> linhas;
  std::istringstream entrada(Ler(configuracao.ArquivoTexto));
  for (std::string linha; std::getline(entrada, linha);) {
    // Detail lines are the ones holding a document number in the 101 to 104 range and an OUTRO
    // value. The header and footers carry neither.
    if (linha.find("10") != std::string::npos && linha.find("outro") != std::string::npos) {
      linhas.push_back(linha);
    }
  }
  ASSERT_EQ(linhas.size(), 4U) << Ler(configuracao.ArquivoTexto);
  for (std::size_t i = 0; i < linhas.size(); ++i) {
    // Each row: its document, then the column the field now shows.
    const std::size_t doc = linhas[i].find(std::to_string(101 + i));
    const std::size_t outro = linhas[i].find("outro" + std::to_string(i));
    ASSERT_NE(doc, std::string::npos) << linhas[i];
    ASSERT_NE(outro, std::string::npos) << linhas[i];
    // fldDoc sits at 0.5 cm and the field x at 7 cm, so on each text line the document number
    // comes before the OUTRO value.
    EXPECT_LT(doc, outro) << linhas[i];
    EXPECT_EQ(linhas[i].find("nome"), std::string::npos) << linhas[i];
  }
  EXPECT_TRUE(vigia.Fechados().isEmpty());
}

TEST_F(ComponentesRenderTest, TheCheckboxPrintsTheTickPutIn) {
  // Only page 0 is read, since every row fits on one page unless a group break is asked for.
  const auto marcados = [this] {
    std::vector<bool> valores;
    const ORODocument& documento = Renderizar();
    const OROPage* pagina = documento.page(0);
    for (int i = 0; i < pagina->primitiveCount(); ++i) {
      if (const auto* caixa = dynamic_cast<const OROCheckBox*>(pagina->primitive(i))) {
        valores.push_back(caixa->value());
      }
    }
    return valores;
  };
  const std::vector<bool> antes = marcados();
  ASSERT_FALSE(antes.empty());
  EXPECT_TRUE(std::none_of(antes.begin(), antes.end(), [](bool v) { return v; }));
  // The handle ticks chkPago, and the owner form ticks every checkbox named "x".
  rel.ImpToRtm(TComponenteRelatorio{&relatorioMotor, "chkPago"}, true);
  rel.ImpToRtm(relatorioMotor, "x", true);
  const std::vector<bool> depois = marcados();
  // Ticking changes only values, so the number of checkboxes drawn must stay the same.
  ASSERT_EQ(depois.size(), antes.size());
  EXPECT_TRUE(std::all_of(depois.begin(), depois.end(), [](bool v) { return v; }));
}

TEST_F(ComponentesRenderTest, SizesAndPlacesMoveWhatIsRendered) {
  const std::vector<double> antes = Topos(Renderizar(), QStringLiteral("nome"));
  ASSERT_EQ(antes.size(), 4U);
  // Rows 0 and 1 are both in group A, so no group footer lies between them and their distance is
  // one detail band.
  const double passoAntes = antes[1] - antes[0];  // rows 0 and 1 share their group
  ASSERT_GT(passoAntes, 0);

  // The detail band three times as high (1 cm to 3 cm): the rows three
  // times as far apart.
  TRelatorio::SetCompHeight(relatorioMotor, "detail", 3 * kPontosPorCm);
  const std::vector<double> depois = Topos(Renderizar(), QStringLiteral("nome"));
  ASSERT_EQ(depois.size(), 4U);
  EXPECT_NEAR((depois[1] - depois[0]) / passoAntes, 3.0, 0.01);
  // porPonto is rendered units per layout point. For example, a 3 cm band is 3 × 28.3465, or about
  // 85.04 points, and dividing the new row step by that gives the scale used below.
  const double porPonto = (depois[1] - depois[0]) / (3 * kPontosPorCm);

  // The label "x" (the first item of that name) 10 points lower; the field
  // of the same name stays where it was.
  TRelatorio::SetCompTop({&relatorioMotor, "x"}, 0.2 * kPontosPorCm + 10);
  ORODocument& documento = Renderizar();
  const std::vector<double> campos = Topos(documento, QStringLiteral("nome"));
  const std::vector<double> rotulos = Topos(documento, QStringLiteral("rótulo x"));
  // The field named "x" did not move, so the NOME tops still match the previous render.
  EXPECT_EQ(campos, depois);
  ASSERT_EQ(rotulos.size(), 4U);
  for (std::size_t i = 0; i < rotulos.size(); ++i) {
    // Label and field both started at 0.2 cm, so their gap in layout points is the 10 that was
    // added.
    EXPECT_NEAR((rotulos[i] - campos[i]) / porPonto, 10.0, 0.05) << i;
  }
}

TEST_F(ComponentesRenderTest, AGroupStartsANewPageWhenAsked) {
  // The group handle names the column the layout groups on, which is GRUPO.
  const TGrupoRelatorio grupo{&relatorioMotor, "GRUPO"};
  EXPECT_EQ(Renderizar().pageCount(), 1);
  TRelatorio::StartNewPage(grupo, true);
  ORODocument& quebrado = Renderizar();
  // With the break, group A (nome0 and nome1) prints on the first page and group B on the second.
  ASSERT_EQ(quebrado.pageCount(), 2);
  // Group A on the first page, B on the second.
  const auto textosDaPagina = [&](int p) {
    QStringList textos;
    for (int i = 0; i < quebrado.page(p)->primitiveCount(); ++i) {
      if (const auto* caixa = dynamic_cast<const OROTextBox*>(quebrado.page(p)->primitive(i))) {
        textos << caixa->text();
      }
    }
    return textos;
  };
  EXPECT_TRUE(textosDaPagina(0).contains(QStringLiteral("nome1")));
  EXPECT_FALSE(textosDaPagina(0).contains(QStringLiteral("nome2")));
  EXPECT_TRUE(textosDaPagina(1).contains(QStringLiteral("nome2")));
  EXPECT_TRUE(textosDaPagina(1).contains(QStringLiteral("nome3")));
  TRelatorio::StartNewPage(grupo, false);
  EXPECT_EQ(Renderizar().pageCount(), 1);
  // A group on another column is no group of this layout.
  const std::string layout = relatorioMotor.Layout();
  // DOC is not a grouping column of this layout, so asking it for a page break leaves the layout
  // text unchanged.
  TRelatorio::StartNewPage({&relatorioMotor, "DOC"}, true);
  EXPECT_EQ(relatorioMotor.Layout(), layout);
}

// ---- ImprimirMemo ----

class ImprimirMemoTest : public ComponentesTest {
 protected:
  void SetUp() override {
    ComponentesTest::SetUp();
    pdf = pasta + "/memo.pdf";
    // The factory makes a fresh high-resolution PDF printer that writes into the temporary folder.
    // It captures this, so it uses whatever pdf path is set when it is called.
    rel.SetFabricaImpressora([this] {
      auto impressora = std::make_unique<QPrinter>(QPrinter::HighResolution);
      impressora->setOutputFormat(QPrinter::PdfFormat);
      impressora->setOutputFileName(QString::fromStdString(pdf));
      return impressora;
    });
  }

  // The PDF's text, pages separated by form feeds.
  std::string TextoDoPdf() {
    const std::string txt = pasta + "/memo.txt";
    // pdftotext with -layout keeps each line's columns and ends every page with a form feed. The
    // paths are quoted for the shell, and a zero exit status is expected.
    EXPECT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + txt + "'").c_str()), 0);
    return Ler(txt);
  }
  std::string FontesDoPdf() {
    const std::string txt = pasta + "/fontes.txt";
    // pdffonts lists the fonts the PDF uses. Its output is saved to a file so the tests can search
    // it for font names.
    EXPECT_EQ(std::system(("pdffonts '" + pdf + "' > '" + txt + "'").c_str()), 0);
    return Ler(txt);
  }

  // The non-blank lines of a text, their blanks at both ends removed.
  static std::vector<std::string> Linhas(const std::string& texto) {
    std::vector<std::string> linhas;
    std::istringstream entrada(texto);
    std::string linha;
    while (std::getline(entrada, linha)) {
      // Form feeds are removed before trimming, so a page mark on a line of its own counts as
      // blank. Only spaces are trimmed at the ends.
      linha.erase(std::remove(linha.begin(), linha.end(), '\f'), linha.end());
      const auto inicio = linha.find_first_not_of(' ');
      if (inicio != std::string::npos) {
        linhas.push_back(linha.substr(inicio, linha.find_last_not_of(' ') - inicio + 1));
      }
    }
    return linhas;
  }

  std::string pdf;
};

// The memo's font must reach the PDF: the monospaced face appears and the serif face does not. Its
// trailing newline adds no line, because blank lines are dropped.
TEST_F(ImprimirMemoTest, APlainTextMemoPrintsItsLinesInItsFont) {
  QPlainTextEdit memo;
  memo.setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 11));
  memo.setPlainText(QStringLiteral("Primeira linha\nSegunda linha com acentuação\nTerceira\n"));
  rel.ImprimirMemo(memo);
  EXPECT_EQ(
      Linhas(TextoDoPdf()),
      (std::vector<std::string>{"Primeira linha", "Segunda linha com acentuação", "Terceira"}));
  const std::string fontes = FontesDoPdf();
  EXPECT_NE(fontes.find("DejaVuSansMono"), std::string::npos) << fontes;
  EXPECT_EQ(fontes.find("DejaVuSerif"), std::string::npos) << fontes;
}

// Rich text prints as plain lines in the memo's font. The bold markup is dropped, so no bold face
// appears among the PDF fonts.
TEST_F(ImprimirMemoTest, ARichTextMemoPrintsItsPlainLinesInItsFont) {
  QTextEdit memo;
  memo.setFont(QFont(QStringLiteral("DejaVu Serif"), 12));
  memo.setHtml(QStringLiteral("<p>um <b>negrito</b></p><p>dois</p><p>três</p>"));
  rel.ImprimirMemo(memo);
  EXPECT_EQ(Linhas(TextoDoPdf()), (std::vector<std::string>{"um negrito", "dois", "três"}));
  const std::string fontes = FontesDoPdf();
  EXPECT_NE(fontes.find("DejaVuSerif"), std::string::npos) << fontes;
  EXPECT_EQ(fontes.find("Bold"), std::string::npos) << "plain text only: " << fontes;
}

TEST_F(ImprimirMemoTest, ALongMemoGoesOnToNewPagesInOrder) {
  QPlainTextEdit memo;
  memo.setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
  QStringList linhas;
  std::vector<std::string> esperadas;
  for (int i = 1; i <= 150; ++i) {
    // Each number is padded to three digits with zeros, for example 7 becomes "linha 007".
    linhas << QStringLiteral("linha %1").arg(i, 3, 10, QLatin1Char('0'));
    esperadas.push_back(linhas.back().toStdString());
  }
  memo.setPlainText(linhas.join(QLatin1Char('\n')));
  rel.ImprimirMemo(memo);
  const std::string texto = TextoDoPdf();
  EXPECT_EQ(Linhas(texto), esperadas);
  // pdftotext ends every page with a form feed, so counting form feeds counts pages.
  const auto paginas = std::count(texto.begin(), texto.end(), '\f');
  EXPECT_GE(paginas, 2) << "150 lines of 10 points need more than one A4 page";
  EXPECT_LE(paginas, 4);
}

// Two printers cannot start: a PDF path in a folder that does not exist, and a factory that
// returns no printer. Both must raise std::runtime_error from ImprimirMemo.
TEST_F(ImprimirMemoTest, APrinterThatCannotStartIsAnError) {
  rel.SetFabricaImpressora([this] {
    auto impressora = std::make_unique<QPrinter>(QPrinter::HighResolution);
    impressora->setOutputFormat(QPrinter::PdfFormat);
    impressora->setOutputFileName(QString::fromStdString(pasta + "/nao/existe/memo.pdf"));
    return impressora;
  });
  QPlainTextEdit memo;
  memo.setPlainText(QStringLiteral("x"));
  EXPECT_THROW(rel.ImprimirMemo(memo), std::runtime_error);
  rel.SetFabricaImpressora([] { return std::unique_ptr<QPrinter>(); });
  EXPECT_THROW(rel.ImprimirMemo(memo), std::runtime_error);
}

}  // namespace
}  // namespace vx::test
