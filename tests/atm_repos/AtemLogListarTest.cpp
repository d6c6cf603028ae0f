// Listing the AT&M transaction log, whole and filtered.

#include "ErpTabelas.h"
#include "atm/AtemLogRepository.h"
#include "vxframework/platform/Clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace vx::test {
namespace {

// Walks the table from First to Eof and collects every NUMTRANSVENDA. It sorts them so the checks
// ignore the order the engine returns rows in, and it keeps duplicates, so 101 can appear twice.
std::vector<long long> Numeros(db::MemTable& tabela) {
  std::vector<long long> numeros;
  for (tabela.First(); !tabela.Eof(); tabela.Next()) {
    numeros.push_back(tabela.FieldByName("NUMTRANSVENDA").AsInteger());
  }
  std::sort(numeros.begin(), numeros.end());
  return numeros;
}

class AtemLogListarTest : public ErpTest {
 protected:
  void SetUp() override {
    ErpTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    // The invoice and log tables must exist before the rows below go in.
    CriarNfsaid();
    CriarLog();
    // Arguments are branch, transaction, invoice number and load. The filter cases show this: load
    // 0 selects 101, 103 and 104; load 5..10 selects 102 with load 7; and invoices 5003..5004
    // select 103 and 104.
    InserirNota("1", 101, 5001, 0);
    InserirNota("2", 102, 5002, 7);
    InserirNota("01", 103, 5003, 0);
    InserirNota("1", 104, 5004, 0);
    // Arguments are log time, branch, transaction and error code. A missing code marks an accepted
    // call (101, 103) and a code marks a refused one (102, 104).
    InserirLog("2019-03-10 00:00:00", "1", 101, std::nullopt);
    InserirLog("2019-03-10 23:59:59", "2", 102, "E01");
    InserirLog("2019-03-11 12:00:00", "01", 103, std::nullopt);
    // One second before the 10th, so a day filter that starts on the 10th leaves 104 out.
    InserirLog("2019-03-09 23:59:59", "1", 104, "E02");
    // No invoice header for 105; 101's header is of branch 1, not 2.
    InserirLog("2019-03-10 08:00:00", "3", 105, std::nullopt);
    // The filtered cases never return this row or 105, which is why they expect at most 101 to 104
    // once each.
    InserirLog("2019-03-10 09:00:00", "2", 101, std::nullopt);
  }

  // The three days of the rows above, no load number restriction.
  static TAtemLogFiltrosModel Base() {
    TAtemLogFiltrosModel filtros;
    filtros.SetDtLogInicial(DateTime{2019, 3, 9});
    filtros.SetDtLogFinal(DateTime{2019, 3, 11});
    // -1 turns the load filter off; the case "load number 0 counts" shows that 0 is itself a load
    // value.
    filtros.SetNumCarIni(-1);
    return filtros;
  }
};

// Without filters every log row comes back, including 105 and the second 101 that the filtered
// listing drops.
TEST_P(AtemLogListarTest, WholeListingHasEveryRowAndColumn) {
  TAtemLogRepository repositorio(*session);
  auto tabela = repositorio.Listar();
  ASSERT_NE(tabela, nullptr);
  EXPECT_EQ(Numeros(*tabela), (std::vector<long long>{101, 101, 102, 103, 104, 105}));
  for (const char* coluna : {"DTLOG", "TIPOENVIO", "XMLRETORNO", "CODERROATEM", "DESCRICAOERROATEM",
                             "NUMTRANSVENDA", "CODFILIAL"}) {
    EXPECT_TRUE(tabela->HasField(coluna)) << coluna;
  }
}

// Each case names its SCOPED_TRACE, changes a fresh Base filter, and lists the expected numbers
// sorted the way Numeros returns them.
struct CasoFiltro {
  const char* nome;
  std::function<void(TAtemLogFiltrosModel&)> ajustar;
  std::vector<long long> esperados;
};

TEST_P(AtemLogListarTest, FilterSelectsTheRowsOfItsValues) {
  // The four transactions whose log branch matches an invoice header, with each one counted once.
  const std::vector<long long> todos = {101, 102, 103, 104};
  const std::vector<CasoFiltro> casos = {
      {"three days", [](auto&) {}, todos},
      {"branch 1", [](auto& f) { f.SetCodFilial("1"); }, {101, 104}},
      {"branches 1 and 2", [](auto& f) { f.SetCodFilial("1,2"); }, {101, 102, 104}},
      {"branch 01 is not branch 1", [](auto& f) { f.SetCodFilial("01"); }, {103}},
      {"99 means every branch", [](auto& f) { f.SetCodFilial("99"); }, todos},
      {"unknown branch", [](auto& f) { f.SetCodFilial("5"); }, {}},
      {"branch code with SQL", [](auto& f) { f.SetCodFilial("01') OR (1=1"); }, {}},
      {"branch code closing the list", [](auto& f) { f.SetCodFilial("1') OR ('1'='1"); }, {}},
      {"SQL beside a real code", [](auto& f) { f.SetCodFilial("1,2') --"); }, {101, 104}},
      {"one day, both ends included",
       [](auto& f) {
         // Times are dropped from the dates, so the day runs from 00:00:00 to 23:59:59 and both
         // 101 (00:00:00) and 102 (23:59:59) fall inside it.
         f.SetDtLogInicial(DateTime{2019, 3, 10, 15, 30});
         f.SetDtLogFinal(DateTime{2019, 3, 10});
       },
       {101, 102}},
      {"start later than end: no day restriction",
       [](auto& f) {
         // A start later than the end switches the day filter off instead of returning nothing.
         f.SetDtLogInicial(DateTime{2019, 3, 12});
         f.SetDtLogFinal(DateTime{2019, 3, 1});
       },
       {101, 102, 103, 104}},
      {"zero start date: no day restriction",
       [](auto& f) {
         // A zero start also switches the filter off; otherwise an end on the 9th would leave only
         // 104.
         f.SetDtLogInicial(DateTime{});
         f.SetDtLogFinal(DateTime{2019, 3, 9});
       },
       todos},
      {"accepted only", [](auto& f) { f.SetTipoLog(1); }, {101, 103}},
      {"refused only", [](auto& f) { f.SetTipoLog(2); }, {102, 104}},
      {"other kind of log: all", [](auto& f) { f.SetTipoLog(3); }, todos},
      {"transaction range",
       [](auto& f) {
         // The range needs both ends, and a start alone selects nothing.
         f.SetNumTransVenda(102);
         f.SetNumTransVendafim(103);
       },
       {102, 103}},
      {"range start without end", [](auto& f) { f.SetNumTransVenda(102); }, {}},
      {"load number 0 counts", [](auto& f) { f.SetNumCarIni(0); }, {101, 103, 104}},
      {"load range",
       [](auto& f) {
         // Loads 5 to 10 keep only 102, whose load is 7.
         f.SetNumCarIni(5);
         f.SetNumCarFim(10);
       },
       {102}},
      {"invoice range",
       [](auto& f) {
         f.SetNumNotaIni(5003);
         f.SetNumNotaFim(5004);
       },
       {103, 104}},
      {"everything together",
       [](auto& f) {
         // Trace: branches 1 and 01 give 101, 103, 104; transactions 100..200 keep all three; load
         // 0 keeps all three; invoices 5001..5003 drop 104; accepted-only keeps 101 and 103.
         f.SetCodFilial("1,01");
         f.SetNumTransVenda(100);
         f.SetNumTransVendafim(200);
         f.SetNumCarIni(0);
         f.SetNumNotaIni(5001);
         f.SetNumNotaFim(5003);
         f.SetTipoLog(1);
       },
       {101, 103}},
  };
  TAtemLogRepository repositorio(*session);
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Each case starts from a new Base, so settings from one case never leak into the next.
    TAtemLogFiltrosModel filtros = Base();
    caso.ajustar(filtros);
    auto tabela = repositorio.Listar(filtros);
    ASSERT_NE(tabela, nullptr);
    EXPECT_EQ(Numeros(*tabela), caso.esperados);
  }
  // The injected texts changed nothing in the database.
  EXPECT_EQ(Contar("VXINTEGRACAOATEMLOG"), 6);
  // Six log rows and four invoice headers, exactly as SetUp inserted them.
  EXPECT_EQ(Contar("VXNFSAID"), 4);
}

TEST_P(AtemLogListarTest, FilteredRowsCarryTheirInvoiceNumber) {
  TAtemLogRepository repositorio(*session);
  TAtemLogFiltrosModel filtros = Base();
  filtros.SetCodFilial("01");
  auto tabela = repositorio.Listar(filtros);
  // ASSERT rather than EXPECT, so First and FieldByName never run on an empty table.
  ASSERT_EQ(tabela->RecordCount(), 1u);
  tabela->First();
  EXPECT_EQ(tabela->FieldByName("NUMNOTA").AsInteger(), 5003);
  EXPECT_EQ(tabela->FieldByName("CODFILIAL").AsString(), "01");
  EXPECT_EQ(tabela->FieldByName("DTLOG").AsDateTime(), (DateTime{2019, 3, 11, 12, 0, 0}));
  // 103 was logged without an error code, so the column is NULL and not an empty string.
  EXPECT_TRUE(tabela->FieldByName("CODERROATEM").IsNull());
}

TEST_P(AtemLogListarTest, FreshFilterListsTodaysRowsOfInvoicesWithLoadZero) {
  TAtemLogRepository repositorio(*session);
  // Salvar stamps each row with the database's current time, so both rows belong to today. 101's
  // invoice has load 0 and 102's has load 7.
  for (const double numero : {101.0, 102.0}) {
    TAtemLogModel log;
    log.SetNumTransVenda(numero);
    log.SetCodFilial(numero == 101 ? "1" : "2");
    log.SetTipoEnvio("AVERBARCTE");
    repositorio.Salvar(log);
  }
  // Today as the database sees it, so that midnight cannot fall in between.
  const DateTime hoje = repositorio.Buscar(102, "AVERBARCTE")->DtLog().StartOfDay();
  // Today must come after the seeded days, or the seeded rows would match too.
  ASSERT_GT(hoje, (DateTime{2019, 3, 11}));
  // The clock sits one hour into today, and the filter model built from it takes its day from
  // there.
  const ManualClock relogio(hoje.AddSeconds(3600));

  auto tabela = repositorio.Listar(TAtemLogFiltrosModel(relogio));
  // 102 was logged today too, but its invoice is of load 7.
  ASSERT_EQ(Numeros(*tabela), (std::vector<long long>{101}));
  tabela->First();
  EXPECT_EQ(tabela->FieldByName("DTLOG").AsDateTime().StartOfDay(), hoje);
}

TEST_P(AtemLogListarTest, FilterValuesNeverChangeTheStatement) {
  db::Session semConexao;  // statements built only, never run
  // Builds the statement for a branch list and a date pair and returns its text lines, without
  // running anything.
  const auto texto = [&](const std::string& filiais, DateTime inicio, DateTime fim) {
    TAtemLogFiltrosModel filtros = Base();
    filtros.SetCodFilial(filiais);
    filtros.SetDtLogInicial(inicio);
    filtros.SetDtLogFinal(fim);
    db::Query query(semConexao);
    TAtemLogRepository::MontarListar(query, filtros);
    return query.SQL().Lines();
  };
  const auto comum = texto("1,2", DateTime{2019, 3, 9}, DateTime{2019, 3, 11});
  // Both lists hold two comma-separated items, the same as "1,2", so the text matches whatever the
  // items or dates contain; only the item count shapes the statement.
  EXPECT_EQ(texto("01') OR (1=1,x", DateTime{2020, 1, 1}, DateTime{2030, 12, 31}), comum);
  EXPECT_EQ(texto("';DROP TABLE VXNFSAID;--,:X", DateTime{2019, 3, 9}, DateTime{2019, 3, 9}),
            comum);

  TAtemLogFiltrosModel filtros = Base();
  // Splitting at the comma gives two items, and each one is bound whole as its own parameter,
  // CODFILIAL1 and CODFILIAL2.
  filtros.SetCodFilial("01') OR (1=1,2");
  db::Query query(semConexao);
  TAtemLogRepository::MontarListar(query, filtros);
  EXPECT_EQ(std::get<std::string>(query.ParamByName("CODFILIAL1").AsValue()), "01') OR (1=1");
  EXPECT_EQ(std::get<std::string>(query.ParamByName("CODFILIAL2").AsValue()), "2");
  // Base's dates bind as 00:00:00 on the start day and 23:59:59 on the end day.
  EXPECT_EQ(std::get<DateTime>(query.ParamByName("DTLOGINICIAL").AsValue()),
            (DateTime{2019, 3, 9, 0, 0, 0}));
  EXPECT_EQ(std::get<DateTime>(query.ParamByName("DTLOGFINAL").AsValue()),
            (DateTime{2019, 3, 11, 23, 59, 59}));
}

TEST_P(AtemLogListarTest, FilteredListingErrorsNestTheEnginesMessage) {
  // Without the invoice table the filtered statement fails. The expected text comes from running
  // the same statement through ErroDoBanco, wrapped in Listar's prefix.
  Exec("DROP TABLE VXNFSAID");
  TAtemLogRepository repositorio(*session);
  db::Query query(*session);
  TAtemLogRepository::MontarListar(query, Base());
  const std::string erro = ErroDoBanco(*session, query.SQL().Lines(), true);
  EXPECT_EQ(MensagemDe([&] { repositorio.Listar(Base()); }),
            "TAtemLogRepository.Listar >> Erro ocorrido no método "
            "TClientDataSetOraQuery.Configurar. Motivo: " +
                erro);
}

// Runs every test of this fixture once for each configured engine.
VX_INSTANTIATE_ENGINE_TESTS(AtemLogListarTest);

}  // namespace
}  // namespace vx::test
