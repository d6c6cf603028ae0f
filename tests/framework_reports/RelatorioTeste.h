#pragma once

// What the report tests share: one QApplication on Qt's offscreen platform
// for the whole program, a watchdog that closes any modal box the engine
// opens (and says so, failing the test), and layouts built in the test
// (LayoutTeste.h).

#include "LayoutTeste.h"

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

// The texts of every text box of the document, page by page, in the order
// the engine placed them.
QStringList TextosDasCaixas(const ORODocument& documento);

}  // namespace vx::test
