/*
 * Implements the component tree's class and name lookups and its transfer of child ownership.
 * Names are compared after MaiusculasLocal, so "tform" matches "TForm".
 */
#include "vxframework/services/VXComponentes.h"

#include "vxframework/services/VXFormatacao.h"

namespace vx::framework {

TComponente::TComponente(std::string className, std::string name,
                         std::vector<std::string> ancestrais)
    : className_(std::move(className)),
      name_(std::move(name)),
      ancestrais_(std::move(ancestrais)) {}

bool TComponente::Herda(std::string_view classe) const {
  const std::string procurada = MaiusculasLocal(classe);
  if (MaiusculasLocal(className_) == procurada) {
    return true;
  }
  for (const auto& ancestral : ancestrais_) {
    if (MaiusculasLocal(ancestral) == procurada) {
      return true;
    }
  }
  return false;
}

// Sets the owner before the pointer is moved into the vector. The returned reference stays valid
// as the vector grows, because the object itself lives on the heap.
TComponente& TComponente::Adicionar(std::unique_ptr<TComponente> componente) {
  componente->owner_ = this;
  componentes_.push_back(std::move(componente));
  return *componentes_.back();
}

TComponente& TComponente::Criar(std::string className, std::string name,
                                std::vector<std::string> ancestrais) {
  return Adicionar(
      std::make_unique<TComponente>(std::move(className), std::move(name), std::move(ancestrais)));
}

TComponente* TComponente::Buscar(std::string_view name) const {
  const std::string procurado = MaiusculasLocal(name);
  // Searches only the direct children and returns the first match.
  for (const auto& componente : componentes_) {
    if (MaiusculasLocal(componente->Name()) == procurado) {
      return componente.get();
    }
  }
  return nullptr;
}

}  // namespace vx::framework
