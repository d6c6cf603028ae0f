/*
 * Adapts an in-memory table to Qt's table model. The grid's column list, or the table's own
 * columns when none is given, is resolved by AcompanharColunas into campos_, the table index of
 * each listed field. Each cell's value becomes stored text (the grid's conversion or
 * TextoExibicao) and then shown text through the column's own words. An optional check column sits
 * first and shifts every other model column right by one (Deslocamento). Its ticks either compare
 * a table column with a marked value or are delegated to a TMarcas. Changes to the table, the
 * columns or the check column all run inside begin/endResetModel, so views reread a consistent
 * map.
 */
#include "ui/ModeloMemTable.h"

#include "ui/TextoQt.h"
#include "vxframework/search/DataSetPesquisa.h"
#include "vxframework/services/VXFormatacao.h"

#include <QBrush>
#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QTime>

#include <cmath>
#include <stdexcept>
#include <utility>
#include <variant>

namespace vx::ui {

namespace {

// Digits of the whole part grouped in thousands.
std::string Agrupar(const std::string& digitos, char separador) {
  std::string agrupado;
  const std::size_t n = digitos.size();
  for (std::size_t i = 0; i < n; ++i) {
    // A separator goes before digit i when the digits left from i are a multiple of three: for
    // "1234567", n is 7, so it falls before i=1 (6 left) and i=4 (3 left), giving "1.234.567".
    if (i > 0 && (n - i) % 3 == 0)
      agrupado += separador;
    agrupado += digitos[i];
  }
  return agrupado;
}

// Starts from db::FormatFloat's text, strips the sign, groups the whole part and swaps in the
// regional decimal separator. For -1234.5 with '.' for thousands and ',' for decimals the result
// is "-1.234,5".
std::string TextoReal(double valor, const framework::TFormatoRegional& formato) {
  // Infinity and NaN have no digits to group and keep FormatFloat's text.
  if (!std::isfinite(valor))
    return db::FormatFloat(valor);
  std::string texto = db::FormatFloat(valor);
  if (texto.find_first_of("eE") != std::string::npos) {
    // Too large or too small for grouping: the shortest form, our separator.
    for (char& c : texto) {
      if (c == '.')
        c = formato.SeparadorDecimal;
    }
    return texto;
  }
  // The minus is taken off before grouping, or it would count as a digit: "-123" would become
  // "-,123".
  std::string sinal;
  if (!texto.empty() && texto.front() == '-') {
    sinal = "-";
    texto.erase(0, 1);
  }
  // Without a '.', substr(0, npos) takes the whole text as the whole part and no decimal part is
  // appended.
  const std::size_t ponto = texto.find('.');
  const std::string inteira = texto.substr(0, ponto);
  std::string resultado = sinal + Agrupar(inteira, formato.SeparadorMilhar);
  if (ponto != std::string::npos)
    resultado += formato.SeparadorDecimal + texto.substr(ponto + 1);
  return resultado;
}

// Gives each value a QVariant of its own kind, so a sort proxy compares numbers and date-times by
// value rather than as text. A NULL gives an invalid QVariant. The final branch is the remaining
// date-and-time alternative.
QVariant ValorOrdenacao(const db::Value& valor) {
  return std::visit(
      [](const auto& v) -> QVariant {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return {};
        } else if constexpr (std::is_same_v<T, std::string>) {
          return ParaQt(v);
        } else if constexpr (std::is_same_v<T, double>) {
          return v;
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          return static_cast<qlonglong>(v);
        } else {
          return QDateTime(QDate(v.year, v.month, v.day),
                           QTime(v.hour, v.minute, v.second, v.millisecond));
        }
      },
      valor);
}

}  // namespace

// Integers are printed without thousands grouping, unlike doubles, which go through TextoReal with
// the regional format in force.
QString TextoExibicao(const db::Value& valor) {
  return std::visit(
      [](const auto& v) -> QString {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return {};
        } else if constexpr (std::is_same_v<T, std::string>) {
          return ParaQt(v);
        } else if constexpr (std::is_same_v<T, double>) {
          return ParaQt(TextoReal(v, framework::FormatoRegional()));
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          return QString::number(static_cast<qlonglong>(v));
        } else {
          std::string texto = framework::FormatarDataCurta(v);
          // Only hour, minute and second decide whether the time is shown; a value that differs
          // from midnight only in milliseconds prints as a bare date.
          if (v.hour != 0 || v.minute != 0 || v.second != 0)
            texto += " " + v.ToTimeOfDay();
          return ParaQt(texto);
        }
      },
      valor);
}

// The checks run in order so that a null dataset is never dereferenced and RecordCount is asked
// only of an active dataset that has the selection column.
bool TMarcasPesquisa::PodeMarcar(std::size_t linha) const {
  return dataSet_ != nullptr && dataSet_->Active() && dataSet_->PossuiSelecao() &&
         linha < dataSet_->RecordCount();
}

bool TMarcasPesquisa::Marcada(std::size_t linha) const {
  return PodeMarcar(linha) && dataSet_->Selecionado(linha);
}

// A row that cannot be ticked is left untouched and reported as false.
bool TMarcasPesquisa::SetMarcada(std::size_t linha, bool marcada) {
  if (!PodeMarcar(linha)) {
    return false;
  }
  dataSet_->SetSelecionado(linha, marcada);
  return true;
}

TModeloMemTable::Coluna::Coluna(std::string campo_, QString titulo_, Formato mostrar_,
                                Formato dica_, int largura_)
    : campo(std::move(campo_)),
      titulo(std::move(titulo_)),
      mostrar(std::move(mostrar_)),
      dica(std::move(dica_)),
      largura(largura_) {}

TModeloMemTable::TModeloMemTable(QObject* parent) : QAbstractTableModel(parent) {}

// AcompanharColunas runs at once so that, with no column list, the table's own columns are shown
// from the start.
TModeloMemTable::TModeloMemTable(db::MemTable& tabela, QObject* parent)
    : QAbstractTableModel(parent), tabela_(&tabela) {
  AcompanharColunas();
}

void TModeloMemTable::SetColunas(std::vector<Coluna> colunas) {
  beginResetModel();
  // This flag must be set before AcompanharColunas, which rebuilds colunas_ from the table only
  // when it is true. An empty list therefore switches back to following the table.
  colunasDaTabela_ = colunas.empty();
  colunas_ = std::move(colunas);
  AcompanharColunas();
  endResetModel();
}

void TModeloMemTable::SetTextoDoValor(TextoDoValor texto) {
  beginResetModel();
  texto_ = std::move(texto);
  endResetModel();
}

void TModeloMemTable::Carregar(std::unique_ptr<db::MemTable> tabela) {
  beginResetModel();
  // Replacing propria_ frees any table handed over earlier. A null table leaves tabela_ null,
  // which gives no rows.
  propria_ = std::move(tabela);
  tabela_ = propria_.get();
  AcompanharColunas();
  endResetModel();
}

void TModeloMemTable::Emprestar(db::MemTable* tabela) {
  beginResetModel();
  // Lending the owned table back to the model keeps it alive instead of destroying it, so the call
  // acts as a reload.
  if (tabela != propria_.get()) {
    propria_.reset();
  }
  tabela_ = tabela;
  AcompanharColunas();
  endResetModel();
}

void TModeloMemTable::Recarregar() {
  beginResetModel();
  AcompanharColunas();
  endResetModel();
}

void TModeloMemTable::AcompanharColunas() {
  // A static empty list lets a missing table read as a table without columns.
  static const std::vector<db::MemTable::Column> kSemColunas;
  const auto& daTabela = tabela_ != nullptr ? tabela_->Columns() : kSemColunas;
  // A list the grid gave is kept as it is; only its indices into the table are resolved again
  // below.
  if (colunasDaTabela_) {
    std::vector<Coluna> colunas;
    for (std::size_t i = 0; i < daTabela.size(); ++i) {
      // A column that stayed where it was keeps its (perhaps translated) title.
      if (i < colunas_.size() && colunas_[i].campo == daTabela[i].name) {
        colunas.push_back(std::move(colunas_[i]));
      } else {
        colunas.emplace_back(daTabela[i].name, ParaQt(daTabela[i].name));
      }
    }
    colunas_ = std::move(colunas);
  }
  campos_.clear();
  for (const Coluna& coluna : colunas_) {
    // campos_ stays parallel to colunas_, with nullopt for a listed field the table lacks.
    campos_.push_back(tabela_ != nullptr ? tabela_->ColumnIndex(coluna.campo) : std::nullopt);
  }
  // Ticks kept by a TMarcas are left alone. A check column over a table column is looked up again
  // by name and dropped when that column has gone, which also shifts every model column back by
  // one.
  if (marca_ && !marca_->fora) {
    const auto indice = tabela_ != nullptr ? tabela_->ColumnIndex(marca_->nome) : std::nullopt;
    if (indice) {
      marca_->coluna = *indice;
    } else {
      marca_.reset();
    }
  }
}

void TModeloMemTable::SetColunaMarca(std::string_view coluna, db::Value marcado,
                                     db::Value desmarcado, QString titulo) {
  // The lookup happens before beginResetModel, so a throw leaves the model unchanged and no reset
  // half-open.
  const auto indice = tabela_ != nullptr ? tabela_->ColumnIndex(coluna) : std::nullopt;
  if (!indice) {
    throw std::invalid_argument("Coluna de marcação inexistente: " + std::string(coluna));
  }
  beginResetModel();
  // Replaces any previous check column, including one kept by a TMarcas.
  marca_.emplace();
  marca_->titulo = std::move(titulo);
  marca_->nome = std::string(coluna);
  marca_->coluna = *indice;
  marca_->marcado = std::move(marcado);
  marca_->desmarcado = std::move(desmarcado);
  endResetModel();
}

void TModeloMemTable::SetColunaMarca(std::unique_ptr<TMarcas> marcas, QString titulo) {
  // A null TMarcas is rejected before the reset starts. With fora set, nome and coluna stay
  // unused.
  if (!marcas) {
    throw std::invalid_argument("Coluna de marcação sem as marcas");
  }
  beginResetModel();
  marca_.emplace();
  marca_->titulo = std::move(titulo);
  marca_->fora = std::move(marcas);
  endResetModel();
}

void TModeloMemTable::RemoverColunaMarca() {
  // Avoids a needless model reset when there is nothing to remove.
  if (!marca_) {
    return;
  }
  beginResetModel();
  marca_.reset();
  endResetModel();
}

bool TModeloMemTable::LinhaValida(int linha) const {
  return tabela_ != nullptr && linha >= 0 &&
         static_cast<std::size_t>(linha) < tabela_->RecordCount();
}

bool TModeloMemTable::Marcada(int linha) const {
  if (!marca_ || !LinhaValida(linha)) {
    return false;
  }
  const auto posicao = static_cast<std::size_t>(linha);
  if (marca_->fora) {
    return marca_->fora->Marcada(posicao);
  }
  // Any value other than marcado reads as unticked, including desmarcado and NULL.
  return tabela_->At(posicao, marca_->coluna) == marca_->marcado;
}

bool TModeloMemTable::SetMarcada(int linha, bool marcada) {
  if (!marca_ || !LinhaValida(linha)) {
    return false;
  }
  const auto posicao = static_cast<std::size_t>(linha);
  if (marca_->fora) {
    if (!marca_->fora->SetMarcada(posicao, marcada)) {
      return false;
    }
  } else {
    // Writes into the table itself, so another view of the same table sees the tick once told.
    tabela_->Set(posicao, marca_->coluna, marcada ? marca_->marcado : marca_->desmarcado);
  }
  // The whole row changes look (bold, highlight).
  emit dataChanged(index(linha, 0), index(linha, columnCount() - 1));
  return true;
}

void TModeloMemTable::MarcasMudaram() {
  const int linhas = rowCount();
  // An empty model has no valid corner indexes to report.
  if (linhas > 0 && columnCount() > 0) {
    emit dataChanged(index(0, 0), index(linhas - 1, columnCount() - 1));
  }
}

// Maps a model column to colunas_ by subtracting Deslocamento. With the check column, model column
// 3 gives colunas_[2], and column 0 gives -1 and so null.
const TModeloMemTable::Coluna* TModeloMemTable::ColunaDaGrade(int coluna) const {
  const int naGrade = coluna - Deslocamento();
  if (naGrade < 0 || naGrade >= static_cast<int>(colunas_.size())) {
    return nullptr;
  }
  return &colunas_[static_cast<std::size_t>(naGrade)];
}

std::optional<std::size_t> TModeloMemTable::ColunaTabela(int coluna) const {
  const int naGrade = coluna - Deslocamento();
  if (naGrade < 0 || naGrade >= static_cast<int>(campos_.size())) {
    return std::nullopt;
  }
  return campos_[static_cast<std::size_t>(naGrade)];
}

const db::Value* TModeloMemTable::Valor(int linha, int coluna) const {
  const auto campo = ColunaTabela(coluna);
  // A lent table's columns may have changed before the model is told
  // (Recarregar): a column no longer there reads as missing.
  if (!campo || !LinhaValida(linha) || *campo >= tabela_->Columns().size()) {
    return nullptr;
  }
  return &tabela_->At(static_cast<std::size_t>(linha), *campo);
}

// The column index must be valid for tabela_. Callers pass it only after Valor has found the cell.
QString TModeloMemTable::TextoArmazenado(const db::Value& valor, std::size_t coluna) const {
  return texto_ ? texto_(valor, tabela_->Columns()[coluna]) : TextoExibicao(valor);
}

QString TModeloMemTable::Mostrado(const Coluna& coluna, const QString& armazenado) const {
  return coluna.mostrar ? coluna.mostrar(armazenado) : armazenado;
}

QString TModeloMemTable::Armazenado(int linha, int coluna) const {
  const db::Value* valor = Valor(linha, coluna);
  // Dereferencing ColunaTabela is sound here because a non-null Valor implies it had a value.
  return valor != nullptr ? TextoArmazenado(*valor, *ColunaTabela(coluna)) : QString();
}

QString TModeloMemTable::Texto(int linha, int coluna) const {
  const db::Value* valor = Valor(linha, coluna);
  if (valor == nullptr) {
    return {};
  }
  // ColunaDaGrade cannot be null here, since campos_ and colunas_ have the same size and Valor
  // succeeded.
  return Mostrado(*ColunaDaGrade(coluna), TextoArmazenado(*valor, *ColunaTabela(coluna)));
}

int TModeloMemTable::Largura(int coluna) const {
  if (marca_ && coluna == 0) {
    // The check column has a fixed width. A column outside the model falls to kLarguraPadrao.
    return kLarguraMarca;
  }
  const Coluna* daGrade = ColunaDaGrade(coluna);
  return daGrade != nullptr ? daGrade->largura : kLarguraPadrao;
}

int TModeloMemTable::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || tabela_ == nullptr) {
    return 0;
  }
  return static_cast<int>(tabela_->RecordCount());
}

int TModeloMemTable::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(colunas_.size()) + Deslocamento();
}

QVariant TModeloMemTable::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) {
    return {};
  }
  const int linha = index.row();
  // The tick is read once and serves the row-wide roles, which apply to every column, the check
  // column included.
  const bool marcada = Marcada(linha);
  switch (role) {
    case PapelMarcada:
      return marcada;
    case Qt::FontRole:
      if (marcada) {
        QFont negrito = QGuiApplication::font();
        negrito.setBold(true);
        return negrito;
      }
      return {};
    case Qt::BackgroundRole:
      return marcada ? QVariant(QGuiApplication::palette().brush(QPalette::Highlight)) : QVariant();
    case Qt::ForegroundRole:
      return marcada ? QVariant(QGuiApplication::palette().brush(QPalette::HighlightedText))
                     : QVariant();
    default:
      break;
  }
  const Coluna* coluna = ColunaDaGrade(index.column());
  if (coluna == nullptr) {  // the check column
    if (role == Qt::CheckStateRole) {
      return marcada ? Qt::Checked : Qt::Unchecked;
    }
    if (role == PapelOrdenacao) {
      // Ticked rows sort after unticked ones in ascending order.
      return marcada ? 1 : 0;
    }
    return {};
  }
  const db::Value* valor = Valor(linha, index.column());
  if (valor == nullptr) {  // a field the table lacks
    return {};
  }
  switch (role) {
    case Qt::DisplayRole:
      return Mostrado(*coluna, TextoArmazenado(*valor, *ColunaTabela(index.column())));
    case Qt::ToolTipRole: {
      const QString armazenado = TextoArmazenado(*valor, *ColunaTabela(index.column()));
      // The tooltip conversion receives the stored text, not the text the column shows.
      return coluna->dica ? coluna->dica(armazenado) : Mostrado(*coluna, armazenado);
    }
    case Qt::EditRole:
    // EditRole also gives the typed value, so the stored QVariant keeps its kind.
    case PapelOrdenacao:
      return ValorOrdenacao(*valor);
    case Qt::TextAlignmentRole: {
      if (coluna->alinhamento) {
        return static_cast<int>(*coluna->alinhamento);
      }
      const db::FieldType tipo = tabela_->Columns()[*ColunaTabela(index.column())].type;
      // A row is right-aligned when either the column's type or the value itself is numeric. A
      // Float column holding NULL aligns right, and so does a text column holding a double.
      const bool numero = tipo == db::FieldType::Integer || tipo == db::FieldType::Float ||
                          std::holds_alternative<double>(*valor) ||
                          std::holds_alternative<std::int64_t>(*valor);
      return static_cast<int>((numero ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    default:
      return {};
  }
}

bool TModeloMemTable::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Only the check state of the check column can be set; every other role and column is refused.
  if (!index.isValid() || role != Qt::CheckStateRole || !marca_ || index.column() != 0) {
    return false;
  }
  const bool marcar = value.toInt() == Qt::Checked;
  // A row already in the wanted state needs no write. The answer still reports whether the row
  // exists, so unticking a row out of range gives false.
  if (marcar == Marcada(index.row())) {
    return LinhaValida(index.row());
  }
  return SetMarcada(index.row(), marcar);
}

QVariant TModeloMemTable::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) {
    return {};
  }
  if (orientation == Qt::Vertical) {
    // Row headers are 1-based row numbers.
    return section + 1;
  }
  if (marca_ && section == 0) {
    return marca_->titulo;
  }
  const Coluna* coluna = ColunaDaGrade(section);
  if (coluna == nullptr) {
    return {};
  }
  return coluna->titulo.isEmpty() ? ParaQt(coluna->campo) : coluna->titulo;
}

bool TModeloMemTable::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                    int role) {
  if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole)) {
    return false;
  }
  // Rejects the check column and sections outside the model. A new title stays in colunas_ and so
  // survives reloads while its field keeps its position.
  const Coluna* coluna = ColunaDaGrade(section);
  if (coluna == nullptr) {
    return false;
  }
  colunas_[static_cast<std::size_t>(section - Deslocamento())].titulo = value.toString();
  emit headerDataChanged(orientation, section, section);
  return true;
}

Qt::ItemFlags TModeloMemTable::flags(const QModelIndex& index) const {
  if (!index.isValid()) {
    return Qt::NoItemFlags;
  }
  // No item is editable, so setData is reached only for the check state of the check column.
  Qt::ItemFlags bandeiras = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (marca_ && index.column() == 0) {
    bandeiras |= Qt::ItemIsUserCheckable;
  }
  return bandeiras;
}

}  // namespace vx::ui
