// One processing cycle on PostgreSQL, measured: the enqueue phase and the
// queue pass over generated documents (documents per second) against the
// AT&M simulator running in this process, and the candidate listing with an
// empty log table and with a log of millions of rows (time per listing).
//
// The database is a fresh schema in the cluster named by VX_TEST_PG_URI,
// VX_TEST_PG_USER and VX_TEST_PG_PASSWORD (scripts/bench starts a private
// cluster and exports them); the schema is dropped at the end. Sizes:
//   VX_BENCH_DOCUMENTS     generated documents             (default 10000)
//   VX_BENCH_LOG_ROWS      rows of the large log table      (default 2000000)
//   VX_BENCH_ENQUEUE_RUNS  timed enqueue runs per log size  (default 3)
//
// The benchmarks run in the order they are registered, each one bringing the
// database into the state it needs (log size, queue filled) before timing:
//   Listing/log_rows:0, Enqueue/log_rows:0, QueuePass/log_rows:0,
//   Listing/log_rows:N, Enqueue/log_rows:N, QueuePass/log_rows:N.
// The large log holds past answers for other transaction numbers and answers
// with an error code for one document in ten of the current ones, so both
// listings return the same candidates.
#include "atm-simulator/AtmSimulator.h"
#include "atm/AtemWebService.h"
#include "db/MemTable.h"
#include "db/Query.h"
#include "db/Session.h"
#include "erp-sample/ErpSample.h"
#include "erp-sample/IntegrationSetup.h"
#include "queue/AtemAverbacaoEnvioRepository.h"
#include "queue/AtemAverbacaoEnvioService.h"
#include "queue/AtemAverbacaoFiltroModel.h"
#include "queue/AtemAverbacaoFiltrosRepository.h"
#include "schema/AtemConfiguracaoRepository.h"
#include "service/AtemObjestosDoBancoDeDados.h"
#include "service/uDmPrincipal.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>

namespace vx::bench {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::int64_t EnvNumber(const char* name, std::int64_t fallback, std::int64_t minimum) {
  const std::string text = Env(name);
  if (text.empty()) {
    return fallback;
  }
  std::size_t used = 0;
  std::int64_t value = 0;
  try {
    value = std::stoll(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || value < minimum) {
    throw std::runtime_error(std::string(name) + " must be a whole number of at least " +
                             std::to_string(minimum) + ", not \"" + text + "\"");
  }
  return value;
}

struct Sizes {
  int documents = 10000;
  std::int64_t logRows = 2000000;
  int enqueueRuns = 3;

  static Sizes FromEnvironment() {
    Sizes sizes;
    sizes.documents = static_cast<int>(EnvNumber("VX_BENCH_DOCUMENTS", sizes.documents, 1));
    sizes.logRows = EnvNumber("VX_BENCH_LOG_ROWS", sizes.logRows, 0);
    sizes.enqueueRuns = static_cast<int>(EnvNumber("VX_BENCH_ENQUEUE_RUNS", sizes.enqueueRuns, 1));
    return sizes;
  }
};

void Exec(db::Session& session, const std::string& sql) {
  db::Query query(session);
  query.SQL().Add(sql);
  query.ExecSQL();
}

std::int64_t Scalar(db::Session& session, const std::string& sql) {
  db::Query query(session);
  query.SQL().Add(sql);
  query.Open();
  return query.FieldByName("N").AsInteger();
}

double Seconds(std::chrono::steady_clock::duration elapsed) {
  return std::chrono::duration<double>(elapsed).count();
}

struct Cluster {
  std::string uri;
  std::string user;
  std::string password;

  static Cluster FromEnvironment() {
    Cluster cluster{Env("VX_TEST_PG_URI"), Env("VX_TEST_PG_USER"), Env("VX_TEST_PG_PASSWORD")};
    if (cluster.uri.empty()) {
      throw std::runtime_error(
          "VX_TEST_PG_URI is not set: run scripts/bench, which starts a private PostgreSQL "
          "cluster (or eval \"$(scripts/pg-cluster start)\" first)");
    }
    return cluster;
  }
};

// A schema of our own in the cluster, dropped with everything in it.
class Schema {
 public:
  explicit Schema(Cluster cluster) : cluster_(std::move(cluster)) {
    std::random_device random;
    name_ = "vxb_" + std::to_string(::getpid()) + "_" + std::to_string(random() % 1000000);
    db::Session admin;
    admin.Connect(cluster_.uri, cluster_.user, cluster_.password);
    Exec(admin, "CREATE SCHEMA " + name_);
  }
  ~Schema() {
    try {
      db::Session admin;
      admin.Connect(cluster_.uri, cluster_.user, cluster_.password);
      Exec(admin, "SET client_min_messages TO WARNING");
      Exec(admin, "DROP SCHEMA IF EXISTS " + name_ + " CASCADE");
    } catch (const std::exception& e) {
      std::fprintf(stderr, "cannot drop the schema %s: %s\n", name_.c_str(), e.what());
    }
  }
  Schema(const Schema&) = delete;
  Schema& operator=(const Schema&) = delete;

  // The server value whose unqualified names resolve in this schema only.
  std::string Server() const {
    return cluster_.uri + (cluster_.uri.find('?') == std::string::npos ? "?" : "&") +
           "options=-csearch_path%3D" + name_;
  }
  const Cluster& cluster() const { return cluster_; }

 private:
  Cluster cluster_;
  std::string name_;
};

// A new temporary folder, removed with its contents.
class TempFolder {
 public:
  TempFolder() {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::string pattern = (base / "vx-bench-spool-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot make a temporary folder in " + base.string());
    }
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The database, the simulator and the spool folder shared by every benchmark.
class CycleBench {
 public:
  explicit CycleBench(Sizes sizes)
      : sizes_(sizes), schema_(Cluster::FromEnvironment()), dm_(spool_.Path()) {
    session_.Connect(schema_.Server(), schema_.cluster().user, schema_.cluster().password);
    simulator_.Start();

    const auto begin = std::chrono::steady_clock::now();
    sample::CreateErpSchema(session_);
    TAtemObjestosDoBancoDeDados objetos(session_);
    // Past transactions (the large log's numbers) come before the current ones.
    const std::int64_t history = sizes_.logRows * 4 / 5 + 1;
    options_.count = sizes_.documents;
    options_.seed = 5914;
    options_.today = DateTime{};  // the local date now, as the database sees it
    options_.outsideShare = 0.0;  // every document is a candidate
    options_.firstTransaction = (history / 1000000 + 1) * 1000000 + 1;
    options_.firstLoad = 1;
    options_.firstDocumentNumber = 1;
    summary_ = sample::GenerateDocuments(session_, options_);
    sample::IntegrationSettings settings;
    settings.atmUrl = simulator_.WsdlUrl();
    settings.atmUser = "transportadora";
    settings.atmPassword = "senha";
    sample::ConfigureIntegration(session_, options_, settings);
    Exec(session_, "ANALYZE");
    std::printf("Setup: %d documents (%d NF-e, %d CT-e, %d cancelled) generated in %.1f s\n",
                summary_.total, summary_.invoices, summary_.transports, summary_.cancelled,
                Seconds(std::chrono::steady_clock::now() - begin));
    std::fflush(stdout);
  }

  ~CycleBench() {
    simulator_.Stop();
    try {
      session_.Disconnect();
    } catch (const std::exception&) {
      // The schema is dropped anyway.
    }
  }

  CycleBench(const CycleBench&) = delete;
  CycleBench& operator=(const CycleBench&) = delete;

  const Sizes& sizes() const { return sizes_; }
  db::Session& session() { return session_; }
  sim::AtmSimulator& simulator() { return simulator_; }
  std::filesystem::path Trace() const { return spool_.Path() / "5914_log.txt"; }

  std::int64_t QueueSize() {
    return Scalar(session_, "SELECT COUNT(*) AS N FROM VXINTEGRACAOATEMFILA");
  }
  std::int64_t LogSize() {
    return Scalar(session_, "SELECT COUNT(*) AS N FROM VXINTEGRACAOATEMLOG");
  }

  // The saved filter as the cycle reads it, for the automatic cycle.
  std::unique_ptr<TAtemAverbacaoFiltroModel> Filter() {
    TAtemAverbacaoFiltrosRepository repository(session_);
    std::unique_ptr<TAtemAverbacaoFiltroModel> filter = repository.Buscar();
    if (!filter) {
      throw std::runtime_error("no saved filter");
    }
    filter->SetSincronizar(true);
    return filter;
  }

  // Phase 2 of the cycle: the saved filter, then the enqueue service.
  void Enqueue() {
    std::unique_ptr<TAtemAverbacaoFiltroModel> filter = Filter();
    TAtemAverbacaoEnvioService service(*filter, session_, nullptr, Trace());
    service.EnviarParaFila();
  }

  // Phase 3 of the cycle: the queue pass, then the last synchronisation in
  // its own commit.
  void QueuePass() {
    TAtemWebService service(session_, &dm_.HTTPRIO1(), nullptr, dm_);
    TAtemAverbacaoFiltroModel filter;
    filter.SetNumCarInicial(0);
    filter.SetNumCarFinal(TAtemAverbacaoFiltroModel::kNumeroMaximo);
    try {
      service.Processar(filter);
      if (!session_.InTransaction()) {
        session_.StartTransaction();
      }
      TAtemConfiguracaoRepository config(session_);
      config.Sincronizar();
      if (session_.InTransaction()) {
        session_.Commit();
      }
    } catch (...) {
      if (session_.InTransaction()) {
        session_.Rollback();
      }
      throw;
    }
  }

  void EmptyQueue() { Exec(session_, "DELETE FROM VXINTEGRACAOATEMFILA"); }

  // Fills the queue through the enqueue phase when it is empty.
  void EnsureQueue() {
    if (QueueSize() == 0) {
      Enqueue();
    }
  }

  // Brings the log table to `rows` rows made here (0: empty). A queue pass
  // adds rows of its own, after which the log is made again.
  void EnsureLog(std::int64_t rows) {
    if (logRows_ == rows) {
      return;
    }
    logRows_ = -1;
    Exec(session_, "TRUNCATE TABLE VXINTEGRACAOATEMLOG");
    if (rows > 0) {
      const auto begin = std::chrono::steady_clock::now();
      FillLog(rows);
      std::printf("Log table: %lld rows inserted and analysed in %.1f s\n",
                  static_cast<long long>(LogSize()),
                  Seconds(std::chrono::steady_clock::now() - begin));
      std::fflush(stdout);
    } else {
      Exec(session_, "ANALYZE VXINTEGRACAOATEMLOG");
    }
    logRows_ = rows;
  }

  void LogChanged() { logRows_ = -1; }

 private:
  // One set-based insert for the past answers, one for the rejected answers
  // of the current documents; both in one transaction, then ANALYZE.
  void FillLog(std::int64_t rows) {
    session_.StartTransaction();
    try {
      // One document in ten of the current ones was sent before and got an
      // error answer: the listing must still offer it.
      Exec(session_,
           "INSERT INTO VXINTEGRACAOATEMLOG (DTLOG, CODFILIAL, NUMTRANSVENDA, CODERROATEM,"
           " DESCRICAOERROATEM, TIPOENVIO, XMLRETORNO)"
           " SELECT LOCALTIMESTAMP(0) - INTERVAL '3 hours', S.CODFILIAL, S.NUMTRANSVENDA, '021',"
           " 'Documento em processamento na SEFAZ, tente novamente',"
           " CASE WHEN S.ESPECIE = 'CO' THEN 'AVERBARCTE' ELSE 'AVERBARNFE' END,"
           " '<Retorno><Erros><Erro><Codigo>021</Codigo></Erro></Erros></Retorno>'"
           " FROM VXNFSAID S WHERE MOD(S.NUMTRANSVENDA, 10) = 3");
      const std::int64_t past = rows - LogSize();
      if (past > 0) {
        // Past answers: transaction numbers 1, 2, ... in the order they were
        // answered, about five rows for four documents (retries and
        // cancellations); over the 180 days before yesterday; one answer in
        // twenty-five with an error code; the four kinds of endorsement.
        const std::string n = std::to_string(past);
        Exec(session_,
             "INSERT INTO VXINTEGRACAOATEMLOG (DTLOG, CODFILIAL, NUMTRANSVENDA, CODERROATEM,"
             " DESCRICAOERROATEM, TIPOENVIO, XMLRETORNO)"
             " SELECT CAST(CURRENT_DATE - 2 AS TIMESTAMP(0))"
             "          - make_interval(secs => CAST(" +
                 n + " - g AS DOUBLE PRECISION) * 15552000 / " + n +
                 "),"
                 "        CASE WHEN MOD(g, 3) = 0 THEN '2' ELSE '1' END,"
                 "        1 + (g - 1) * 4 / 5,"
                 "        CASE WHEN MOD(g, 25) = 7 THEN"
                 "          CASE MOD(g / 25, 3) WHEN 0 THEN '021' WHEN 1 THEN '203' ELSE '608' END"
                 "        END,"
                 "        CASE WHEN MOD(g, 25) = 7 THEN 'Documento rejeitado pela AT&M' END,"
                 "        CASE WHEN MOD(g, 100) < 62 THEN 'AVERBARNFE'"
                 "             WHEN MOD(g, 100) < 90 THEN 'AVERBARCTE'"
                 "             WHEN MOD(g, 100) < 97 THEN 'AVERBARNFECANCELADA'"
                 "             ELSE 'AVERBARCTECANCELADO' END,"
                 "        CASE WHEN MOD(g, 25) = 7"
                 "          THEN "
                 "'<Retorno><Erros><Erro><Codigo>021</Codigo></Erro></Erros></Retorno>'"
                 "          ELSE '<Retorno><Averbado><Protocolo>' || CAST(g AS TEXT) ||"
                 "               '</Protocolo></Averbado></Retorno>' END"
                 "   FROM generate_series(CAST(1 AS BIGINT), " +
                 n + ") AS g");
      }
      session_.Commit();
    } catch (...) {
      session_.Rollback();
      throw;
    }
    Exec(session_, "ANALYZE VXINTEGRACAOATEMLOG");
  }

  Sizes sizes_;
  Schema schema_;
  TempFolder spool_;
  sim::AtmSimulator simulator_{sim::SimulatorOptions{}};
  TdmPrincipal dm_;
  db::Session session_;
  sample::Options options_;
  sample::Summary summary_;
  std::int64_t logRows_ = 0;
};

std::unique_ptr<CycleBench> gBench;

// The candidate listing of the automatic cycle, as the enqueue phase runs it.
void BM_Listing(benchmark::State& state, std::int64_t logRows) {
  try {
    CycleBench& bench = *gBench;
    bench.EnsureLog(logRows);
    std::unique_ptr<TAtemAverbacaoFiltroModel> filter = bench.Filter();
    std::size_t listed = 0;
    for (auto _ : state) {
      TAtemAverbacaoEnvioRepository repository(bench.session(), *filter);
      std::unique_ptr<db::MemTable> rows = repository.Listar();
      listed = rows->RecordCount();
      benchmark::DoNotOptimize(listed);
    }
    state.counters["listed"] = static_cast<double>(listed);
    state.counters["log_rows"] = static_cast<double>(bench.LogSize());
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

// Phase 2 from an empty queue; the last run leaves the queue filled.
void BM_Enqueue(benchmark::State& state, std::int64_t logRows) {
  try {
    CycleBench& bench = *gBench;
    bench.EnsureLog(logRows);
    std::int64_t queued = 0;
    std::int64_t total = 0;
    for (auto _ : state) {
      state.PauseTiming();
      bench.EmptyQueue();
      std::error_code ignored;
      std::filesystem::remove(bench.Trace(), ignored);
      state.ResumeTiming();
      bench.Enqueue();
      state.PauseTiming();
      queued = bench.QueueSize();
      total += queued;
      state.ResumeTiming();
    }
    if (queued == 0) {
      state.SkipWithError("nothing was queued: no candidate in the listing window");
      return;
    }
    state.counters["queued"] = static_cast<double>(queued);
    state.counters["docs_per_s"] =
        benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

// Phase 3 over the queue the enqueue phase filled, against the simulator.
void BM_QueuePass(benchmark::State& state, std::int64_t logRows) {
  try {
    CycleBench& bench = *gBench;
    bench.EnsureLog(logRows);
    bench.EnsureQueue();
    std::int64_t processed = 0;
    std::int64_t left = 0;
    std::size_t calls = 0;
    for (auto _ : state) {
      state.PauseTiming();
      const std::int64_t before = bench.QueueSize();
      bench.simulator().ResetLedger();
      state.ResumeTiming();
      bench.QueuePass();
      state.PauseTiming();
      left = bench.QueueSize();
      processed += before - left;
      calls = bench.simulator().Ledger().size();
      state.ResumeTiming();
    }
    bench.LogChanged();
    if (left != 0) {
      state.SkipWithError("the queue pass left items in the queue");
      return;
    }
    state.counters["processed"] = static_cast<double>(processed);
    state.counters["atm_calls"] = static_cast<double>(calls);
    state.counters["docs_per_s"] =
        benchmark::Counter(static_cast<double>(processed), benchmark::Counter::kIsRate);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

void Register(const Sizes& sizes) {
  std::vector<std::int64_t> logSizes = {0};
  if (sizes.logRows > 0) {
    logSizes.push_back(sizes.logRows);
  }
  for (const std::int64_t rows : logSizes) {
    const std::string suffix = "/log_rows:" + std::to_string(rows);
    benchmark::RegisterBenchmark(("Listing" + suffix).c_str(), BM_Listing, rows)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(2.0);
    benchmark::RegisterBenchmark(("Enqueue" + suffix).c_str(), BM_Enqueue, rows)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(sizes.enqueueRuns);
    benchmark::RegisterBenchmark(("QueuePass" + suffix).c_str(), BM_QueuePass, rows)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
  }
}

}  // namespace
}  // namespace vx::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  using vx::bench::gBench;
  try {
    const vx::bench::Sizes sizes = vx::bench::Sizes::FromEnvironment();
    benchmark::AddCustomContext("documents", std::to_string(sizes.documents));
    benchmark::AddCustomContext("log_rows", std::to_string(sizes.logRows));
    benchmark::AddCustomContext("engine", "PostgreSQL");
    gBench = std::make_unique<vx::bench::CycleBench>(sizes);
    vx::bench::Register(sizes);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_cycle: %s\n", e.what());
    gBench.reset();
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gBench.reset();
  return 0;
}
