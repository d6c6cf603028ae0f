#pragma once

#include <soci/error.h>

#include <string>
#include <utility>

namespace vx::db {

// A statement, connect or transaction step the engine refused. Its message is
// the engine's own reason (never the password). A soci::soci_error, and so a
// std::runtime_error, for callers that catch those.
//
// EngineCode: the engine's own code of the error, when it gave one:
// PostgreSQL's SQLSTATE ("55P03"), SQLite's extended result code in decimal
// ("1299"), Oracle's "ORA-00054"; empty when unknown.
// OracleNumber: the number of the Oracle error that means the same
// (Dialect::OracleErrorNumber); 0 when there is none.
class DatabaseError : public soci::soci_error {
 public:
  DatabaseError(const std::string& message, std::string engineCode, int oracleNumber)
      : soci::soci_error(message),
        engineCode_(std::move(engineCode)),
        oracleNumber_(oracleNumber) {}

  const std::string& EngineCode() const { return engineCode_; }
  int OracleNumber() const { return oracleNumber_; }

 private:
  std::string engineCode_;
  int oracleNumber_;
};

}  // namespace vx::db
