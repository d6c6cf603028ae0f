#pragma once

#include "vxframework/platform/DateTime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vx::db {

enum class FieldType { String, Float, Integer, DateTime };

// One value of a result row. NULL is std::monostate.
using Value = std::variant<std::monostate, std::string, double, std::int64_t, DateTime>;

// Read access to one column of the current row of a Query or a MemTable,
// the way the Oracle components offer it: a NULL reads as empty text, 0 or
// the zero date.
class Field {
 public:
  Field(const std::string& name, FieldType type, const Value& value)
      : name_(&name), type_(type), value_(&value) {}

  const std::string& Name() const { return *name_; }
  FieldType Type() const { return type_; }
  bool IsNull() const;
  std::string AsString() const;
  double AsFloat() const;
  std::int64_t AsInteger() const;
  DateTime AsDateTime() const;
  const Value& AsValue() const { return *value_; }

 private:
  const std::string* name_;
  FieldType type_;
  const Value* value_;
};

// Case-insensitive comparison of column and parameter names (ASCII letters).
bool SameName(std::string_view a, std::string_view b);

// The shortest text that reads back as the same double ("123", "1.5"); a
// whole number below 10^15 always in digits ("1000000000", never "1e+09").
std::string FormatFloat(double value);

}  // namespace vx::db
