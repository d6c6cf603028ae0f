#pragma once

// The few columns of the ERP's tables that the AT&M repositories read and
// write, made in a test database, and small helpers around them.

#include "support/TestDatabase.h"
#include "vxframework/db/Query.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vx::test {

// The message of the error `f` raises; a test failure when it raises none.
template <class F>
std::string MensagemDe(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  ADD_FAILURE() << "no error was raised";
  return {};
}

// The engine's own message for a statement, run directly on the session.
std::string ErroDoBanco(db::Session& session, const std::vector<std::string>& linhas,
                        bool comLinhas = false);

// The five insurance columns of one invoice header.
struct Seguro {
  std::optional<std::string> numeroAverbacao;
  std::optional<std::string> numeroApolice;
  std::optional<std::string> cnpjSeguradora;
  std::optional<double> vlrAverbacao;
  std::optional<std::string> nomeSeguradora;
  bool operator==(const Seguro&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seguro& seguro);

class ErpTest : public EngineTest {
 protected:
  // VXNFSAID with the columns the invoice lookup, the log listing and the
  // insurance write-back name, as wide as the ERP's (insurance texts 100,
  // 100, 20 and 200 characters, the amount NUMERIC(18,2)).
  void CriarNfsaid();
  // VXDOCELETRONICO with the columns the document lookup names.
  void CriarDocEletronico();

  void InserirNota(const std::string& codFilial, double numTransVenda, double numNota = 0,
                   double numCar = 0);
  void DefinirSeguro(double numTransVenda, const Seguro& seguro);
  Seguro LerSeguro(double numTransVenda);

  // A log row written directly, with its own date ("YYYY-MM-DD HH:MM:SS").
  void InserirLog(const std::string& dtLog, const std::string& codFilial, double numTransVenda,
                  const std::optional<std::string>& codErro, const std::string& xmlRetorno = "",
                  const std::string& tipoEnvio = "AVERBARNFE");
  // Log table created by the repository's constructor.
  void CriarLog();

  long long Contar(const std::string& tabela);
};

}  // namespace vx::test
