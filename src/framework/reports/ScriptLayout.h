#pragma once

// The code of a layout's script, kept in the layout file itself.
//
// The engine's design names its script and nothing more (report:script
// holds the name the host application's script source answers to); the
// code lives wherever the host keeps it. Our customised layouts are single
// files shared by every user of a site, so the code goes with them: an
// element of our own, vx:codigo-script, beside the design's elements (the
// engine and its designer pass over elements they do not know). A layout
// that carries code names the script kNomeScriptLayout unless it already
// names one, and the engine asks our script source for it under that name.

#include <QDomElement>
#include <QString>

namespace vx::framework {

inline constexpr const char* kNomeScriptLayout = "relatorio";
inline constexpr const char* kElementoCodigoScript = "vx:codigo-script";
inline constexpr const char* kNamespaceVx = "urn:vexmar:relatorio";

// Attributes of ours on the layout's items, which the engine and its
// designer pass over (each item that carries one declares kNamespaceVx):
// a component hidden by SetCompVisivel ("0"; absent or "1": shown) and a
// field's display format (SetCompMascara; FormatoRelatorio.h).
inline constexpr const char* kAtributoVisivel = "vx:visivel";
inline constexpr const char* kAtributoMascara = "vx:mascara";

// The report:content element of a layout, whether it is the document's
// root or a child of the file's kexireport element; null when there is none.
QDomElement ConteudoLayout(const QDomDocument& layout);

// The script's code the layout carries; empty when none.
QString CodigoScriptLayout(const QDomElement& conteudo);
// The name of the script the layout runs; empty when none.
QString NomeScriptLayout(const QDomElement& conteudo);
// Puts `codigo` in the layout (an empty one removes it). A layout given
// code that names no script is made to name kNomeScriptLayout, in
// JavaScript.
void GravarCodigoScriptLayout(QDomElement& conteudo, const QString& codigo);

}  // namespace vx::framework
