/*
 * Draws the bar on the stream given at construction. Each setter stores its value and calls
 * Desenhar, which writes only when the filled-cell count changes or the bar is full. The
 * destructor blanks the line if anything was drawn.
 */
#include "operator/BarraDeProgresso.h"

#include <algorithm>
#include <string>
#include <utility>

#include <unistd.h>

namespace vx::operador {

TBarraDeProgresso::TBarraDeProgresso(std::ostream& err, bool ativa, std::string rotulo)
    : ferr(err), fativa(ativa), frotulo(std::move(rotulo)) {}

TBarraDeProgresso::~TBarraDeProgresso() {
  if (fvisivel) {
    // The blank run is the label, the 30 cells and 30 more for the brackets and the count, so
    // later output starts on a clean line.
    ferr << '\r' << std::string(frotulo.size() + kLargura + 30, ' ') << '\r' << std::flush;
  }
}

bool TBarraDeProgresso::StderrNoTerminal() {
  return isatty(STDERR_FILENO) == 1;
}

void TBarraDeProgresso::SetMin(int value) {
  fmin = value;
  Desenhar();
}

void TBarraDeProgresso::SetMax(int value) {
  fmax = value;
  Desenhar();
}

void TBarraDeProgresso::SetPosition(int value) {
  fposicao = value;
  Desenhar();
}

void TBarraDeProgresso::StepBy(int delta) {
  fposicao += delta;
  Desenhar();
}

void TBarraDeProgresso::Desenhar() {
  // Inactive bars draw nothing, and neither does a range whose max is not above its min, which
  // also keeps the division below from dividing by zero.
  if (!fativa || fmax <= fmin) {
    return;
  }
  const int feito = std::clamp(fposicao - fmin, 0, fmax - fmin);
  // Example: with min 0, max 1024 and position 512, this gives 512*30/1024 = 15 filled cells. The
  // long long keeps feito*30 from overflowing int.
  const int cheias = static_cast<int>(static_cast<long long>(feito) * kLargura / (fmax - fmin));
  // A complete bar is always redrawn, so its final count shows even when the cell count did not
  // change.
  if (cheias == fdesenhado && feito != fmax - fmin) {
    return;
  }
  fdesenhado = cheias;
  ferr << '\r' << frotulo << " [" << std::string(static_cast<std::size_t>(cheias), '#')
       << std::string(static_cast<std::size_t>(kLargura - cheias), ' ') << "] " << feito << '/'
       << (fmax - fmin) << std::flush;
  fvisivel = true;
}

}  // namespace vx::operador
