// The engine's data source over an in-memory table: navigation, fields by
// name without regard to case, typed values and the engine's sorting.

#include "vxframework/reports/FonteDadosMemTable.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vx::test {
namespace {

using db::FieldType;
using db::MemTable;
using db::Value;
using framework::TFonteDadosMemTable;

// Three rows mixing digit texts ("2", "1", "10"), a float, an integer and a date, with nulls in
// different columns. This lets each sort case tell text order from numeric order and show where
// null lands. Row 0's date carries a time of day; row 2's date is a bare day.
MemTable Tabela() {
  return MemTable(
      {{"FILIAL", FieldType::String},
       {"VALOR", FieldType::Float},
       {"NUMERO", FieldType::Integer},
       {"DATA", FieldType::DateTime}},
      {{Value(std::string("2")), Value(10.5), Value(std::int64_t{7}),
        Value(DateTime{2024, 3, 5, 10, 20, 30})},
       {Value(std::string("1")), Value(2.25), Value(std::int64_t{9}), Value()},
       {Value(std::string("10")), Value(), Value(std::int64_t{8}), Value(DateTime{2023, 1, 2})}});
}

// Gathers one field as text from every row, starting with moveFirst. It does not depend on open()
// having been called; the last test sorts and walks sources it never opens. On a table with no
// rows, moveFirst fails and the result is empty.
std::vector<std::string> Coluna(TFonteDadosMemTable& fonte, const QString& campo) {
  std::vector<std::string> valores;
  if (!fonte.moveFirst()) {
    return valores;
  }
  // A do-while reads the current row before advancing, so the last row is included; the loop ends
  // when moveNext reports there is no next row.
  do {
    valores.push_back(fonte.value(campo).toString().toStdString());
  } while (fonte.moveNext());
  return valores;
}

// A move that fails leaves the cursor where it was. After two moveNext calls the cursor is at 2,
// and a third fails without moving, so movePrevious lands on row 1, whose FILIAL is "1".
TEST(FonteDadosMemTable, WalksTheRowsAndStopsAtBothEnds) {
  TFonteDadosMemTable fonte(Tabela());
  ASSERT_TRUE(fonte.open());
  EXPECT_EQ(fonte.recordCount(), 3);
  EXPECT_EQ(fonte.at(), 0);
  EXPECT_FALSE(fonte.movePrevious());
  EXPECT_TRUE(fonte.moveNext());
  EXPECT_TRUE(fonte.moveNext());
  EXPECT_EQ(fonte.at(), 2);
  EXPECT_FALSE(fonte.moveNext());
  EXPECT_EQ(fonte.at(), 2);
  EXPECT_TRUE(fonte.movePrevious());
  EXPECT_EQ(fonte.value(QStringLiteral("FILIAL")).toString(), QStringLiteral("1"));
  EXPECT_TRUE(fonte.moveLast());
  // Index 0 is FILIAL, the first declared field; the last row holds "10" and the first holds "2".
  EXPECT_EQ(fonte.value(0).toString(), QStringLiteral("10"));
  EXPECT_TRUE(fonte.moveFirst());
  EXPECT_EQ(fonte.value(0).toString(), QStringLiteral("2"));
}

// With no rows every move fails, and a value reads as an invalid QVariant, not as a null one.
TEST(FonteDadosMemTable, AnEmptyTableHasNoFirstRowAndNoValues) {
  TFonteDadosMemTable fonte(MemTable({{"A", FieldType::String}}, {}));
  ASSERT_TRUE(fonte.open());
  EXPECT_EQ(fonte.recordCount(), 0);
  EXPECT_FALSE(fonte.moveFirst());
  EXPECT_FALSE(fonte.moveLast());
  EXPECT_FALSE(fonte.moveNext());
  EXPECT_FALSE(fonte.value(0).isValid());
}

// fieldNames keeps the declared case and order, while lookups ignore case. An unknown name gives
// -1, and an unknown name or an index outside 0..3 gives an invalid QVariant. This test never
// opens the source.
TEST(FonteDadosMemTable, FieldsAreFoundWithoutRegardToCase) {
  TFonteDadosMemTable fonte(Tabela());
  EXPECT_EQ(fonte.fieldNames(), (QStringList{"FILIAL", "VALOR", "NUMERO", "DATA"}));
  EXPECT_EQ(fonte.fieldNumber(QStringLiteral("numero")), 2);
  EXPECT_EQ(fonte.fieldNumber(QStringLiteral("Valor")), 1);
  EXPECT_EQ(fonte.fieldNumber(QStringLiteral("NADA")), -1);
  EXPECT_FALSE(fonte.value(QStringLiteral("NADA")).isValid());
  EXPECT_FALSE(fonte.value(4).isValid());
  EXPECT_FALSE(fonte.value(-1).isValid());
}

// An empty cell comes back as a null QVariant of its column, unlike the invalid one for an unknown
// field: DATA is null on row 1 and VALOR on row 2.
TEST(FonteDadosMemTable, ValuesKeepTheirTypes) {
  TFonteDadosMemTable fonte(Tabela());
  fonte.open();
  EXPECT_EQ(fonte.value(QStringLiteral("VALOR")).toDouble(), 10.5);
  EXPECT_EQ(fonte.value(QStringLiteral("NUMERO")).toLongLong(), 7);
  EXPECT_EQ(fonte.value(QStringLiteral("DATA")).toDateTime(),
            QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30)));
  fonte.moveNext();
  EXPECT_TRUE(fonte.value(QStringLiteral("DATA")).isNull());
  fonte.moveNext();
  EXPECT_TRUE(fonte.value(QStringLiteral("VALOR")).isNull());
}

// nome becomes the instance's test name, campos is the sort list applied in order, and filiais is
// the FILIAL column expected after sorting.
struct CasoOrdem {
  const char* nome;
  std::vector<std::pair<QString, Qt::SortOrder>> campos;
  std::vector<std::string> filiais;
};

class OrdemFonteDados : public ::testing::TestWithParam<CasoOrdem> {};

// Sorting is set before open(), so the first row read is already in the asked order.
TEST_P(OrdemFonteDados, RowsComeInTheOrderAsked) {
  TFonteDadosMemTable fonte(Tabela());
  QList<KReportDataSource::SortedField> ordem;
  for (const auto& [campo, sentido] : GetParam().campos) {
    KReportDataSource::SortedField s;
    s.setField(campo);
    s.setOrder(sentido);
    ordem << s;
  }
  fonte.setSorting(ordem);
  ASSERT_TRUE(fonte.open());
  EXPECT_EQ(Coluna(fonte, QStringLiteral("FILIAL")), GetParam().filiais);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, OrdemFonteDados,
    ::testing::Values(
        CasoOrdem{"Nenhuma", {}, {"2", "1", "10"}},
        CasoOrdem{"CampoDesconhecido", {{"NADA", Qt::AscendingOrder}}, {"2", "1", "10"}},
        // Texts compare as texts: "10" before "2".
        CasoOrdem{"Texto", {{"filial", Qt::AscendingOrder}}, {"1", "10", "2"}},
        // Numbers compare as numbers; null comes first.
        CasoOrdem{"Numero", {{"VALOR", Qt::AscendingOrder}}, {"10", "1", "2"}},
        CasoOrdem{"NumeroDescendente", {{"NUMERO", Qt::DescendingOrder}}, {"1", "10", "2"}},
        CasoOrdem{"Data", {{"DATA", Qt::DescendingOrder}}, {"2", "10", "1"}}),
    [](const auto& caso) { return std::string(caso.param.nome); });

// The sort is stable: by G alone, the "a" rows keep N 2 then 4 and the "b" rows keep 1 then 3.
// With N descending as the second key, each group flips to 4, 2 and 3, 1. A fresh source over the
// same table is used for the second sort, and a SortedField left without setOrder sorts ascending.
TEST(FonteDadosMemTable, EqualKeysKeepTheirOrderAndTheNextKeyDecides) {
  MemTable tabela({{"G", FieldType::String}, {"N", FieldType::Integer}},
                  {{Value(std::string("b")), Value(std::int64_t{1})},
                   {Value(std::string("a")), Value(std::int64_t{2})},
                   {Value(std::string("b")), Value(std::int64_t{3})},
                   {Value(std::string("a")), Value(std::int64_t{4})}});
  TFonteDadosMemTable fonte(tabela);
  KReportDataSource::SortedField g;
  g.setField(QStringLiteral("G"));
  fonte.setSorting({g});
  EXPECT_EQ(Coluna(fonte, QStringLiteral("N")), (std::vector<std::string>{"2", "4", "1", "3"}));
  KReportDataSource::SortedField n;
  n.setField(QStringLiteral("N"));
  n.setOrder(Qt::DescendingOrder);
  TFonteDadosMemTable outra(tabela);
  outra.setSorting({g, n});
  EXPECT_EQ(Coluna(outra, QStringLiteral("N")), (std::vector<std::string>{"4", "2", "3", "1"}));
}

}  // namespace
}  // namespace vx::test
