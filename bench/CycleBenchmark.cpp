// One processing cycle on PostgreSQL, measured, and each performance goal of
// the cycle as a ratio whose two sides are measured in the same run:
//
//   1. the queue pass with AT&M answering at once, against a bare libcurl
//      client posting the same requests over one kept-alive connection;
//   2. the queue pass with AT&M answering in 150 ms, with 1, 4, 8 and 16
//      calls in flight, against itself with one;
//   3. the enqueue phase against one set-based INSERT ... SELECT that queues
//      the same rows (checked; a difference fails the run);
//   4. database round trips per statement in the queue pass (one call in
//      flight) and the enqueue, counted at the libpq calls of this process.
//
// Also measured, as before: the candidate listing with an empty log table and
// with a log of millions of rows, documents per second of the enqueue and of
// the pass, memory per listed candidate, start to exit of an idle --once run
// of the service, and a daily-log append in an empty and in a large file.
//
// The database is a fresh schema in the cluster named by VX_TEST_PG_URI,
// VX_TEST_PG_USER and VX_TEST_PG_PASSWORD (scripts/bench starts a private
// cluster that waits for the disk as production does and exports them); the
// schema is dropped at the end. The cluster's durability settings are read
// from the server and printed. Sizes:
//   VX_BENCH_DOCUMENTS      generated documents, all candidates   (default 10000)
//   VX_BENCH_LOG_ROWS       rows of the large log table            (default 2000000)
//   VX_BENCH_ENQUEUE_RUNS   timed runs of each enqueue side        (default 3)
//   VX_BENCH_PASS_ITEMS     queue items per pass, AT&M at once     (default 2000)
//   VX_BENCH_LATENCY_ITEMS  queue items per call in flight with latency (default 50)
//   VX_BENCH_LATENCY_MS     AT&M's answer time in those passes     (default 150)
//
// The benchmarks run in the order they are registered, each one bringing the
// database into the state it needs (log size, queue) before timing. A pass
// takes the first items of the queue the enqueue filled, in its order, after
// the log is emptied (with the empty log) so that none is endorsed yet.
#include "BareSoapClient.h"
#include "LibpqTraffic.h"
#include "SetBasedEnqueue.h"
#include "atm-simulator/AtmSimulator.h"
#include "atm/AtemWebService.h"
#include "atm/HTTPRIO.h"
#include "erp-sample/ErpSample.h"
#include "erp-sample/IntegrationSetup.h"
#include "queue/AtemAverbacaoEnvioRepository.h"
#include "queue/AtemAverbacaoEnvioService.h"
#include "queue/AtemAverbacaoFiltroModel.h"
#include "queue/AtemAverbacaoFiltrosRepository.h"
#include "schema/AtemConfiguracaoRepository.h"
#include "service/AtemObjestosDoBancoDeDados.h"
#include "service/DmPrincipal.h"
#include "vxframework/db/MemTable.h"
#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"
#include "vxframework/db/Transaction.h"
#include "vxframework/platform/LogFile.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace vx::bench {
namespace {

using SteadyClock = std::chrono::steady_clock;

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
  int passItems = 2000;
  int latencyItems = 50;
  int latencyMs = 150;

  static Sizes FromEnvironment() {
    Sizes sizes;
    sizes.documents = static_cast<int>(EnvNumber("VX_BENCH_DOCUMENTS", sizes.documents, 1));
    sizes.logRows = EnvNumber("VX_BENCH_LOG_ROWS", sizes.logRows, 0);
    sizes.enqueueRuns = static_cast<int>(EnvNumber("VX_BENCH_ENQUEUE_RUNS", sizes.enqueueRuns, 1));
    sizes.passItems = static_cast<int>(EnvNumber("VX_BENCH_PASS_ITEMS", sizes.passItems, 1));
    sizes.latencyItems =
        static_cast<int>(EnvNumber("VX_BENCH_LATENCY_ITEMS", sizes.latencyItems, 1));
    sizes.latencyMs = static_cast<int>(EnvNumber("VX_BENCH_LATENCY_MS", sizes.latencyMs, 0));
    return sizes;
  }
};

// Calls in flight that the latency passes try.
constexpr int kLatencyConcurrencies[] = {1, 4, 8, 16};
// The service's default.
const int kDefaultConcurrency = THTTPRIOSettings{}.ChamadasSimultaneas;
// Queue items of the untimed pass before the first timed one.
constexpr std::int64_t kWarmUpItems = 20;
// Timed replays of the pass's requests by the bare client.
constexpr int kBareRuns = 3;
// Timed idle --once runs of the service (after one untimed).
constexpr int kOnceRuns = 5;
// One-row transactions timed to know what a commit costs.
constexpr int kCommits = 200;
// Appends timed per daily-log size, and the large log's lines.
constexpr int kAppends = 2000;
constexpr int kLargeDailyLog = 200000;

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

double Seconds(SteadyClock::duration elapsed) {
  return std::chrono::duration<double>(elapsed).count();
}

double Median(std::vector<double> values) {
  if (values.empty()) {
    return 0;
  }
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Bytes taken from the heap, by malloc's own count.
std::size_t HeapInUse() {
  const struct mallinfo2 info = ::mallinfo2();
  return info.uordblks + info.hblkhd;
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
          "cluster (or eval \"$(scripts/pg-cluster start --durable)\" first)");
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
    std::string pattern = (base / "vx-bench-XXXXXX").string();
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

sim::SimulatorOptions WithLatency(int milliseconds) {
  sim::SimulatorOptions options;
  options.Latency = std::chrono::milliseconds(milliseconds);
  return options;
}

// What was measured, for the goals printed at the end.
struct PassFigure {
  std::int64_t items = 0;
  std::size_t calls = 0;
  double seconds = 0;
  double PerSecond() const { return seconds > 0 ? static_cast<double>(items) / seconds : 0; }
};

// Round trips counted at libpq, and what the session counted of its own.
struct Traffic {
  LibpqTraffic libpq;
  db::Session::Traffic session;

  static Traffic Now(const db::Session& session) {
    return {CurrentLibpqTraffic(), session.Counts()};
  }

  Traffic operator-(const Traffic& earlier) const {
    Traffic difference;
    difference.libpq = libpq - earlier.libpq;
    difference.session.prepared = session.prepared - earlier.session.prepared;
    difference.session.executed = session.executed - earlier.session.executed;
    difference.session.reused = session.reused - earlier.session.reused;
    difference.session.dropped = session.dropped - earlier.session.dropped;
    difference.session.transactionControl =
        session.transactionControl - earlier.session.transactionControl;
    return difference;
  }
};

struct EnqueueFigure {
  std::int64_t queued = 0;
  double seconds = 0;  // median
};

struct Results {
  std::string durability;
  std::optional<double> commitSeconds;
  std::map<std::int64_t, double> listingSeconds;  // by log rows
  std::map<std::int64_t, std::size_t> listed;
  std::optional<double> bytesPerCandidate;
  std::map<std::int64_t, EnqueueFigure> enqueue;   // by log rows
  std::map<std::int64_t, EnqueueFigure> setBased;  // by log rows
  std::map<std::int64_t, PassFigure> pass;         // by log rows, default concurrency
  std::map<std::string, PassFigure> atOnce;        // AT&M answering at once, empty log
  std::optional<double> bareSeconds;               // median
  std::size_t bareCalls = 0;
  std::size_t bareConnections = 0;
  std::map<int, PassFigure> latency;  // by calls in flight
  std::optional<Traffic> passTraffic;
  std::int64_t passTrafficItems = 0;
  std::optional<Traffic> enqueueTraffic;
  std::int64_t enqueueTrafficCandidates = 0;
  std::optional<double> idleOnceSeconds;  // median
  std::map<int, double> appendSeconds;    // by lines already in the file
  std::vector<std::string> failures;
};

Results gResults;

void Fail(benchmark::State& state, const std::string& message) {
  gResults.failures.push_back(message);
  state.SkipWithError(message.c_str());
}

// The database, the simulators and the spool folder shared by every benchmark.
class CycleBench {
 public:
  explicit CycleBench(Sizes sizes)
      : sizes_(sizes),
        schema_(Cluster::FromEnvironment()),
        slowSimulator_(WithLatency(sizes.latencyMs)),
        dm_(spool_.Path()) {
    session_.Connect(schema_.Server(), schema_.cluster().user, schema_.cluster().password);
    simulator_.Start();
    slowSimulator_.Start();
    // Every request the pass sends is kept while capturing, for the bare
    // client to send again.
    THTTPRIO& rio = dm_.HTTPRIO1();
    rio.OnBeforeExecute = [this, files = rio.OnBeforeExecute](const std::string& method,
                                                              std::string_view request) {
      if (capturing_) {
        captured_.push_back({method, std::string(request)});
      }
      if (files) {
        files(method, request);
      }
    };

    const auto begin = SteadyClock::now();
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
                Seconds(SteadyClock::now() - begin));

    db::Query settingsQuery(session_);
    settingsQuery.SQL().Add(
        "SELECT current_setting('fsync') AS F, current_setting('synchronous_commit') AS S,"
        " current_setting('full_page_writes') AS W, version() AS V");
    settingsQuery.Open();
    gResults.durability = "fsync=" + settingsQuery.FieldByName("F").AsString() +
                          ", synchronous_commit=" + settingsQuery.FieldByName("S").AsString() +
                          ", full_page_writes=" + settingsQuery.FieldByName("W").AsString();
    std::printf("Server: %s\nDurability: %s\n", settingsQuery.FieldByName("V").AsString().c_str(),
                gResults.durability.c_str());
    std::fflush(stdout);
  }

  ~CycleBench() {
    simulator_.Stop();
    slowSimulator_.Stop();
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
  const Schema& schema() const { return schema_; }
  sim::AtmSimulator& simulator() { return simulator_; }
  sim::AtmSimulator& slowSimulator() { return slowSimulator_; }
  const sample::Options& options() const { return options_; }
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

  // Phase 3 of the cycle with `concurrency` calls in flight: the queue pass,
  // then the last synchronisation in its own commit.
  void QueuePass(int concurrency) {
    dm_.HTTPRIO1().Settings.ChamadasSimultaneas = concurrency;
    TAtemWebService service(session_, &dm_.HTTPRIO1(), nullptr, dm_);
    TAtemAverbacaoFiltroModel filter;
    filter.SetNumCarInicial(0);
    filter.SetNumCarFinal(TAtemAverbacaoFiltroModel::kNumeroMaximo);
    service.Processar(filter);
    db::Transaction transaction(session_);
    TAtemConfiguracaoRepository config(session_);
    config.Sincronizar();
    transaction.Commit();
  }

  void EmptyQueue() { Exec(session_, "TRUNCATE TABLE VXINTEGRACAOATEMFILA"); }

  // Keeps the queue the enqueue has just filled, in its order, as the source
  // of the passes' queues.
  void KeepQueue() {
    if (keptTable_) {
      Exec(session_, "DROP TABLE VXB_FILA");
      keptTable_ = false;
    }
    Exec(session_,
         "CREATE TABLE VXB_FILA AS SELECT ROW_NUMBER() OVER (ORDER BY ctid) AS ORDEM,"
         " NUMTRANSVENDA, TIPOENVIO, DTINCLUSAO FROM VXINTEGRACAOATEMFILA");
    keptTable_ = true;
  }

  // The enqueue's queue, filled now when none is kept.
  void EnsureKeptQueue() {
    if (!keptTable_) {
      EmptyQueue();
      Enqueue();
      KeepQueue();
    }
  }

  // The rows of the kept queue, sorted.
  std::vector<QueueRow> KeptRows() {
    EnsureKeptQueue();
    db::Query query(session_);
    query.SQL().Add(
        "SELECT CAST(NUMTRANSVENDA AS BIGINT) AS NUMTRANSVENDA, TIPOENVIO FROM VXB_FILA");
    query.Open();
    std::vector<QueueRow> rows;
    for (query.First(); !query.Eof(); query.Next()) {
      rows.emplace_back(query.FieldByName("NUMTRANSVENDA").AsInteger(),
                        query.FieldByName("TIPOENVIO").AsString());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  // The queue of a pass: the first `items` of the kept queue, in its order.
  // The exchange files of earlier passes are removed.
  std::int64_t PrepareQueue(std::int64_t items) {
    EnsureKeptQueue();
    EmptyQueue();
    db::Query fill(session_);
    fill.SQL().Add(
        "INSERT INTO VXINTEGRACAOATEMFILA (NUMTRANSVENDA, TIPOENVIO, DTINCLUSAO)"
        " SELECT NUMTRANSVENDA, TIPOENVIO, DTINCLUSAO FROM VXB_FILA WHERE ORDEM <= :N"
        " ORDER BY ORDEM");
    fill.ParamByName("N").SetAsInteger(items);
    fill.ExecSQL();
    std::error_code ignored;
    std::filesystem::remove_all(dm_.PastaAtem(), ignored);
    return QueueSize();
  }

  // The AT&M address of the configuration row: the description of `target`.
  void UseSimulator(sim::AtmSimulator& target) {
    db::Query update(session_);
    update.SQL().Add("UPDATE VXINTEGRACAOATEMCONFIG SET ENDERCOWEBSERVICE = :URL WHERE ID = 1");
    update.ParamByName("URL").SetAsString(target.WsdlUrl());
    update.ExecSQL();
  }

  // One untimed pass over a few items before the first timed one, so that
  // no timed pass pays for what only the first pays (the service
  // description, the connection to AT&M, statements prepared the first time).
  void WarmUp() {
    if (warmedUp_) {
      return;
    }
    PrepareQueue(kWarmUpItems);
    UseSimulator(simulator_);
    try {
      QueuePass(kDefaultConcurrency);
    } catch (...) {
      LogChanged();
      throw;
    }
    LogChanged();
    warmedUp_ = true;
  }

  void StartCapture() {
    captured_.clear();
    capturing_ = true;
  }
  std::vector<SoapRequest> StopCapture() {
    capturing_ = false;
    return std::move(captured_);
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
      const auto begin = SteadyClock::now();
      FillLog(rows);
      std::printf("Log table: %lld rows inserted and analysed in %.1f s\n",
                  static_cast<long long>(LogSize()), Seconds(SteadyClock::now() - begin));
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
    db::Transaction transaction(session_);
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
    transaction.Commit();
    Exec(session_, "ANALYZE VXINTEGRACAOATEMLOG");
  }

  Sizes sizes_;
  Schema schema_;
  TempFolder spool_;
  sim::AtmSimulator simulator_{sim::SimulatorOptions{}};
  sim::AtmSimulator slowSimulator_;
  TdmPrincipal dm_;
  db::Session session_;
  sample::Options options_;
  sample::Summary summary_;
  std::int64_t logRows_ = 0;
  bool keptTable_ = false;
  bool warmedUp_ = false;
  bool capturing_ = false;
  std::vector<SoapRequest> captured_;
};

std::unique_ptr<CycleBench> gBench;
// The requests of the last pass against the simulator answering at once.
std::vector<SoapRequest> gRequests;

// What a commit of a one-row transaction costs on this cluster: with fsync
// and synchronous commit on, the floor under every per-item commit.
void BM_Commit(benchmark::State& state) {
  try {
    CycleBench& bench = *gBench;
    db::Session& session = bench.session();
    Exec(session, "CREATE TABLE IF NOT EXISTS VXB_COMMIT (N INTEGER)");
    std::int64_t n = 0;
    const auto begin = SteadyClock::now();
    for (auto _ : state) {
      db::Transaction transaction(session);
      db::Query insert(session);
      insert.SQL().Add("INSERT INTO VXB_COMMIT (N) VALUES (:N)");
      insert.ParamByName("N").SetAsInteger(++n);
      insert.ExecSQL();
      transaction.Commit();
    }
    gResults.commitSeconds = Seconds(SteadyClock::now() - begin) / static_cast<double>(n);
    Exec(session, "DROP TABLE VXB_COMMIT");
  } catch (const std::exception& e) {
    Fail(state, e.what());
  }
}

// The candidate listing of the automatic cycle, as the enqueue phase runs it;
// and the heap a listed candidate takes while the listing is held.
void BM_Listing(benchmark::State& state, std::int64_t logRows) {
  try {
    CycleBench& bench = *gBench;
    bench.EnsureLog(logRows);
    std::unique_ptr<TAtemAverbacaoFiltroModel> filter = bench.Filter();
    std::size_t listed = 0;
    std::vector<double> times;
    for (auto _ : state) {
      const auto begin = SteadyClock::now();
      TAtemAverbacaoEnvioRepository repository(bench.session(), *filter);
      std::unique_ptr<db::MemTable> rows = repository.Listar();
      listed = rows->RecordCount();
      benchmark::DoNotOptimize(listed);
      times.push_back(Seconds(SteadyClock::now() - begin));
    }
    gResults.listingSeconds[logRows] = Median(times);
    gResults.listed[logRows] = listed;
    state.counters["listed"] = static_cast<double>(listed);
    state.counters["log_rows"] = static_cast<double>(bench.LogSize());
    if (logRows == 0 && listed > 0) {
      const std::size_t before = HeapInUse();
      TAtemAverbacaoEnvioRepository repository(bench.session(), *filter);
      std::unique_ptr<db::MemTable> rows = repository.Listar();
      const std::size_t after = HeapInUse();
      const double perCandidate =
          after > before ? static_cast<double>(after - before) / static_cast<double>(listed) : 0;
      gResults.bytesPerCandidate = perCandidate;
      state.counters["bytes_per_candidate"] = perCandidate;
    }
  } catch (const std::exception& e) {
    Fail(state, e.what());
  }
}

// Phase 2 from an empty queue; the first run's round trips are counted. The
// last run's queue is kept as the source of the passes' queues.
void BM_Enqueue(benchmark::State& state, std::int64_t logRows) {
  try {
    CycleBench& bench = *gBench;
    bench.EnsureLog(logRows);
    std::int64_t queued = 0;
    std::int64_t total = 0;
    std::vector<double> times;
    for (auto _ : state) {
      state.PauseTiming();
      bench.EmptyQueue();
      std::error_code ignored;
      std::filesystem::remove(bench.Trace(), ignored);
      const Traffic before = Traffic::Now(bench.session());
      state.ResumeTiming();
      const auto begin = SteadyClock::now();
      bench.Enqueue();
      times.push_back(Seconds(SteadyClock::now() - begin));
      state.PauseTiming();
      queued = bench.QueueSize();
      total += queued;
      if (logRows == 0 && times.size() == 1) {
        gResults.enqueueTraffic = Traffic::Now(bench.session()) - before;
        gResults.enqueueTrafficCandidates = queued;
      }
      state.ResumeTiming();
    }
    if (queued == 0) {
      Fail(state, "nothing was queued: no candidate in the listing window");
      return;
    }
    bench.KeepQueue();
    gResults.enqueue[logRows] = {queued, Median(times)};
    state.counters["queued"] = static_cast<double>(queued);
    state.counters["docs_per_s"] =
        benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
  } catch (const std::exception& e) {
    Fail(state, e.what());
  }
}

// The set-based statement over the same candidates from an empty queue: it
// must queue exactly the rows the enqueue phase queued in this run.
void BM_EnqueueSetBased(benchmark::State& state, std::int64_t logRows) {
  try {
    CycleBench& bench = *gBench;
    bench.EnsureLog(logRows);
    std::unique_ptr<TAtemAverbacaoFiltroModel> filter = bench.Filter();
    // What the enqueue phase queued on this data.
    const std::vector<QueueRow> expected = bench.KeptRows();
    std::int64_t inserted = 0;
    std::vector<double> times;
    std::string difference;
    for (auto _ : state) {
      state.PauseTiming();
      bench.EmptyQueue();
      state.ResumeTiming();
      const auto begin = SteadyClock::now();
      inserted = EnqueueSetBased(bench.session(), *filter);
      times.push_back(Seconds(SteadyClock::now() - begin));
      state.PauseTiming();
      if (difference.empty()) {
        difference = CompareQueueRows(expected, QueueRows(bench.session()));
      }
      state.ResumeTiming();
    }
    if (!difference.empty()) {
      Fail(state, "the set-based statement does not queue what the enqueue queues: " + difference);
      return;
    }
    gResults.setBased[logRows] = {inserted, Median(times)};
    state.counters["queued"] = static_cast<double>(inserted);
    state.counters["same_rows"] = 1;
  } catch (const std::exception& e) {
    Fail(state, e.what());
  }
}

struct PassSetup {
  std::int64_t logRows = 0;
  int concurrency = 1;
  bool latency = false;               // against the simulator that waits
  bool countTraffic = false;          // round trips of this pass
  bool synchronousCommitOff = false;  // the session does not wait for the disk
  std::string label;                  // key of the results
};

// Phase 3 over a queue taken from the enqueue's, against a simulator.
void BM_QueuePass(benchmark::State& state, PassSetup setup) {
  try {
    CycleBench& bench = *gBench;
    const Sizes& sizes = bench.sizes();
    bench.WarmUp();
    bench.EnsureLog(setup.logRows);
    const std::int64_t wanted = setup.latency ? static_cast<std::int64_t>(sizes.latencyItems) *
                                                    static_cast<std::int64_t>(setup.concurrency)
                                              : sizes.passItems;
    sim::AtmSimulator& simulator = setup.latency ? bench.slowSimulator() : bench.simulator();
    PassFigure figure;
    std::int64_t left = 0;
    for (auto _ : state) {
      state.PauseTiming();
      const std::int64_t before = bench.PrepareQueue(wanted);
      bench.UseSimulator(simulator);
      simulator.ResetLedger();
      if (setup.synchronousCommitOff) {
        Exec(bench.session(), "SET synchronous_commit TO off");
      }
      if (!setup.latency) {
        bench.StartCapture();
      }
      const Traffic traffic = Traffic::Now(bench.session());
      state.ResumeTiming();
      const auto begin = SteadyClock::now();
      try {
        bench.QueuePass(setup.concurrency);
      } catch (...) {
        bench.LogChanged();
        if (setup.synchronousCommitOff) {
          Exec(bench.session(), "SET synchronous_commit TO DEFAULT");
        }
        throw;
      }
      figure.seconds = Seconds(SteadyClock::now() - begin);
      state.PauseTiming();
      if (setup.countTraffic) {
        gResults.passTraffic = Traffic::Now(bench.session()) - traffic;
      }
      if (setup.synchronousCommitOff) {
        Exec(bench.session(), "SET synchronous_commit TO DEFAULT");
      }
      if (!setup.latency) {
        gRequests = bench.StopCapture();
      }
      left = bench.QueueSize();
      figure.items = before - left;
      figure.calls = simulator.Ledger().size();
      state.ResumeTiming();
    }
    bench.LogChanged();
    bench.UseSimulator(bench.simulator());
    if (left != 0) {
      Fail(state, "the queue pass left items in the queue");
      return;
    }
    if (setup.countTraffic) {
      gResults.passTrafficItems = figure.items;
    }
    if (setup.latency) {
      gResults.latency[setup.concurrency] = figure;
    } else if (setup.label.empty()) {
      gResults.pass[setup.logRows] = figure;
    } else {
      gResults.atOnce[setup.label] = figure;
    }
    if (setup.logRows == 0 && !setup.latency && setup.concurrency == kDefaultConcurrency &&
        !setup.synchronousCommitOff) {
      gResults.atOnce["default"] = figure;
    }
    state.counters["processed"] = static_cast<double>(figure.items);
    state.counters["atm_calls"] = static_cast<double>(figure.calls);
    state.counters["docs_per_s"] = figure.PerSecond();
  } catch (const std::exception& e) {
    Fail(state, e.what());
  }
}

// The requests of the last pass against the simulator answering at once,
// posted again by a bare libcurl client on one kept-alive connection.
void BM_BareExchanges(benchmark::State& state) {
  try {
    CycleBench& bench = *gBench;
    if (gRequests.empty()) {
      Fail(state, "no request to send: no queue pass against the simulator ran before");
      return;
    }
    // Where and with which action each operation goes, as the client reads
    // them from the service description.
    THTTPRIO rio;
    rio.SetWSDLLocation(bench.simulator().WsdlUrl());
    std::map<std::string, THTTPRIO::TTarget> targets;
    for (const SoapRequest& request : gRequests) {
      if (!targets.contains(request.operation)) {
        targets.emplace(request.operation, rio.Resolve(request.operation));
      }
    }
    BareSoapClient client;
    std::vector<double> times;
    std::size_t bytes = 0;
    for (auto _ : state) {
      const auto begin = SteadyClock::now();
      for (const SoapRequest& request : gRequests) {
        const THTTPRIO::TTarget& target = targets.at(request.operation);
        bytes += client.Post(target.Endpoint, target.SOAPAction, request.body).size();
      }
      times.push_back(Seconds(SteadyClock::now() - begin));
    }
    benchmark::DoNotOptimize(bytes);
    gResults.bareSeconds = Median(times);
    gResults.bareCalls = gRequests.size();
    gResults.bareConnections = client.Connections();
    state.counters["calls"] = static_cast<double>(gRequests.size());
    state.counters["connections"] = static_cast<double>(client.Connections());
  } catch (const std::exception& e) {
    Fail(state, e.what());
  }
}

// Runs the executable with the arguments to its end, its output discarded;
// returns the exit status (-1 when it did not exit).
int Run(const std::string& executable, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(executable.c_str()));
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int error =
      ::posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    throw std::runtime_error("cannot start " + executable + ": " + std::to_string(error));
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      throw std::runtime_error("waitpid failed for " + executable);
    }
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Start to exit of the service's --once run with nothing to do: a database
// of its own with the integration rows and no document.
void BM_IdleOnce(benchmark::State& state) {
  try {
    CycleBench& bench = *gBench;
    const std::string executable = VX_SERVICE_EXECUTABLE;
    Schema schema(bench.schema().cluster());
    {
      db::Session session;
      session.Connect(schema.Server(), schema.cluster().user, schema.cluster().password);
      sample::CreateErpSchema(session);
      TAtemObjestosDoBancoDeDados objetos(session);
      sample::IntegrationSettings settings;
      settings.atmUrl = bench.simulator().WsdlUrl();
      sample::ConfigureIntegration(session, bench.options(), settings);
    }
    TempFolder spool;
    const std::filesystem::path settingsFile =
        spool.Path() / "VXSRV5914_Service_Arquivo_Dados_Banco.ini";
    {
      std::ofstream out(settingsFile, std::ios::binary);
      out << "SERVIDOR=" << schema.Server() << "\r\nUSUARIO=" << schema.cluster().user
          << "\r\nSENHA=" << schema.cluster().password << "\r\n";
    }
    std::filesystem::permissions(
        settingsFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::vector<std::string> arguments = {"--spool", spool.Path().string(), "--once"};
    // The first run makes what a first start makes.
    int status = Run(executable, arguments);
    std::vector<double> times;
    for (auto _ : state) {
      const auto begin = SteadyClock::now();
      const int exited = Run(executable, arguments);
      times.push_back(Seconds(SteadyClock::now() - begin));
      status = status != 0 ? status : exited;
    }
    if (status != 0) {
      Fail(state, "the idle --once run exited with status " + std::to_string(status) +
                      " (see its daily log)");
      return;
    }
    gResults.idleOnceSeconds = Median(times);
  } catch (const std::exception& e) {
    Fail(state, e.what());
  }
}

// One line appended to a daily log that holds `lines` lines already.
void BM_LogAppend(benchmark::State& state, int lines) {
  try {
    TempFolder folder;
    const std::filesystem::path path = folder.Path() / "VXSRV5914_Service_20240305.log";
    if (lines > 0) {
      std::ofstream out(path, std::ios::binary);
      for (int i = 0; i < lines; ++i) {
        out << "10:20:30:Processando o item " << i << " da fila de averbação\r\n";
      }
    }
    const LogFile dailyLog([path](const DateTime&) { return path; });
    const auto begin = SteadyClock::now();
    int appended = 0;
    for (auto _ : state) {
      dailyLog.Write("Processando o item da fila de averbação");
      ++appended;
    }
    gResults.appendSeconds[lines] = Seconds(SteadyClock::now() - begin) / appended;
  } catch (const std::exception& e) {
    Fail(state, e.what());
  }
}

void Register(const Sizes& sizes) {
  const auto once = [](benchmark::internal::Benchmark* b) {
    return b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
  };
  benchmark::RegisterBenchmark("Commit/one_row_transaction", BM_Commit)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(kCommits);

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
    benchmark::RegisterBenchmark(("EnqueueSetBased" + suffix).c_str(), BM_EnqueueSetBased, rows)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(sizes.enqueueRuns);
    const std::string concurrency = "/atm_concurrency:" + std::to_string(kDefaultConcurrency);
    once(benchmark::RegisterBenchmark(
        ("QueuePass" + suffix + concurrency).c_str(), BM_QueuePass,
        PassSetup{rows, kDefaultConcurrency, false, false, false, ""}));
    if (rows != 0) {
      continue;
    }
    // With the empty log only: the pass against the bare client, round
    // trips, and calls in flight against AT&M's latency.
    once(benchmark::RegisterBenchmark(
        "QueuePass/log_rows:0/atm_concurrency:1/synchronous_commit:off", BM_QueuePass,
        PassSetup{0, 1, false, false, true, "1 nosync"}));
    once(benchmark::RegisterBenchmark("QueuePass/log_rows:0/atm_concurrency:1", BM_QueuePass,
                                      PassSetup{0, 1, false, true, false, "1"}));
    benchmark::RegisterBenchmark("BareExchanges/same_requests", BM_BareExchanges)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(kBareRuns);
    for (const int inFlight : kLatencyConcurrencies) {
      once(benchmark::RegisterBenchmark(
          ("QueuePass/atm_latency_ms:" + std::to_string(sizes.latencyMs) +
           "/atm_concurrency:" + std::to_string(inFlight))
              .c_str(),
          BM_QueuePass, PassSetup{0, inFlight, true, false, false, ""}));
    }
    benchmark::RegisterBenchmark("IdleOnce/start_to_exit", BM_IdleOnce)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(kOnceRuns);
    for (const int lines : {0, kLargeDailyLog}) {
      benchmark::RegisterBenchmark(("LogAppend/lines:" + std::to_string(lines)).c_str(),
                                   BM_LogAppend, lines)
          ->Unit(benchmark::kMicrosecond)
          ->UseRealTime()
          ->Iterations(kAppends);
    }
  }
}

// "x.x ms" / "x.xx s"
std::string Time(double seconds) {
  char text[32];
  if (seconds >= 10) {
    std::snprintf(text, sizeof text, "%.1f s", seconds);
  } else if (seconds >= 1) {
    std::snprintf(text, sizeof text, "%.2f s", seconds);
  } else if (seconds >= 0.001) {
    std::snprintf(text, sizeof text, "%.2f ms", seconds * 1000);
  } else {
    std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
  }
  return text;
}

std::string Ratio(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2fx", value);
  return text;
}

const char* Verdict(bool met) {
  return met ? "MET" : "NOT MET";
}

// The goals as ratios of what this run measured, and the figures kept.
void PrintGoals(const Sizes& sizes) {
  const Results& r = gResults;
  std::printf("\n==== Goals (both sides of each ratio measured in this run) ====\n");
  std::printf("PostgreSQL on loopback, %s", r.durability.c_str());
  if (r.commitSeconds) {
    std::printf("; a one-row transaction commits in %s", Time(*r.commitSeconds).c_str());
  }
  std::printf("\n");

  std::printf(
      "\n1. Queue pass, AT&M answering at once, against a bare libcurl client posting the\n"
      "   same requests (same bodies, endpoint and SOAPAction) over one kept-alive\n"
      "   connection (goal: within 2x):\n");
  if (r.bareSeconds && r.bareCalls > 0) {
    const double bare = *r.bareSeconds / static_cast<double>(r.bareCalls);
    std::printf("   bare client: %zu calls in %s, %s per call, %zu connection(s)\n", r.bareCalls,
                Time(*r.bareSeconds).c_str(), Time(bare).c_str(), r.bareConnections);
    const auto line = [&](const char* key, const std::string& what) {
      const auto found = r.atOnce.find(key);
      if (found == r.atOnce.end() || found->second.calls == 0) {
        return;
      }
      const PassFigure& pass = found->second;
      const double ratio = pass.seconds / *r.bareSeconds * static_cast<double>(r.bareCalls) /
                           static_cast<double>(pass.calls);
      std::printf("   %-48s %s per call (%zu calls, %lld items): %s  %s\n", what.c_str(),
                  Time(pass.seconds / static_cast<double>(pass.calls)).c_str(), pass.calls,
                  static_cast<long long>(pass.items), Ratio(ratio).c_str(), Verdict(ratio <= 2.0));
    };
    line("1", "pass, 1 call in flight:");
    line("default", "pass, " + std::to_string(kDefaultConcurrency) + " calls in flight:");
    line("1 nosync", "pass, 1 call in flight, synchronous_commit off:");
    std::printf(
        "   (each item's outcome is a commit of its own, one after the other on the cycle's\n"
        "   session: whatever the calls in flight, a pass takes at least one commit per item)\n");
  } else {
    std::printf("   not measured\n");
  }

  std::printf(
      "\n2. Queue pass, AT&M answering in %d ms: documents per second by calls in flight\n"
      "   (goal: at least 6x the sequential rate with 8 in flight):\n",
      sizes.latencyMs);
  const auto sequential = r.latency.find(1);
  for (const auto& [inFlight, figure] : r.latency) {
    std::printf("   %2d in flight: %4lld items in %s, %7.1f documents/s", inFlight,
                static_cast<long long>(figure.items), Time(figure.seconds).c_str(),
                figure.PerSecond());
    if (sequential != r.latency.end() && sequential->second.PerSecond() > 0) {
      const double ratio = figure.PerSecond() / sequential->second.PerSecond();
      std::printf(", %s the sequential rate", Ratio(ratio).c_str());
      if (inFlight == 8) {
        std::printf("  %s", Verdict(ratio >= 6.0));
      }
    }
    std::printf("\n");
  }
  if (r.latency.empty()) {
    std::printf("   not measured\n");
  } else if (sizes.latencyMs > 0) {
    std::printf("   (one call at a time cannot pass %.1f documents/s)\n",
                1000.0 / static_cast<double>(sizes.latencyMs));
  }

  std::printf(
      "\n3. Enqueue against one set-based INSERT INTO VXINTEGRACAOATEMFILA (NUMTRANSVENDA,\n"
      "   TIPOENVIO) SELECT ... queueing the same rows (checked), medians of %d runs\n"
      "   (goal: within 5x):\n",
      sizes.enqueueRuns);
  for (const auto& [logRows, enqueue] : r.enqueue) {
    const auto set = r.setBased.find(logRows);
    std::printf("   log %8lld rows: enqueue of %lld candidates %s", static_cast<long long>(logRows),
                static_cast<long long>(enqueue.queued), Time(enqueue.seconds).c_str());
    if (set != r.setBased.end() && set->second.seconds > 0) {
      const double ratio = enqueue.seconds / set->second.seconds;
      std::printf(", set-based %s: %s  %s", Time(set->second.seconds).c_str(), Ratio(ratio).c_str(),
                  Verdict(ratio <= 5.0));
    }
    std::printf("\n");
  }
  if (r.enqueue.empty()) {
    std::printf("   not measured\n");
  }

  std::printf(
      "\n4. Database round trips per statement on PostgreSQL (goal: at most 2), counted at\n"
      "   this process's libpq calls (PQexec, PQexecParams, PQprepare, PQexecPrepared and\n"
      "   their PQsend forms: one round trip each); statements are what the code runs,\n"
      "   everything else (prepares, BEGIN/COMMIT/ROLLBACK/SAVEPOINT/RELEASE,\n"
      "   DEALLOCATE) is overhead:\n");
  if (!LibpqTrafficCounted()) {
    std::printf(
        "   not counted: SOCI's PostgreSQL backend did not call this program's libpq "
        "functions\n");
  } else {
    const auto line = [](const char* what, const Traffic& counted, std::int64_t items,
                         const char* unit) {
      const LibpqTraffic& traffic = counted.libpq;
      const db::Session::Traffic& own = counted.session;
      const double perItem =
          items > 0 ? static_cast<double>(traffic.RoundTrips()) / static_cast<double>(items) : 0;
      std::printf("   %s: %.2f per statement  %s\n      %s; %.1f round trips per %s (%lld)\n", what,
                  traffic.PerStatement(), Verdict(traffic.PerStatement() <= 2.0),
                  traffic.Describe().c_str(), perItem, unit, static_cast<long long>(items));
      std::printf(
          "      the session's own count: %llu executed (%llu on a kept statement), %llu "
          "prepared, %llu transaction control, %llu dropped\n",
          static_cast<unsigned long long>(own.executed),
          static_cast<unsigned long long>(own.reused),
          static_cast<unsigned long long>(own.prepared),
          static_cast<unsigned long long>(own.transactionControl),
          static_cast<unsigned long long>(own.dropped));
    };
    if (r.passTraffic) {
      line("queue pass, 1 call in flight", *r.passTraffic, r.passTrafficItems, "item");
    }
    if (r.enqueueTraffic) {
      line("enqueue", *r.enqueueTraffic, r.enqueueTrafficCandidates, "queued item");
    }
    if (!r.passTraffic && !r.enqueueTraffic) {
      std::printf("   not measured\n");
    }
  }

  std::printf("\n==== Figures kept ====\n");
  for (const auto& [logRows, seconds] : r.listingSeconds) {
    std::printf("Listing with a log of %lld rows: %s for %zu candidates\n",
                static_cast<long long>(logRows), Time(seconds).c_str(), r.listed.at(logRows));
  }
  if (r.bytesPerCandidate) {
    std::printf("Memory per listed candidate: %.0f bytes\n", *r.bytesPerCandidate);
  }
  for (const auto& [logRows, enqueue] : r.enqueue) {
    std::printf("Enqueue with a log of %lld rows: %.0f documents/s\n",
                static_cast<long long>(logRows),
                enqueue.seconds > 0 ? static_cast<double>(enqueue.queued) / enqueue.seconds : 0);
  }
  for (const auto& [logRows, pass] : r.pass) {
    std::printf(
        "Queue pass with a log of %lld rows, %d calls in flight, AT&M at once: "
        "%.0f documents/s\n",
        static_cast<long long>(logRows), kDefaultConcurrency, pass.PerSecond());
  }
  if (r.idleOnceSeconds) {
    std::printf("Idle --once, start to exit: %s (median of %d)\n", Time(*r.idleOnceSeconds).c_str(),
                kOnceRuns);
  }
  const auto empty = r.appendSeconds.find(0);
  const auto large = r.appendSeconds.find(kLargeDailyLog);
  if (empty != r.appendSeconds.end() && large != r.appendSeconds.end()) {
    std::printf("Daily-log append: %s in a new file, %s in a file of %d lines (%s)\n",
                Time(empty->second).c_str(), Time(large->second).c_str(), kLargeDailyLog,
                Ratio(large->second / empty->second).c_str());
  }
  for (const std::string& failure : r.failures) {
    std::printf("FAILED %s\n", failure.c_str());
  }
  std::fflush(stdout);
}

}  // namespace
}  // namespace vx::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  using vx::bench::gBench;
  vx::bench::Sizes sizes;
  try {
    sizes = vx::bench::Sizes::FromEnvironment();
    benchmark::AddCustomContext("documents", std::to_string(sizes.documents));
    benchmark::AddCustomContext("log_rows", std::to_string(sizes.logRows));
    benchmark::AddCustomContext("pass_items", std::to_string(sizes.passItems));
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
  vx::bench::PrintGoals(sizes);
  gBench.reset();
  return vx::bench::gResults.failures.empty() ? 0 : 1;
}
