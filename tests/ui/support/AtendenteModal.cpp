/*
 * These helpers answer modal windows from inside the event loop their exec() runs. TAtendenteModal
 * polls every 5 ms and hands each newly active modal to the next queued action. It remembers the
 * one it last answered, so a widget that is still closing is not answered twice. TVigiaModal polls
 * every 50 ms; once the same modal has stayed active past its limit, it fails the test and closes
 * that modal. ClicarBotao clicks a visible button by exact text. When no button matches, it
 * reports the captions present and closes the dialog so the blocked exec() returns.
 */
#include "support/AtendenteModal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

namespace vx::ui::teste {

QAbstractButton* BotaoPorCaption(QWidget& dialogo, const QString& caption) {
  for (QAbstractButton* botao : dialogo.findChildren<QAbstractButton*>()) {
    // Hidden buttons are skipped, so a caption shared with a hidden button still finds the visible
    // one.
    if (botao->text() == caption && botao->isVisible())
      return botao;
  }
  return nullptr;
}

void FecharModal(QWidget& widget) {
  if (auto* dialogo = qobject_cast<QDialog*>(&widget)) {
    dialogo->done(0);
  } else {
    widget.hide();
  }
}

void ClicarBotao(QWidget& dialogo, const QString& caption) {
  if (QAbstractButton* botao = BotaoPorCaption(dialogo, caption)) {
    botao->click();
    return;
  }
  QStringList existentes;
  for (QAbstractButton* botao : dialogo.findChildren<QAbstractButton*>()) {
    existentes << botao->text();
  }
  ADD_FAILURE() << "no button \"" << caption.toStdString()
                << "\" on the dialog; it has: " << existentes.join(" | ").toStdString();
  FecharModal(dialogo);
}

TAtendenteModal::TAtendenteModal() {
  timer_.setInterval(5);
  connect(&timer_, &QTimer::timeout, this, &TAtendenteModal::Verificar);
  timer_.start();
}

TAtendenteModal::~TAtendenteModal() {
  timer_.stop();
  EXPECT_TRUE(acoes_.empty()) << acoes_.size() << " modal answer(s) never used";
}

void TAtendenteModal::Quando(Acao acao) {
  acoes_.push_back(std::move(acao));
}

void TAtendenteModal::Clicar(const QString& caption) {
  Quando([caption](QWidget& dialogo) { ClicarBotao(dialogo, caption); });
}

void TAtendenteModal::Verificar() {
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || acoes_.empty() || !modal->isVisible())
    return;
  if (modal == ultimo_)
    return;  // already answered, still closing
  ultimo_ = modal;
  QPointer<QWidget> guarda(modal);
  Acao acao = std::move(acoes_.front());
  acoes_.pop_front();
  ++atendidos_;
  acao(*modal);
  // The action may close or delete the modal; the guard detects both, and clearing ultimo_ lets a
  // later modal that reuses the same address still be answered.
  if (guarda.isNull() || !guarda->isVisible())
    ultimo_ = nullptr;
}

TVigiaModal::TVigiaModal(std::chrono::milliseconds limite) : limite_(limite) {
  timer_.setInterval(50);
  connect(&timer_, &QTimer::timeout, this, &TVigiaModal::Verificar);
  timer_.start();
}

void TVigiaModal::Verificar() {
  QWidget* modal = QApplication::activeModalWidget();
  // Any change of active modal, including to none, restarts the clock, so the limit counts from
  // when this modal was first seen.
  if (modal != visto_) {
    visto_ = modal;
    desde_ = std::chrono::steady_clock::now();
    return;
  }
  if (!modal || std::chrono::steady_clock::now() - desde_ < limite_)
    return;
  ADD_FAILURE() << "a modal " << modal->metaObject()->className() << " (\""
                << modal->windowTitle().toStdString()
                << "\") was left open; closed by the watchdog";
  visto_ = nullptr;
  FecharModal(*modal);
}

}  // namespace vx::ui::teste
