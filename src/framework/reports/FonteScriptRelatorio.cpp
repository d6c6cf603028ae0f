#include "framework/reports/FonteScriptRelatorio.h"

#include "framework/reports/CamposRelatorio.h"
#include "framework/reports/FuncoesRelatorio.h"

#include <QDomElement>
#include <QDomNodeList>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace vx::framework {

namespace {

const QString kGuarda = QStringLiteral("vxAvaliar");

// A JavaScript string literal of `texto`.
QString Literal(const QString& texto) {
  const QByteArray json = QJsonDocument(QJsonArray{texto}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(json.mid(1, json.size() - 2));
}

}  // namespace

QString TFonteScriptRelatorio::Preludio() {
  const QString objeto = QString::fromLatin1(kObjetoFuncoes);
  QString codigo;
  for (const auto& funcao : FuncoesRelatorio()) {
    const QString nome = QString::fromUtf8(funcao.Nome.data(), int(funcao.Nome.size()));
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
  codigo += QStringLiteral(
                "function %1(codigo) {\n"
                "  try {\n"
                "    var v = (0, eval)(codigo);\n"
                "    return v === undefined || v === null ? '' : v;\n"
                "  }\n"
                "  catch (e) { %2.ErroScript(String(e)); return ''; }\n"
                "}\n")
                .arg(kGuarda, objeto);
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

void ProtegerExpressoes(QDomElement& layout) {
  const QString atributo = QStringLiteral("report:item-data-source");
  for (const QString& marca : {QStringLiteral("report:field"), QStringLiteral("report:text")}) {
    const QDomNodeList itens = layout.elementsByTagName(marca);
    for (int i = 0; i < itens.size(); ++i) {
      QDomElement item = itens.at(i).toElement();
      const QString fonte = item.attribute(atributo);
      if (fonte.startsWith(QLatin1Char('='))) {
        item.setAttribute(atributo, QStringLiteral("=%1(%2)").arg(kGuarda, Literal(fonte.mid(1))));
      }
    }
  }
}

}  // namespace vx::framework
