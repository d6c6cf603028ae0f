#pragma once

#include <nlohmann/json.hpp>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vx::operador {

using Json = nlohmann::ordered_json;

// Exit statuses of vxatm.
enum CodigoDeSaida : int {
  kSucesso = 0,           // done; status: healthy (or idle)
  kEntradaInvalida = 1,   // bad input or a refused command: nothing was written
  kNaoSaudavel = 2,       // status: synchronisation stale; check: AT&M not reachable
  kBancoInacessivel = 3,  // no settings file, or the database refused or is unreachable
  kFalha = 4,             // the database or a file failed during the command
};

// A command refused because of what the operator asked (exit status 1).
class ERecusa : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// No session could be opened (exit status 3).
class EBancoInacessivel : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where a command's result goes: one JSON document for scripts, or text for
// people (aligned tables and "name: value" blocks).
class TSaida {
 public:
  TSaida(std::ostream& out, bool json) : fout(out), fjson(json) {}
  bool Json() const { return fjson; }
  std::ostream& Out() { return fout; }

  // The whole result, once, in JSON mode (pretty-printed, one document).
  void Documento(const operador::Json& documento);

  // A table: a header line and one line per row, columns padded to their
  // widest cell (by characters); an empty table prints `vazio` instead.
  void Tabela(const std::vector<std::string>& titulos,
              const std::vector<std::vector<std::string>>& linhas, const std::string& vazio);
  // "name: value" lines with the values aligned.
  void Campos(const std::vector<std::pair<std::string, std::string>>& campos);
  void Linha(const std::string& texto);

 private:
  std::ostream& fout;
  bool fjson;
};

// A JSON value as a cell of a table: texts as they are, null as "", numbers
// without a decimal point when whole.
std::string Celula(const operador::Json& valor);
// A whole number kept in a double (transaction and document numbers).
std::string Inteiro(double numero);
// The same as JSON: an integer when whole, else the double.
operador::Json NumeroJson(double numero);

}  // namespace vx::operador
