// The rows of the desk's report of the period's endorsements: accepted log
// rows of the period only, each with the insurer's data its answer carries
// (as the write-back reads it), an answer that does not read costing its own
// row's data and nothing else; after a real service cycle, the same values
// the write-back put into the invoices.

#include "AverbacoesFixture.h"

#include <optional>
#include <set>
#include <tuple>

namespace vx::test {
namespace {

class DeskAverbacoes : public AverbacoesFixture {};

// Turns a NULL column into nullopt, so that an empty string and NULL stay distinct when compared
// with the expected optionals.
std::optional<std::string> TextoOuNulo(const db::MemTable& tabela, const char* coluna) {
  const auto campo = tabela.FieldByName(coluna);
  return campo.IsNull() ? std::nullopt : std::optional<std::string>(campo.AsString());
}

TEST_P(DeskAverbacoes, AcceptedRowsOfThePeriodWithTheInsurersDataOfEachAnswer) {
  const auto log = EscreverLog();
  auto& desk = Desk(kEstagiario);  // reading needs no control
  auto filtro = Periodo();
  filtro.linhas = desk::TFiltroLog::Linhas::Recusadas;  // not read: accepted rows only
  // The filter's Linhas setting is ignored here: the report reads accepted rows only.
  const auto tabela = desk.Averbacoes(filtro);

  std::vector<std::string> colunas;
  for (const auto& coluna : tabela->Columns()) {
    colunas.push_back(coluna.name);
  }
  // The column set and its order are part of the report's contract.
  EXPECT_EQ(colunas,
            (std::vector<std::string>{"DTLOG", "CODFILIAL", "NUMTRANSVENDA", "NUMNOTA", "TIPOENVIO",
                                      "NUMEROAVERBACAO", "NOMESEGURADORA", "CNPJSEGURADORA",
                                      "VLRAVERBACAO", "PERIODO", "OBSERVACAO"}));

  // One report row as expected. `linha` indexes the vector EscreverLog returns, and its fixed
  // columns are taken from that log row.
  struct Esperado {
    std::size_t linha;  // of the fixture's log
    std::optional<std::string> numero;
    std::optional<std::string> nome;
    std::optional<std::string> cnpj;
    std::optional<double> valor;
    std::string observacao;  // a part of it; empty: none
  };
  // In time order. Row 3 (refused) and row 6 (the day before) are absent. Row 2's "10,5" reads as
  // 10.5 and its second insurer is ignored. The unreadable row 0 gets only an observation, yet the
  // rows after it are still read.
  const std::vector<Esperado> esperados = {
      {0, {}, {}, {}, {}, "não pôde ser lida"},
      {1, "AVB-0001", "Seguradora Alfa", "11222333000181", 1234.5, ""},
      {2, "AVB-0002", "Seguradora Beta", "22333444000172", 10.5, ""},
      {4, {}, {}, {}, {}, "Falha interna"},
      {5, {}, {}, {}, {}, "não traz os dados do seguro"},
  };
  // The exact count shows the refused and out-of-period rows were left out, not just placed after
  // the expected ones.
  ASSERT_EQ(tabela->RecordCount(), esperados.size());
  tabela->First();
  for (const auto& esperado : esperados) {
    const auto& linha = log.at(esperado.linha);
    SCOPED_TRACE("log row " + std::to_string(esperado.linha));
    EXPECT_EQ(tabela->FieldByName("DTLOG").AsDateTime(), linha.quando);
    EXPECT_EQ(tabela->FieldByName("CODFILIAL").AsString(), linha.codFilial);
    EXPECT_EQ(tabela->FieldByName("NUMTRANSVENDA").AsInteger(), linha.numTransVenda);
    EXPECT_EQ(tabela->FieldByName("NUMNOTA").AsInteger(), linha.numNota);
    EXPECT_EQ(tabela->FieldByName("TIPOENVIO").AsString(), linha.tipoEnvio);
    EXPECT_EQ(TextoOuNulo(*tabela, "NUMEROAVERBACAO"), esperado.numero);
    EXPECT_EQ(TextoOuNulo(*tabela, "NOMESEGURADORA"), esperado.nome);
    EXPECT_EQ(TextoOuNulo(*tabela, "CNPJSEGURADORA"), esperado.cnpj);
    const auto valor = tabela->FieldByName("VLRAVERBACAO");
    EXPECT_EQ(valor.IsNull() ? std::nullopt : std::optional<double>(valor.AsFloat()),
              esperado.valor);
    // PERIODO is the filter's start and end days as text, the same on every row.
    EXPECT_EQ(tabela->FieldByName("PERIODO").AsString(), "04/03/2024 a 06/03/2024");
    const auto observacao = TextoOuNulo(*tabela, "OBSERVACAO");
    // An empty expected observation means the column must be NULL, not merely an empty string.
    if (esperado.observacao.empty()) {
      EXPECT_EQ(observacao, std::nullopt);
    } else {
      ASSERT_TRUE(observacao.has_value());
      EXPECT_NE(observacao->find(esperado.observacao), std::string::npos) << *observacao;
    }
    tabela->Next();
  }
}

TEST_P(DeskAverbacoes, TheBranchesOfTheFilterNarrowTheRows) {
  const auto log = EscreverLog();
  auto& desk = Desk(kEstagiario);
  auto filtro = Periodo();
  // Narrows to the branch of log row 1; the sample may put several invoices on that branch.
  filtro.filiais = log.at(1).codFilial;
  const auto tabela = desk.Averbacoes(filtro);
  std::size_t esperadas = 0;
  // The log rows the unfiltered report lists. The expected count is those of them whose branch
  // matches the filter.
  for (const std::size_t i : {0U, 1U, 2U, 4U, 5U}) {
    esperadas += log.at(i).codFilial == filtro.filiais ? 1 : 0;
  }
  EXPECT_EQ(tabela->RecordCount(), esperadas);
  for (tabela->First(); !tabela->Eof(); tabela->Next()) {
    EXPECT_EQ(tabela->FieldByName("CODFILIAL").AsString(), filtro.filiais);
  }
}

TEST_P(DeskAverbacoes, AnEmptyOrInvertedPeriod) {
  EscreverLog();
  auto& desk = Desk(kEstagiario);
  desk::TFiltroLog vazio;
  vazio.inicio = Dia(10);
  vazio.fim = Dia(12);
  // A period after every log row is not an error: it gives an empty table.
  EXPECT_TRUE(desk.Averbacoes(vazio)->IsEmpty());
  desk::TFiltroLog invertido;
  invertido.inicio = Dia(2);
  invertido.fim = Dia(0);
  // A start after the end is refused outright rather than answered with an empty table.
  EXPECT_THROW(desk.Averbacoes(invertido), desk::ERecusa);
}

// After a real cycle in which AT&M endorsed branch 1's documents and
// refused branch 2's: the report's insurer's data is what the write-back
// wrote into each invoice.
class DeskAverbacoesDoCiclo : public DeskFixture {};

TEST_P(DeskAverbacoesDoCiclo, TheInsurersDataIsWhatTheWriteBackWrote) {
  StartSimulator(std::chrono::milliseconds(0), "transportadora;senha;ATM-1\n");
  Generate(8);
  Configure();
  // The service cycle must exit with 0; its captured stderr is shown if it does not.
  ASSERT_EQ(RunOnce(spool_), 0) << lastStderr_;
  auto& desk = Desk(kEstagiario);
  const auto tabela = desk.Averbacoes(desk.FiltroLogPadrao());

  // The pairs (transaction, send type) of every accepted log row. The report must list exactly
  // these.
  std::set<std::tuple<std::int64_t, std::string>> aceitas;
  {
    db::Query q(*session);
    q.SQL().Add(
        "SELECT NUMTRANSVENDA, TIPOENVIO FROM VXINTEGRACAOATEMLOG WHERE CODERROATEM IS NULL");
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
      aceitas.emplace(static_cast<std::int64_t>(q.FieldByName("NUMTRANSVENDA").AsFloat()),
                      q.FieldByName("TIPOENVIO").AsString());
    }
  }
  ASSERT_FALSE(aceitas.empty());
  // At least one refused row must exist, so that leaving refusals out of the report is actually
  // exercised.
  ASSERT_NE(Text("SELECT COUNT(*) AS V FROM VXINTEGRACAOATEMLOG WHERE CODERROATEM IS NOT NULL"),
            "0");

  std::set<std::tuple<std::int64_t, std::string>> relatadas;
  for (tabela->First(); !tabela->Eof(); tabela->Next()) {
    const auto numero = tabela->FieldByName("NUMTRANSVENDA").AsInteger();
    relatadas.emplace(numero, tabela->FieldByName("TIPOENVIO").AsString());
    SCOPED_TRACE("transaction " + std::to_string(numero));
    db::Query nota(*session);
    nota.SQL().Add(
        "SELECT NUMEROAVERBACAO, NOMESEGURADORA, CNPJSEGURADORA, VLRAVERBACAO FROM VXNFSAID "
        "WHERE NUMTRANSVENDA = :N");
    nota.ParamByName("N").SetAsFloat(static_cast<double>(numero));
    nota.Open();
    ASSERT_FALSE(nota.IsEmpty());
    // The invoice must hold a written number, so the comparisons below cannot pass as empty
    // against empty.
    EXPECT_FALSE(nota.FieldByName("NUMEROAVERBACAO").AsString().empty());
    EXPECT_EQ(tabela->FieldByName("NUMEROAVERBACAO").AsString(),
              nota.FieldByName("NUMEROAVERBACAO").AsString());
    EXPECT_EQ(tabela->FieldByName("NOMESEGURADORA").AsString(),
              nota.FieldByName("NOMESEGURADORA").AsString());
    EXPECT_EQ(tabela->FieldByName("CNPJSEGURADORA").AsString(),
              nota.FieldByName("CNPJSEGURADORA").AsString());
    EXPECT_DOUBLE_EQ(tabela->FieldByName("VLRAVERBACAO").AsFloat(),
                     nota.FieldByName("VLRAVERBACAO").AsFloat());
    EXPECT_TRUE(tabela->FieldByName("OBSERVACAO").IsNull());
  }
  // Set equality: every accepted row is reported once, and nothing else is.
  EXPECT_EQ(relatadas, aceitas);
}

}  // namespace

VX_INSTANTIATE_ENGINE_TESTS(DeskAverbacoes);
VX_INSTANTIATE_ENGINE_TESTS(DeskAverbacoesDoCiclo);

}  // namespace vx::test
