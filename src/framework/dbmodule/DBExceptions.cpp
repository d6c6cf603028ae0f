/*
 * Maps each TDBErrorID to a product's native error number through one table per product, indexed
 * by the enumerator's position. Each mapper's GetCode reads its own table through Codigo, and
 * IsCodeEqualID compares a code with that result. TDBExceptionsFactory::create picks the mapper
 * for a TDatabaseSupport. In kOracle two situations share 1451, so that code matches both.
 */
#include "vxframework/dbmodule/DBExceptions.h"

#include <array>
#include <stdexcept>
#include <string>

namespace vx::framework {
namespace {

using TabelaCodigos = std::array<int, kDBErrorIDCount>;

// In TDBErrorID order.
constexpr TabelaCodigos kOracle = {1430, 2260, 955, 1451, 1451, 1418, 1408,
                                   1442, 1441, 1,   2437, 1449, 54};
constexpr TabelaCodigos kTibero = {7103, 7147, 7102,  7157, 7158, 7071, 7124,
                                   7206, 7413, 10007, 7161, 7045, 12033};

// Casting to int lets a value outside the enumerators be caught: an index of 13 or -1 throws
// std::out_of_range instead of reading past the table.
int Codigo(const TabelaCodigos& tabela, TDBErrorID id) {
  const auto indice = static_cast<int>(id);
  if (indice < 0 || indice >= kDBErrorIDCount) {
    throw std::out_of_range(
        "Identificador de erro de banco de dados inválido: " + std::to_string(indice) + ".");
  }
  return tabela[static_cast<std::size_t>(indice)];
}

}  // namespace

bool TCustomExceptions::IsCodeEqualID(TDBErrorID AErrorID, int Code) const {
  return Code == GetCode(AErrorID);
}

int TOracleExceptions::GetCode(TDBErrorID AErrorID) const {
  return Codigo(kOracle, AErrorID);
}

int TTiberoExceptions::GetCode(TDBErrorID AErrorID) const {
  return Codigo(kTibero, AErrorID);
}

IDataBaseExceptionsPtr TDBExceptionsFactory::create(TDatabaseSupport ADBSuport) {
  switch (ADBSuport) {
    case TDatabaseSupport::dsOracle:
      return std::make_shared<TOracleExceptions>();
    case TDatabaseSupport::dsTibero:
      return std::make_shared<TTiberoExceptions>();
  }
  throw std::invalid_argument(
      "Banco de dados não suportado: " + std::to_string(static_cast<int>(ADBSuport)) + ".");
}

}  // namespace vx::framework
