/*
 * Unit tests for how Field converts a stored Value, the float-to-text formatting it uses,
 * case-insensitive name matching, and cursor reads on MemTable. A Field holds a name, a declared
 * FieldType and a Value variant. The parameterised FieldRead suite sends one Field per ReadCase
 * through AsString, AsFloat, AsInteger and AsDateTime, and expects either a result or
 * std::runtime_error. The MemTable tests walk rows with First, Eof and Next and fetch Fields by
 * name from the current row.
 */
#include "vxframework/db/Field.h"
#include "vxframework/db/MemTable.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace vx::db {
namespace {

// Expected result of the date-text case and the stored value of the DateTime case, so parsing and
// formatting are checked against the same value.
const DateTime kDate{2024, 3, 15, 13, 45, 30, 0};

// std::nullopt: that read throws.
struct ReadCase {
  // PrintTo prints it and the name generator turns it into the test name, so each label must stay
  // distinct after non-alphanumeric characters become underscores.
  const char* label;
  Value value;
  std::string asString;
  std::optional<double> asFloat;
  std::optional<std::int64_t> asInteger;
  std::optional<DateTime> asDateTime;
};

// Lets gtest show a failing parameter by its label instead of as a byte dump of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.label;
}

// Each value must format to the exact text and also parse back with std::stod to the same double,
// so the text loses nothing. The 1e20 case shows that a large enough whole number switches to
// exponent form, while 999999999999999 stays in digits.
TEST(FormatFloat, WholeNumbersInDigitsOthersShortest) {
  struct {
    double value;
    const char* text;
  } cases[] = {
      {1000000000.0, "1000000000"},
      {1e6, "1000000"},
      {-20000000.0, "-20000000"},
      {123.0, "123"},
      {0.0, "0"},
      {999999999999999.0, "999999999999999"},
      {1.5, "1.5"},
      {0.1, "0.1"},
      {1e-7, "1e-07"},
      {1e20, "1e+20"},
      {2500000.5, "2500000.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatFloat(c.value), c.text);
    EXPECT_EQ(std::stod(FormatFloat(c.value)), c.value);
  }
  const std::string name = "CODVEICULO";
  // Field::AsString on a Float value gives the same digits-only text rather than an exponent form.
  EXPECT_EQ(Field(name, FieldType::Float, Value{3000000.0}).AsString(), "3000000");
}

class FieldRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(FieldRead, ConvertsLikeTheOracleComponents) {
  const ReadCase& c = GetParam();
  const std::string name = "COL";
  // The declared type is String for every case, so the expectations depend only on which Value
  // alternative is held.
  const Field field(name, FieldType::String, c.value);
  EXPECT_EQ(field.IsNull(), std::holds_alternative<std::monostate>(c.value));
  EXPECT_EQ(field.AsString(), c.asString);
  if (c.asFloat) {
    EXPECT_DOUBLE_EQ(field.AsFloat(), *c.asFloat);
  } else {
    EXPECT_THROW((void)field.AsFloat(), std::runtime_error);
  }
  if (c.asInteger) {
    EXPECT_EQ(field.AsInteger(), *c.asInteger);
  } else {
    EXPECT_THROW((void)field.AsInteger(), std::runtime_error);
  }
  if (c.asDateTime) {
    EXPECT_EQ(field.AsDateTime(), *c.asDateTime);
  } else {
    EXPECT_THROW((void)field.AsDateTime(), std::runtime_error);
  }
}

// Integer reads round: 1.5 gives 2 and ' 12.50 ' gives 13, while 0.1 gives 0. Numbers convert to
// DateTime through FromSerial but numeric text does not, date text converts only to DateTime, and
// surrounding spaces are accepted in numeric text.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldRead,
    ::testing::Values(
        ReadCase{"null", Value{}, "", 0.0, 0, DateTime{}},
        ReadCase{"whole float", Value{123.0}, "123", 123.0, 123, DateTime::FromSerial(123.0)},
        ReadCase{"fraction", Value{1.5}, "1.5", 1.5, 2, DateTime::FromSerial(1.5)},
        ReadCase{"ten digits", Value{9999999999.0}, "9999999999", 9999999999.0, 9999999999,
                 DateTime::FromSerial(9999999999.0)},
        ReadCase{"tenth", Value{0.1}, "0.1", 0.1, 0, DateTime::FromSerial(0.1)},
        ReadCase{"big integer", Value{std::int64_t{3000000000}}, "3000000000", 3000000000.0,
                 3000000000, DateTime::FromSerial(3000000000.0)},
        ReadCase{"integer text", Value{std::string("42")}, "42", 42.0, 42, std::nullopt},
        ReadCase{"decimal text", Value{std::string(" 12.50 ")}, " 12.50 ", 12.5, 13, std::nullopt},
        ReadCase{"date text", Value{std::string("2024-03-15 13:45:30")}, "2024-03-15 13:45:30",
                 std::nullopt, std::nullopt, kDate},
        ReadCase{"date only text", Value{std::string("2024-03-15")}, "2024-03-15", std::nullopt,
                 std::nullopt, DateTime{2024, 3, 15, 0, 0, 0, 0}},
        ReadCase{"date", Value{kDate}, "2024-03-15 13:45:30", kDate.ToSerial(), 45366, kDate}),
    [](const ::testing::TestParamInfo<ReadCase>& param) {
      std::string name;
      for (const char ch : std::string(param.param.label)) {
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      }
      return name;
    });

TEST(FieldRead, GarbageTextThrowsNamingTheField) {
  const std::string name = "VALOR";
  const Value value{std::string("12abc")};
  const Field field(name, FieldType::String, value);
  EXPECT_EQ(field.AsString(), "12abc");
  // Unary plus turns each captureless lambda into a function pointer, so the braced list has a
  // single element type.
  for (const auto& read :
       {+[](const Field& f) { (void)f.AsFloat(); }, +[](const Field& f) { (void)f.AsInteger(); },
        +[](const Field& f) { (void)f.AsDateTime(); }}) {
    try {
      read(field);
      // ADD_FAILURE is used instead of FAIL so the loop goes on to the remaining reads.
      ADD_FAILURE() << "no error for '12abc'";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("VALOR"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("12abc"), std::string::npos) << e.what();
    }
  }
}

TEST(FieldRead, FloatTooLargeForAnIntegerThrows) {
  const std::string name = "N";
  // 1e30 lies beyond the std::int64_t range, so the read must throw rather than give a wrapped or
  // clamped number.
  const Value value{1e30};
  EXPECT_THROW((void)Field(name, FieldType::Float, value).AsInteger(), std::runtime_error);
}

TEST(SameName, IgnoresLetterCaseOnly) {
  EXPECT_TRUE(SameName("NumTransVenda", "NUMTRANSVENDA"));
  EXPECT_TRUE(SameName("numtransvenda", "NUMTRANSVENDA"));
  // Only letter case is ignored: an extra trailing character, or '_' against '-', still makes the
  // names differ.
  EXPECT_FALSE(SameName("NUMTRANSVENDA", "NUMTRANSVENDA_"));
  EXPECT_FALSE(SameName("A_B", "A-B"));
}

class MemTableTest : public ::testing::Test {
 protected:
  // Two rows; the second has a null Nome, which reads back as empty text.
  MemTableTest()
      : table({{"ID", FieldType::Integer}, {"Nome", FieldType::String}},
              {{std::int64_t{1}, std::string("um")}, {std::int64_t{2}, Value{}}}) {}
  MemTable table;
};

TEST_F(MemTableTest, WalksRowsAndReadsByNameInAnyCase) {
  std::vector<std::string> seen;
  for (table.First(); !table.Eof(); table.Next()) {
    seen.push_back(table.FieldByName("id").AsString() + "=" + table.FieldByName("NOME").AsString());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"1=um", "2="}));
  EXPECT_EQ(table.RecordCount(), 2u);
  table.Next();  // past the end stays at the end
  EXPECT_TRUE(table.Eof());
  EXPECT_TRUE(table.HasField("nome"));
  EXPECT_FALSE(table.HasField("NOMES"));
}

TEST_F(MemTableTest, UnknownFieldAndMissingRowThrowNamingTheField) {
  try {
    (void)table.FieldByName("CODIGO");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Field 'CODIGO' not found");
  }
  // Two Next calls move past both rows, so even a known column throws because there is no current
  // row; a default-constructed table has no row either.
  table.Next();
  table.Next();
  EXPECT_THROW((void)table.FieldByName("ID"), std::runtime_error);
  EXPECT_THROW((void)MemTable().FieldByName("ID"), std::runtime_error);
}

TEST_F(MemTableTest, RejectsRowsOfTheWrongWidth) {
  // A row must supply one value per column, and AddColumn is refused once rows exist.
  EXPECT_THROW(table.AppendRow({std::int64_t{3}}), std::logic_error);
  EXPECT_THROW(table.AddColumn("X", FieldType::String), std::logic_error);
}

}  // namespace
}  // namespace vx::db
