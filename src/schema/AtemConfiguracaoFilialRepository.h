#pragma once

#include "schema/AtemConfiguracaoFilialModel.h"
#include "vxframework/db/MemTable.h"

#include <memory>
#include <string>
#include <vector>

namespace vx::db {
class Session;
}  // namespace vx::db

namespace vx {

// Reads and writes the AT&M code of each ERP branch
// (VXINTEGRACAOATEMCONFIGFILIAL). Never starts, commits or rolls back.
class TAtemConfiguracaoFilialRepository {
 public:
  // Keeps the session (not owned) and creates the table and its key where
  // they are missing; never raises because of that.
  explicit TAtemConfiguracaoFilialRepository(db::Session& dblogin);

  // The mapping of one branch as a new model (CodFilial as given), or null.
  // Throws "Método TAtemConfiguracaoFilialRepository.Buscar >> " + cause.
  std::unique_ptr<TAtemConfiguracaoFilialModel> Buscar(const std::string& codFilial);
  // Every mapping, columns CODFILIAL and CODATEM, in no particular order.
  // Throws "TAtemConfiguracaoFilialRepository.Listar >> " + cause.
  std::unique_ptr<db::MemTable> Listar();
  // Inserts a mapping and returns a copy of it.
  // Throws "TAtemConfiguracaoFilialRepository.Salvar >> " + cause (among
  // them a branch that already has a row).
  std::unique_ptr<TAtemConfiguracaoFilialModel> Salvar(const TAtemConfiguracaoFilialModel& config);
  // Changes the AT&M code of config's branch (nothing when it has no row)
  // and returns a copy of config.
  // Throws "TAtemConfiguracaoFilialRepository.Atualizar >> " + cause.
  std::unique_ptr<TAtemConfiguracaoFilialModel> Atualizar(
      const TAtemConfiguracaoFilialModel& config);
  // Deletes every mapping; true.
  // Throws "TAtemConfiguracaoFilialRepository.ExcluirTudo >> " + cause.
  bool ExcluirTudo();

  // The statements of the operations, line by line (the same on every
  // engine).
  enum class Comando { Buscar, Listar, Salvar, Atualizar, ExcluirTudo };
  static std::vector<std::string> Linhas(Comando comando);

 private:
  void CriarTabela();
  static std::unique_ptr<TAtemConfiguracaoFilialModel> Copia(
      const TAtemConfiguracaoFilialModel& config);

  db::Session& fdblogin;
};

}  // namespace vx
