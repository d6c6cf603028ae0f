/*
 * Tests positional access on MemTable. At and Set take a row and a column index, leave the cursor
 * where it is, and throw std::out_of_range past either end. ColumnIndex maps a name to its
 * position, ignoring case.
 */
#include "vxframework/db/MemTable.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace vx::db {
namespace {

MemTable Tabela() {
  return MemTable({{"CODIGO", FieldType::Integer}, {"Nome", FieldType::String}},
                  {{std::int64_t{1}, std::string("Matriz")},
                   {std::int64_t{2}, std::monostate{}},
                   {std::int64_t{3}, std::string("Filial 3")}});
}

TEST(MemTableAcesso, LePorPosicaoSemMoverOCursor) {
  MemTable tabela = Tabela();
  tabela.First();
  tabela.Next();
  EXPECT_EQ(std::get<std::string>(tabela.At(2, 1)), "Filial 3");
  EXPECT_EQ(std::get<std::int64_t>(tabela.At(0, 0)), 1);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(tabela.At(1, 1)));
  // RecNo is zero-based: after First and Next it is 1, and the At calls above leave it unchanged.
  EXPECT_EQ(tabela.RecNo(), 1u);
  EXPECT_EQ(tabela.FieldByName("CODIGO").AsInteger(), 2);
}

TEST(MemTableAcesso, GravaUmValorQueOCursorLe) {
  MemTable tabela = Tabela();
  // Set writes into the same row storage that the cursor reads.
  tabela.Set(1, 1, std::string("Filial 2"));
  tabela.First();
  tabela.Next();
  EXPECT_EQ(tabela.FieldByName("NOME").AsString(), "Filial 2");
  EXPECT_EQ(std::get<std::string>(tabela.At(0, 1)), "Matriz");
}

TEST(MemTableAcesso, ForaDaTabelaLancaErro) {
  MemTable tabela = Tabela();
  // Index 3 is one past the three rows, and index 2 is one past the two columns.
  EXPECT_THROW(static_cast<void>(tabela.At(3, 0)), std::out_of_range);
  EXPECT_THROW(static_cast<void>(tabela.At(0, 2)), std::out_of_range);
  EXPECT_THROW(tabela.Set(3, 0, std::int64_t{9}), std::out_of_range);
  EXPECT_THROW(tabela.Set(0, 2, std::int64_t{9}), std::out_of_range);
}

TEST(MemTableAcesso, PosicaoDaColunaSemDistinguirMaiusculas) {
  const MemTable tabela = Tabela();
  EXPECT_EQ(tabela.ColumnIndex("codigo"), std::optional<std::size_t>(0));
  EXPECT_EQ(tabela.ColumnIndex("NOME"), std::optional<std::size_t>(1));
  // An unknown name gives std::nullopt instead of throwing.
  EXPECT_EQ(tabela.ColumnIndex("CNPJ"), std::nullopt);
}

}  // namespace
}  // namespace vx::db
