#pragma once

// A failure that each front end words in its own language. An error class
// that carries one keeps its English what() for the operator command, the
// service's standard error and the logs, and adds the Portuguese model of
// the user's text with its parameters: the model (the source language of
// the routines' term lists) goes through the routine's translation, and the
// parameters (values the user typed, names of files and servers) fill its
// "%s" in order, untranslated.

#include <string>
#include <utility>
#include <vector>

namespace vx {

class TMensagemTraduzivel {
 public:
  TMensagemTraduzivel(std::string modelo, std::vector<std::string> parametros)
      : modelo_(std::move(modelo)), parametros_(std::move(parametros)) {}
  virtual ~TMensagemTraduzivel() = default;

  // The Portuguese text with one "%s" per parameter.
  const std::string& Modelo() const { return modelo_; }
  const std::vector<std::string>& Parametros() const { return parametros_; }

  // The model with its parameters filled in, untranslated: the Portuguese
  // text, for a front end without a translation component.
  std::string Portugues() const {
    std::string texto;
    std::size_t parametro = 0;
    std::size_t inicio = 0;
    while (true) {
      const std::size_t marca = modelo_.find("%s", inicio);
      if (marca == std::string::npos || parametro == parametros_.size()) {
        texto.append(modelo_, inicio, std::string::npos);
        return texto;
      }
      texto.append(modelo_, inicio, marca - inicio);
      texto += parametros_[parametro++];
      inicio = marca + 2;
    }
  }

 private:
  std::string modelo_;
  std::vector<std::string> parametros_;
};

}  // namespace vx
