/*
 * Creates one QApplication for the whole test program through a gtest global environment, and
 * defines the modal watchdog and the text-box collector that the header declares. The watchdog's
 * timer fires every 20 ms from construction to destruction, so it only sees modal widgets while an
 * event loop runs. TextosDasCaixas walks each page's primitives in order and keeps only the text
 * boxes.
 */
#include "RelatorioTeste.h"

#include <KReport3/KReportRenderObjects>

#include <QMessageBox>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace vx::test {

namespace {

class AmbienteQt : public ::testing::Environment {
 public:
  void SetUp() override {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // These are static because QApplication keeps argc and argv by reference for its whole life.
    static int argc = 1;
    static char nome[] = "test_framework_reports";
    static char* argv[] = {nome, nullptr};
    aplicacao_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { aplicacao_.reset(); }

 private:
  std::unique_ptr<QApplication> aplicacao_;
};

[[maybe_unused]] ::testing::Environment* const ambiente =
    ::testing::AddGlobalTestEnvironment(new AmbienteQt);

}  // namespace

TVigiaModal::TVigiaModal() {
  fTimer.setInterval(20);
  QObject::connect(&fTimer, &QTimer::timeout, [this] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      QString texto = modal->windowTitle();
      // For a message box, the text and detailed text are appended to the title, so the recorded
      // entry says what the box reported.
      if (const auto* caixa = qobject_cast<QMessageBox*>(modal)) {
        texto += QStringLiteral(": ") + caixa->text() + QStringLiteral(" ") + caixa->detailedText();
      }
      fFechados << texto;
      modal->close();
    }
  });
  fTimer.start();
}

TVigiaModal::~TVigiaModal() {
  fTimer.stop();
}

QStringList TextosDasCaixas(const ORODocument& documento) {
  QStringList textos;
  for (int p = 0; p < documento.pageCount(); ++p) {
    const OROPage* pagina = documento.page(p);
    for (int i = 0; i < pagina->primitiveCount(); ++i) {
      if (const auto* caixa = dynamic_cast<const OROTextBox*>(pagina->primitive(i))) {
        textos << caixa->text();
      }
    }
  }
  return textos;
}

}  // namespace vx::test
