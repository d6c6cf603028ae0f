// The widget tests' main: a QApplication for the whole run, on the offscreen
// platform unless the caller chose another (a display, for a look at them),
// and the watchdog that closes a modal dialog no test answered.

#include "support/AnimacoesQt.h"
#include "support/AtendenteModal.h"

#include <QApplication>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <chrono>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication aplicacao(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  vx::ui::teste::TVigiaModal vigia(std::chrono::seconds(30));
  const int resultado = RUN_ALL_TESTS();
  vx::test::TerminarAnimacoes();
  return resultado;
}
