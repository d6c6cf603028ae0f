#pragma once

// The log of the texts the term list does not know, in one of two forms:
// entries ready to be completed by a translator and copied into the list
// (lmTranslation), or one dated line per text (lmDebugMode).

#include "vxframework/platform/Clock.h"

#include <string>
#include <string_view>
#include <vector>

namespace vx::framework {

enum class TLogMode { lmDebugMode, lmTranslation };

class TLogTermoDesconhecido {
 public:
  // Takes the executable's file name (without folder) now.
  explicit TLogTermoDesconhecido(const Clock& clock = Clock::System());

  TLogMode Modo() const { return modo_; }
  void SetModo(TLogMode modo) { modo_ = modo; }
  // Full path of the log file; empty means no log.
  const std::string& NomeArquivo() const { return nomeArquivo_; }
  void SetNomeArquivo(std::string nome) { nomeArquivo_ = std::move(nome); }
  const std::string& NomeExecutavel() const { return nomeExecutavel_; }

  // The lines of one entry. In lmTranslation: "?=" + key, "PT-BR=" + text,
  // language + "="; in lmDebugMode: "[dd/mm/yyyy hh:nn:ss] [language]
  // [executable]  " + text. Line breaks inside the text are written as "^M",
  // so that every entry keeps to its lines.
  std::vector<std::string> Linhas(std::string_view texto, std::string_view chave,
                                  std::string_view idioma) const;

  // Appends the entry to the file (created when missing; a file with a
  // byte-order mark keeps its encoding, any other is in the ANSI code page).
  // Without a file name nothing is written; a file that cannot be written
  // loses the entry without notice.
  void Registrar(std::string_view texto, std::string_view chave, std::string_view idioma) const;

 private:
  const Clock& clock_;
  TLogMode modo_ = TLogMode::lmTranslation;
  std::string nomeArquivo_;
  std::string nomeExecutavel_;
};

}  // namespace vx::framework
