// What a cycle did, as the summary line, the status line and the metrics
// file say it. The metrics file is read back by Prometheus's own parser.
#include "e2e/PrometheusText.h"
#include "service/MetricasDoServico.h"
#include "service/ResultadoDoCiclo.h"
#include "support/ServiceProcess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace vx {
namespace {

// A cycle that did a bit of everything.
TResultadoDoCiclo CicloCompleto() {
  TResultadoDoCiclo c;
  c.executado = true;
  c.fim = DateTime{2024, 3, 15, 14, 5, 9, 0};
  c.fimUnix = 1710522309;
  // Durations print with three decimals and a comma, so 1.2344 appears as 1,234.
  c.duracao = 1.2344;
  c.envio.listados = 12;
  c.envio.enfileirados = 10;
  TAtemWebService::TResultado& f = c.fila;
  f.filaLida = true;
  f.itensNaFila = 14;
  f.averbados = 7;
  f.recusadosAtem = 1;
  f.recusadosNossos = 2;
  f.semResultado = 1;
  f.semCabecalho = 0;
  f.semCodigoAtem = 3;
  f.semDocumento = 1;
  f.jaAverbados = 2;
  f.tipoDesconhecido = 0;
  // With 14 items in the queue and 13 removed, the summary reports 1 still in the queue.
  f.removidos = 13;
  f.falhas = 0;
  f.duracoesDasChamadas = {0.01, 0.05, 0.3, 2.0, 200.0};
  return c;
}

TEST(ResumoDoCiclo, SummaryLineCarriesEveryCount) {
  // The printed totals are sums: recusados 3 = 1 (AT&M) + 2 (nossos); removidos sem envio 6 = 0 +
  // 3 + 1 + 2 + 0.
  EXPECT_EQ(LinhaDeResumo(CicloCompleto()),
            "Resumo do ciclo: listados 12, enfileirados 10, averbados 7, recusados 3 (AT&M 1, "
            "nossos 2), sem resultado 1, removidos sem envio 6 (sem cabeçalho 0, filial sem "
            "código AT&M 3, sem documento 1, já averbados 2, tipo desconhecido 0), falhas 0, na "
            "fila 1, erros 0, duração 1,234 s");
}

TEST(ResumoDoCiclo, UnreadQueueFailuresAndErrors) {
  TResultadoDoCiclo c;
  c.executado = true;
  c.fim = DateTime{2024, 3, 15, 23, 59, 58, 0};
  c.duracao = 61.5;
  c.fila.falhas = 1;
  // Errors are summed over phases, here 1 + 2 = 3; because the queue is never marked as read, its
  // depth prints as ?.
  c.erros[static_cast<std::size_t>(TFase::ProcessamentoDaFila)] = 1;
  c.erros[static_cast<std::size_t>(TFase::EnvioParaFila)] = 2;
  const std::string linha = LinhaDeResumo(c);
  EXPECT_NE(linha.find(", falhas 1, na fila ?, erros 3, duração 61,500 s"), std::string::npos)
      << linha;
  // The status line takes only hh:mm:ss from fim, and 61.5 s becomes 61,500.
  EXPECT_EQ(LinhaDeStatus(c),
            "último ciclo às 23:59:58: averbados 0, recusados 0, sem envio 0, falhas 1, na fila "
            "?, erros 3, 61,500 s");
}

TEST(ResumoDoCiclo, StatusLineOfARunAndOfASkippedCycle) {
  EXPECT_EQ(LinhaDeStatus(CicloCompleto()),
            "último ciclo às 14:05:09: averbados 7, recusados 3, sem envio 6, falhas 0, na fila "
            "1, erros 0, 1,234 s");
  // With executado not set, the status line reports the cycle as not run and gives motivo instead
  // of counts.
  TResultadoDoCiclo saltado;
  saltado.fim = DateTime{2024, 3, 15, 8, 0, 1, 0};
  saltado.motivo = "outro processo está processando este banco de dados (srv2, pid 77)";
  EXPECT_EQ(LinhaDeStatus(saltado),
            "último ciclo às 08:00:01 não executado: outro processo está processando este banco "
            "de dados (srv2, pid 77)");
}

TEST(ResumoDoCiclo, SecondsWithADecimalComma) {
  const std::pair<double, const char*> casos[] = {
      {0, "0,000"}, {0.0004, "0,000"}, {0.0005, "0,001"}, {12.3456, "12,346"}, {-1, "0,000"}};
  for (const auto& [segundos, texto] : casos) {
    EXPECT_EQ(SegundosComVirgula(segundos), texto) << segundos;
  }
}

class MetricasDoServico : public ::testing::Test {
 protected:
  // Each call overwrites the same file, and lookups name labels without the quotes the file puts
  // around label values.
  test::PrometheusFile Parse(const TMetricasDoServico& m) {
    const auto file = folder_.Path() / "vxsrv5914.prom";
    m.Gravar(file);
    return test::ParsePrometheusFile(file);
  }
  test::TempFolder folder_;
};

// Counters are written as 0 from the start, gauges only once a cycle supplies them, and TYPE lines
// appear even for gauges that have no sample yet.
TEST_F(MetricasDoServico, BeforeAnyCycleCountersAreZeroAndGaugesAbsent) {
  TMetricasDoServico m;
  const auto p = Parse(m);
  EXPECT_EQ(p.At("vxsrv5914_documents_endorsed_total"), 0);
  EXPECT_EQ(p.At("vxsrv5914_errors_total{phase=queue}"), 0);
  EXPECT_EQ(p.At("vxsrv5914_atm_call_duration_seconds_count"), 0);
  EXPECT_FALSE(p.Has("vxsrv5914_queue_depth"));
  EXPECT_FALSE(p.Has("vxsrv5914_kept_answers"));
  EXPECT_EQ(p.At("vxsrv5914_kept_answers_recorded_total"), 0);
  EXPECT_FALSE(p.Has("vxsrv5914_last_success_timestamp_seconds"));
  EXPECT_FALSE(p.Has("vxsrv5914_last_cycle_duration_seconds"));
  EXPECT_EQ(p.types.at("vxsrv5914_atm_call_duration_seconds"), "histogram");
  EXPECT_EQ(p.types.at("vxsrv5914_queue_depth"), "gauge");
  // The type is declared on the base name, while the samples carry the _total suffix.
  EXPECT_EQ(p.types.at("vxsrv5914_documents_refused"), "counter");
}

TEST_F(MetricasDoServico, CyclesAddUpAndTheHistogramIsCumulative) {
  TMetricasDoServico m;
  TResultadoDoCiclo primeiro = CicloCompleto();
  m.Registrar(primeiro);
  // A second cycle that failed mid-pass, with an error line.
  TResultadoDoCiclo segundo;
  segundo.executado = true;
  segundo.fimUnix = 1710522909;
  segundo.duracao = 0.5;
  segundo.fila.filaLida = true;
  segundo.fila.itensNaFila = 4;
  segundo.fila.averbados = 1;
  segundo.fila.removidos = 1;
  segundo.fila.falhas = 1;
  segundo.fila.guardadasRegistradas = 2;
  segundo.fila.guardadasPendentes = 1;
  segundo.fila.duracoesDasChamadas = {0.05, 120.0};
  segundo.erros[static_cast<std::size_t>(TFase::ProcessamentoDaFila)] = 1;
  // errors_total{phase=queue} ends at 1, not 2, so the phase counters come from ContarErro; the
  // erros array only moves this cycle to outcome=errors.
  m.ContarErro(TFase::ProcessamentoDaFila);
  m.Registrar(segundo);
  // A skipped one.
  TResultadoDoCiclo saltado;
  saltado.fimUnix = 1710523509;
  // A skipped cycle moves last_cycle_timestamp but neither the success timestamp nor the queue
  // gauges.
  m.Registrar(saltado);
  m.ContarErro(TFase::Configuracao);

  const auto p = Parse(m);
  EXPECT_EQ(p.At("vxsrv5914_cycles_total{outcome=ok}"), 1);
  EXPECT_EQ(p.At("vxsrv5914_cycles_total{outcome=errors}"), 1);
  EXPECT_EQ(p.At("vxsrv5914_cycles_total{outcome=skipped}"), 1);
  EXPECT_EQ(p.At("vxsrv5914_documents_listed_total"), 12);
  EXPECT_EQ(p.At("vxsrv5914_documents_queued_total"), 10);
  // Counters add up across cycles: endorsed 7 + 1 = 8, failed 0 + 1 = 1.
  EXPECT_EQ(p.At("vxsrv5914_documents_endorsed_total"), 8);
  EXPECT_EQ(p.At("vxsrv5914_documents_refused_total{by=atm}"), 1);
  EXPECT_EQ(p.At("vxsrv5914_documents_refused_total{by=local}"), 2);
  EXPECT_EQ(p.At("vxsrv5914_documents_without_result_total"), 1);
  EXPECT_EQ(p.At("vxsrv5914_documents_skipped_total{reason=no_invoice_header}"), 0);
  EXPECT_EQ(p.At("vxsrv5914_documents_skipped_total{reason=branch_without_atm_code}"), 3);
  EXPECT_EQ(p.At("vxsrv5914_documents_skipped_total{reason=no_document}"), 1);
  EXPECT_EQ(p.At("vxsrv5914_documents_skipped_total{reason=already_endorsed}"), 2);
  EXPECT_EQ(p.At("vxsrv5914_documents_skipped_total{reason=unknown_kind}"), 0);
  EXPECT_EQ(p.At("vxsrv5914_documents_failed_total"), 1);
  // The gauges are the last cycle's that knew them.
  EXPECT_EQ(p.At("vxsrv5914_queue_depth"), 3);
  EXPECT_EQ(p.At("vxsrv5914_kept_answers"), 1);
  EXPECT_EQ(p.At("vxsrv5914_kept_answers_recorded_total"), 2);
  EXPECT_EQ(p.At("vxsrv5914_last_cycle_duration_seconds"), 0.5);
  EXPECT_EQ(p.At("vxsrv5914_last_cycle_timestamp_seconds"), 1710523509);
  // Only the first cycle succeeded, since the second had errors and the third was skipped.
  EXPECT_EQ(p.At("vxsrv5914_last_success_timestamp_seconds"), 1710522309);
  EXPECT_EQ(p.At("vxsrv5914_errors_total{phase=queue}"), 1);
  EXPECT_EQ(p.At("vxsrv5914_errors_total{phase=reload}"), 1);
  EXPECT_EQ(p.At("vxsrv5914_errors_total{phase=enqueue}"), 0);

  // Calls 0.01 0.05 0.3 2 200 and 0.05 120: a bound takes what equals it.
  const std::pair<const char*, double> buckets[] = {
      {"0.05", 3}, {"0.1", 3}, {"0.25", 3}, {"0.5", 4}, {"1", 4},   {"2.5", 5}, {"5", 5},
      {"10", 5},   {"15", 5},  {"30", 5},   {"60", 5},  {"120", 6}, {"+Inf", 7}};
  // Sorted, the calls are 0.01, 0.05, 0.05, 0.3, 2, 120, 200: ≤0.05 holds 3, ≤0.5 holds 4, ≤2.5
  // holds 5, ≤120 holds 6 and +Inf holds all 7.
  for (const auto& [le, count] : buckets) {
    EXPECT_EQ(p.At(std::string("vxsrv5914_atm_call_duration_seconds_bucket{le=") + le + "}"), count)
        << le;
  }
  EXPECT_EQ(p.At("vxsrv5914_atm_call_duration_seconds_count"), 7);
  // 0.01 + 0.05 + 0.3 + 2 + 200 + 0.05 + 120 = 322.41, compared with a tolerance because
  // floating-point addition may not give it exactly.
  EXPECT_NEAR(p.At("vxsrv5914_atm_call_duration_seconds_sum"), 322.41, 1e-9);
}

TEST_F(MetricasDoServico, TheFileIsReplacedWholeAndNothingElseIsLeft) {
  TMetricasDoServico m;
  const auto file = folder_.Path() / "vxsrv5914.prom";
  // The old content is longer than a metrics line, so writing in place without truncating would
  // leave some of it at the end.
  std::ofstream(file) << "old and longer than nothing\n";
  m.Registrar(CicloCompleto());
  m.Gravar(file);
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), m.Texto());
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  // The permission bits must be exactly rw-r--r--.
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
    ++files;
  }
  EXPECT_EQ(files, 1u) << "no temporary file stays behind";
}

TEST_F(MetricasDoServico, AFolderThatIsMissingFailsNamingTheFile) {
  TMetricasDoServico m;
  const auto file = folder_.Path() / "nowhere" / "vxsrv5914.prom";
  try {
    m.Gravar(file);
    FAIL() << "written into a missing folder";
  } catch (const std::runtime_error& e) {
    // The error has to carry the full target path so the log shows which file failed.
    EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace vx
