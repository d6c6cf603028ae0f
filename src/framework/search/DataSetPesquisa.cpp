#include "vxframework/search/DataSetPesquisa.h"

#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"

#include <stdexcept>

namespace vx::framework {

TDataSetPesquisa::TDataSetPesquisa(db::Session& sessao, TTipoDataSet tipo)
    : sessao_(&sessao), tipo_(tipo) {}

std::string TDataSetPesquisa::ClassName() const {
  return tipo_ == TTipoDataSet::ClientDataSet ? "TClientDataSet" : "TOraQuery";
}

void TDataSetPesquisa::SetSQL(std::vector<std::string> linhas) {
  Close();
  sql_ = std::move(linhas);
  parametros_.clear();
}

bool TDataSetPesquisa::PossuiParametro(std::string_view nome) const {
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
      param.Clear();
    }
  }
  query.Open();

  colunas_ = query.Result().Columns();
  // The row is read by name: a column takes the value of the first column
  // of its name, as FieldByName reads it.
  linhas_.reserve(query.RecordCount());
  for (query.First(); !query.Eof(); query.Next()) {
    std::vector<db::Value> linha;
    linha.reserve(colunas_.size());
    for (const auto& coluna : colunas_) {
      linha.push_back(query.FieldByName(coluna.name).AsValue());
    }
    linhas_.push_back(std::move(linha));
  }
  colunaSelecao_ = IndiceColuna(kCampoSelecionado);
  cursor_ = 0;
  estado_ = TDataSetState::dsBrowse;
}

void TDataSetPesquisa::Close() {
  colunas_.clear();
  linhas_.clear();
  colunaSelecao_.reset();
  copiaEdicao_.clear();
  cursor_ = 0;
  estado_ = TDataSetState::dsInactive;
}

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
  copiaEdicao_ = linhas_[cursor_];
  estado_ = TDataSetState::dsEdit;
}

void TDataSetPesquisa::Insert() {
  if (estado_ == TDataSetState::dsInactive) {
    throw std::logic_error("TDataSetPesquisa.Insert: the dataset is closed");
  }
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
  LinhaEditavel()[*coluna] = std::move(valor);
}

std::vector<db::Value>& TDataSetPesquisa::LinhaEditavel() {
  if (estado_ != TDataSetState::dsEdit) {
    throw std::logic_error("TDataSetPesquisa: the dataset is not in edit state");
  }
  return copiaEdicao_;
}

void TDataSetPesquisa::Post() {
  if (estado_ == TDataSetState::dsEdit) {
    linhas_[cursor_] = std::move(copiaEdicao_);
  }
  copiaEdicao_.clear();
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

std::optional<std::size_t> TDataSetPesquisa::IndiceColuna(std::string_view nome) const {
  for (std::size_t i = 0; i < colunas_.size(); ++i) {
    if (db::SameName(colunas_[i].name, nome)) {
      return i;
    }
  }
  return std::nullopt;
}

const db::Value& TDataSetPesquisa::Valor(std::size_t linha, std::size_t coluna) const {
  return linhas_.at(linha).at(coluna);
}

void TDataSetPesquisa::SetValor(std::size_t linha, std::size_t coluna, db::Value valor) {
  linhas_.at(linha).at(coluna) = std::move(valor);
}

void TDataSetPesquisa::AcrescentarLinha(std::vector<db::Value> valores) {
  if (estado_ == TDataSetState::dsInactive) {
    throw std::logic_error("TDataSetPesquisa.AcrescentarLinha: the dataset is closed");
  }
  valores.resize(colunas_.size());
  linhas_.push_back(std::move(valores));
}

void TDataSetPesquisa::Next() {
  if (cursor_ < linhas_.size()) {
    ++cursor_;
  }
}

void TDataSetPesquisa::SetRecNo(std::size_t linha) {
  if (linha > linhas_.size()) {
    throw std::out_of_range("TDataSetPesquisa: no row " + std::to_string(linha) + " of " +
                            std::to_string(linhas_.size()));
  }
  cursor_ = linha;
}

const std::vector<db::Value>& TDataSetPesquisa::LinhaCorrente(std::string_view nome) const {
  if (estado_ == TDataSetState::dsEdit) {
    return copiaEdicao_;
  }
  if (Eof()) {
    throw std::runtime_error("Field '" + std::string(nome) + "': no current record");
  }
  return linhas_[cursor_];
}

db::Field TDataSetPesquisa::FieldByName(std::string_view nome) const {
  const auto coluna = IndiceColuna(nome);
  if (!coluna) {
    throw std::runtime_error("Field '" + std::string(nome) + "' not found");
  }
  const auto& linha = LinhaCorrente(nome);
  return db::Field(colunas_[*coluna].name, colunas_[*coluna].type, linha[*coluna]);
}

db::Field TDataSetPesquisa::Fields(std::size_t coluna) const {
  if (coluna >= colunas_.size()) {
    throw std::runtime_error("Field " + std::to_string(coluna) + " not found: the dataset has " +
                             std::to_string(colunas_.size()) + " columns");
  }
  const auto& linha = LinhaCorrente(colunas_[coluna].name);
  return db::Field(colunas_[coluna].name, colunas_[coluna].type, linha[coluna]);
}

bool TDataSetPesquisa::Selecionado(std::size_t linha) const {
  if (!colunaSelecao_) {
    throw std::logic_error("TDataSetPesquisa: the dataset has no SELECIONADO column");
  }
  const auto& coluna = colunas_[*colunaSelecao_];
  return db::Field(coluna.name, coluna.type, Valor(linha, *colunaSelecao_)).AsFloat() == 1.0;
}

void TDataSetPesquisa::SetSelecionado(std::size_t linha, bool selecionado) {
  if (!colunaSelecao_) {
    throw std::logic_error("TDataSetPesquisa: the dataset has no SELECIONADO column");
  }
  SetValor(linha, *colunaSelecao_, db::Value(std::int64_t{selecionado ? 1 : 0}));
}

std::size_t TDataSetPesquisa::TotalSelecionados() const {
  if (!colunaSelecao_) {
    return 0;
  }
  std::size_t total = 0;
  for (std::size_t linha = 0; linha < linhas_.size(); ++linha) {
    total += Selecionado(linha) ? 1 : 0;
  }
  return total;
}

void TDataSetPesquisa::InverterSelecao(const std::function<bool(std::size_t)>& filtro) {
  if (linhas_.empty()) {
    return;
  }
  if (!colunaSelecao_) {
    throw std::logic_error("TDataSetPesquisa: the dataset has no SELECIONADO column");
  }
  const auto& coluna = colunas_[*colunaSelecao_];
  for (std::size_t linha = 0; linha < linhas_.size(); ++linha) {
    if (!filtro || filtro(linha)) {
      // 1 where it reads 0 (a NULL reads 0), and 0 otherwise.
      const bool eraZero =
          db::Field(coluna.name, coluna.type, Valor(linha, *colunaSelecao_)).AsFloat() == 0.0;
      SetSelecionado(linha, eraZero);
    }
  }
}

std::unique_ptr<db::MemTable> TDataSetPesquisa::ParaMemTable() const {
  return std::make_unique<db::MemTable>(colunas_, linhas_);
}

}  // namespace vx::framework
