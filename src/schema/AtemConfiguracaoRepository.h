#pragma once

#include "schema/AtemConfiguracaoModel.h"

#include <memory>
#include <string>
#include <vector>

namespace vx::db {
class Dialect;
class Session;
}  // namespace vx::db

namespace vx {

// Reads and writes the integration's settings row, ID 1 of
// VXINTEGRACAOATEMCONFIG. Never starts, commits or rolls back: every
// operation runs in the session's transaction, or is committed at once.
class TAtemConfiguracaoRepository {
 public:
  // Keeps the session (not owned) and creates the table and its key where
  // they are missing; never raises because of that.
  explicit TAtemConfiguracaoRepository(db::Session& dblogin);

  // Row ID 1 as a new model; null when there is no row, or when its values
  // cannot be held by the model (an interval below 0, an unreadable date).
  // Throws "Método TAtemConfiguracaoRepository.Buscar >> " + cause when the
  // query fails.
  std::unique_ptr<TAtemConfiguracaoModel> Buscar();
  // Inserts row ID 1 (whatever config.Id() holds; ULTIMOSINCRONISMO takes
  // the database's current time) and returns a copy of config without the
  // date. Throws "TAtemConfiguracaoRepository.Salvar >> " + cause.
  std::unique_ptr<TAtemConfiguracaoModel> Salvar(const TAtemConfiguracaoModel& config);
  // Updates row ID 1 from config and returns a copy of it as Salvar does.
  // Throws "TAtemConfiguracaoRepository.Atualizar >> " + cause.
  std::unique_ptr<TAtemConfiguracaoModel> Atualizar(const TAtemConfiguracaoModel& config);
  // Sets ULTIMOSINCRONISMO of row ID 1 to the database's current local time.
  // The statement's error reaches the caller as it is.
  void Sincronizar();

  // The statements of the operations, line by line, for an engine.
  enum class Comando { Buscar, Salvar, Atualizar, Sincronizar };
  static std::vector<std::string> Linhas(Comando comando, const db::Dialect& dialect);

 private:
  void CriarTabela();
  static std::unique_ptr<TAtemConfiguracaoModel> Copia(const TAtemConfiguracaoModel& config);

  db::Session& fdblogin;
};

}  // namespace vx
