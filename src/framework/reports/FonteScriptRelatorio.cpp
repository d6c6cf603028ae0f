/*
 * Builds the script text handed to KReport and rewrites a copy of the layout before a render.
 * Preludio binds each report function to a global and defines two guards: kGuarda evaluates code
 * text, and kImprimir formats the guard's result under a mask; scriptCode runs a script behind
 * that prelude. ProtegerExpressoes drops hidden components, turns text items into fields and
 * rewrites each field's source into a kImprimir call, carrying can-grow and word-wrap as comment
 * marks. After the pre-renderer has built its items from that layout, PrepararItens reads the
 * marks and sets the Boolean properties.
 */
#include "vxframework/reports/FonteScriptRelatorio.h"

#include "vxframework/reports/CamposRelatorio.h"
#include "vxframework/reports/FormatoRelatorio.h"
#include "vxframework/reports/FuncoesRelatorio.h"
#include "vxframework/reports/MotorRelatorio.h"
#include "vxframework/reports/ScriptLayout.h"

#include <KPropertySet>
#include <KReport3/KReportDocument>
#include <KReport3/KReportItemBase>
#include <KReport3/KReportPreRenderer>
#include <KReport3/KReportSectionData>

#include <QDomElement>
#include <QDomNodeList>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <utility>
#include <vector>

namespace vx::framework {

namespace {

const QString kGuarda = QStringLiteral("vxAvaliar");
const QString kImprimir = QStringLiteral("vxImprimir");
const QString kFonte = QStringLiteral("report:item-data-source");
const QString kValor = QStringLiteral("report:value");
// The marks of a field that grows and wraps, in its expression: the engine
// reads the attributes as text into Boolean properties (and warns).
const QString kCresce = QStringLiteral("/*vx:can-grow*/");
const QString kQuebra = QStringLiteral("/*vx:word-wrap*/");

// A JavaScript string literal of `texto`.
QString Literal(const QString& texto) {
  const QByteArray json = QJsonDocument(QJsonArray{texto}).toJson(QJsonDocument::Compact);
  // Encoding a one-element JSON array and cutting off its brackets leaves a double-quoted, escaped
  // string that JavaScript also reads: a"b becomes ["a\"b"], then "a\"b".
  return QString::fromUtf8(json.mid(1, json.size() - 2));
}

}  // namespace

QString TFonteScriptRelatorio::Preludio() {
  const QString objeto = QString::fromLatin1(kObjetoFuncoes);
  QString codigo;
  for (const auto& funcao : FuncoesRelatorio()) {
    const QString nome = QString::fromUtf8(funcao.Nome.data(), int(funcao.Nome.size()));
    // %1 appears twice, so each global has the same name as the member it is bound to.
    codigo += QStringLiteral("var %1 = %2.%1;\n").arg(nome, objeto);
  }
  // The spelling of the declarations the designer shows calls them too.
  for (const auto& [grafia, nome] : FuncoesComOutraGrafia()) {
    codigo += QStringLiteral("var %1 = %2.%3;\n")
                  .arg(QString::fromUtf8(grafia.data(), int(grafia.size())), objeto,
                       QString::fromUtf8(nome.data(), int(nome.size())));
  }
  // Looked up at the call: a pre-render without rows has no such object.
  codigo += QStringLiteral("function Campo(nome) { return %1.Campo(nome); }\n")
                .arg(QString::fromLatin1(kObjetoCampos));
  // The code is only parsed inside eval, so a syntax error is caught here like a run-time one. The
  // error goes to ErroScript and the result is ''; undefined or null also become ''.
  codigo += QStringLiteral(
                "function %1(codigo) {\n"
                "  try {\n"
                "    var v = (0, eval)(codigo);\n"
                "    return v === undefined || v === null ? '' : v;\n"
                "  }\n"
                "  catch (e) { %2.ErroScript(String(e)); return ''; }\n"
                "}\n")
                .arg(kGuarda, objeto);
  // The try here also catches an error thrown by Formatar itself.
  codigo += QStringLiteral(
                "function %1(codigo, mascara) {\n"
                "  try { return %2.Formatar(%3(codigo), mascara); }\n"
                "  catch (e) { %2.ErroScript(String(e)); return ''; }\n"
                "}\n")
                .arg(kImprimir, objeto, kGuarda);
  return codigo;
}

QString TFonteScriptRelatorio::scriptCode(const QString& script) const {
  const QString objeto = QString::fromLatin1(kObjetoFuncoes);
  // An indirect eval runs the code in the global scope: its functions and
  // variables are the script's, as if it were not wrapped.
  return Preludio() +
         QStringLiteral("try { (0, eval)(%1); } catch (e) { %2.ErroScript(String(e)); }\n")
             .arg(Literal(fScripts.value(script)), objeto);
}

namespace {

bool Oculto(const QDomElement& elemento) {
  // Only the exact text "0" hides; a missing attribute or any other value leaves the element
  // shown.
  return elemento.attribute(QString::fromLatin1(kAtributoVisivel)) == QLatin1String("0");
}

// What the layout says of a Boolean attribute, the attribute taken off.
bool TirarBooleano(QDomElement& item, const QString& atributo) {
  // The value is trimmed and lower-cased, so "True " and "1" count as true; a missing attribute
  // reads as empty and gives false.
  const QString valor = item.attribute(atributo).trimmed().toLower();
  item.removeAttribute(atributo);
  return valor == QLatin1String("true") || valor == QLatin1String("1");
}

// The items of a section, hidden ones removed; a hidden section loses them
// all and its height.
void OcultarComponentes(QDomElement& layout) {
  const QDomNodeList secoes = layout.elementsByTagName(QStringLiteral("report:section"));
  for (int i = 0; i < secoes.size(); ++i) {
    QDomElement secao = secoes.at(i).toElement();
    const bool oculta = Oculto(secao);
    // Items are gathered first and removed afterwards, because a removed item has no next sibling
    // and the walk would end early.
    std::vector<QDomElement> sair;
    for (QDomElement item = secao.firstChildElement(); !item.isNull();
         item = item.nextSiblingElement()) {
      if (oculta || Oculto(item)) {
        sair.push_back(item);
      }
    }
    for (QDomElement& item : sair) {
      secao.removeChild(item);
    }
    if (oculta) {
      // Zero height, so the emptied section takes no room.
      secao.setAttribute(QStringLiteral("svg:height"), QStringLiteral("0pt"));
    }
  }
}

void PrepararCampo(QDomElement& item, bool cresce, bool quebra) {
  const QString nome = item.attribute(QStringLiteral("report:name"));
  const QString mascara = item.attribute(QString::fromLatin1(kAtributoMascara));
  try {
    // A bad mask throws before anything on the item is rewritten.
    ValidarMascara(mascara);
  } catch (const EMascaraInvalida& erro) {
    throw ERelatorio("Componente " + nome.toStdString() + ": " + erro.what());
  }
  const QString fonte = item.attribute(kFonte);
  if (fonte.isEmpty()) {
    // Bound to nothing: its fixed value, under its mask.
    const QString valor = item.attribute(kValor);
    // The fixed value is formatted once, here, instead of at each record.
    item.setAttribute(kValor, FormatarValor(valor, mascara));
  } else {
    // "=x" keeps its code x, and a column name c becomes Campo("c"). For example, the source Total
    // with no mask becomes =vxImprimir("Campo(\"Total\")", ""), with any marks appended after the
    // call.
    const QString codigo = fonte.startsWith(QLatin1Char('='))
                               ? fonte.mid(1)
                               : QStringLiteral("Campo(%1)").arg(Literal(fonte));
    item.setAttribute(kFonte, QStringLiteral("=%1(%2, %3)%4%5")
                                  .arg(kImprimir, Literal(codigo), Literal(mascara),
                                       cresce ? kCresce : QString(), quebra ? kQuebra : QString()));
    return;
  }
  // Only unbound fields get here. Their already-formatted value is quoted twice: the inner literal
  // is code whose eval yields the text, and the outer one hands that code to the guard.
  if (cresce || quebra) {
    // The marks need an expression: the fixed value becomes one.
    item.setAttribute(kFonte, QStringLiteral("=%1(%2, '')%3%4")
                                  .arg(kImprimir, Literal(Literal(item.attribute(kValor))),
                                       cresce ? kCresce : QString(), quebra ? kQuebra : QString()));
  }
}

}  // namespace

void ProtegerExpressoes(QDomElement& layout) {
  // Hidden components are removed first, so they are neither converted nor checked for their
  // masks.
  OcultarComponentes(layout);
  // A text item becomes a field that grows and wraps.
  std::vector<QDomElement> memos;
  // The memos are collected before any tag is renamed, so the renaming does not act on the list
  // being walked.
  const QDomNodeList textos = layout.elementsByTagName(QStringLiteral("report:text"));
  for (int i = 0; i < textos.size(); ++i) {
    memos.push_back(textos.at(i).toElement());
  }
  for (QDomElement& memo : memos) {
    memo.removeAttribute(QStringLiteral("report:bottom-padding"));
    memo.setTagName(QStringLiteral("report:field"));
    memo.setAttribute(QStringLiteral("report:can-grow"), QStringLiteral("true"));
    memo.setAttribute(QStringLiteral("report:word-wrap"), QStringLiteral("true"));
  }
  // Queried after the renaming, so the former memos are prepared too, with can-grow and word-wrap
  // both read back as true.
  const QDomNodeList campos = layout.elementsByTagName(QStringLiteral("report:field"));
  for (int i = 0; i < campos.size(); ++i) {
    QDomElement item = campos.at(i).toElement();
    // Both attributes come off every field, whatever their value, so the engine never reads them
    // as text.
    const bool cresce = TirarBooleano(item, QStringLiteral("report:can-grow"));
    const bool quebra = TirarBooleano(item, QStringLiteral("report:word-wrap"));
    PrepararCampo(item, cresce, quebra);
  }
}

void PrepararItens(const KReportPreRenderer& preRenderizador) {
  const KReportDocument* documento = preRenderizador.reportData();
  // A pre-renderer without a document has no items to set.
  if (documento == nullptr) {
    return;
  }
  for (KReportSectionData* secao : documento->sections()) {
    for (KReportItemBase* item : secao->objects()) {
      const QString fonte = item->itemDataSource();
      for (const auto& [marca, propriedade] :
           {std::pair{kCresce, QByteArrayLiteral("can-grow")},
            std::pair{kQuebra, QByteArrayLiteral("word-wrap")}}) {
        // A property is set only when its mark is in the source and the item has that property;
        // the marks stay in the expression, where JavaScript reads them as comments.
        if (fonte.contains(marca) && item->propertySet()->contains(propriedade)) {
          item->propertySet()->property(propriedade).setValue(true);
        }
      }
    }
  }
}

}  // namespace vx::framework
