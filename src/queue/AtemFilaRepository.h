#pragma once

#include "queue/AtemFilaModel.h"
#include "vxframework/db/Dialect.h"
#include "vxframework/db/MemTable.h"

#include <memory>
#include <string>
#include <vector>

namespace vx {

namespace db {
class Session;
}

// Reads and writes the averbação queue, VXINTEGRACAOATEMFILA. No operation
// begins, commits or rolls back: each runs in the caller's transaction.
//
// Failures nest: Salvar, Listar and Excluir wrap the statement's error in a
// three-part text (separated by carriage returns) and then in an outer
// prefix, e.g.
//   "TAtemFilaRepository.Excluir >> Erro ocorrido no método
//   TAtemFilaRepository.Excluir\rMensagem para o usuário: ...\rMensagem para o
//   desenvolvedor: " + the database's message;
// Buscar only prefixes "TAtemFilaRepository.Buscar >> ".
class TAtemFilaRepository {
 public:
  // Keeps the session (not owned) and creates the table and its indexes
  // where missing.
  explicit TAtemFilaRepository(db::Session& dblogin);

  // The first item of that number, or null. Its NumTransVenda is the argument.
  std::unique_ptr<TAtemFilaModel> Buscar(double numTransVenda);
  // The first item of that number and kind, or null.
  std::unique_ptr<TAtemFilaModel> Buscar(double numTransVenda, const std::string& tipoEnvio);
  // Inserts the item with the database's current time as DTINCLUSAO, then
  // returns Buscar(item.NumTransVenda()).
  std::unique_ptr<TAtemFilaModel> Salvar(const TAtemFilaModel& item);
  // Salvar's insert alone (the same statement, failing with the same texts),
  // for a caller that does not need the stored item back.
  void Inserir(const TAtemFilaModel& item);
  // Salvar's insert for several items at once, in one statement and one
  // round trip (failing with Salvar's texts; nothing of it stays when it
  // fails). The items go in as given: the caller leaves out pairs already
  // queued and repeated ones. At most kItensPorLote items.
  void Inserir(const std::vector<TAtemFilaModel>& itens);
  static constexpr std::size_t kItensPorLote = 200;
  // Every item, as a new in-memory table (empty, never null, for an empty
  // queue).
  std::unique_ptr<db::MemTable> Listar();
  // Deletes the items of that number and kind; true.
  bool Excluir(double numTransVenda, const std::string& tipoEnvio);
  // Deletes every item of that number; true.
  bool Excluir(double numTransVenda);
  // Deletes every item of the item's number, whatever its kind; returns a
  // new item with the same three values.
  std::unique_ptr<TAtemFilaModel> Excluir(const TAtemFilaModel& item);

  // The statements as sent on each engine, line by line. Only Salvar's
  // differs: the database's current time is SYSDATE on Oracle.
  static std::vector<std::string> SqlBuscar(bool porTipoEnvio);
  static std::vector<std::string> SqlSalvar(const db::Dialect& dialect);
  // The insert of `itens` items: on Oracle "INSERT ALL" with one INTO per
  // item and "SELECT 1 FROM DUAL"; elsewhere one VALUES row per item. The
  // parameters are :NUMTRANSVENDA0, :TIPOENVIO0, :NUMTRANSVENDA1...
  static std::vector<std::string> SqlSalvarLote(const db::Dialect& dialect, std::size_t itens);
  static std::vector<std::string> SqlListar();
  static std::vector<std::string> SqlExcluir(bool porTipoEnvio);

 private:
  void CriarTabela();
  void ExecutarSalvar(const TAtemFilaModel& item);
  void ExecutarExcluir(double numTransVenda, const std::string* tipoEnvio);

  db::Session& fdblogin;
};

}  // namespace vx
