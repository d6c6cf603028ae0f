#pragma once

// The term list of one language: search keys of Portuguese texts, each with
// its translation, read from the term list file.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::framework {

class TListaTermos {
 public:
  // The term list file of a list folder.
  static constexpr std::string_view kNomeArquivo = "orvalis-todos.lng";

  // Empties the list and reads the file's entries for the language (stored
  // in upper case). The file is read line by line, each line trimmed and
  // empty ones skipped, split at its first "=" into a trimmed name and
  // value: "?" makes the value the current key; the language's own line
  // adds the current key with the value; any other line is skipped. False,
  // and the list left empty, when the file cannot be read.
  bool Carregar(const std::filesystem::path& arquivo, std::string_view idioma);

  // Empties the list; the language stays.
  void Limpar() { termos_.clear(); }
  // Adds a key with its translation; a key added twice is kept twice.
  void Adicionar(std::string chave, std::string traducao);

  // The translation of a key (letter case ignored), or none.
  std::optional<std::string_view> Buscar(std::string_view chave) const;

  const std::string& Idioma() const { return fIdioma; }
  std::size_t Count() const { return termos_.size(); }

 private:
  struct Termo {
    std::string comparacao;  // the key in upper case
    std::string chave;
    std::string traducao;
  };
  std::vector<Termo> termos_;  // sorted by comparacao
  std::string fIdioma;
};

}  // namespace vx::framework
