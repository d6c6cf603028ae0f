#pragma once

// For the mains of the widget tests.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>

namespace vx::test {

// Before the program ends, the event loop runs a little: an animation whose
// widget went during a test (the fade of a line edit's clear button) stops
// at its next tick and deletes itself later, which needs the loop. Without
// it the animation outlives the run and the leak checker counts it.
inline void TerminarAnimacoes() {
  QElapsedTimer relogio;
  relogio.start();
  while (relogio.elapsed() < 60) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace vx::test
