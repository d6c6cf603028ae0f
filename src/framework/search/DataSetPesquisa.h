#pragma once

// The dataset a search runs on: a statement over the routine's session whose
// whole result is kept in memory, in one in-memory table that a grid reads in
// place, where the dialog's ticks are made. Nothing is written back to the
// database.
//
// It stands for the two datasets the search component accepts: the client
// dataset (the statement is its command text) and the Oracle query (its SQL
// text); both run the statement the same way here, on every engine.

#include "vxframework/db/Field.h"
#include "vxframework/db/MemTable.h"
#include "vxframework/services/VXLinguas.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx::db {
class Session;
}

namespace vx::framework {

enum class TTipoDataSet { ClientDataSet, OraQuery };

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey };

class TDataSetPesquisa : public TObjetoComClasse {
 public:
  // The check column of multi-selection.
  static constexpr std::string_view kCampoSelecionado = "SELECIONADO";

  explicit TDataSetPesquisa(db::Session& sessao, TTipoDataSet tipo = TTipoDataSet::ClientDataSet);

  // "TClientDataSet" or "TOraQuery".
  std::string ClassName() const override;
  TTipoDataSet Tipo() const { return tipo_; }
  db::Session& Sessao() const { return *sessao_; }

  // ---- the statement ----

  // The statement, one line per entry (command text or SQL text).
  const std::vector<std::string>& SQL() const { return sql_; }
  // Closes the dataset, puts the statement in and forgets the bound values.
  void SetSQL(std::vector<std::string> linhas);
  // The statement names the parameter (":NAME", any letter case, outside
  // literals and comments).
  bool PossuiParametro(std::string_view nome) const;
  // Binds a value to the parameter for the next Open: a text as text (an
  // empty one as NULL), a number as a number, a date as a date.
  void SetParametro(std::string_view nome, db::Value valor);

  // Runs the statement and keeps its rows; the cursor goes to the first.
  // Throws what the database layer throws.
  void Open();
  // Forgets the rows.
  void Close();
  bool Active() const { return estado_ != TDataSetState::dsInactive; }
  TDataSetState State() const { return estado_; }

  // Edit state over the current row: SetFieldValue changes a copy of it that
  // Post writes to the rows and Cancel drops. SetKey and Insert states are
  // only states here (Find cancels them).
  void Edit();
  void Insert();
  void SetKey();
  void SetFieldValue(std::string_view nome, db::Value valor);
  void Post();
  void Cancel();

  // ---- the rows ----

  const std::vector<db::MemTable::Column>& Colunas() const { return tabela_.Columns(); }
  // The column's position (any letter case), or none.
  std::optional<std::size_t> IndiceColuna(std::string_view nome) const {
    return tabela_.ColumnIndex(nome);
  }
  std::size_t RecordCount() const { return tabela_.RecordCount(); }
  bool IsEmpty() const { return tabela_.IsEmpty(); }
  // Throws std::out_of_range outside the rows or columns.
  const db::Value& Valor(std::size_t linha, std::size_t coluna) const;
  // Changes the value at once (nothing is written to the database).
  void SetValor(std::size_t linha, std::size_t coluna, db::Value valor);
  // Appends a row after the result's, its values in column order (missing
  // ones NULL, extra ones dropped); nothing reaches the database. Throws
  // std::logic_error while the dataset is closed.
  void AcrescentarLinha(std::vector<db::Value> valores);

  // The rows themselves, for a grid that reads them in place. The table is
  // the same object for the dataset's whole life: Open fills it afresh, Close
  // empties it, AcrescentarLinha grows it, so a reader holding it must be
  // told after each of those. Values may be changed through it (a tick), its
  // rows and columns only through the dataset; its own cursor is not the
  // dataset's.
  db::MemTable& Tabela() { return tabela_; }
  const db::MemTable& Tabela() const { return tabela_; }

  // The cursor.
  void First() { cursor_ = 0; }
  void Next();
  bool Eof() const { return cursor_ >= tabela_.RecordCount(); }
  std::size_t RecNo() const { return cursor_; }
  // Throws std::out_of_range beyond the last row.
  void SetRecNo(std::size_t linha);
  // The column of the current row (in edit state: of its copy). Throws
  // std::runtime_error naming the field when there is no such column or no
  // current row.
  db::Field FieldByName(std::string_view nome) const;
  db::Field Fields(std::size_t coluna) const;

  // ---- the ticks of multi-selection (the SELECIONADO column) ----

  bool PossuiSelecao() const { return colunaSelecao_.has_value(); }
  // True when the row's SELECIONADO is 1. Throws std::logic_error without
  // the column.
  bool Selecionado(std::size_t linha) const;
  // Sets SELECIONADO to 1 or 0 at once.
  void SetSelecionado(std::size_t linha, bool selecionado);
  std::size_t TotalSelecionados() const;
  // Sets SELECIONADO to 1 where it was 0, and to 0 otherwise, on every row
  // the filter lets through (all without one); the cursor stays where it
  // was. Does nothing on an empty dataset.
  void InverterSelecao(const std::function<bool(std::size_t linha)>& filtro = {});

  // A copy of the rows as an in-memory table, its cursor on the first.
  std::unique_ptr<db::MemTable> ParaMemTable() const;

 private:
  std::vector<db::Value>& LinhaEditavel();
  // The column's value in the current row (in edit state: in its copy);
  // an error without a current row names the field as asked.
  const db::Value& ValorCorrente(std::size_t coluna, std::string_view nome) const;

  db::Session* sessao_;
  TTipoDataSet tipo_;
  std::vector<std::string> sql_;
  std::vector<std::pair<std::string, db::Value>> parametros_;
  TDataSetState estado_ = TDataSetState::dsInactive;
  db::MemTable tabela_;
  std::optional<std::size_t> colunaSelecao_;
  std::size_t cursor_ = 0;
  std::vector<db::Value> copiaEdicao_;
};

}  // namespace vx::framework
