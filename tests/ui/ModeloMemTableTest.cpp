/*
 * Tests TModeloMemTable, the Qt item model that shows a MemTable in a grid, along with
 * TextoExibicao, which turns a cell value into display text using the regional format in force.
 * The model reads its table in place. It either owns the table (constructor or Carregar), borrows
 * it (Emprestar), or has none, which leaves an empty grid that keeps its columns and titles. An
 * optional check column goes in front at model column 0 and shifts every other column right by
 * one. Ticks live either in a table column or in a TDataSetPesquisa reached through
 * TMarcasPesquisa. Sorting goes through PapelOrdenacao so that proxies compare typed values.
 */
#include "ui/ModeloMemTable.h"

#include "support/TestDatabase.h"
#include "vxframework/search/DataSetPesquisa.h"
#include "vxframework/services/VXFormatacao.h"

#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>
#include <QSortFilterProxyModel>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vx::ui {
namespace {

using db::FieldType;
using db::MemTable;
using db::Value;

// Builds a DateTime field by field. The time defaults to midnight, and the cases below show a
// midnight value displayed as a date alone while any other time adds hh:mm:ss.
DateTime Data(int ano, int mes, int dia, int hora = 0, int minuto = 0, int segundo = 0) {
  DateTime data;
  data.year = ano;
  data.month = mes;
  data.day = dia;
  data.hour = hora;
  data.minute = minuto;
  data.second = segundo;
  return data;
}

// nome becomes the gtest name suffix through the lambda in INSTANTIATE_TEST_SUITE_P, so it must be
// a unique, valid identifier.
struct CasoExibicao {
  const char* nome;
  Value valor;
  QString texto;
};

class TextoExibicaoTest : public testing::TestWithParam<CasoExibicao> {};

// The expected texts assume the Brazilian regional format is in force: '.' for thousands, ',' for
// decimals and dd/MM/yyyy dates.
TEST_P(TextoExibicaoTest, FormatoRegionalDoBrasil) {
  EXPECT_EQ(TextoExibicao(GetParam().valor), GetParam().texto);
}

// An empty value (monostate) shows as "". Integers get no thousands separator (1234567), while
// reals do (1.234.567,891). A real with no fraction drops it (100.0 gives "100"), and 1e20 falls
// back to exponent form.
INSTANTIATE_TEST_SUITE_P(
    Valores, TextoExibicaoTest,
    testing::Values(CasoExibicao{"Nulo", std::monostate{}, ""},
                    CasoExibicao{"Texto", std::string("Filial São Paulo"), "Filial São Paulo"},
                    CasoExibicao{"Inteiro", std::int64_t{1234567}, "1234567"},
                    CasoExibicao{"InteiroNegativo", std::int64_t{-42}, "-42"},
                    CasoExibicao{"RealComMilhares", 1234567.891, "1.234.567,891"},
                    CasoExibicao{"RealNegativo", -1234.5, "-1.234,5"},
                    CasoExibicao{"RealMenorQueMil", 999.75, "999,75"},
                    CasoExibicao{"RealFracao", 0.25, "0,25"},
                    CasoExibicao{"RealInteiro", 100.0, "100"},
                    CasoExibicao{"RealEnorme", 1e20, "1e+20"},
                    CasoExibicao{"Data", Data(2026, 3, 5), "05/03/2026"},
                    CasoExibicao{"DataEHora", Data(2026, 3, 5, 14, 7, 9), "05/03/2026 14:07:09"}),
    [](const testing::TestParamInfo<CasoExibicao>& caso) { return std::string(caso.param.nome); });

// Swaps the regional format and puts the old one back before any EXPECT runs, so later tests in
// the process still see the Brazilian format. With MM/dd/yyyy, 5 March 2026 shows as "03/05/2026",
// and the swapped separators give "1,234.5".
TEST(TextoExibicao, SegueOFormatoRegionalEmVigor) {
  const framework::TFormatoRegional anterior = framework::FormatoRegional();
  framework::TFormatoRegional americano;
  americano.DataCurta = "MM/dd/yyyy";
  americano.SeparadorDecimal = '.';
  americano.SeparadorMilhar = ',';
  framework::SetFormatoRegional(americano);
  const QString real = TextoExibicao(Value(1234.5));
  const QString data = TextoExibicao(Value(Data(2026, 3, 5)));
  framework::SetFormatoRegional(anterior);
  EXPECT_EQ(real, QStringLiteral("1,234.5"));
  EXPECT_EQ(data, QStringLiteral("03/05/2026"));
}

// The rows are out of order in every column (NUMERO 10, 2, 100), so sorting by integer, date, real
// or text gives a different order each time. Only row 1 holds "S" in SELECIONADO.
MemTable Documentos() {
  MemTable tabela({{"NUMERO", FieldType::Integer},
                   {"EMISSAO", FieldType::DateTime},
                   {"VALOR", FieldType::Float},
                   {"DESTINATARIO", FieldType::String},
                   {"SELECIONADO", FieldType::String}},
                  {});
  tabela.AppendRow(
      {std::int64_t{10}, Data(2026, 2, 1), 1500.5, std::string("Beta"), std::string("N")});
  tabela.AppendRow(
      {std::int64_t{2}, Data(2026, 1, 15), 20.0, std::string("Alfa"), std::string("S")});
  tabela.AppendRow(
      {std::int64_t{100}, Data(2025, 12, 31), 300.0, std::string("Alfa Sul"), std::string("N")});
  return tabela;
}

// Without a check column, model column n is table column n. Cell (0,2) is VALOR 1500.5, shown as
// "1.500,5". Numbers align right and strings align left.
TEST(ModeloMemTable, LeCadaCelulaPorLinhaEColuna) {
  MemTable tabela = Documentos();
  TModeloMemTable modelo(tabela);
  EXPECT_EQ(modelo.rowCount(), 3);
  EXPECT_EQ(modelo.columnCount(), 5);
  EXPECT_EQ(modelo.headerData(3, Qt::Horizontal).toString(), QStringLiteral("DESTINATARIO"));
  EXPECT_EQ(modelo.data(modelo.index(0, 2)).toString(), QStringLiteral("1.500,5"));
  EXPECT_EQ(modelo.data(modelo.index(2, 1)).toString(), QStringLiteral("31/12/2025"));
  EXPECT_EQ(modelo.data(modelo.index(1, 0)).toString(), QStringLiteral("2"));
  EXPECT_EQ(modelo.data(modelo.index(0, 0), Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
            Qt::AlignRight);
  EXPECT_EQ(modelo.data(modelo.index(0, 3), Qt::TextAlignmentRole).toInt() & Qt::AlignLeft,
            Qt::AlignLeft);
  // Without the check column nothing is ticked or bold, and nothing can be ticked.
  EXPECT_FALSE(modelo.data(modelo.index(1, 0), Qt::FontRole).isValid());
  EXPECT_FALSE(modelo.flags(modelo.index(1, 0)).testFlag(Qt::ItemIsUserCheckable));
  // SetMarcada reports false when there is no check column to write to.
  EXPECT_FALSE(modelo.SetMarcada(1, true));
}

TEST(ModeloMemTable, ColunaDeMarcacaoGravaNaTabelaEDestacaALinha) {
  MemTable tabela = Documentos();
  TModeloMemTable modelo(tabela);
  // The name matches SELECIONADO regardless of case. "S" is the ticked value, "N" the unticked one
  // and "Sel." the column's title.
  modelo.SetColunaMarca("selecionado", std::string("S"), std::string("N"), "Sel.");
  // The five table columns plus the prepended check column make six, and NUMERO moves to model
  // column 1.
  ASSERT_EQ(modelo.columnCount(), 6);
  EXPECT_EQ(modelo.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Sel."));
  EXPECT_EQ(modelo.headerData(1, Qt::Horizontal).toString(), QStringLiteral("NUMERO"));
  EXPECT_TRUE(modelo.flags(modelo.index(0, 0)).testFlag(Qt::ItemIsUserCheckable));
  EXPECT_FALSE(modelo.flags(modelo.index(0, 1)).testFlag(Qt::ItemIsUserCheckable));
  // Row 1 holds "S", so it reads Checked. Row 0 holds "N", so it reads Unchecked.
  EXPECT_EQ(modelo.data(modelo.index(1, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_EQ(modelo.data(modelo.index(0, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);

  // Ticking row 0 writes "S" into table column 4 (SELECIONADO). It emits a single dataChanged over
  // the whole row, columns 0 to 5, because the highlight changes every cell.
  QSignalSpy mudancas(&modelo, &QAbstractItemModel::dataChanged);
  ASSERT_TRUE(modelo.setData(modelo.index(0, 0), Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(std::get<std::string>(tabela.At(0, 4)), "S");
  ASSERT_EQ(mudancas.size(), 1);
  EXPECT_EQ(mudancas[0][0].toModelIndex(), modelo.index(0, 0));
  EXPECT_EQ(mudancas[0][1].toModelIndex(), modelo.index(0, 5));

  // A ticked row is bold and painted with the palette's Highlight brush in every column, the check
  // column included. An unticked row (row 2) returns no font at all.
  for (int coluna = 0; coluna < modelo.columnCount(); ++coluna) {
    EXPECT_TRUE(modelo.data(modelo.index(0, coluna), Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(modelo.data(modelo.index(0, coluna), Qt::BackgroundRole).value<QBrush>(),
              QGuiApplication::palette().brush(QPalette::Highlight));
    EXPECT_FALSE(modelo.data(modelo.index(2, coluna), Qt::FontRole).isValid());
  }
  // Unticking writes the unticked value "N" back.
  ASSERT_TRUE(modelo.setData(modelo.index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
  EXPECT_EQ(std::get<std::string>(tabela.At(1, 4)), "N");
  EXPECT_FALSE(modelo.Marcada(1));
  // Only the check column is ticked; values stay read-only.
  EXPECT_FALSE(modelo.setData(modelo.index(1, 1), Qt::Checked, Qt::CheckStateRole));
  EXPECT_FALSE(modelo.setData(modelo.index(1, 1), 5, Qt::EditRole));
  EXPECT_EQ(std::get<std::int64_t>(tabela.At(1, 0)), 2);
}

// An unknown column name throws std::invalid_argument and leaves the model with no check column.
TEST(ModeloMemTable, ColunaDeMarcacaoInexistenteEErro) {
  MemTable tabela = Documentos();
  TModeloMemTable modelo(tabela);
  EXPECT_THROW(modelo.SetColunaMarca("MARCADO", std::string("S"), std::string("N")),
               std::invalid_argument);
  EXPECT_FALSE(modelo.PossuiColunaMarca());
}

struct CasoOrdenacao {
  const char* nome;
  int coluna;
  // Read back from column 0's display text with toInt. This works only because integers show
  // without thousands separators.
  std::vector<int> numeros;  // NUMERO of the rows, in sorted order
};

class OrdenacaoModeloTest : public testing::TestWithParam<CasoOrdenacao> {};

// The proxy sorts by PapelOrdenacao rather than the display text. Sorted by text, "1.500,5" would
// come before "20" and "300". Sorted by value, VALOR 20, 300, 1500.5 gives NUMERO 2, 100, 10.
TEST_P(OrdenacaoModeloTest, OrdenaPeloValorENaoPeloTexto) {
  MemTable tabela = Documentos();
  TModeloMemTable modelo(tabela);
  QSortFilterProxyModel ordenado;
  ordenado.setSourceModel(&modelo);
  ordenado.setSortRole(TModeloMemTable::PapelOrdenacao);
  ordenado.sort(GetParam().coluna, Qt::AscendingOrder);
  std::vector<int> numeros;
  for (int linha = 0; linha < ordenado.rowCount(); ++linha) {
    numeros.push_back(ordenado.data(ordenado.index(linha, 0)).toInt());
  }
  EXPECT_EQ(numeros, GetParam().numeros);
}

// Dates: 2025-12-31 (100), 2026-01-15 (2), 2026-02-01 (10). Texts: "Alfa" (2), "Alfa Sul" (100),
// "Beta" (10).
INSTANTIATE_TEST_SUITE_P(Colunas, OrdenacaoModeloTest,
                         testing::Values(CasoOrdenacao{"Inteiro", 0, {2, 10, 100}},
                                         CasoOrdenacao{"Data", 1, {100, 2, 10}},
                                         CasoOrdenacao{"Real", 2, {2, 100, 10}},
                                         CasoOrdenacao{"Texto", 3, {2, 100, 10}}),
                         [](const testing::TestParamInfo<CasoOrdenacao>& caso) {
                           return std::string(caso.param.nome);
                         });

TEST(ModeloMemTable, FiltroEMarcacaoAtravesDoProxy) {
  MemTable tabela = Documentos();
  TModeloMemTable modelo(tabela);
  modelo.SetColunaMarca("SELECIONADO", std::string("S"), std::string("N"));
  QSortFilterProxyModel filtrado;
  filtrado.setSourceModel(&modelo);
  // With the check column at 0, proxy column 4 is DESTINATARIO, which is table column 3.
  filtrado.setFilterKeyColumn(4);
  filtrado.setFilterCaseSensitivity(Qt::CaseInsensitive);
  // A case-insensitive "alfa" keeps source rows 1 and 2.
  filtrado.setFilterFixedString("alfa");
  ASSERT_EQ(filtrado.rowCount(), 2);
  // The second row left is the table's third.
  ASSERT_TRUE(filtrado.setData(filtrado.index(1, 0), Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(std::get<std::string>(tabela.At(2, 4)), "S");
  EXPECT_EQ(std::get<std::string>(tabela.At(0, 4)), "N");
}

// A column in range takes a new title and emits headerDataChanged once. Column 9 is out of range,
// so the call returns false.
TEST(ModeloMemTable, TituloDaColunaPodeSerTrocado) {
  MemTable tabela = Documentos();
  TModeloMemTable modelo(tabela);
  QSignalSpy cabecalho(&modelo, &QAbstractItemModel::headerDataChanged);
  EXPECT_TRUE(modelo.setHeaderData(3, Qt::Horizontal, "Destinatário"));
  EXPECT_EQ(modelo.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Destinatário"));
  EXPECT_EQ(cabecalho.size(), 1);
  EXPECT_FALSE(modelo.setHeaderData(9, Qt::Horizontal, "x"));
}

TEST(ModeloMemTable, RecarregarMostraLinhasNovas) {
  MemTable tabela = Documentos();
  TModeloMemTable modelo(tabela);
  QSignalSpy reinicio(&modelo, &QAbstractItemModel::modelReset);
  // The appended row has no EMISSAO or VALOR. Its empty date shows as an empty string.
  tabela.AppendRow(
      {std::int64_t{7}, std::monostate{}, std::monostate{}, std::string("Gama"), std::string("N")});
  // Recarregar re-reads the row count and emits modelReset. Without it the fourth row would not
  // appear.
  modelo.Recarregar();
  EXPECT_EQ(reinicio.size(), 1);
  EXPECT_EQ(modelo.rowCount(), 4);
  EXPECT_EQ(modelo.data(modelo.index(3, 1)).toString(), QString());
}

// The table read again with other columns (a grid reused for another
// statement): the model neither reads past its titles nor keeps a check
// column whose table column has gone.
TEST(ModeloMemTable, RecarregarComOutrasColunas) {
  MemTable tabela = Documentos();
  TModeloMemTable modelo(tabela);
  modelo.SetColunaMarca("SELECIONADO", std::string("S"), std::string("N"), "Sel.");
  // Model column 1 is NUMERO, because the check column sits at 0.
  ASSERT_TRUE(modelo.setHeaderData(1, Qt::Horizontal, "Número"));

  // More columns, the first one unchanged: its translated title stays.
  MemTable larga({{"NUMERO", FieldType::Integer},
                  {"A", FieldType::String},
                  {"B", FieldType::String},
                  {"C", FieldType::String},
                  {"D", FieldType::String},
                  {"E", FieldType::String},
                  {"SELECIONADO", FieldType::String}},
                 {});
  larga.AppendRow({std::int64_t{1}, std::string("a"), std::string("b"), std::string("c"),
                   std::string("d"), std::string("e"), std::string("S")});
  // The model reads tabela itself, so assigning into it swaps the rows and columns the model sees.
  // Recarregar then picks up the new shape.
  tabela = larga;
  modelo.Recarregar();
  ASSERT_TRUE(modelo.PossuiColunaMarca());
  // Seven table columns plus the check column make eight. The "Número" title stays on column 1,
  // whose field is unchanged, and model column 6 is table column E.
  EXPECT_EQ(modelo.columnCount(), 8);
  EXPECT_EQ(modelo.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Número"));
  EXPECT_EQ(modelo.headerData(6, Qt::Horizontal).toString(), QStringLiteral("E"));
  // SELECIONADO is now table column 6 rather than 4, and row 0 holds "S".
  EXPECT_TRUE(modelo.Marcada(0));  // the check column found again by name

  // Without the checked column the check column goes.
  MemTable estreita({{"CODIGO", FieldType::String}}, {});
  estreita.AppendRow({std::string("X")});
  tabela = estreita;
  // The new table has no SELECIONADO, so Recarregar drops the check column and model column 0
  // becomes CODIGO.
  modelo.Recarregar();
  EXPECT_FALSE(modelo.PossuiColunaMarca());
  EXPECT_EQ(modelo.columnCount(), 1);
  EXPECT_EQ(modelo.headerData(0, Qt::Horizontal).toString(), QStringLiteral("CODIGO"));
  EXPECT_EQ(modelo.data(modelo.index(0, 0)).toString(), QStringLiteral("X"));
}

// ---- the grid's own columns ----

using Coluna = TModeloMemTable::Coluna;

// The columns of a document grid: a code shown in words with the code in the
// tooltip, a listed field the table lacks, a caption left to the field's name
// and a column aligned by the grid.
std::vector<Coluna> ColunasDocumento() {
  std::vector<Coluna> colunas;
  // Lowercase on purpose: it still finds DESTINATARIO, table column 3.
  colunas.emplace_back("destinatario", QStringLiteral("Destinatário"));
  // Maps "S" to "Escolhido" and any other code to an empty string, gives a tooltip that shows the
  // code, and sets a width of 90.
  colunas.emplace_back(
      "SELECIONADO", QStringLiteral("Situação"),
      [](const QString& codigo) { return codigo == "S" ? QStringLiteral("Escolhido") : QString(); },
      [](const QString& codigo) { return QStringLiteral("Código ") + codigo; }, 90);
  // CANCELADO is not in the table. Its words function is never shown for its cells, which stay
  // empty.
  colunas.emplace_back("CANCELADO", QStringLiteral("Cancelado"),
                       [](const QString&) { return QStringLiteral("nunca"); });
  // No title is given, so the header falls back to the field name. The explicit alignment replaces
  // the right alignment a number would get.
  colunas.emplace_back("NUMERO");
  colunas.back().alinhamento = Qt::AlignLeft | Qt::AlignVCenter;
  colunas.emplace_back("VALOR", QStringLiteral("Valor"));
  return colunas;
}

// armazenado is the value's own text (Armazenado), texto is what the column shows (Texto and
// DisplayRole) and dica is the tooltip. A column without a tooltip function uses the shown text as
// its tooltip.
struct CasoCelula {
  const char* nome;
  int linha;
  int coluna;
  QString armazenado;
  QString texto;
  QString dica;
};

class CelulaDaColunaTest : public testing::TestWithParam<CasoCelula> {};

TEST_P(CelulaDaColunaTest, TextoArmazenadoMostradoEDica) {
  MemTable tabela = Documentos();
  TModeloMemTable modelo(tabela);
  modelo.SetColunas(ColunasDocumento());
  const CasoCelula& caso = GetParam();
  const QModelIndex celula = modelo.index(caso.linha, caso.coluna);
  EXPECT_EQ(modelo.Armazenado(caso.linha, caso.coluna), caso.armazenado);
  EXPECT_EQ(modelo.Texto(caso.linha, caso.coluna), caso.texto);
  EXPECT_EQ(modelo.data(celula).toString(), caso.texto);
  EXPECT_EQ(modelo.data(celula, Qt::ToolTipRole).toString(), caso.dica);
}

// "N" maps to an empty string and stays empty rather than falling back to the code. A field the
// table lacks, row 3 and column 5 are out of reach and give empty strings.
INSTANTIATE_TEST_SUITE_P(
    Colunas, CelulaDaColunaTest,
    testing::Values(CasoCelula{"CampoEmOutraCaixa", 2, 0, "Alfa Sul", "Alfa Sul", "Alfa Sul"},
                    CasoCelula{"PalavrasEDicaProprias", 1, 1, "S", "Escolhido", "Código S"},
                    CasoCelula{"PalavrasDeUmCodigoSemNome", 0, 1, "N", "", "Código N"},
                    CasoCelula{"CampoQueATabelaNaoTem", 0, 2, "", "", ""},
                    CasoCelula{"SemTituloNemPalavras", 1, 3, "2", "2", "2"},
                    CasoCelula{"RealNoFormatoRegional", 0, 4, "1.500,5", "1.500,5", "1.500,5"},
                    CasoCelula{"ForaDasLinhas", 3, 0, "", "", ""},
                    CasoCelula{"ForaDasColunas", 0, 5, "", "", ""}),
    [](const testing::TestParamInfo<CasoCelula>& caso) { return std::string(caso.param.nome); });

TEST(ModeloMemTable, ColunasDaGradeTitulosLargurasEAlinhamento) {
  MemTable tabela = Documentos();
  TModeloMemTable modelo(tabela);
  modelo.SetColunas(ColunasDocumento());
  ASSERT_EQ(modelo.columnCount(), 5);
  EXPECT_EQ(modelo.rowCount(), 3);
  const std::vector<QString> titulos = {"Destinatário", "Situação", "Cancelado", "NUMERO", "Valor"};
  // 64 is the width a column gets when none is given. Only the Situação column sets 90.
  const std::vector<int> larguras = {64, 90, 64, 64, 64};
  for (int coluna = 0; coluna < modelo.columnCount(); ++coluna) {
    EXPECT_EQ(modelo.headerData(coluna, Qt::Horizontal).toString(),
              titulos[static_cast<std::size_t>(coluna)]);
    EXPECT_EQ(modelo.Largura(coluna), larguras[static_cast<std::size_t>(coluna)]);
  }
  // Grid column 0 reads table column 3 (DESTINATARIO). CANCELADO has no table column, so its
  // lookup is nullopt.
  EXPECT_EQ(modelo.ColunaTabela(0), std::optional<std::size_t>(3));
  EXPECT_EQ(modelo.ColunaTabela(2), std::nullopt);
  // A missing field's cells hold nothing, not even its column's words.
  EXPECT_FALSE(modelo.data(modelo.index(0, 2)).isValid());
  EXPECT_FALSE(modelo.data(modelo.index(0, 2), TModeloMemTable::PapelOrdenacao).isValid());
  // The number the grid aligned stays to the left; the others follow the value.
  EXPECT_EQ(modelo.data(modelo.index(0, 3), Qt::TextAlignmentRole).toInt(),
            static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter));
  // VALOR sets no alignment, so its real value aligns right, vertically centred like the explicit
  // one.
  EXPECT_EQ(modelo.data(modelo.index(0, 4), Qt::TextAlignmentRole).toInt(),
            static_cast<int>(Qt::AlignRight | Qt::AlignVCenter));
  // Sorting still reads the value, whatever the column shows.
  EXPECT_EQ(modelo.data(modelo.index(0, 4), TModeloMemTable::PapelOrdenacao).toDouble(), 1500.5);
}

TEST(ModeloMemTable, TextoDoValorDaGradeConheceAColuna) {
  MemTable tabela = Documentos();
  TModeloMemTable modelo(tabela);
  std::vector<std::string> vistas;
  // Replaces the value-to-text step. It receives the value and the table column's description, and
  // its result feeds both Armazenado and Texto.
  modelo.SetTextoDoValor([&vistas](const Value& valor, const MemTable::Column& coluna) {
    vistas.push_back(coluna.name);
    return std::holds_alternative<std::int64_t>(valor)
               ? QStringLiteral("n.º %1").arg(std::get<std::int64_t>(valor))
               : QStringLiteral("?");
  });
  // Table cell (2,0) is the integer 100. The next call reads DESTINATARIO "Beta", a string, and
  // gets "?".
  EXPECT_EQ(modelo.Armazenado(2, 0), QStringLiteral("n.º 100"));
  EXPECT_EQ(modelo.Texto(0, 3), QStringLiteral("?"));
  // Each of the two reads called the function exactly once, with the table column of the cell
  // read.
  EXPECT_EQ(vistas, (std::vector<std::string>{"NUMERO", "DESTINATARIO"}));
}

// The table handed over: kept by the model, replaced by the next one, none
// leaving an empty grid with its columns and their titles.
TEST(ModeloMemTable, TabelaEntregueESubstituida) {
  // A default-built model has no table. After SetColunas it has 5 columns but 0 rows, and any cell
  // text is empty.
  TModeloMemTable modelo;
  EXPECT_EQ(modelo.Tabela(), nullptr);
  EXPECT_EQ(modelo.rowCount(), 0);
  EXPECT_EQ(modelo.columnCount(), 0);
  modelo.SetColunas(ColunasDocumento());
  EXPECT_EQ(modelo.rowCount(), 0);
  ASSERT_EQ(modelo.columnCount(), 5);
  EXPECT_EQ(modelo.Texto(0, 0), QString());
  // A title set while there is no table must survive the later Carregar.
  ASSERT_TRUE(modelo.setHeaderData(4, Qt::Horizontal, QStringLiteral("Importe")));

  QSignalSpy reinicio(&modelo, &QAbstractItemModel::modelReset);
  // Carregar takes ownership of the table and emits one modelReset.
  modelo.Carregar(std::make_unique<MemTable>(Documentos()));
  EXPECT_EQ(reinicio.size(), 1);
  ASSERT_NE(modelo.Tabela(), nullptr);
  EXPECT_EQ(modelo.Tabela()->RecordCount(), 3u);
  EXPECT_EQ(modelo.rowCount(), 3);
  EXPECT_EQ(modelo.Texto(1, 0), QStringLiteral("Alfa"));
  EXPECT_EQ(modelo.headerData(4, Qt::Horizontal).toString(), QStringLiteral("Importe"));

  auto menor =
      std::make_unique<MemTable>(std::vector<MemTable::Column>{{"DESTINATARIO", FieldType::String}},
                                 std::vector<std::vector<Value>>{{std::string("Gama")}});
  // The raw pointer checks that the model keeps the very object handed over.
  const MemTable* entregue = menor.get();
  modelo.Carregar(std::move(menor));
  EXPECT_EQ(modelo.Tabela(), entregue);
  EXPECT_EQ(modelo.rowCount(), 1);
  // The column list outlives the table. Fields the new table lacks, such as VALOR, give empty
  // text.
  EXPECT_EQ(modelo.columnCount(), 5);
  EXPECT_EQ(modelo.Texto(0, 0), QStringLiteral("Gama"));
  EXPECT_EQ(modelo.Texto(0, 4), QString());  // VALOR is not in this one

  // A null table releases the one held but keeps the columns and their titles.
  modelo.Carregar(nullptr);
  EXPECT_EQ(modelo.Tabela(), nullptr);
  EXPECT_EQ(modelo.rowCount(), 0);
  EXPECT_EQ(modelo.columnCount(), 5);
  EXPECT_EQ(modelo.headerData(4, Qt::Horizontal).toString(), QStringLiteral("Importe"));
}

// The table lent: read in place (a value changed in it shows at once), taken
// back by the next Emprestar, none leaving an empty grid with its columns. A
// table the model kept and is lent again stays alive.
TEST(ModeloMemTable, TabelaEmprestadaLidaNoLugar) {
  TModeloMemTable modelo;
  modelo.SetColunas(ColunasDocumento());
  modelo.Carregar(std::make_unique<MemTable>(Documentos()));
  MemTable tabela = Documentos();
  QSignalSpy reinicio(&modelo, &QAbstractItemModel::modelReset);

  // Emprestar points the model at a table it does not own and emits modelReset, just as Carregar
  // does.
  modelo.Emprestar(&tabela);
  EXPECT_EQ(reinicio.size(), 1);
  EXPECT_EQ(modelo.Tabela(), &tabela);
  ASSERT_EQ(modelo.rowCount(), 3);
  // Table column 3 is DESTINATARIO, grid column 0. The change shows with no Recarregar, because
  // cells are read from the lent table on demand.
  tabela.Set(1, 3, std::string("Zeta"));
  EXPECT_EQ(modelo.Texto(1, 0), QStringLiteral("Zeta"));
  EXPECT_EQ(modelo.data(modelo.index(1, 0)).toString(), QStringLiteral("Zeta"));

  // Lending null also resets and leaves the five listed columns with no rows.
  modelo.Emprestar(nullptr);
  EXPECT_EQ(reinicio.size(), 2);
  EXPECT_EQ(modelo.Tabela(), nullptr);
  EXPECT_EQ(modelo.rowCount(), 0);
  EXPECT_EQ(modelo.columnCount(), 5);
  EXPECT_EQ(modelo.Texto(0, 0), QString());

  modelo.Carregar(std::make_unique<MemTable>(Documentos()));
  MemTable* propria = modelo.Tabela();
  // Lending the model's own table must not free it first. The rows stay readable afterwards.
  modelo.Emprestar(propria);
  EXPECT_EQ(modelo.Tabela(), propria);
  ASSERT_EQ(modelo.rowCount(), 3);
  EXPECT_EQ(modelo.Texto(2, 0), QStringLiteral("Alfa Sul"));
}

TEST(ModeloMemTable, SemListaVoltaATodasAsColunasDaTabela) {
  MemTable tabela = Documentos();
  TModeloMemTable modelo(tabela);
  modelo.SetColunas(ColunasDocumento());
  ASSERT_EQ(modelo.columnCount(), 5);
  // An empty list brings back one grid column per table column, titled by field name, with model
  // column n reading table column n again.
  modelo.SetColunas({});
  ASSERT_EQ(modelo.columnCount(), 5);
  EXPECT_EQ(modelo.headerData(0, Qt::Horizontal).toString(), QStringLiteral("NUMERO"));
  EXPECT_EQ(modelo.headerData(4, Qt::Horizontal).toString(), QStringLiteral("SELECIONADO"));
  EXPECT_EQ(modelo.Texto(0, 2), QStringLiteral("1.500,5"));
}

TEST(ModeloMemTable, TituloDaColunaDeMarcacaoEDaGrade) {
  MemTable tabela = Documentos();
  TModeloMemTable modelo(tabela);
  modelo.SetColunaMarca("SELECIONADO", std::string("S"), std::string("N"), "Sel.");
  // The check column's title cannot be changed through setHeaderData. It keeps "Sel.", its fixed
  // width kLarguraMarca and an empty cell text.
  EXPECT_FALSE(modelo.setHeaderData(0, Qt::Horizontal, "Selección"));
  EXPECT_EQ(modelo.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Sel."));
  EXPECT_EQ(modelo.Largura(0), TModeloMemTable::kLarguraMarca);
  EXPECT_EQ(modelo.Texto(1, 0), QString());
  // Once the column is removed, model column 0 is NUMERO again, so ticking it fails and
  // SELECIONADO keeps "N".
  modelo.RemoverColunaMarca();
  EXPECT_FALSE(modelo.PossuiColunaMarca());
  EXPECT_EQ(modelo.columnCount(), 5);
  EXPECT_FALSE(modelo.setData(modelo.index(0, 0), Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(std::get<std::string>(tabela.At(0, 4)), "N");
}

// ---- ticks kept by the search dataset ----

class MarcasPesquisaTest : public testing::Test {
 protected:
  void SetUp() override {
    // The session comes from the SQLite test database, and the dataset runs over that session.
    sessao_ = banco_.Connect();
    dataSet_ = std::make_unique<framework::TDataSetPesquisa>(*sessao_);
  }

  // Three rows, the second ticked; without SELECIONADO when `comMarca` is false.
  void Abrir(bool comMarca = true) {
    // SELECIONADO is put first only when asked for. ORDER BY CODIGO makes row 1 CODIGO 2, the one
    // ticked with 1.
    const std::string marca = comMarca ? "SELECIONADO, " : "";
    dataSet_->SetSQL({"SELECT " + marca + "CODIGO, NOME FROM (",
                      "  SELECT 0 AS SELECIONADO, 1 AS CODIGO, 'Um' AS NOME",
                      "  UNION ALL SELECT 1, 2, 'Dois'", "  UNION ALL SELECT 0, 3, 'Tres'",
                      ") T ORDER BY CODIGO"});
    dataSet_->Open();
  }

  // The grid as the search dialog makes it.
  void Mostrar(TModeloMemTable& modelo) {
    // Order matters: first the listed columns, then a check column whose ticks are read from and
    // written to the dataset, then the rows copied out by ParaMemTable. The grid gets three
    // columns: check, CODIGO and NOME.
    modelo.SetColunas({Coluna("CODIGO", QStringLiteral("Código")), Coluna("NOME")});
    modelo.SetColunaMarca(std::make_unique<TMarcasPesquisa>(dataSet_.get()), "Sel.");
    modelo.Carregar(dataSet_->ParaMemTable());
  }

  // Members are destroyed in reverse order, so the dataset goes before its session and the session
  // before the database.
  test::TestDatabase banco_{test::Engine::Sqlite};
  std::unique_ptr<db::Session> sessao_;
  std::unique_ptr<framework::TDataSetPesquisa> dataSet_;
};

TEST_F(MarcasPesquisaTest, MarcaGravadaNoDataSetELidaDele) {
  Abrir();
  TModeloMemTable modelo;
  Mostrar(modelo);
  ASSERT_EQ(modelo.rowCount(), 3);
  ASSERT_EQ(modelo.columnCount(), 3);
  EXPECT_EQ(modelo.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Código"));
  EXPECT_EQ(modelo.Texto(2, 2), QStringLiteral("Tres"));
  EXPECT_TRUE(modelo.Marcada(1));
  // PapelMarcada reports a row's tick from any column, here NOME.
  EXPECT_TRUE(modelo.data(modelo.index(1, 2), TModeloMemTable::PapelMarcada).toBool());
  EXPECT_FALSE(modelo.Marcada(0));

  QSignalSpy mudancas(&modelo, &QAbstractItemModel::dataChanged);
  // Ticking writes to the dataset, not the copied table. The single dataChanged covers row 0 up to
  // its last column, 2.
  ASSERT_TRUE(modelo.setData(modelo.index(0, 0), Qt::Checked, Qt::CheckStateRole));
  EXPECT_TRUE(dataSet_->Selecionado(0));
  ASSERT_EQ(mudancas.size(), 1);
  EXPECT_EQ(mudancas[0][1].toModelIndex(), modelo.index(0, 2));
  EXPECT_TRUE(modelo.data(modelo.index(0, 1), Qt::FontRole).value<QFont>().bold());
  // Row 1 is unticked, so only row 0 is left selected.
  ASSERT_TRUE(modelo.SetMarcada(1, false));
  EXPECT_FALSE(dataSet_->Selecionado(1));
  EXPECT_EQ(dataSet_->TotalSelecionados(), 1u);

  // Ticks changed in the dataset itself show once the grid is told.
  dataSet_->InverterSelecao();
  // MarcasMudaram emits one dataChanged over the whole grid, (0,0) to (2,2), and it is the third
  // signal after the two row-level ones. The inversion unticks row 0 and ticks rows 1 and 2.
  modelo.MarcasMudaram();
  ASSERT_EQ(mudancas.size(), 3);
  EXPECT_EQ(mudancas[2][0].toModelIndex(), modelo.index(0, 0));
  EXPECT_EQ(mudancas[2][1].toModelIndex(), modelo.index(2, 2));
  EXPECT_FALSE(modelo.Marcada(0));
  EXPECT_TRUE(modelo.Marcada(1));
  EXPECT_TRUE(modelo.Marcada(2));
}

// The result has no SELECIONADO, so every row reads unticked and both ways of ticking fail.
TEST_F(MarcasPesquisaTest, NadaSeMarcaSemAColunaDasMarcas) {
  Abrir(false);
  TModeloMemTable modelo;
  Mostrar(modelo);
  ASSERT_EQ(modelo.rowCount(), 3);
  EXPECT_FALSE(modelo.Marcada(1));
  EXPECT_FALSE(modelo.SetMarcada(1, true));
  EXPECT_FALSE(modelo.setData(modelo.index(1, 0), Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(modelo.data(modelo.index(1, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

TEST_F(MarcasPesquisaTest, SemDataSetOuFechadoNadaSeMarca) {
  // A TMarcasPesquisa without a dataset reads every row as unticked and refuses every tick.
  TMarcasPesquisa semDataSet(nullptr);
  EXPECT_FALSE(semDataSet.Marcada(0));
  EXPECT_FALSE(semDataSet.SetMarcada(0, true));

  Abrir();
  TModeloMemTable modelo;
  Mostrar(modelo);
  // The grid owns a separate table from ParaMemTable, so its rows stay. The ticks are read from
  // the dataset, which no longer has rows.
  dataSet_->Close();
  // The grid still holds its copy, but the ticks are gone with the rows.
  EXPECT_EQ(modelo.rowCount(), 3);
  EXPECT_FALSE(modelo.Marcada(1));
  EXPECT_FALSE(modelo.SetMarcada(0, true));
}

// The grid as the search dialog now makes it: over the dataset's own table.
// What the dataset does to its rows shows in the grid; a closed dataset shows
// none; a result with other columns, not yet told to the grid, leaves the
// missing ones empty instead of failing, and shows once the table is lent again.
TEST_F(MarcasPesquisaTest, GradeLeAsLinhasDoDataSetNoLugar) {
  Abrir();
  TModeloMemTable modelo;
  Mostrar(modelo);
  // Replaces the copied rows with the dataset's own table, so the grid now reads the dataset's
  // rows in place.
  modelo.Emprestar(&dataSet_->Tabela());
  ASSERT_EQ(modelo.rowCount(), 3);
  EXPECT_EQ(modelo.Texto(0, 2), QStringLiteral("Um"));
  EXPECT_TRUE(modelo.Marcada(1));
  // Rows 1 and 2 are now ticked, which makes two.
  ASSERT_TRUE(modelo.SetMarcada(2, true));
  EXPECT_TRUE(dataSet_->Selecionado(2));
  EXPECT_EQ(dataSet_->TotalSelecionados(), 2u);

  // NOME is known to be in the result, so the optional index is dereferenced without a check. The
  // change shows with no Recarregar.
  const std::size_t nome = *dataSet_->IndiceColuna("NOME");
  dataSet_->SetValor(0, nome, std::string("Primeiro"));
  EXPECT_EQ(modelo.Texto(0, 2), QStringLiteral("Primeiro"));
  // Values follow the result's column order: SELECIONADO 1, CODIGO 9, NOME. The new row is
  // therefore ticked, but Recarregar is still needed for the row count to grow.
  dataSet_->AcrescentarLinha({std::int64_t{1}, std::int64_t{9}, std::string("Nove")});
  modelo.Recarregar();
  ASSERT_EQ(modelo.rowCount(), 4);
  EXPECT_EQ(modelo.Texto(3, 2), QStringLiteral("Nove"));
  EXPECT_TRUE(modelo.Marcada(3));

  // Closing empties the lent table in place, so the grid shows no rows without being told.
  dataSet_->Close();
  EXPECT_EQ(modelo.rowCount(), 0);
  EXPECT_FALSE(modelo.Marcada(0));
  EXPECT_EQ(modelo.Texto(0, 2), QString());

  // The new result has CODIGO only. The grid still lists CODIGO and NOME, so NOME's cells return
  // no data and no alignment instead of failing.
  dataSet_->SetSQL({"SELECT 5 AS CODIGO"});
  dataSet_->Open();
  ASSERT_EQ(modelo.rowCount(), 1);
  EXPECT_EQ(modelo.Texto(0, 2), QString());
  EXPECT_FALSE(modelo.data(modelo.index(0, 2)).isValid());
  EXPECT_FALSE(modelo.data(modelo.index(0, 2), Qt::TextAlignmentRole).isValid());
  // Lending the table again makes CODIGO show "5". NOME stays empty, and with no SELECIONADO
  // nothing is ticked.
  modelo.Emprestar(&dataSet_->Tabela());
  ASSERT_EQ(modelo.rowCount(), 1);
  EXPECT_EQ(modelo.Texto(0, 1), QStringLiteral("5"));
  EXPECT_EQ(modelo.Texto(0, 2), QString());
  EXPECT_FALSE(modelo.Marcada(0));
}

TEST(ModeloMemTable, ColunaDeMarcacaoSemMarcasEErro) {
  TModeloMemTable modelo;
  // A null marks object throws std::invalid_argument and adds no check column.
  EXPECT_THROW(modelo.SetColunaMarca(std::unique_ptr<TMarcas>(), "Sel."), std::invalid_argument);
  EXPECT_FALSE(modelo.PossuiColunaMarca());
}

}  // namespace
}  // namespace vx::ui
