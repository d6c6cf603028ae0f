#pragma once

// Types shared by the search component, its dialog and its edit: the field
// types a search variant can carry, the variants (TIndice, TIndiceCompleto)
// and the picked rows (TSelecionados).

#include "vxframework/db/Field.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vx::framework {

// The platform's field types, as far as a search variant uses them: the type
// chooses the editor of the search value in the dialog.
enum class TFieldType {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftAutoInc,
  ftMemo,
  ftWideString,
  ftLargeint,
  ftTimeStamp,
  ftFMTBcd,
  ftOraTimeStamp,
  ftLongWord,
  ftShortint,
  ftByte,
  ftExtended
};

// One search variant: its description and the type of its search value.
struct TIndice {
  std::string Descricao;
  TFieldType Tipo = TFieldType::ftUnknown;
};

// The search variants, in variant order.
class TIndiceCompleto {
 public:
  // Appends an empty item and returns it.
  TIndice& Add();
  TIndice& Add(std::string_view psDescricao, TFieldType poTipo);
  // Inserts an empty item at Index (0 to Count) and returns it; throws
  // std::out_of_range beyond.
  TIndice& Insert(std::size_t Index);
  // Throws std::out_of_range for an index that is not an item's.
  const TIndice& Items(std::size_t Index) const;
  // Writes the item by copying the given item's values.
  void SetItems(std::size_t Index, const TIndice& item);
  std::size_t Count() const { return itens_.size(); }
  void Clear() { itens_.clear(); }
  const std::vector<TIndice>& Itens() const { return itens_; }

 private:
  std::vector<TIndice> itens_;
};

// The rows picked in the search: the first and the second data column of
// each (after the check column, in multi-selection), and how many.
struct TSelecionados {
  std::vector<db::Value> Campo1;
  std::vector<db::Value> Campo2;
  int Total = 0;
};

// A value of a picked row as text, as a field reads it (db::Field::AsString):
// NULL is empty, a number has no needless decimals.
std::string TextoDoValor(const db::Value& valor);

}  // namespace vx::framework
