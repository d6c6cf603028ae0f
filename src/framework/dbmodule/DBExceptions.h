#pragma once

// Well-known database error situations and the native error numbers each
// database product reports for them, so that framework code can ask "is this
// error a busy resource?" without knowing the product's codes.

#include <memory>
#include <string_view>

namespace vx::framework {

enum class TDatabaseSupport { dsOracle, dsTibero };

enum class TDBErrorID {
  eiCampoJaExiste,               // the column already exists
  eiApenasUmaPK,                 // the table can have only one primary key
  eiObjetoDbJaExiste,            // a database object of that name already exists
  eiCampoJaNull,                 // the column is already nullable
  eiCampoNaoPodeNull,            // the column cannot be made nullable
  eiIndexNaoExiste,              // the index does not exist
  eiCampoJaIndexado,             // the column list is already indexed
  eiCampoJaNotNull,              // the column is already NOT NULL
  eiCampoNaoPodeSerReduzido,     // the column cannot be shortened
  eiConstraintViolada,           // a constraint was violated
  eiNaoPodeHabilitarConstraint,  // the constraint cannot be enabled
  eiCampoJaContemNull,           // the column already holds nulls
  eiRecursoOcupado,              // the resource is busy
};

inline constexpr int kDBErrorIDCount = 13;

// The product's view of the situations. Shared: a mapper lives as long as a
// reference to it exists.
class IDataBaseExceptions {
 public:
  static constexpr std::string_view kIID = "{2613842F-1B78-4CFB-9B62-5926751B5B31}";

  virtual ~IDataBaseExceptions() = default;
  // The product's native (positive) error number for the situation. Throws
  // std::out_of_range for a value outside TDBErrorID.
  virtual int GetCode(TDBErrorID AErrorID) const = 0;
  // True when Code is the product's number for the situation.
  virtual bool IsCodeEqualID(TDBErrorID AErrorID, int Code) const = 0;
};

using IDataBaseExceptionsPtr = std::shared_ptr<const IDataBaseExceptions>;

class TCustomExceptions : public IDataBaseExceptions {
 public:
  bool IsCodeEqualID(TDBErrorID AErrorID, int Code) const override;
};

class TOracleExceptions final : public TCustomExceptions {
 public:
  int GetCode(TDBErrorID AErrorID) const override;
};

class TTiberoExceptions final : public TCustomExceptions {
 public:
  int GetCode(TDBErrorID AErrorID) const override;
};

class TDBExceptionsFactory {
 public:
  // A new mapper for the product. Throws std::invalid_argument for a value
  // outside TDatabaseSupport.
  static IDataBaseExceptionsPtr create(TDatabaseSupport ADBSuport);
};

}  // namespace vx::framework
