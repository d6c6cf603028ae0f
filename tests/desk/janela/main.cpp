// The desk's widget tests: one QApplication for the whole run, on the
// offscreen platform unless the caller chose another. Every dialog goes to
// the tests' scripted dialogs, so nothing modal is ever shown.

#include "support/AnimacoesQt.h"

#include <QApplication>
#include <QtGlobal>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication aplicacao(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  const int resultado = RUN_ALL_TESTS();
  vx::test::TerminarAnimacoes();
  return resultado;
}
