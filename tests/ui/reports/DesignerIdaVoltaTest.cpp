// The report designer gives back what it did not touch: a layout naming an
// item of every kind the engine draws, in every kind of section, at places
// and heights off the designer's grid, opened and saved keeps each item's
// name and geometry and each section's height; an item inserted or edited
// changes that item only.

#include "ui/reports/FrmDesignerRelatorio.h"

#include "vxframework/reports/ScriptLayout.h"
#include "vxframework/services/VXDialogos.h"
#include "vxframework/services/VXLinguas.h"

#include <KPropertyCore3/KProperty>
#include <KPropertyCore3/KPropertySet>
#include <KReport3/KReportDesigner>
#include <KReport3/KReportItemBase>

#include <QAction>
#include <QDomDocument>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

// QString in the tests' messages as text.
inline void PrintTo(const QString& texto, std::ostream* saida) {
  *saida << '"' << texto.toStdString() << '"';
}

namespace vx::ui {
namespace {

// The text style every text item carries.
const char* const kEstilo =
    "<report:text-style fo:font-size=\"9\" fo:font-family=\"DejaVu Sans\" "
    "fo:foreground-color=\"#000000\" fo:background-color=\"#ffffff\" "
    "fo:background-opacity=\"0%\"/>";

// Returns the rectangle's attributes with a leading space, so the result can be appended straight
// after an item's other attributes. The values are written as given, units included (such as
// "0.37cm"), so the layout can hold places off the designer's grid.
std::string Retangulo(const char* x, const char* y, const char* largura, const char* altura) {
  return std::string(" svg:x=\"") + x + "\" svg:y=\"" + y + "\" svg:width=\"" + largura +
         "\" svg:height=\"" + altura + "\"";
}

// The geometry string is pasted inside the opening tag, so any extra attributes appended to it
// land on the label too.
std::string Rotulo(const char* nome, const char* legenda, const std::string& retangulo) {
  return std::string("<report:label report:name=\"") + nome + "\" report:caption=\"" + legenda +
         "\" report:horizontal-align=\"left\" report:vertical-align=\"center\" "
         "report:z-index=\"2\"" +
         retangulo + ">" + kEstilo + "</report:label>\n";
}

// The rectangle may carry more than geometry: the layout appends can-grow and word-wrap to
// campo_total's, and kAtributosNossos to campo_documento's.
std::string Campo(const char* nome, const char* fonte, const std::string& retangulo) {
  return std::string("<report:field report:name=\"") + nome + "\" report:item-data-source=\"" +
         fonte +
         "\" report:horizontal-align=\"right\" report:vertical-align=\"top\" report:z-index=\"1\"" +
         retangulo + ">" + kEstilo + "</report:field>\n";
}

// Like Campo, but a text item, left-aligned, with a bottom padding of 0.
std::string Texto(const char* nome, const char* fonte, const std::string& retangulo) {
  return std::string("<report:text report:name=\"") + nome + "\" report:item-data-source=\"" +
         fonte +
         "\" report:horizontal-align=\"left\" report:vertical-align=\"top\" "
         "report:bottom-padding=\"0\" report:z-index=\"1\"" +
         retangulo + ">" + kEstilo + "</report:text>\n";
}

// Images and check boxes are written self-closing, without the text style the other items carry.
std::string Imagem(const char* nome, const char* fonte, const std::string& retangulo) {
  return std::string("<report:image report:name=\"") + nome + "\" report:item-data-source=\"" +
         fonte + "\" report:resize-mode=\"stretch\" report:z-index=\"0\"" + retangulo + "/>\n";
}

std::string Marca(const char* nome, const char* fonte, const std::string& retangulo) {
  return std::string("<report:check report:name=\"") + nome + "\" report:item-data-source=\"" +
         fonte +
         "\" report:check-style=\"Cross\" fo:foreground-color=\"#000000\" report:z-index=\"1\"" +
         retangulo + "/>\n";
}

// A line is placed by its two end points, not by a rectangle. Ler keeps its svg:x1, svg:y1, svg:x2
// and svg:y2 like any other svg: attribute.
std::string Linha(const char* nome, const char* x1, const char* y1, const char* x2,
                  const char* y2) {
  return std::string("<report:line report:name=\"") + nome + "\" report:z-index=\"3\" svg:x1=\"" +
         x1 + "\" svg:y1=\"" + y1 + "\" svg:x2=\"" + x2 + "\" svg:y2=\"" + y2 +
         "\"><report:line-style report:line-color=\"#000000\" report:line-weight=\"1\" "
         "report:line-style=\"solid\"/></report:line>\n";
}

// Wraps the items in a section of the given type and height. A group's sections get their group
// from the surrounding element, not from here.
std::string Secao(const char* tipo, const char* altura, const std::string& itens) {
  return std::string("<report:section svg:height=\"") + altura + "\" report:section-type=\"" +
         tipo + "\">\n" + itens + "</report:section>\n";
}

// Attributes of our own on an item: a display format, hidden.
const char* const kAtributosNossos =
    " xmlns:vx=\"urn:vexmar:relatorio\" vx:mascara=\"#,##0.00\" vx:visivel=\"0\"";

// Every kind of item, every kind of section, geometry off the grid (the
// grid's divisions are a quarter of a centimetre), two lines at the same
// place in two sections.
std::string LayoutTodosItens(const std::string& grade = {}) {
  // The grid element, when given, goes right after the title; without one the layout says nothing
  // of snapping. The sections hold 2, 2, 2, 2, 3, 2 and 1 items, 14 in all across 7 sections, as
  // the round-trip test asserts.
  return "<?xml version=\"1.0\"?>\n<!DOCTYPE kexireport>\n<kexireport>\n"
         "<report:content xmlns:report=\"http://kexi-project.org/report/2.0\" "
         "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
         "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\">\n"
         "<report:title>Todos os itens</report:title>\n" +
         grade +
         "<report:page-style report:print-orientation=\"portrait\" fo:margin-bottom=\"1cm\" "
         "fo:margin-top=\"1cm\" fo:margin-left=\"1cm\" fo:margin-right=\"1cm\" "
         "report:page-size=\"A4\">predefined</report:page-style>\n"
         "<report:body>\n" +
         Secao(
             "header-report", "1.13cm",
             Rotulo("rotulo_titulo", "Averbações",
                    Retangulo("0.37cm", "0.11cm", "7.3cm", "0.7cm")) +
                 Imagem("imagem_logo", "LOGO", Retangulo("15.1cm", "0.07cm", "2.9cm", "0.93cm"))) +
         Secao("header-page-any", "1.37cm",
               Rotulo("rotulo_documento", "Documento",
                      Retangulo("0.37cm", "0.23cm", "3.13cm", "0.6cm")) +
                   Linha("linha_cabecalho", "0.37cm", "1.21cm", "18.03cm", "1.21cm")) +
         "<report:detail>\n"
         "<report:group report:group-column=\"FILIAL\" report:group-sort=\"ascending\">\n" +
         Secao("group-header", "0.93cm",
               Campo("campo_filial", "FILIAL", Retangulo("0.37cm", "0.13cm", "2.17cm", "0.55cm")) +
                   Linha("linha_grupo", "0cm", "0.87cm", "18cm", "0.87cm")) +
         Secao("group-footer", "0.61cm",
               Campo("campo_total", "TOTAL",
                     Retangulo("12.01cm", "0.03cm", "4.13cm", "0.51cm") +
                         " report:can-grow=\"1\" report:word-wrap=\"true\"") +
                   Linha("linha_fim_grupo", "0cm", "0.87cm", "18cm", "0.87cm")) +
         "</report:group>\n" +
         Secao("detail", "0.77cm",
               Campo("campo_documento", "DOC",
                     Retangulo("0.37cm", "0.09cm", "3.13cm", "0.53cm") + kAtributosNossos) +
                   Marca("marca_cancelada", "CANCELADA",
                         Retangulo("3.71cm", "0.12cm", "0.43cm", "0.43cm")) +
                   Texto("memo_observacao", "OBS",
                         Retangulo("4.37cm", "0.09cm", "13.3cm", "0.53cm"))) +
         "</report:detail>\n" +
         Secao("footer-page-any", "1.05cm",
               Linha("linha_rodape", "0.37cm", "0.13cm", "18.03cm", "0.13cm") +
                   Campo("campo_pagina", "=page()",
                         Retangulo("15.3cm", "0.31cm", "2.7cm", "0.5cm"))) +
         Secao("footer-report", "2.21cm",
               Texto("memo_resumo", "=ConsultaSQL('SELECT 1 AS X FROM VXEMPR')",
                     Retangulo("0.37cm", "0.19cm", "17.6cm", "1.83cm"))) +
         "</report:body>\n</report:content>\n</kexireport>\n";
}

// What the round trip must keep of an item: its kind, its section, its
// geometry and our own attributes, as the layout writes them.
struct TItemLido {
  // The item's tag name, such as report:field.
  QString marca;
  // The key Ler gives the item's section, such as group-header/FILIAL.
  QString secao;
  // Only the svg: and vx: attributes, by name; other attributes are not compared.
  std::map<QString, QString> atributos;
};

struct TLayoutLido {
  std::map<QString, QString> alturas;    // by section
  std::map<QString, TItemLido> itens;    // by name
  std::map<QString, int> itensPorSecao;  // how many items each section holds
};

// Parses a layout into heights and items keyed by section and name. It uses EXPECT rather than
// ASSERT because gtest's fatal assertions only work in functions returning void.
TLayoutLido Ler(const std::string& layout) {
  QDomDocument documento;
  // Namespace processing is off, so attributes keep their prefixed names such as svg:x, which the
  // lookups below rely on.
  EXPECT_TRUE(documento.setContent(QString::fromStdString(layout), false)) << layout;
  const QDomElement conteudo = framework::ConteudoLayout(documento);
  TLayoutLido lido;
  const QDomNodeList secoes = conteudo.elementsByTagName(QStringLiteral("report:section"));
  for (int s = 0; s < secoes.size(); ++s) {
    const QDomElement secao = secoes.at(s).toElement();
    // A group's section is keyed with its group column appended, so group-header becomes
    // group-header/FILIAL. A key seen twice is a failure.
    QString chave = secao.attribute(QStringLiteral("report:section-type"));
    const QDomElement pai = secao.parentNode().toElement();
    if (pai.tagName() == QLatin1String("report:group")) {
      chave += QLatin1Char('/') + pai.attribute(QStringLiteral("report:group-column"));
    }
    EXPECT_EQ(lido.alturas.count(chave), 0U) << chave.toStdString();
    lido.alturas[chave] = secao.attribute(QStringLiteral("svg:height"));
    // Only the section's direct child elements are items, so an item's own text-style or
    // line-style child is not counted.
    for (QDomElement item = secao.firstChildElement(); !item.isNull();
         item = item.nextSiblingElement()) {
      const QString nome = item.attribute(QStringLiteral("report:name"));
      EXPECT_EQ(lido.itens.count(nome), 0U) << "two items named " << nome.toStdString();
      TItemLido& lidoItem = lido.itens[nome];
      lidoItem.marca = item.tagName();
      lidoItem.secao = chave;
      const QDomNamedNodeMap atributos = item.attributes();
      for (int a = 0; a < atributos.count(); ++a) {
        const QDomAttr atributo = atributos.item(a).toAttr();
        if (atributo.name().startsWith(QLatin1String("svg:")) ||
            atributo.name().startsWith(QLatin1String("vx:"))) {
          lidoItem.atributos[atributo.name()] = atributo.value();
        }
      }
      // Counting per section catches an item that moved to another section or was duplicated.
      ++lido.itensPorSecao[chave];
    }
  }
  return lido;
}

// `depois` holds every section and item of `antes` unchanged, except the
// items named in `alterados`; it may hold more.
void EsperarMantido(const TLayoutLido& antes, const TLayoutLido& depois,
                    const std::vector<QString>& alterados = {}) {
  // Heights are compared as text, so "1.13cm" written back in another unit or rounded fails.
  for (const auto& [secao, altura] : antes.alturas) {
    SCOPED_TRACE(secao.toStdString());
    ASSERT_EQ(depois.alturas.count(secao), 1U);
    EXPECT_EQ(depois.alturas.at(secao).toStdString(), altura.toStdString());
  }
  for (const auto& [nome, item] : antes.itens) {
    SCOPED_TRACE(nome.toStdString());
    // Items named in alterados are skipped entirely. Items only in depois are never looked at, so
    // inserted items pass.
    if (std::find(alterados.begin(), alterados.end(), nome) != alterados.end()) {
      continue;
    }
    ASSERT_EQ(depois.itens.count(nome), 1U) << "the item lost its name";
    const TItemLido& lido = depois.itens.at(nome);
    EXPECT_EQ(lido.marca, item.marca);
    EXPECT_EQ(lido.secao, item.secao);
    // The maps compare every svg: and vx: attribute as text, so a place written back in points or
    // snapped to the grid fails.
    EXPECT_EQ(lido.atributos, item.atributos);
  }
}

// The layout's elements with their attributes in order of name and their
// texts; a section's items in order too (the order Qt writes attributes in
// changes from one run to another, the order the designer writes a
// section's items in from one opening to another).
void Canonico(const QDomElement& elemento, int nivel, std::string& saida) {
  // Writes one line per element: indentation by depth, the tag, then its attributes sorted by name
  // and value. Text and CDATA go on their own quoted line.
  std::vector<std::pair<QString, QString>> atributos;
  const QDomNamedNodeMap mapa = elemento.attributes();
  for (int i = 0; i < mapa.count(); ++i) {
    atributos.emplace_back(mapa.item(i).toAttr().name(), mapa.item(i).toAttr().value());
  }
  std::sort(atributos.begin(), atributos.end());
  saida += std::string(static_cast<std::size_t>(nivel), ' ') + elemento.tagName().toStdString();
  for (const auto& [nome, valor] : atributos) {
    saida += " " + nome.toStdString() + "=" + valor.toStdString();
  }
  saida += "\n";
  // Each child is rendered to its own string first, so a section's children can be reordered as
  // whole blocks. Other node kinds give an empty string.
  std::vector<std::string> filhos;
  for (QDomNode filho = elemento.firstChild(); !filho.isNull(); filho = filho.nextSibling()) {
    std::string texto;
    if (filho.isElement()) {
      Canonico(filho.toElement(), nivel + 1, texto);
    } else if (filho.isText() || filho.isCDATASection()) {
      texto = std::string(static_cast<std::size_t>(nivel + 1), ' ') + "\"" +
              filho.nodeValue().toStdString() + "\"\n";
    }
    filhos.push_back(texto);
  }
  if (elemento.tagName() == QLatin1String("report:section")) {
    // Only a section's children are sorted; elsewhere their order still counts.
    std::sort(filhos.begin(), filhos.end());
  }
  for (const std::string& filho : filhos) {
    saida += filho;
  }
}

// Parses with namespace processing off and renders from the root element.
std::string Canonico(const std::string& layout) {
  QDomDocument documento;
  EXPECT_TRUE(documento.setContent(QString::fromStdString(layout), false));
  std::string saida;
  Canonico(documento.documentElement(), 0, saida);
  return saida;
}

class DesignerIdaVoltaTest : public ::testing::Test {
 protected:
  // Opens a designer on the layout with a save callback that appends each saved text to salvos, so
  // salvos[0] is the test's first save, salvos[1] its second.
  std::unique_ptr<TfrmDesignerRelatorio> Janela(const std::string& layout) {
    return std::make_unique<TfrmDesignerRelatorio>(
        layout, [this](const std::string& salvo) { salvos.push_back(salvo); }, std::string(),
        linguas);
  }

  framework::TDialogosRoteiro dialogos;
  framework::TVXLinguas linguas{&dialogos};
  std::vector<std::string> salvos;
};

TEST_F(DesignerIdaVoltaTest, OpeningAndSavingKeepsEveryNameHeightAndPlace) {
  struct Caso {
    const char* nome;
    std::string grade;  // the layout's report:grid element
  };
  // Each case opens the same layout under a different grid element, to show that none of them
  // moves an item or resizes a section.
  const std::vector<Caso> casos = {
      {"no grid element (the designer snaps by default)", {}},
      {"snapping on, in centimetres, 4 divisions",
       "<report:grid report:grid-visible=\"1\" report:grid-snap=\"1\" "
       "report:grid-divisions=\"4\" report:page-unit=\"cm\"/>\n"},
      {"snapping on, in inches, 10 divisions",
       "<report:grid report:grid-visible=\"1\" report:grid-snap=\"1\" "
       "report:grid-divisions=\"10\" report:page-unit=\"in\"/>\n"},
      {"snapping off",
       "<report:grid report:grid-visible=\"0\" report:grid-snap=\"0\" "
       "report:grid-divisions=\"4\" report:page-unit=\"cm\"/>\n"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    salvos.clear();
    const std::string original = LayoutTodosItens(caso.grade);
    const TLayoutLido antes = Ler(original);
    ASSERT_EQ(antes.itens.size(), 14U);
    ASSERT_EQ(antes.alturas.size(), 7U);
    const auto janela = Janela(original);
    // Opening alone must not count as a change.
    EXPECT_FALSE(janela->Modificado());
    ASSERT_TRUE(janela->Salvar());
    // Salvar hands its text to the callback exactly once.
    ASSERT_EQ(salvos.size(), 1U);
    const TLayoutLido depois = Ler(salvos[0]);
    EsperarMantido(antes, depois);
    EXPECT_EQ(depois.itens.size(), antes.itens.size());
    // Equal counts per section mean no item moved section or was duplicated. EsperarMantido alone
    // would miss this, since it allows extra items.
    EXPECT_EQ(depois.itensPorSecao, antes.itensPorSecao);

    // The grid's snapping is what the layout said (on when it said
    // nothing), and a second round trip gives the same text.
    QDomDocument documento;
    ASSERT_TRUE(documento.setContent(QString::fromStdString(salvos[0])));
    const QDomElement grade =
        framework::ConteudoLayout(documento).firstChildElement(QStringLiteral("report:grid"));
    ASSERT_FALSE(grade.isNull());
    // Snapping is expected off only when the case's grid says grid-snap="0". The case without a
    // grid element still expects "1", so the saved layout writes a grid element even when the
    // original had none.
    EXPECT_EQ(grade.attribute(QStringLiteral("report:grid-snap")),
              caso.grade.find("grid-snap=\"0\"") == std::string::npos ? QStringLiteral("1")
                                                                      : QStringLiteral("0"));
    // The saved text, opened again and saved again, must match the first save once both are put in
    // canonical form.
    const auto outra = Janela(salvos[0]);
    ASSERT_TRUE(outra->Salvar());
    ASSERT_EQ(salvos.size(), 2U);
    const std::string primeira = Canonico(salvos[0]);
    const std::string segunda = Canonico(salvos[1]);
    EXPECT_EQ(segunda, primeira);
  }
}

// What Qt's and the engine's messages said while it lived.
class TMensagens {
 public:
  // Installs Guardar for this object's lifetime and puts back the previous handler afterwards.
  // Guardar does not pass messages on, so while it is installed they are only collected.
  TMensagens() { anterior_ = qInstallMessageHandler(&TMensagens::Guardar); }
  ~TMensagens() { qInstallMessageHandler(anterior_); }
  // The list is a function-local static because Guardar, a plain function pointer handed to Qt,
  // has no object to reach. Every TMensagens shares it.
  static QStringList& Ditas() {
    static QStringList ditas;
    return ditas;
  }

 private:
  // Keeps the text only; the type and context are dropped.
  static void Guardar(QtMsgType, const QMessageLogContext&, const QString& mensagem) {
    Ditas() << mensagem;
  }
  QtMessageHandler anterior_;
};

TEST_F(DesignerIdaVoltaTest, ItReadsALayoutWithoutWarningsAndKeepsGrowingAndWrapping) {
  std::string layout = LayoutTodosItens();
  // The second round reads the layout the first round saved, so what the designer writes must also
  // read without warnings.
  for (int volta = 0; volta < 2; ++volta) {
    SCOPED_TRACE(volta == 0 ? "the layout as written" : "the layout the designer saved");
    // Cleared by hand because the static list outlives each TMensagens.
    TMensagens::Ditas().clear();
    std::unique_ptr<TfrmDesignerRelatorio> janela;
    {
      const TMensagens mensagens;
      janela = Janela(layout);
    }
    // Neither the properties' types nor the engine's word on every item it
    // reads reach standard error.
    for (const QString& mensagem : TMensagens::Ditas()) {
      EXPECT_FALSE(mensagem.contains(QLatin1String("INCOMPATIBLE"))) << mensagem.toStdString();
      EXPECT_FALSE(mensagem.contains(QLatin1String("Encountered unknown node")))
          << mensagem.toStdString();
    }
    EXPECT_FALSE(janela->Modificado());
    std::map<QString, KPropertySet*> itens;
    // Collects each report item's property set by name from every section's view, skipping the
    // scenes' other graphics items.
    for (QGraphicsView* secao : janela->Designer().findChildren<QGraphicsView*>()) {
      for (QGraphicsItem* item : secao->scene()->items()) {
        if (auto* relatorio = dynamic_cast<KReportItemBase*>(item)) {
          itens[relatorio->entityName()] = relatorio->propertySet();
        }
      }
    }
    ASSERT_EQ(itens.count(QStringLiteral("campo_total")), 1U);
    ASSERT_EQ(itens.count(QStringLiteral("campo_filial")), 1U);
    // can-grow="1" and word-wrap="true" in the layout both arrive as true, while campo_filial,
    // which sets neither, reads false.
    EXPECT_EQ((*itens[QStringLiteral("campo_total")])["can-grow"].value(), QVariant(true));
    EXPECT_EQ((*itens[QStringLiteral("campo_total")])["word-wrap"].value(), QVariant(true));
    EXPECT_EQ((*itens[QStringLiteral("campo_filial")])["can-grow"].value(), QVariant(false));
    ASSERT_TRUE(janela->Salvar());
    // The saved text becomes the input of the next round.
    layout = salvos.back();
    QDomDocument documento;
    ASSERT_TRUE(documento.setContent(QString::fromStdString(layout)));
    // The four fields are campo_filial, campo_total, campo_documento and campo_pagina. Each must
    // write both attributes, "1" only for campo_total, so word-wrap="true" comes back as "1".
    const QDomNodeList campos = documento.elementsByTagName(QStringLiteral("report:field"));
    int vistos = 0;
    for (int i = 0; i < campos.size(); ++i) {
      const QDomElement campo = campos.at(i).toElement();
      const bool total =
          campo.attribute(QStringLiteral("report:name")) == QLatin1String("campo_total");
      EXPECT_EQ(campo.attribute(QStringLiteral("report:can-grow")),
                total ? QStringLiteral("1") : QStringLiteral("0"));
      EXPECT_EQ(campo.attribute(QStringLiteral("report:word-wrap")),
                total ? QStringLiteral("1") : QStringLiteral("0"));
      vistos += total ? 1 : 0;
    }
    // campo_total is met exactly once among the saved fields.
    EXPECT_EQ(vistos, 1);
  }
}

// The scene of the section holding the item named `nome`, and the item.
std::pair<QGraphicsView*, QGraphicsItem*> Item(TfrmDesignerRelatorio& janela, const QString& nome) {
  // Sections are searched in the order findChildren returns their views, and the first item with
  // the name wins. {nullptr, nullptr} means no item has it.
  for (QGraphicsView* secao : janela.Designer().findChildren<QGraphicsView*>()) {
    for (QGraphicsItem* item : secao->scene()->items()) {
      const auto* relatorio = dynamic_cast<KReportItemBase*>(item);
      if (relatorio && relatorio->entityName() == nome) {
        return {secao, item};
      }
    }
  }
  return {nullptr, nullptr};
}

TEST_F(DesignerIdaVoltaTest, AnItemEditedOrInsertedChangesThatItemOnly) {
  const std::string original = LayoutTodosItens();
  const TLayoutLido antes = Ler(original);
  const auto janela = Janela(original);
  // The mouse drag needs a shown, exposed window.
  janela->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(janela.get()));

  // A new line in the page header, through the toolbox, dragged by the user.
  auto [cabecalho, linha] = Item(*janela, QStringLiteral("linha_cabecalho"));
  ASSERT_NE(cabecalho, nullptr) << "the page header's line keeps its name in the designer";
  // Triggering the line action arms an insertion. The press, move and release in the page header's
  // viewport, from x 200 to 400 at y 36, draw the new line there.
  for (QAction* acao : janela->CaixaItens().actions()) {
    if (acao->objectName() == QLatin1String("org.kde.kreport.line")) {
      acao->trigger();
    }
  }
  // Right of the label, above the line that is there.
  QTest::mousePress(cabecalho->viewport(), Qt::LeftButton, {}, {200, 36});
  QTest::mouseMove(cabecalho->viewport(), {400, 36});
  QTest::mouseRelease(cabecalho->viewport(), Qt::LeftButton, {}, {400, 36});

  // A label's caption, through its properties.
  auto [secaoRotulo, rotulo] = Item(*janela, QStringLiteral("rotulo_documento"));
  ASSERT_NE(rotulo, nullptr);
  auto* itemRotulo = dynamic_cast<KReportItemBase*>(rotulo);
  (*itemRotulo->propertySet())["caption"].setValue(QStringLiteral("Nº do documento"));
  EXPECT_TRUE(janela->Modificado());

  // A field moved through its properties, in the layout's unit (cm):
  // what the user set is saved, not the place it had.
  auto [secaoTotal, total] = Item(*janela, QStringLiteral("campo_total"));
  ASSERT_NE(total, nullptr);
  (*dynamic_cast<KReportItemBase*>(total)->propertySet())["position"].setValue(QPointF(5.0, 0.03));

  ASSERT_TRUE(janela->Salvar());
  ASSERT_EQ(salvos.size(), 1U);
  const TLayoutLido depois = Ler(salvos[0]);
  // campo_total is skipped because its x changed. rotulo_documento is not, since its caption is
  // not among the compared attributes, and the new line passes as an extra item.
  EsperarMantido(antes, depois, {QStringLiteral("campo_total")});
  const QString xTotal =
      depois.itens.at(QStringLiteral("campo_total")).atributos.at(QStringLiteral("svg:x"));
  ASSERT_TRUE(xTotal.endsWith(QLatin1String("pt"))) << xTotal.toStdString();
  // The saved x is in points: 5 cm × 72 / 2.54 ≈ 141.73 pt, checked to within 0.01.
  EXPECT_NEAR(xTotal.chopped(2).toDouble(), 5.0 * 72 / 2.54, 0.01) << xTotal.toStdString();
  // The width, untouched, is still written as the layout gave it.
  EXPECT_EQ(
      depois.itens.at(QStringLiteral("campo_total")).atributos.at(QStringLiteral("svg:width")),
      QStringLiteral("4.13cm"));
  EXPECT_EQ(depois.itens.size(), antes.itens.size() + 1) << salvos[0];
  // The page header had rotulo_documento and linha_cabecalho; the drawn line makes 3.
  EXPECT_EQ(depois.itensPorSecao.at(QStringLiteral("header-page-any")), 3);
  // The caption is checked in the raw text because Ler does not keep it.
  EXPECT_NE(salvos[0].find("report:caption=\"Nº do documento\""), std::string::npos);
  janela->hide();
}

}  // namespace
}  // namespace vx::ui
