// The desk's window over a DeskFixture: made for a controller and shown, gone
// before the fixture's database, its children found by name, and a search
// dialog answered from the dialog's own event loop.
#pragma once

#include "DeskFixture.h"
#include "JanelaDesk.h"
#include "ui/FrmPesquisar.h"
#include "vxframework/services/VXDialogos.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>

#include <exception>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace vx::test {

// Clicks `botao`, which opens a search dialog, and answers the dialog with
// `acao` from its event loop; a dialog `acao` leaves open is cancelled. A modal
// window left open 20 s is closed and fails the test, so a missing answer never
// hangs the run. Returns how many search dialogs were answered (0 or 1).
inline int AtenderPesquisa(QWidget& botao, const std::function<void(ui::TfrmPesquisar&)>& acao) {
  int atendidos = 0;
  QElapsedTimer relogio;
  relogio.start();
  QTimer vigia;
  vigia.setInterval(20);
  QObject::connect(&vigia, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) {
      return;
    }
    auto* dialogo = dynamic_cast<ui::TfrmPesquisar*>(modal);
    if (dialogo != nullptr && atendidos == 0) {
      ++atendidos;
      try {
        acao(*dialogo);
      } catch (const std::exception& erro) {
        ADD_FAILURE() << "the search dialog failed: " << erro.what();
      }
      if (dialogo->isVisible()) {
        dialogo->reject();
      }
    } else if (relogio.elapsed() > 20000) {
      ADD_FAILURE() << "a modal window was left open";
      modal->close();
    }
  });
  vigia.start();
  QTest::mouseClick(&botao, Qt::LeftButton);
  vigia.stop();
  return atendidos;
}

class JanelaDeskFixture : public DeskFixture {
 protected:
  void TearDown() override {
    janela_.reset();
    DeskFixture::TearDown();
  }

  desk::TJanelaDesk& Janela(desk::TControladorDesk& controlador) {
    janela_ = std::make_unique<desk::TJanelaDesk>(controlador, UltimoContexto().Linguas());
    janela_->show();
    return *janela_;
  }

  template <class W>
  W* Achar(const char* nome) {
    auto* widget = janela_->findChild<W*>(nome);
    EXPECT_NE(widget, nullptr) << nome;
    return widget;
  }

  void Clicar(const char* nome) {
    auto* botao = Achar<QPushButton>(nome);
    ASSERT_NE(botao, nullptr);
    ASSERT_TRUE(botao->isEnabled()) << nome;
    QTest::mouseClick(botao, Qt::LeftButton);
  }

  framework::TDialogosRoteiro dialogos_;
  std::unique_ptr<desk::TJanelaDesk> janela_;
};

// The window over the sample's documents once a cycle has run against a
// simulator that knows the branch's AT&M account, so the log has rows.
class JanelaCicloFixture : public JanelaDeskFixture {
 protected:
  void SetUp() override {
    DeskFixture::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    StartSimulator(std::chrono::milliseconds(0), "transportadora;senha;ATM-1\n");
    Generate(6);
    Configure();
    ASSERT_EQ(RunOnce(spool_), 0) << lastStderr_;
  }
};

}  // namespace vx::test
