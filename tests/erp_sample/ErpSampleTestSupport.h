#pragma once

// Helpers shared by the sample-data tests: reading rows back, and the rules
// of access keys and amounts, written here independently of the generator.

#include "erp-sample/ErpSample.h"
#include "support/TestDatabase.h"
#include "vxframework/db/MemTable.h"
#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vx::test {

// The rows of a statement without parameters.
inline std::unique_ptr<db::MemTable> Rows(db::Session& session, const std::string& sql) {
  db::Query query(session);
  query.SQL().Add(sql);
  query.Open();
  return query.ToMemTable();
}

inline std::int64_t Whole(const db::Field& field) {
  return std::llround(field.AsFloat());
}

inline std::int64_t CountOf(db::Session& session, const std::string& sql) {
  auto rows = Rows(session, sql);
  return Whole(rows->FieldByName("N"));
}

// "1234.50" -> 123450. Throws on anything but digits with two decimals.
inline std::int64_t Cents(std::string_view text) {
  const auto dot = text.find('.');
  if (dot == std::string_view::npos || text.size() - dot != 3 || dot == 0) {
    throw std::invalid_argument("not an amount with two decimals: " + std::string(text));
  }
  std::int64_t value = 0;
  for (const char c : text) {
    if (c == '.') {
      continue;
    }
    if (c < '0' || c > '9') {
      throw std::invalid_argument("not an amount: " + std::string(text));
    }
    value = value * 10 + (c - '0');
  }
  return value;
}

// Modulus 11 over 43 digits, weights 2..9 from the right; 0 and 1 give 0.
inline bool AccessKeyIsValid(const std::string& key) {
  if (key.size() != 44 || key.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  int sum = 0;
  int weight = 2;
  for (int i = 42; i >= 0; --i) {
    sum += (key[static_cast<std::size_t>(i)] - '0') * weight;
    weight = weight == 9 ? 2 : weight + 1;
  }
  const int rest = sum % 11;
  const int digit = rest < 2 ? 0 : 11 - rest;
  return key[43] - '0' == digit;
}

// A session on a fresh database with the stand-in tables.
class ErpSampleTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (!HasFatalFailure()) {
      sample::CreateErpSchema(*session);
    }
  }
};

}  // namespace vx::test
