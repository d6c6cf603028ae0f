/*
 * Checks a listing model and throws std::runtime_error with a Portuguese message at the first rule
 * it breaks. The kind text counts as missing when it holds nothing but blanks and control
 * characters.
 */
#include "queue/AtemAverbacaoEnvioModel.h"

#include <stdexcept>

namespace vx {
namespace {

// Empty once blanks and control characters are trimmed away.
bool Vazio(const std::string& texto) {
  // Every byte above the space counts as content, including each byte of a multibyte UTF-8
  // character.
  for (const char c : texto) {
    if (static_cast<unsigned char>(c) > ' ') {
      return false;
    }
  }
  return true;
}

}  // namespace

void TAtemAverbacaoEnvioModel::Validar() const {
  if (!DataInformada(FDataEmissaoInicial) || !DataInformada(FDataEmissaoFinal)) {
    throw std::runtime_error("Informe o período");
  }
  if (FDataEmissaoInicial > FDataEmissaoFinal) {
    throw std::runtime_error("Data de emissão incial é maior que a data emissão final");
  }
  // A zero limit on either side leaves that range open, so two numbers are compared only when both
  // are set.
  if (FNumNotaInicial > 0 && FNumNotaFinal > 0 && FNumNotaInicial > FNumNotaFinal) {
    throw std::runtime_error("Número da nota inicial maior que nota final");
  }
  if (FNumCarInicial > 0 && FNumCarFinal > 0 && FNumCarInicial > FNumCarFinal) {
    throw std::runtime_error("Número do carregamento inicial maior que carregamento final");
  }
  if (Vazio(FTipoAvervacao)) {
    throw std::runtime_error("Selecione um tipo e averbação");
  }
}

}  // namespace vx
