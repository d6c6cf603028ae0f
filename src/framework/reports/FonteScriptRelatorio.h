#pragma once

// The code of a layout's scripts, handed to the report engine with a
// prelude that lets the script call our report functions by their bare
// names and that sends every script failure to the functions' error handler
// (the engine would otherwise open a message box of its own).

#include <KReport3/KReportScriptSource>

#include <QMap>
#include <QString>
#include <QStringList>

class KReportPreRenderer;
class QDomElement;

namespace vx::framework {

// The name the report functions' object is registered under.
inline constexpr const char* kObjetoFuncoes = "vxFuncoes";

class TFonteScriptRelatorio : public KReportScriptSource {
 public:
  void DefinirScript(const QString& nome, const QString& codigo) { fScripts[nome] = codigo; }

  QStringList scriptList() const override { return fScripts.keys(); }
  // The prelude and then the script's own code, run so that a syntax or
  // run-time error in it reaches the error handler.
  QString scriptCode(const QString& script) const override;

  // "var BuscaValor = vxFuncoes.BuscaValor;" ... for every function, and the
  // guard that field expressions are wrapped in.
  static QString Preludio();

 private:
  QMap<QString, QString> fScripts;
};

// Readies the layout the engine is given for a render (the copy a render
// works on; the report's own layout text is never changed here):
//   - a component hidden with SetCompVisivel (vx:visivel="0") is left out:
//     an item is removed, a section keeps no item and no height;
//   - every field prints through the framework's formats (FormatoRelatorio.h):
//     a field bound to a column, or to an expression ("=..."), prints its
//     value under its mask (vx:mascara) or, without one, in the regional
//     formats; a field bound to nothing prints its fixed value, under its
//     mask when it has one;
//   - every expression is handed to the prelude's guard as text, so that
//     one that does not compile or fails gives an empty text and its error
//     goes to the handler;
//   - a text item (memo) becomes a field that grows and wraps: the engine's
//     text item evaluates no expression and breaks lines only at line feeds
//     and then one word at a time;
//   - the engine reads "can-grow" and "word-wrap" from the layout as text
//     into Boolean properties and warns about it on standard error: they are
//     taken off the items and carried in the field's expression instead,
//     and PrepararItens sets them as Booleans.
// Throws ERelatorio naming the item whose mask is no mask.
//
// The engine evaluates a field's expression twice for each section it draws
// (once to measure it); Perguntar keeps its answers for the whole render.
void ProtegerExpressoes(QDomElement& layout);

// Sets "can-grow" and "word-wrap" of the fields ProtegerExpressoes marked,
// on the items the pre-renderer made from the layout it readied.
void PrepararItens(const KReportPreRenderer& preRenderizador);

}  // namespace vx::framework
