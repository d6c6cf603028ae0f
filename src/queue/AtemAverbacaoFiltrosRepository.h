#pragma once

#include "queue/AtemAverbacaoFiltroModel.h"
#include "vxframework/platform/Clock.h"

#include <memory>
#include <string>
#include <vector>

namespace vx {

namespace db {
class Session;
}

// Reads and writes the saved filter, row ID 1 of
// VXINTEGRACAOATEMFILTROAVERBAC. Nothing is caught here: database errors
// reach the caller unchanged. No operation begins, commits or rolls back.
class TAtemAverbacaoFiltrosRepository {
 public:
  // Keeps the session (not owned) and creates the table, its key and its
  // added columns where missing. The clock gives the dates of the models
  // that Buscar returns.
  explicit TAtemAverbacaoFiltrosRepository(db::Session& dblogin,
                                           const Clock& clock = Clock::System());

  // The stored filter as a new model, or null when there is no row 1.
  std::unique_ptr<TAtemAverbacaoFiltroModel> Buscar();
  // Inserts row 1 (whatever the model's Id), then returns Buscar().
  std::unique_ptr<TAtemAverbacaoFiltroModel> Salvar(const TAtemAverbacaoFiltroModel& model);
  // Overwrites row 1, then returns Buscar() (null when there is no row 1).
  std::unique_ptr<TAtemAverbacaoFiltroModel> Atualizar(const TAtemAverbacaoFiltroModel& model);

  // The statements as sent, line by line (the same on every engine).
  static const std::vector<std::string>& SqlBuscar();
  static const std::vector<std::string>& SqlSalvar();
  static const std::vector<std::string>& SqlAtualizar();

 private:
  void CriarTabela();

  db::Session& fdblogin;
  const Clock& fclock;
};

}  // namespace vx
