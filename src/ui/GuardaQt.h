#pragma once

// The one guard of every entry point from Qt into our code (a slot, an event
// handler, a timer callback): no exception may cross Qt's event loop, so an
// error stops here and is shown as an error box through the translation
// component's dialogs. EAbortSilencioso ends the work without a message.
//
// The message is shown as it stands: an error's text was translated where it
// was raised, so it is never looked up again (it would come back "#...#" in
// another language and be logged as an unknown Portuguese term).

#include <exception>
#include <memory>
#include <string>

namespace vx::framework {
class TVXLinguas;
}

namespace vx::ui {

// Shows `mensagem` in an error box, untranslated, through `linguas` (a
// component that translates nothing when none is given). Never throws.
void MostrarErro(framework::TVXLinguas* linguas, const std::string& mensagem) noexcept;

// The error being handled, shown. Call only inside a catch block.
void MostrarErroAtual(framework::TVXLinguas* linguas) noexcept;

// Runs `acao`; an error it raises is shown and the function returns false.
template <class F>
bool ProtegerEntrada(framework::TVXLinguas* linguas, F&& acao) noexcept {
  try {
    acao();
    return true;
  } catch (...) {
    MostrarErroAtual(linguas);
  }
  return false;
}

}  // namespace vx::ui
