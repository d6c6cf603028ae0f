/*
 * Gives the variant list its bounds-checked access and converts picked values to text. Items live
 * in a vector and are returned by reference, so a reference from Add or Insert can be invalidated
 * by a later insertion.
 */
#include "vxframework/search/TiposPesquisa.h"

#include <stdexcept>

namespace vx::framework {

TIndice& TIndiceCompleto::Add() {
  return itens_.emplace_back();
}

TIndice& TIndiceCompleto::Add(std::string_view psDescricao, TFieldType poTipo) {
  return itens_.emplace_back(TIndice{std::string(psDescricao), poTipo});
}

TIndice& TIndiceCompleto::Insert(std::size_t Index) {
  // An Index equal to the size is allowed and appends the item at the end.
  if (Index > itens_.size()) {
    throw std::out_of_range("TIndiceCompleto.Insert: index " + std::to_string(Index) +
                            " beyond the " + std::to_string(itens_.size()) + " items");
  }
  return *itens_.insert(itens_.begin() + static_cast<std::ptrdiff_t>(Index), TIndice{});
}

const TIndice& TIndiceCompleto::Items(std::size_t Index) const {
  if (Index >= itens_.size()) {
    throw std::out_of_range("TIndiceCompleto.Items: no item " + std::to_string(Index) + " of " +
                            std::to_string(itens_.size()));
  }
  return itens_[Index];
}

void TIndiceCompleto::SetItems(std::size_t Index, const TIndice& item) {
  if (Index >= itens_.size()) {
    throw std::out_of_range("TIndiceCompleto.Items: no item " + std::to_string(Index) + " of " +
                            std::to_string(itens_.size()));
  }
  // Copies the two fields into the held item rather than replacing the item.
  itens_[Index].Descricao = item.Descricao;
  itens_[Index].Tipo = item.Tipo;
}

std::string TextoDoValor(const db::Value& valor) {
  // A throwaway string field named VALOR holds the value and does the conversion, so the text
  // matches what a field of the picked row reads.
  static const std::string kNome = "VALOR";
  return db::Field(kNome, db::FieldType::String, valor).AsString();
}

}  // namespace vx::framework
