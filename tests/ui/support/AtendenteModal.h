#pragma once

// Modal dialogs in widget tests: exec() blocks the test, so the answer is
// given from the event loop the dialog runs. TAtendenteModal runs queued
// actions, one per modal widget as each appears; the watchdog (TVigiaModal,
// started by the tests' main) fails the running test and closes any modal
// widget left open too long, so a missing answer never hangs the run.

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>

class QAbstractButton;
class QWidget;

namespace vx::ui::teste {

// The buttons of a dialog whose text (with its "&") is `caption`.
QAbstractButton* BotaoPorCaption(QWidget& dialogo, const QString& caption);
// Clicks the button of that caption; a missing button fails the test and
// closes the dialog.
void ClicarBotao(QWidget& dialogo, const QString& caption);
// Closes a modal widget whatever it is (a QDialog is ended with result 0).
void FecharModal(QWidget& widget);

class TAtendenteModal : public QObject {
 public:
  using Acao = std::function<void(QWidget&)>;
  TAtendenteModal();
  ~TAtendenteModal() override;

  // The action for the next modal widget that appears.
  void Quando(Acao acao);
  // Shortcut: click the button of this caption on the next modal widget.
  void Clicar(const QString& caption);
  int Atendidos() const { return atendidos_; }
  bool Pendente() const { return !acoes_.empty(); }

 private:
  void Verificar();

  QTimer timer_;
  std::deque<Acao> acoes_;
  QWidget* ultimo_ = nullptr;
  int atendidos_ = 0;
};

class TVigiaModal : public QObject {
 public:
  explicit TVigiaModal(std::chrono::milliseconds limite);

 private:
  void Verificar();

  QTimer timer_;
  std::chrono::milliseconds limite_;
  QWidget* visto_ = nullptr;
  std::chrono::steady_clock::time_point desde_;
};

}  // namespace vx::ui::teste
