/*
 * Reads and writes the script a layout carries inside its DOM. ConteudoLayout finds the
 * report:content element, and the readers take the text of its first matching child.
 * GravarCodigoScriptLayout replaces the code element and, when no script name is set, makes
 * report:script name kNomeScriptLayout.
 */
#include "vxframework/reports/ScriptLayout.h"

#include <QDomDocument>
#include <QDomText>

namespace vx::framework {

namespace {

const QString kElementoScript = QStringLiteral("report:script");

}  // namespace

QDomElement ConteudoLayout(const QDomDocument& layout) {
  const QDomElement raiz = layout.documentElement();
  // A root that is itself report:content is used directly. Otherwise the first such child of the
  // root is used, which is a null element when there is none.
  if (raiz.tagName() == QLatin1String("report:content")) {
    return raiz;
  }
  return raiz.firstChildElement(QStringLiteral("report:content"));
}

QString CodigoScriptLayout(const QDomElement& conteudo) {
  return conteudo.firstChildElement(QString::fromLatin1(kElementoCodigoScript)).text();
}

QString NomeScriptLayout(const QDomElement& conteudo) {
  return conteudo.firstChildElement(kElementoScript).text().trimmed();
}

void GravarCodigoScriptLayout(QDomElement& conteudo, const QString& codigo) {
  const QString marca = QString::fromLatin1(kElementoCodigoScript);
  // Each pass asks again for the first match after removing one, so every earlier copy goes and at
  // most one code element remains.
  for (QDomElement velho = conteudo.firstChildElement(marca); !velho.isNull();
       velho = conteudo.firstChildElement(marca)) {
    conteudo.removeChild(velho);
  }
  // Empty code only removes the element; any script name already set stays.
  if (codigo.isEmpty()) {
    return;
  }
  QDomDocument documento = conteudo.ownerDocument();
  QDomElement elemento = documento.createElement(marca);
  elemento.setAttribute(QStringLiteral("xmlns:vx"), QString::fromLatin1(kNamespaceVx));
  elemento.appendChild(documento.createTextNode(codigo));
  conteudo.appendChild(elemento);

  // A name the layout already has is kept, and only a missing or blank name is filled in.
  if (!NomeScriptLayout(conteudo).isEmpty()) {
    return;
  }
  QDomElement script = conteudo.firstChildElement(kElementoScript);
  if (script.isNull()) {
    script = documento.createElement(kElementoScript);
    // A new report:script is placed right after report:title.
    conteudo.insertAfter(script, conteudo.firstChildElement(QStringLiteral("report:title")));
  }
  // The existing element held only blank text (its trimmed name was empty), so that text is
  // removed before the name is written.
  while (script.hasChildNodes()) {
    script.removeChild(script.firstChild());
  }
  script.setAttribute(QStringLiteral("report:script-interpreter"), QStringLiteral("javascript"));
  script.appendChild(documento.createTextNode(QString::fromLatin1(kNomeScriptLayout)));
}

}  // namespace vx::framework
