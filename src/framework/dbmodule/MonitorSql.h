#pragma once

// The routine's SQL trace: switched on by a settings file in the spool
// folder, it appends every statement the routine's session runs to
// "Debug/<executable>/SQLMonitor.sql" in the spool folder, with the time and
// a label for the kind of step.

#include "vxframework/db/StatementObserver.h"
#include "vxframework/platform/Clock.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vx::framework {

// The label of a kind of step in the trace ("QPrepare:", "*** ERRO:"...);
// "?:" for a kind it does not know.
std::string_view RotuloMonitoramento(db::StatementEvent tipo);

// The value of `chave` in `[secao]` of an INI file (names in any letter
// case, the value trimmed); none when the file, the section or the key is
// missing or the file cannot be read.
std::optional<std::string> LerValorIni(const std::filesystem::path& arquivo, std::string_view secao,
                                       std::string_view chave);

// Where the trace of a routine goes.
struct TArquivosMonitoramento {
  // "<spool>/<executable without extension>_<registration number>.INI"
  std::filesystem::path Ini;
  // "<spool>/Debug/<executable without extension>/"
  std::filesystem::path Pasta;
  // Pasta + "SQLMonitor.sql"
  std::filesystem::path Log;
};
TArquivosMonitoramento ArquivosMonitoramento(const std::filesystem::path& spool,
                                             std::string_view executavel, int codMatricula);

// Appends the traced steps to a file: for each, "[dd/mm/yyyy hh:nn:ss] - "
// and the label, the statement's text and an empty line. The file is made
// when missing; a line that cannot be written is dropped.
class TMonitorSql : public db::StatementObserver {
 public:
  TMonitorSql(std::filesystem::path arquivo, const Clock& relogio)
      : arquivo_(std::move(arquivo)), relogio_(relogio) {}

  const std::filesystem::path& Arquivo() const { return arquivo_; }

  // Never throws.
  void Escrever(db::StatementEvent tipo, std::string_view texto) const;
  void OnStatement(db::StatementEvent kind, std::string_view text) override {
    Escrever(kind, text);
  }

 private:
  std::filesystem::path arquivo_;
  const Clock& relogio_;
};

}  // namespace vx::framework
