/*
 * Provides the fixture behind the queue pass tests. SetUp builds the ERP schema on the engine's
 * `session` and starts the simulator. It saves a configuration that points at the simulator and
 * maps branches "1" and "2" to AT&M codes, then creates the spool folder, the data module and a
 * second session, `leitor`. The helpers seed the queue and the log through repositories on
 * `session`, run a pass through TAtemWebService, and read the outcome back on `leitor`. TearDown
 * releases these in reverse order before handing back to EngineTest.
 */
#include "QueuePassSupport.h"

#include "atm/AtemLogRepository.h"
#include "queue/AtemFilaModel.h"
#include "queue/AtemFilaRepository.h"
#include "schema/AtemConfiguracaoFilialModel.h"
#include "schema/AtemConfiguracaoFilialRepository.h"
#include "schema/AtemConfiguracaoModel.h"
#include "schema/AtemConfiguracaoRepository.h"

namespace vx::test {

void QueuePassTest::SetUp() {
  EngineTest::SetUp();
  sample::CreateErpSchema(*session);
  TAtemConfiguracaoRepository config(*session);
  TAtemConfiguracaoFilialRepository filiais(*session);
  TAtemLogRepository log(*session);
  TAtemFilaRepository fila(*session);

  // The address saved in the configuration below is taken from this running simulator.
  simulador = std::make_unique<sim::AtmSimulator>(sim::SimulatorOptions{});
  simulador->Start();

  TAtemConfiguracaoModel modelo;
  modelo.SetEnderecoWebService(simulador->WsdlUrl());
  modelo.SetUsuarioWebService("transportadora");
  modelo.SetSenhaWebService("segredo");
  modelo.SetIntervaloSincronismo(5);
  config.Salvar(modelo);
  CodigoAtem("1", "ATM1");
  CodigoAtem("2", "ATM2");

  // The data module writes under the spool folder, which is where Request and Response look, in
  // its ATEM subfolder.
  spool = std::make_unique<PastaTemporaria>();
  dm = std::make_unique<TdmPrincipal>(spool->Path());
  leitor = NewSession();
}

// The reader and the data module are released before the simulator stops and the spool folder is
// removed. The null check covers a SetUp that failed before the simulator existed.
void QueuePassTest::TearDown() {
  leitor.reset();
  dm.reset();
  if (simulador) {
    simulador->Stop();
  }
  simulador.reset();
  spool.reset();
  EngineTest::TearDown();
}

// The fixed seed gives the same documents on every run. Shares of 1.0 or 0.0 make every document
// the same kind, so Gerar(3, false, false) yields three issued invoices.
sample::Summary QueuePassTest::Gerar(int count, bool transporte, bool cancelado) {
  sample::Options options;
  options.count = count;
  options.seed = 7;
  options.transportShare = transporte ? 1.0 : 0.0;
  options.cancelledShare = cancelado ? 1.0 : 0.0;
  options.outsideShare = 0.0;
  return sample::GenerateDocuments(*session, options);
}

void QueuePassTest::Enfileirar(double numTransVenda, const std::string& tipoEnvio) {
  TAtemFilaRepository fila(*session);
  TAtemFilaModel item;
  item.SetNumTransVenda(numTransVenda);
  item.SetTipoEnvio(tipoEnvio);
  fila.Salvar(item);
}

void QueuePassTest::Processar(TEvolucao* evolucao) {
  Processar(TAtemAverbacaoFiltroModel{}, evolucao);
}

// Errors are appended to errosDoPasse across calls until a test clears it. The result is copied
// before rethrowing, so a test can check the counters of a pass that threw.
void QueuePassTest::Processar(const TAtemAverbacaoFiltroModel& filtro, TEvolucao* evolucao) {
  TAtemWebService servico(*session, &dm->HTTPRIO1(), evolucao, *dm);
  servico.SetRegistroDeErro([this](const std::string& erro) { errosDoPasse.push_back(erro); });
  try {
    servico.Processar(filtro);
  } catch (...) {
    resultado = servico.Resultado();
    throw;
  }
  resultado = servico.Resultado();
}

void QueuePassTest::Endereco(const std::string& wsdl) {
  TAtemConfiguracaoRepository config(*session);
  std::unique_ptr<TAtemConfiguracaoModel> modelo = config.Buscar();
  // ASSERT_NE in a void helper only leaves this helper on failure; the calling test goes on.
  ASSERT_NE(modelo, nullptr);
  modelo->SetEnderecoWebService(wsdl);
  config.Atualizar(*modelo);
}

void QueuePassTest::CodigoAtem(const std::string& codFilial, const std::string& codAtem) {
  TAtemConfiguracaoFilialRepository filiais(*session);
  TAtemConfiguracaoFilialModel filial;
  filial.SetCodFilial(codFilial);
  filial.SetCodAtem(codAtem);
  // Looking the branch up first turns a repeated call into an update rather than a second row.
  if (filiais.Buscar(codFilial)) {
    filiais.Atualizar(filial);
  } else {
    filiais.Salvar(filial);
  }
}

bool QueuePassTest::NaFila(double numTransVenda, const std::string& tipoEnvio) {
  db::Query q(*leitor);
  q.SQL().Add("SELECT COUNT(*) AS N FROM VXINTEGRACAOATEMFILA");
  q.SQL().Add(" WHERE NUMTRANSVENDA = :NUMTRANSVENDA AND TIPOENVIO = :TIPOENVIO");
  q.ParamByName("NUMTRANSVENDA").SetAsFloat(numTransVenda);
  q.ParamByName("TIPOENVIO").SetAsString(tipoEnvio);
  q.Open();
  // Any count above zero is true, so duplicated queue rows still count as present.
  return q.FieldByName("N").AsInteger() > 0;
}

std::vector<LinhaLog> QueuePassTest::Logs(double numTransVenda) {
  db::Query q(*leitor);
  // COALESCE turns a NULL code into the text "NULL", so it is told apart from an empty code.
  q.SQL().Add("SELECT TIPOENVIO, COALESCE(CODERROATEM,'NULL') AS CODERROATEM,");
  q.SQL().Add("       DESCRICAOERROATEM, XMLRETORNO, CODFILIAL");
  q.SQL().Add("  FROM VXINTEGRACAOATEMLOG WHERE NUMTRANSVENDA = :NUMTRANSVENDA");
  q.ParamByName("NUMTRANSVENDA").SetAsFloat(numTransVenda);
  q.Open();
  std::vector<LinhaLog> linhas;
  for (q.First(); !q.Eof(); q.Next()) {
    linhas.push_back(
        {q.FieldByName("TIPOENVIO").AsString(), q.FieldByName("CODERROATEM").AsString(),
         q.FieldByName("DESCRICAOERROATEM").AsString(), q.FieldByName("XMLRETORNO").AsString(),
         q.FieldByName("CODFILIAL").AsString()});
  }
  return linhas;
}

Seguro QueuePassTest::SeguroDe(double numTransVenda) {
  db::Query q(*leitor);
  q.SQL().Add("SELECT NUMEROAVERBACAO, NUMEROAPOLICE, CNPJSEGURADORA, NOMESEGURADORA,");
  q.SQL().Add("       VLRAVERBACAO FROM VXNFSAID WHERE NUMTRANSVENDA = :NUMTRANSVENDA");
  q.ParamByName("NUMTRANSVENDA").SetAsFloat(numTransVenda);
  q.Open();
  Seguro seguro;
  // A missing invoice gives the default Seguro: not filled in and a value of 0.
  if (q.IsEmpty()) {
    return seguro;
  }
  // Preenchido depends on NUMEROAVERBACAO alone; the other columns are read whatever their state.
  seguro.Preenchido = !q.FieldByName("NUMEROAVERBACAO").IsNull();
  seguro.NumeroAverbacao = q.FieldByName("NUMEROAVERBACAO").AsString();
  seguro.NumApolice = q.FieldByName("NUMEROAPOLICE").AsString();
  seguro.CNPJSeguradora = q.FieldByName("CNPJSEGURADORA").AsString();
  seguro.NomeSeguradora = q.FieldByName("NOMESEGURADORA").AsString();
  seguro.ValorAverbado = q.FieldByName("VLRAVERBACAO").AsFloat();
  return seguro;
}

void QueuePassTest::GravarLog(double numTransVenda, const std::string& tipoEnvio,
                              const std::string& codErro) {
  TAtemLogRepository log(*session);
  TAtemLogModel modelo;
  modelo.SetNumTransVenda(numTransVenda);
  modelo.SetTipoEnvio(tipoEnvio);
  modelo.SetCodFilial("1");
  modelo.SetXmlRetorno("<anterior/>");
  modelo.SetCodErroAtem(codErro);
  // An empty code writes an empty description; any other code gets a fixed refusal text.
  modelo.SetDescricaoErroAtem(codErro.empty() ? "" : "recusado antes");
  log.Salvar(modelo);
}

void QueuePassTest::ExecParam(const std::string& sql, double numTransVenda,
                              const std::string& texto) {
  // This runs on the engine's `session`, not on the reader. NUMTRANSVENDA is always bound, while
  // TEXTO is bound only when the statement names it.
  db::Query q(*session);
  q.SQL().Add(sql);
  q.ParamByName("NUMTRANSVENDA").SetAsFloat(numTransVenda);
  if (sql.find(":TEXTO") != std::string::npos) {
    q.ParamByName("TEXTO").SetAsString(texto);
  }
  q.ExecSQL();
}

std::filesystem::path QueuePassTest::Request(double numTransVenda) const {
  // The number goes through the same text conversion the pass uses, so 123.0 gives
  // "atem_transacao_123_request.xml".
  return spool->Path() / "ATEM" /
         ("atem_transacao_" + TAtemWebService::TextoDoNumero(numTransVenda) + "_request.xml");
}

std::filesystem::path QueuePassTest::Response(double numTransVenda) const {
  return spool->Path() / "ATEM" /
         ("atem_transacao_" + TAtemWebService::TextoDoNumero(numTransVenda) + "_response.xml");
}

// This counts the ledger entries whose key equals `chave` exactly, and gives 0 when there are
// none.
int QueuePassTest::ChamadasDe(const std::string& chave) const {
  int n = 0;
  for (const sim::LedgerEntry& e : simulador->Ledger()) {
    n += e.Chave == chave ? 1 : 0;
  }
  return n;
}

}  // namespace vx::test
