#pragma once

// What the report tests share: one QApplication on Qt's offscreen platform
// for the whole program, a watchdog that closes any modal box the engine
// opens (and says so, failing the test), and layouts built in the test.

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <string>
#include <vector>

class ORODocument;

namespace vx::test {

// Closes every modal widget that shows up while it lives and keeps their
// titles and texts, so that a test fails instead of hanging.
class TVigiaModal {
 public:
  TVigiaModal();
  ~TVigiaModal();
  const QStringList& Fechados() const { return fFechados; }

 private:
  QTimer fTimer;
  QStringList fFechados;
};

// A field of a layout: its place on the detail section and its expression
// or column ("=..." is evaluated by the script engine).
struct TCampoLayout {
  QString fonte;
  double xCm = 0.5;
  double yCm = 0.2;
  double larguraCm = 18.0;
};

// A portrait A4 layout with one detail section holding the fields, the
// detail sorted by `ordenarPor` when given (descending when it begins with
// "-"), the script `script` named when
// given.
QString Layout(const std::vector<TCampoLayout>& campos, const QString& script = {},
               const QString& ordenarPor = {});

// The texts of every text box of the document, page by page, in the order
// the engine placed them.
QStringList TextosDasCaixas(const ORODocument& documento);

}  // namespace vx::test
