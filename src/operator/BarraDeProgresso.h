#pragma once

#include "vxframework/platform/Evolucao.h"

#include <ostream>
#include <string>

namespace vx::operador {

// A progress bar on standard error for commands that walk many rows:
//   "log list [##########          ]  512/1024"
// redrawn in place (carriage return) when the shown share changes, and wiped
// when the bar goes. An inactive bar draws nothing: only a terminal gets one.
class TBarraDeProgresso : public TEvolucao {
 public:
  TBarraDeProgresso(std::ostream& err, bool ativa, std::string rotulo);
  ~TBarraDeProgresso() override;
  TBarraDeProgresso(const TBarraDeProgresso&) = delete;
  TBarraDeProgresso& operator=(const TBarraDeProgresso&) = delete;

  void SetMin(int value) override;
  void SetMax(int value) override;
  void SetPosition(int value) override;
  void StepBy(int delta) override;

  // True when standard error is a terminal.
  static bool StderrNoTerminal();

  static constexpr int kLargura = 30;

 private:
  void Desenhar();

  std::ostream& ferr;
  bool fativa;
  std::string frotulo;
  int fmin = 0;
  int fmax = 0;
  int fposicao = 0;
  int fdesenhado = -1;  // filled cells last drawn
  bool fvisivel = false;
};

}  // namespace vx::operador
