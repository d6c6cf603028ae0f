// The desk's transaction log browser (period, branches, refused or endorsed
// rows, the raw answer), the re-sending of a refused document, the queue and
// the insurance back-fill, after a real service cycle in which AT&M endorsed
// branch 1's documents and refused branch 2's.

#include "DeskFixture.h"

#include <fstream>

namespace vx::test {
namespace {

// Each test starts after one real service cycle over eight generated documents. SetUp stops early
// on a fatal fixture failure, so no test runs against a half-built database.
class DeskLog : public DeskFixture {
 protected:
  void SetUp() override {
    DeskFixture::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    // The simulator is started with zero delay and a one-line text given exactly as written here.
    StartSimulator(std::chrono::milliseconds(0), "transportadora;senha;ATM-1\n");
    gerados_ = Generate(8);
    Configure();
    ASSERT_EQ(RunOnce(spool_), 0) << lastStderr_;
    // These two checks ensure that both branches logged rows, so Primeira always finds a row for
    // either outcome in the tests below.
    ASSERT_NE(Text("SELECT COUNT(*) AS V FROM VXINTEGRACAOATEMLOG WHERE CODFILIAL = '1'"), "0");
    ASSERT_NE(Text("SELECT COUNT(*) AS V FROM VXINTEGRACAOATEMLOG WHERE CODFILIAL = '2'"), "0");
  }

  // The first logged row of a branch: its transaction and kind.
  std::pair<double, std::string> Primeira(const std::string& where) {
    // Reads the row that is current right after Open, which is the lowest NUMTRANSVENDA matching
    // the condition. The condition is pasted into the SQL text, so it must be a complete,
    // test-built clause.
    db::Query q(*session);
    q.SQL().Add("SELECT NUMTRANSVENDA, TIPOENVIO FROM VXINTEGRACAOATEMLOG WHERE " + where +
                " ORDER BY NUMTRANSVENDA");
    q.Open();
    return {q.FieldByName("NUMTRANSVENDA").AsFloat(), q.FieldByName("TIPOENVIO").AsString()};
  }

  // A log row of an invoice that exists, at a given moment.
  void Registrar(double numero, const std::string& codFilial, const DateTime& quando,
                 const char* codErro) {
    // XMLRETORNO embeds the moment as ISO text, so a test can tell which row RespostaBruta
    // returned. A null codErro stores empty texts for the code and description, not NULL.
    db::Query q(*session);
    q.SQL().Add(
        "INSERT INTO VXINTEGRACAOATEMLOG (DTLOG, TIPOENVIO, XMLRETORNO, CODERROATEM, "
        "DESCRICAOERROATEM, NUMTRANSVENDA, CODFILIAL) VALUES (:D, 'AVERBARNFE', :X, :C, :E, :N, "
        ":F)");
    q.ParamByName("D").SetAsDateTime(quando);
    q.ParamByName("X").SetAsString("<resposta em " + quando.ToIso() + "/>");
    q.ParamByName("C").SetAsString(codErro ? codErro : "");
    q.ParamByName("E").SetAsString(codErro ? "recusado" : "");
    q.ParamByName("N").SetAsFloat(numero);
    q.ParamByName("F").SetAsString(codFilial);
    q.ExecSQL();
  }

  // Summary of the eight documents generated in SetUp.
  sample::Summary gerados_;
};

// The default period covers seven calendar days. If fim is today at 00:00, inicio is six days
// earlier at 00:00, and the period runs to the end of fim's day.
TEST_P(DeskLog, TheLastSevenDaysOfEveryBranchLatestFirstByDefault) {
  auto& desk = Desk(kEstagiario);
  const auto filtro = desk.FiltroLogPadrao();
  EXPECT_EQ(filtro.inicio, filtro.fim.AddDays(-6));
  EXPECT_EQ(filtro.fim, filtro.fim.StartOfDay());
  EXPECT_EQ(filtro.filiais, "");
  EXPECT_EQ(filtro.linhas, desk::TFiltroLog::Linhas::Todas);

  const auto [numero, tipo] = Primeira("CODFILIAL = '1'");
  // Traced: inicio+10h falls inside the period and inicio-14h falls on the previous day at 10:00,
  // outside it. fim+23:59:59 is today's last second and is still inside.
  Registrar(numero, "1", filtro.inicio.AddSeconds(10 * 3600), "901");      // the 7th day back
  Registrar(numero, "1", filtro.inicio.AddSeconds(-14 * 3600), "902");     // the 8th
  Registrar(numero, "1", filtro.fim.AddSeconds(23 * 3600 + 3599), "903");  // today's last second

  auto log = desk.Log(filtro);
  const auto total = std::stoul(Text("SELECT COUNT(*) AS V FROM VXINTEGRACAOATEMLOG"));
  // Only the row on the eighth day back is left out, so the count is one short of the whole table.
  // This assumes every row from the cycle falls within the period.
  EXPECT_EQ(log->RecordCount(), total - 1);
  std::vector<std::string> colunas;
  for (const auto& coluna : log->Columns()) {
    colunas.push_back(coluna.name);
  }
  EXPECT_EQ(colunas,
            (std::vector<std::string>{"DTLOG", "CODFILIAL", "NUMTRANSVENDA", "NUMNOTA", "TIPOENVIO",
                                      "CODERROATEM", "DESCRICAOERROATEM", "XMLRETORNO"}));
  std::vector<std::string> codigos;
  // Starting from the largest date lets the first row pass, and each later row must be no newer
  // than the one before it (latest first).
  DateTime anterior = log->IsEmpty() ? DateTime{} : DateTime{9999, 12, 31};
  for (log->First(); !log->Eof(); log->Next()) {
    const auto quando = log->FieldByName("DTLOG").AsDateTime();
    EXPECT_LE(quando, anterior);
    anterior = quando;
    // Only rows with a code are collected. Being latest first, the list must open with 903 and
    // close with 901, and 902 must not appear.
    if (!log->FieldByName("CODERROATEM").IsNull()) {
      codigos.push_back(log->FieldByName("CODERROATEM").AsString());
    }
  }
  ASSERT_FALSE(codigos.empty());
  EXPECT_EQ(codigos.front(), "903");
  EXPECT_EQ(codigos.back(), "901");
  EXPECT_EQ(std::count(codigos.begin(), codigos.end(), "902"), 0);

  // The raw answer of a row is the row's own.
  log->First();
  // RespostaBruta works by row index: 0 is the newest row and the last index the oldest. One past
  // the end gives an empty text instead of throwing.
  EXPECT_EQ(desk::TControladorDesk::RespostaBruta(*log, 0),
            "<resposta em " + filtro.fim.AddSeconds(23 * 3600 + 3599).ToIso() + "/>");
  const auto ultima = log->RecordCount() - 1;
  EXPECT_EQ(desk::TControladorDesk::RespostaBruta(*log, ultima),
            "<resposta em " + filtro.inicio.AddSeconds(10 * 3600).ToIso() + "/>");
  EXPECT_EQ(desk::TControladorDesk::RespostaBruta(*log, ultima + 1), "");

  // A period reaching back one more day holds the 8th day's row.
  auto maisUmDia = filtro;
  // Moving the start back one day takes in the 902 row, so every row of the table is listed.
  maisUmDia.inicio = filtro.inicio.AddDays(-1);
  EXPECT_EQ(desk.Log(maisUmDia)->RecordCount(), total);
}

TEST_P(DeskLog, BranchAndOutcomeNarrowTheRows) {
  auto& desk = Desk(kEstagiario);
  const auto padrao = desk.FiltroLogPadrao();
  // Each case's expected count comes from direct SQL over the whole table, which is valid only
  // because every row lies inside the default period.
  struct {
    const char* filiais;
    desk::TFiltroLog::Linhas linhas;
    const char* where;
  } cases[] = {
      {"2", desk::TFiltroLog::Linhas::Todas, "CODFILIAL = '2'"},
      {"1", desk::TFiltroLog::Linhas::Averbadas, "CODFILIAL = '1' AND CODERROATEM IS NULL"},
      {"", desk::TFiltroLog::Linhas::Recusadas, "CODERROATEM IS NOT NULL"},
      {"1,2", desk::TFiltroLog::Linhas::Averbadas, "CODERROATEM IS NULL"},
      {"3", desk::TFiltroLog::Linhas::Todas, "CODFILIAL = '3'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    auto filtro = padrao;
    filtro.filiais = c.filiais;
    filtro.linhas = c.linhas;
    auto log = desk.Log(filtro);
    EXPECT_EQ(std::to_string(log->RecordCount()),
              Text(std::string("SELECT COUNT(*) AS V FROM VXINTEGRACAOATEMLOG WHERE ") + c.where));
  }
  // Confirms that the Averbadas cases above compared more than two zeros.
  ASSERT_NE(Text("SELECT COUNT(*) AS V FROM VXINTEGRACAOATEMLOG WHERE CODERROATEM IS NULL"), "0");

  auto invertido = padrao;
  invertido.inicio = padrao.fim.AddDays(1);
  // A start after the end is refused with ERecusa before any reading.
  EXPECT_THROW(desk.Log(invertido), desk::ERecusa);
  auto injetado = padrao;
  // A branch list carrying quotes and SQL text is refused rather than reaching the query.
  injetado.filiais = "1') OR ('1'='1";
  EXPECT_THROW(desk.Log(injetado), desk::ERecusa);
}

TEST_P(DeskLog, ARefusedDocumentIsQueuedAgainOnceAndTheNextCycleSendsIt) {
  // The manager can resend. The first call queues the document and the second reports it as
  // already queued without adding a second row.
  auto& desk = Gerente();
  const auto [recusado, tipo] = Primeira("CODERROATEM IS NOT NULL");
  ASSERT_EQ(QueueSize(), 0);
  EXPECT_EQ(desk.Reenviar(recusado, tipo), desk::TReenvio::Enfileirado);
  EXPECT_EQ(desk.Reenviar(recusado, tipo), desk::TReenvio::JaNaFila);
  auto fila = desk.Fila();
  ASSERT_EQ(fila->RecordCount(), 1u);
  fila->First();
  EXPECT_EQ(fila->FieldByName("NUMTRANSVENDA").AsFloat(), recusado);
  EXPECT_EQ(fila->FieldByName("TIPOENVIO").AsString(), tipo);
  EXPECT_FALSE(fila->FieldByName("DTINCLUSAO").IsNull());

  // The double is cast to long long so the SQL gets an integer text with no decimals.
  const auto linhas = [&](double numero) {
    return Text("SELECT COUNT(*) AS V FROM VXINTEGRACAOATEMLOG WHERE NUMTRANSVENDA = " +
                std::to_string(static_cast<long long>(numero)));
  };
  const std::string antes = linhas(recusado);
  // The next cycle sends it again (and AT&M refuses it again).
  ASSERT_EQ(RunOnce(spool_), 0) << lastStderr_;
  EXPECT_EQ(std::stoi(linhas(recusado)), std::stoi(antes) + 1);
  EXPECT_EQ(QueueSize(), 0);
}

TEST_P(DeskLog, EndorsedOrNeverRefusedDocumentsAreNotSentAgain) {
  auto& desk = Gerente();
  const auto [averbado, tipoAverbado] = Primeira("CODERROATEM IS NULL");
  const auto [recusado, tipoRecusado] = Primeira("CODERROATEM IS NOT NULL");
  // A document AT&M refused once and endorsed later.
  Exec(
      "INSERT INTO VXINTEGRACAOATEMLOG (DTLOG, TIPOENVIO, XMLRETORNO, CODERROATEM, "
      "DESCRICAOERROATEM, NUMTRANSVENDA, CODFILIAL) VALUES (CURRENT_TIMESTAMP, '" +
      tipoAverbado + "', '<x/>', '901', 'antes', " +
      std::to_string(static_cast<long long>(averbado)) + ", '1')");
  // Taken after that insert, so every refused call below must leave the database exactly as it
  // was.
  const std::string before = Snapshot();
  struct {
    double numero;
    std::string tipo;
    const char* mensagem;
  } cases[] = {
      {averbado, tipoAverbado, "já foi averbada como"},
      {recusado, tipoRecusado == "AVERBARNFE" ? "AVERBARCTE" : "AVERBARNFE", "não tem envio"},
      {987654, "AVERBARNFE", "não tem envio"},
      {recusado, "averbarnfe", "não é um dos quatro"},
  };
  for (const auto& c : cases) {
    try {
      desk.Reenviar(c.numero, c.tipo);
      ADD_FAILURE() << c.mensagem << ": queued";
    } catch (const desk::ERecusa& e) {
      EXPECT_NE(std::string(e.what()).find(c.mensagem), std::string::npos) << e.what();
    }
    EXPECT_EQ(Snapshot(), before) << c.mensagem;
  }
}

// Queue rows are inserted out of order. Fila returns them by DTINCLUSAO ascending, day 1 then 2
// then 3. For the two rows sharing the same moment, the test expects AVERBARNFE before
// AVERBARNFECANCELADA.
TEST_P(DeskLog, TheQueueComesOldestFirst) {
  auto& desk = Desk(kEstagiario);
  EXPECT_TRUE(desk.Fila()->IsEmpty());
  for (const auto& [numero, tipo, dia] :
       std::vector<std::tuple<int, const char*, int>>{{30, "AVERBARCTE", 1},
                                                      {10, "AVERBARNFE", 3},
                                                      {20, "AVERBARNFECANCELADA", 2},
                                                      {10, "AVERBARNFECANCELADA", 3}}) {
    db::Query q(*session);
    q.SQL().Add(
        "INSERT INTO VXINTEGRACAOATEMFILA (NUMTRANSVENDA, TIPOENVIO, DTINCLUSAO) VALUES (:N, :T, "
        ":D)");
    q.ParamByName("N").SetAsFloat(numero);
    q.ParamByName("T").SetAsString(tipo);
    q.ParamByName("D").SetAsDateTime(DateTime{2024, 3, dia, 8});
    q.ExecSQL();
  }
  auto fila = desk.Fila();
  std::vector<std::string> ordem;
  for (fila->First(); !fila->Eof(); fila->Next()) {
    ordem.push_back(fila->FieldByName("NUMTRANSVENDA").AsString() + " " +
                    fila->FieldByName("TIPOENVIO").AsString());
  }
  EXPECT_EQ(ordem, (std::vector<std::string>{"30 AVERBARCTE", "20 AVERBARNFECANCELADA",
                                             "10 AVERBARNFE", "10 AVERBARNFECANCELADA"}));
}

// The insurance columns of an endorsed invoice are cleared. PreencherSeguro must rebuild them from
// the logged answer, both in VXNFSAID and in the struct, matching what the cycle had stored.
TEST_P(DeskLog, TheBackFillFillsAnEmptyEndorsementFromTheLogOnly) {
  auto& desk = Gerente();
  const auto [averbado, tipo] = Primeira("CODERROATEM IS NULL");
  const auto [recusado, tipoRecusado] = Primeira("CODERROATEM IS NOT NULL");
  const std::string numero = std::to_string(static_cast<long long>(averbado));
  const std::string where = " FROM VXNFSAID WHERE NUMTRANSVENDA = " + numero;
  const std::string averbacao = Text("SELECT NUMEROAVERBACAO AS V" + where);
  const std::string apolice = Text("SELECT NUMEROAPOLICE AS V" + where);
  // The cycle must have filled the endorsement number, otherwise the comparison below proves
  // nothing.
  ASSERT_NE(averbacao, "<null>");
  Exec(
      "UPDATE VXNFSAID SET NUMEROAVERBACAO = NULL, NUMEROAPOLICE = NULL, CNPJSEGURADORA = NULL, "
      "VLRAVERBACAO = NULL, NOMESEGURADORA = NULL WHERE NUMTRANSVENDA = " +
      numero);

  desk::TSeguroNota seguro;
  EXPECT_EQ(desk.PreencherSeguro(averbado, &seguro), desk::TPreenchimento::Preenchido);
  EXPECT_EQ(seguro.numeroAverbacao, averbacao);
  EXPECT_EQ(seguro.numeroApolice, apolice);
  EXPECT_FALSE(seguro.valorAverbado.empty());
  EXPECT_EQ(Text("SELECT NUMEROAVERBACAO AS V" + where), averbacao);
  EXPECT_EQ(Text("SELECT NUMEROAPOLICE AS V" + where), apolice);

  // Filled: left as it is, whatever the log says.
  Exec("UPDATE VXNFSAID SET NUMEROAPOLICE = 'DA-SEGURADORA' WHERE NUMTRANSVENDA = " + numero);
  // Once any column is filled again, nothing is overwritten and the struct receives the table's
  // current values.
  EXPECT_EQ(desk.PreencherSeguro(averbado, &seguro), desk::TPreenchimento::JaPreenchido);
  EXPECT_EQ(Text("SELECT NUMEROAPOLICE AS V" + where), "DA-SEGURADORA");
  EXPECT_EQ(seguro.numeroApolice, "DA-SEGURADORA");

  // No accepted answer: nothing to fill from.
  EXPECT_EQ(desk.PreencherSeguro(recusado, &seguro), desk::TPreenchimento::NadaAPreencher);
  EXPECT_EQ(seguro.numeroAverbacao, "");
  EXPECT_THROW(desk.PreencherSeguro(987654), desk::ERecusa);
}

TEST_P(DeskLog, ADatabaseFailureOfTheListingIsReportedAsOne) {
  auto& desk = Desk(kEstagiario);
  const auto filtro = desk.FiltroLogPadrao();
  // Dropping VXNFSAID makes the listing fail inside the database.
  Exec("DROP TABLE VXNFSAID");
  try {
    desk.Log(filtro);
    ADD_FAILURE() << "listed";
  } catch (const desk::EErroBanco& e) {
    const std::string texto = e.what();
    // A rfind at position 0 is a starts-with check. The user message comes first, ends in a
    // carriage return, and the repository's method trail follows.
    EXPECT_EQ(texto.rfind("Erro ao ler o log das transações.\r", 0), 0u) << texto;
    EXPECT_NE(texto.find("TAtemLogRepository.Listar >> "), std::string::npos) << texto;
  }
}

}  // namespace

// Runs every test of the suite once for each engine the macro instantiates.
VX_INSTANTIATE_ENGINE_TESTS(DeskLog);

}  // namespace vx::test
