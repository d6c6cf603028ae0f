#include "ui/GuardaQt.h"

#include "vxframework/services/VXLinguas.h"

#include <cstdio>

namespace vx::ui {

namespace {

// `texto` is looked up when `traduzir`, else shown as it stands.
void Mostrar(framework::TVXLinguas* linguas, const std::string& texto, bool traduzir) noexcept {
  try {
    std::unique_ptr<framework::TVXLinguas> local;
    if (linguas == nullptr) {
      local = std::make_unique<framework::TVXLinguas>();
      linguas = local.get();
    }
    if (traduzir) {
      linguas->Erro(texto);
    } else {
      // Never looked up ("%s" would be: it holds a letter).
      linguas->MostrarPronto(framework::TMsgDlgType::mtError, texto);
    }
  } catch (const std::exception& erro) {
    // Not even the box could be shown: the standard error output is left.
    std::fprintf(stderr, "%s\n%s\n", texto.c_str(), erro.what());
  } catch (...) {
    std::fprintf(stderr, "%s\n", texto.c_str());
  }
}

}  // namespace

void MostrarErro(framework::TVXLinguas* linguas, const std::string& mensagem) noexcept {
  Mostrar(linguas, mensagem, false);
}

void MostrarErroAtual(framework::TVXLinguas* linguas) noexcept {
  try {
    throw;
  } catch (const framework::EAbortSilencioso&) {
  } catch (const std::exception& erro) {
    MostrarErro(linguas, erro.what());
  } catch (...) {
    Mostrar(linguas, "Erro desconhecido.", true);
  }
}

}  // namespace vx::ui
