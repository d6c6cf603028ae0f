#pragma once

// A grid's view of an in-memory table: every cell read by row and column
// straight from the table (nothing is copied or fetched, so a table of any
// size scrolls at once). The grid's columns are a list of the table's fields,
// each under its caption, with its width and, when the grid wants them, its
// own words for the stored text and its own tooltip; without a list every
// column of the table shows under its name. A listed field the table lacks
// shows empty cells.
//
// The table is either lent (it must outlive the model, or be taken back
// with the next Emprestar or Carregar) or handed over with Carregar, and
// then the model keeps it until the next one. A value becomes
// its cell's text as the framework's grids show values (TextoExibicao, the
// regional formats) unless the grid gives its own conversion.
//
// An optional check column, shown first, serves multi-selection: its ticks
// are the values of one of the table's columns, or live elsewhere (TMarcas:
// the search dataset keeps its own), and ticked rows are drawn bold in the
// highlight colours. Sorting and filtering go through a
// QSortFilterProxyModel over this model (PapelOrdenacao sorts by value).

// moc cannot read the C++20 standard headers these bring in, and needs
// nothing from them.
#ifndef Q_MOC_RUN
#include "vxframework/db/MemTable.h"
#endif

#include <QAbstractTableModel>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::framework {
class TDataSetPesquisa;
}

namespace vx::ui {

// The text of a value as a grid shows it: decimal and thousands separators
// and the short date format in force (a date with a time adds hh:mm:ss); a
// NULL is empty.
QString TextoExibicao(const db::Value& valor);

// Where the ticks of a check column live when they are not values of a
// column of the table. Rows are the table's.
class TMarcas {
 public:
  virtual ~TMarcas() = default;
  virtual bool Marcada(std::size_t linha) const = 0;
  // Ticks or unticks the row; false when it cannot be ticked.
  virtual bool SetMarcada(std::size_t linha, bool marcada) = 0;
};

// The ticks of multi-selection kept by a search dataset (its SELECIONADO
// column); the grid shows the dataset's own rows (its Tabela). Without
// a dataset, or while it is closed or has no such column, nothing is ticked
// and nothing can be.
class TMarcasPesquisa final : public TMarcas {
 public:
  // The dataset is not owned and must outlive the ticks.
  explicit TMarcasPesquisa(framework::TDataSetPesquisa* dataSet) : dataSet_(dataSet) {}

  bool Marcada(std::size_t linha) const override;
  bool SetMarcada(std::size_t linha, bool marcada) override;

 private:
  bool PodeMarcar(std::size_t linha) const;

  framework::TDataSetPesquisa* dataSet_;
};

class TModeloMemTable : public QAbstractTableModel {
  Q_OBJECT

 public:
  // The value itself (number, date, text), for sorting.
  static constexpr int PapelOrdenacao = Qt::UserRole + 1;
  // Whether the row is ticked (bool), in every column.
  static constexpr int PapelMarcada = Qt::UserRole + 2;
  static constexpr int kLarguraPadrao = 64;
  static constexpr int kLarguraMarca = 30;

  // Other words for a cell's stored text (a kind code as its name).
  using Formato = std::function<QString(const QString& armazenado)>;
  // A value's stored text, knowing its column.
  using TextoDoValor =
      std::function<QString(const db::Value& valor, const db::MemTable::Column& coluna)>;

  struct Coluna {
    Coluna(std::string campo_, QString titulo_ = {}, Formato mostrar_ = {}, Formato dica_ = {},
           int largura_ = kLarguraPadrao);
    std::string campo;  // the table's column (any letter case)
    QString titulo;     // empty: the field's name
    Formato mostrar;    // none: the stored text as it is
    Formato dica;       // the cell's tooltip; none: what it shows
    int largura;
    // None: numbers to the right, everything else to the left.
    std::optional<Qt::Alignment> alinhamento;
  };

  // No table yet: no rows until Carregar.
  explicit TModeloMemTable(QObject* parent = nullptr);
  // The table is not owned and must outlive the model (or the next Carregar).
  explicit TModeloMemTable(db::MemTable& tabela, QObject* parent = nullptr);

  // The grid's columns, in order; none: every column of the table under its
  // name, following the table's columns when they change.
  void SetColunas(std::vector<Coluna> colunas);
  // How a value becomes its stored text; none: TextoExibicao.
  void SetTextoDoValor(TextoDoValor texto);

  // Shows another table, kept by the model; none: no rows.
  void Carregar(std::unique_ptr<db::MemTable> tabela);
  // Shows a table the model does not own (it must outlive the model, or the
  // next Emprestar or Carregar); none: no rows. Lending the table shown
  // again reads it afresh, as Recarregar.
  void Emprestar(db::MemTable* tabela);
  // The table's rows, values or columns changed outside the model (a query
  // read into it again). Columns of the table that are no longer the same get
  // their own names as titles; the check column over a table column follows
  // it by name and goes when that column has gone.
  void Recarregar();
  // The table shown, or none.
  db::MemTable* Tabela() const { return tabela_; }

  // The cell's text as shown, and as stored (before the column's words);
  // empty for the check column, a missing field or a cell out of range.
  QString Texto(int linha, int coluna) const;
  QString Armazenado(int linha, int coluna) const;
  // The width a grid gives the model column.
  int Largura(int coluna) const;

  // Shows the check column first, over the table's column `coluna`: a row is
  // ticked when it holds `marcado`; ticking writes `marcado`, unticking
  // `desmarcado`. Throws std::invalid_argument when there is no such column.
  void SetColunaMarca(std::string_view coluna, db::Value marcado, db::Value desmarcado,
                      QString titulo = QString());
  // Shows the check column first, its ticks kept by `marcas`.
  void SetColunaMarca(std::unique_ptr<TMarcas> marcas, QString titulo);
  void RemoverColunaMarca();
  bool PossuiColunaMarca() const { return marca_.has_value(); }
  bool Marcada(int linha) const;
  // Ticks or unticks a row (false without the check column, out of range or
  // when the row cannot be ticked).
  bool SetMarcada(int linha, bool marcada);
  // The ticks of any rows changed outside the model (all inverted).
  void MarcasMudaram();

  // The table's column shown in a model column; none for the check column
  // and for a field the table lacks.
  std::optional<std::size_t> ColunaTabela(int coluna) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  // Column titles may be replaced (a translated caption); the check
  // column's is the grid's own.
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                     int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  struct Marca {
    QString titulo;
    // Over a column of the table...
    std::string nome;  // to find it again
    std::size_t coluna = 0;
    db::Value marcado;
    db::Value desmarcado;
    // ...or kept elsewhere.
    std::unique_ptr<TMarcas> fora;
  };

  int Deslocamento() const { return marca_ ? 1 : 0; }
  // The grid column shown in a model column; none for the check column.
  const Coluna* ColunaDaGrade(int coluna) const;
  bool LinhaValida(int linha) const;
  // The cell's value, or none (check column, missing field, out of range).
  const db::Value* Valor(int linha, int coluna) const;
  QString TextoArmazenado(const db::Value& valor, std::size_t coluna) const;
  QString Mostrado(const Coluna& coluna, const QString& armazenado) const;
  void AcompanharColunas();

  std::unique_ptr<db::MemTable> propria_;  // a table handed over
  db::MemTable* tabela_ = nullptr;
  bool colunasDaTabela_ = true;
  std::vector<Coluna> colunas_;
  std::vector<std::optional<std::size_t>> campos_;  // each column's in the table
  TextoDoValor texto_;
  std::optional<Marca> marca_;
};

}  // namespace vx::ui
