#pragma once

// The code of a layout's scripts, handed to the report engine with a
// prelude that lets the script call our report functions by their bare
// names and that sends every script failure to the functions' error handler
// (the engine would otherwise open a message box of its own).

#include <KReport3/KReportScriptSource>

#include <QMap>
#include <QString>
#include <QStringList>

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

// Hands every expression of the layout's fields and text items ("=...") to
// the prelude's guard as text, so that one that does not compile or fails
// gives an empty text and its error goes to the handler. The engine
// evaluates a field's expression twice for each section it draws (once to
// measure it): a question asked by an expression is asked twice, so ask it
// in the script, which runs once.
void ProtegerExpressoes(QDomElement& layout);

}  // namespace vx::framework
