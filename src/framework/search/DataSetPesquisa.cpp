/*
 * Runs a statement on a db::Session and keeps the whole result in one MemTable. SetSQL and
 * SetParametro store the statement and its bindings. Open runs them through a temporary db::Query
 * and copies the result into tabela_. After that, cursor_, estado_ and colunaSelecao_ drive
 * navigation, editing and the SELECIONADO ticks. Edit copies the current row into copiaEdicao_,
 * SetFieldValue changes that copy, Post writes it back and Cancel drops it. Close empties the
 * table in place.
 */
#include "vxframework/search/DataSetPesquisa.h"

#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"

#include <stdexcept>

namespace vx::framework {

TDataSetPesquisa::TDataSetPesquisa(db::Session& sessao, TTipoDataSet tipo)
    : sessao_(&sessao), tipo_(tipo) {}

std::string TDataSetPesquisa::ClassName() const {
  // Any type other than ClientDataSet reports as TOraQuery.
  return tipo_ == TTipoDataSet::ClientDataSet ? "TClientDataSet" : "TOraQuery";
}

// The dataset is closed first so that rows of the old statement are never shown under the new one.
// Bindings made for the old statement are dropped as well.
void TDataSetPesquisa::SetSQL(std::vector<std::string> linhas) {
  Close();
  sql_ = std::move(linhas);
  parametros_.clear();
}

bool TDataSetPesquisa::PossuiParametro(std::string_view nome) const {
  // A throwaway query is built only so that ParamByName can look the name up; nothing is executed.
  db::Query query(*sessao_);
  for (const auto& linha : sql_) {
    query.SQL().Add(linha);
  }
  try {
    query.ParamByName(nome);
    return true;
  } catch (const std::runtime_error&) {
    return false;  // the only error ParamByName raises: no such parameter
  }
}

void TDataSetPesquisa::SetParametro(std::string_view nome, db::Value valor) {
  // Names are matched with db::SameName, so binding the same name again replaces its value in
  // place instead of adding a second entry.
  for (auto& [existente, valorExistente] : parametros_) {
    if (db::SameName(existente, nome)) {
      valorExistente = std::move(valor);
      return;
    }
  }
  parametros_.emplace_back(std::string(nome), std::move(valor));
}

void TDataSetPesquisa::Open() {
  Close();
  db::Query query(*sessao_);
  for (const auto& linha : sql_) {
    query.SQL().Add(linha);
  }
  // Every stored name goes through ParamByName, which throws for a name the statement lacks. Find
  // therefore binds only names that PossuiParametro confirmed.
  for (const auto& [nome, valor] : parametros_) {
    db::Param& param = query.ParamByName(nome);
    if (const auto* texto = std::get_if<std::string>(&valor)) {
      param.SetAsString(*texto);
    } else if (const auto* real = std::get_if<double>(&valor)) {
      param.SetAsFloat(*real);
    } else if (const auto* inteiro = std::get_if<std::int64_t>(&valor)) {
      param.SetAsInteger(*inteiro);
    } else if (const auto* data = std::get_if<DateTime>(&valor)) {
      param.SetAsDateTime(*data);
    } else {
      // A value holding none of the four handled alternatives leaves the parameter cleared.
      param.Clear();
    }
  }
  query.Open();

  const db::MemTable& resultado = query.Result();
  // The row is read by name: a column takes the value of the first column
  // of its name, as FieldByName reads it.
  std::vector<std::size_t> origem;
  for (const auto& coluna : resultado.Columns()) {
    // origem maps each column to the index ColumnIndex gives for its name. With columns A, B, A it
    // holds 0, 1, 0, so the third column repeats the first column's value, as FieldByName would
    // read it.
    origem.push_back(*resultado.ColumnIndex(coluna.name));
  }
  std::vector<std::vector<db::Value>> linhas;
  linhas.reserve(resultado.RecordCount());
  for (std::size_t linha = 0; linha < resultado.RecordCount(); ++linha) {
    std::vector<db::Value> valores;
    valores.reserve(origem.size());
    for (const std::size_t coluna : origem) {
      valores.push_back(resultado.At(linha, coluna));
    }
    linhas.push_back(std::move(valores));
  }
  // Moved into the table in place, which stays the object a grid reads.
  tabela_ = db::MemTable(resultado.Columns(), std::move(linhas));
  // The selection column is looked up again after every Open and is none when the statement
  // returns no SELECIONADO.
  colunaSelecao_ = IndiceColuna(kCampoSelecionado);
  cursor_ = 0;
  estado_ = TDataSetState::dsBrowse;
}

void TDataSetPesquisa::Close() {
  // Emptied in place: a grid reading the table keeps a table to read.
  tabela_ = db::MemTable();
  colunaSelecao_.reset();
  copiaEdicao_.clear();
  cursor_ = 0;
  estado_ = TDataSetState::dsInactive;
}

// Edit on a closed dataset throws. A repeated Edit keeps the current copy, so values already
// changed through SetFieldValue survive. Without a current row it throws.
void TDataSetPesquisa::Edit() {
  if (estado_ == TDataSetState::dsInactive) {
    throw std::logic_error("TDataSetPesquisa.Edit: the dataset is closed");
  }
  if (estado_ == TDataSetState::dsEdit) {
    return;
  }
  if (Eof()) {
    throw std::logic_error("TDataSetPesquisa.Edit: no current record");
  }
  // The copy holds every column of the cursor's row, in column order.
  copiaEdicao_.clear();
  copiaEdicao_.reserve(Colunas().size());
  for (std::size_t coluna = 0; coluna < Colunas().size(); ++coluna) {
    copiaEdicao_.push_back(tabela_.At(cursor_, coluna));
  }
  estado_ = TDataSetState::dsEdit;
}

void TDataSetPesquisa::Insert() {
  if (estado_ == TDataSetState::dsInactive) {
    throw std::logic_error("TDataSetPesquisa.Insert: the dataset is closed");
  }
  // Insert and SetKey change only the state; no row is added and no key is kept.
  estado_ = TDataSetState::dsInsert;
}

void TDataSetPesquisa::SetKey() {
  if (estado_ == TDataSetState::dsInactive) {
    throw std::logic_error("TDataSetPesquisa.SetKey: the dataset is closed");
  }
  estado_ = TDataSetState::dsSetKey;
}

void TDataSetPesquisa::SetFieldValue(std::string_view nome, db::Value valor) {
  const auto coluna = IndiceColuna(nome);
  if (!coluna) {
    throw std::runtime_error("Field '" + std::string(nome) + "' not found");
  }
  // LinhaEditavel throws outside dsEdit, so SetFieldValue never touches the table directly.
  LinhaEditavel()[*coluna] = std::move(valor);
}

std::vector<db::Value>& TDataSetPesquisa::LinhaEditavel() {
  if (estado_ != TDataSetState::dsEdit) {
    throw std::logic_error("TDataSetPesquisa: the dataset is not in edit state");
  }
  return copiaEdicao_;
}

void TDataSetPesquisa::Post() {
  // Only dsEdit writes back. From dsInsert or dsSetKey, Post just returns to browse.
  if (estado_ == TDataSetState::dsEdit) {
    for (std::size_t coluna = 0; coluna < copiaEdicao_.size(); ++coluna) {
      tabela_.Set(cursor_, coluna, std::move(copiaEdicao_[coluna]));
    }
  }
  copiaEdicao_.clear();
  // A closed dataset stays dsInactive after Post or Cancel.
  if (estado_ != TDataSetState::dsInactive) {
    estado_ = TDataSetState::dsBrowse;
  }
}

void TDataSetPesquisa::Cancel() {
  copiaEdicao_.clear();
  if (estado_ != TDataSetState::dsInactive) {
    estado_ = TDataSetState::dsBrowse;
  }
}

const db::Value& TDataSetPesquisa::Valor(std::size_t linha, std::size_t coluna) const {
  return tabela_.At(linha, coluna);
}

void TDataSetPesquisa::SetValor(std::size_t linha, std::size_t coluna, db::Value valor) {
  tabela_.Set(linha, coluna, std::move(valor));
}

void TDataSetPesquisa::AcrescentarLinha(std::vector<db::Value> valores) {
  if (estado_ == TDataSetState::dsInactive) {
    throw std::logic_error("TDataSetPesquisa.AcrescentarLinha: the dataset is closed");
  }
  // resize pads a short row with default-constructed values and drops extra ones. A row of 5
  // values on 3 columns keeps the first 3.
  valores.resize(Colunas().size());
  tabela_.AppendRow(std::move(valores));
}

void TDataSetPesquisa::Next() {
  // Next stops at RecordCount, the Eof position, and never goes beyond it.
  if (cursor_ < RecordCount()) {
    ++cursor_;
  }
}

void TDataSetPesquisa::SetRecNo(std::size_t linha) {
  // The row count itself is accepted and places the cursor at Eof. With 3 rows, 0 to 3 are
  // accepted and 4 throws.
  if (linha > RecordCount()) {
    throw std::out_of_range("TDataSetPesquisa: no row " + std::to_string(linha) + " of " +
                            std::to_string(RecordCount()));
  }
  cursor_ = linha;
}

const db::Value& TDataSetPesquisa::ValorCorrente(std::size_t coluna, std::string_view nome) const {
  // In edit state the copy is read without an Eof check, since Edit required a current row.
  if (estado_ == TDataSetState::dsEdit) {
    return copiaEdicao_[coluna];
  }
  if (Eof()) {
    throw std::runtime_error("Field '" + std::string(nome) + "': no current record");
  }
  return tabela_.At(cursor_, coluna);
}

db::Field TDataSetPesquisa::FieldByName(std::string_view nome) const {
  const auto coluna = IndiceColuna(nome);
  if (!coluna) {
    throw std::runtime_error("Field '" + std::string(nome) + "' not found");
  }
  const auto& campo = Colunas()[*coluna];
  return db::Field(campo.name, campo.type, ValorCorrente(*coluna, nome));
}

db::Field TDataSetPesquisa::Fields(std::size_t coluna) const {
  const auto& colunas = Colunas();
  if (coluna >= colunas.size()) {
    throw std::runtime_error("Field " + std::to_string(coluna) + " not found: the dataset has " +
                             std::to_string(colunas.size()) + " columns");
  }
  const auto& campo = colunas[coluna];
  return db::Field(campo.name, campo.type, ValorCorrente(coluna, campo.name));
}

bool TDataSetPesquisa::Selecionado(std::size_t linha) const {
  if (!colunaSelecao_) {
    throw std::logic_error("TDataSetPesquisa: the dataset has no SELECIONADO column");
  }
  const auto& coluna = Colunas()[*colunaSelecao_];
  // The value is converted through db::Field, so 1 and 1.0 count as ticked and 2 or NULL do not.
  return db::Field(coluna.name, coluna.type, Valor(linha, *colunaSelecao_)).AsFloat() == 1.0;
}

void TDataSetPesquisa::SetSelecionado(std::size_t linha, bool selecionado) {
  if (!colunaSelecao_) {
    throw std::logic_error("TDataSetPesquisa: the dataset has no SELECIONADO column");
  }
  // Ticks are stored as the integers 1 and 0.
  SetValor(linha, *colunaSelecao_, db::Value(std::int64_t{selecionado ? 1 : 0}));
}

std::size_t TDataSetPesquisa::TotalSelecionados() const {
  // Without the column the total is zero, whereas Selecionado would throw.
  if (!colunaSelecao_) {
    return 0;
  }
  std::size_t total = 0;
  for (std::size_t linha = 0; linha < RecordCount(); ++linha) {
    total += Selecionado(linha) ? 1 : 0;
  }
  return total;
}

void TDataSetPesquisa::InverterSelecao(const std::function<bool(std::size_t)>& filtro) {
  // The empty check comes first, so an empty dataset without SELECIONADO returns quietly instead
  // of throwing.
  if (IsEmpty()) {
    return;
  }
  if (!colunaSelecao_) {
    throw std::logic_error("TDataSetPesquisa: the dataset has no SELECIONADO column");
  }
  const auto& coluna = Colunas()[*colunaSelecao_];
  for (std::size_t linha = 0; linha < RecordCount(); ++linha) {
    // With no filter, every row is inverted.
    if (!filtro || filtro(linha)) {
      // 1 where it reads 0 (a NULL reads 0), and 0 otherwise.
      const bool eraZero =
          db::Field(coluna.name, coluna.type, Valor(linha, *colunaSelecao_)).AsFloat() == 0.0;
      // The write goes through SetValor straight to the table, so the cursor and any edit copy are
      // untouched.
      SetSelecionado(linha, eraZero);
    }
  }
}

std::unique_ptr<db::MemTable> TDataSetPesquisa::ParaMemTable() const {
  // The copy is independent of tabela_, and its own cursor is moved to the first row.
  auto copia = std::make_unique<db::MemTable>(tabela_);
  copia->First();
  return copia;
}

}  // namespace vx::framework
