// The desk's report tests: one QApplication for the whole run, on the
// offscreen platform unless the caller chose another, and a watchdog that
// closes any modal box the report engine would open, failing the test that
// was running, so that no test hangs on one.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QtGlobal>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication aplicacao(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  QTimer vigia;
  vigia.setInterval(50);
  QObject::connect(&vigia, &QTimer::timeout, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      ADD_FAILURE() << "a modal box was opened: " << modal->windowTitle().toStdString();
      modal->close();
    }
  });
  vigia.start();
  return RUN_ALL_TESTS();
}
