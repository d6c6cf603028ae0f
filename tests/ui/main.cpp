// The widget tests' main: a QApplication for the whole run, on the offscreen
// platform unless the caller chose another (a display, for a look at them),
// and the watchdog that closes a modal dialog no test answered.

#include "support/AtendenteModal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <chrono>

namespace {

// Before the program ends, the event loop runs a little: an animation whose
// widget went during a test (the fade of a line edit's clear button) stops
// at its next tick and deletes itself later, which needs the loop. Without
// it the animation outlives the run and the leak checker counts it.
void TerminarAnimacoes() {
  QElapsedTimer relogio;
  relogio.start();
  while (relogio.elapsed() < 60) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication aplicacao(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  vx::ui::teste::TVigiaModal vigia(std::chrono::seconds(30));
  const int resultado = RUN_ALL_TESTS();
  TerminarAnimacoes();
  return resultado;
}
