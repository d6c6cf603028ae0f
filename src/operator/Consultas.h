#pragma once

#include "vxframework/db/Dialect.h"
#include "vxframework/db/MemTable.h"
#include "vxframework/platform/DateTime.h"

#include <memory>
#include <string>
#include <vector>

namespace vx::db {
class Session;
}

namespace vx::operador {

// The few statements of the operator command that no repository has: reads
// only, the same text on every engine but the clock's.
class TConsultas {
 public:
  explicit TConsultas(db::Session& sessao) : fsessao(sessao) {}

  // The database's current local date and time.
  DateTime Agora();
  // The log rows of [inicio, fim): how many, and how many without an error
  // code (endorsed).
  struct Contagem {
    std::int64_t total = 0;
    std::int64_t averbados = 0;
  };
  Contagem ContarLog(const DateTime& inicio, const DateTime& fim);
  // The refused rows logged last (several when they share the moment).
  std::unique_ptr<db::MemTable> UltimaRecusa();
  // Every log row of a transaction, latest first, raw answer included.
  std::unique_ptr<db::MemTable> LogDaTransacao(double numTransVenda);
  // The invoice header's identity and its five insurance columns.
  std::unique_ptr<db::MemTable> Seguro(double numTransVenda);

  static std::vector<std::string> SqlAgora(const db::Dialect& dialect);
  static std::vector<std::string> SqlContarLog();
  static std::vector<std::string> SqlUltimaRecusa();
  static std::vector<std::string> SqlLogDaTransacao();
  static std::vector<std::string> SqlSeguro();

 private:
  db::Session& fsessao;
};

}  // namespace vx::operador
