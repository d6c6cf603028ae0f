// What the service tells about its cycles, read from outside as an operator
// would: the summary line of the daily log, the status line systemd receives
// (through a notification socket of the test's own), the metrics file (read
// by Prometheus's parser) and the error lines on standard error with the
// journal's priority. The counts are checked against what the fixture set up.
#include "e2e/CycleFixture.h"
#include "e2e/PrometheusText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vx {
namespace {

using test::JoinForMessage;
using test::LinesStartingWith;

// A systemd notification socket: the datagrams the service sends to it.
class NotifySocket {
 public:
  explicit NotifySocket(const std::filesystem::path& path) : path_(path) {
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (fd_ < 0 || text.size() >= sizeof address.sun_path) {
      throw std::runtime_error("no notification socket at " + text);
    }
    text.copy(address.sun_path, text.size());
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error("cannot bind " + text);
    }
  }
  ~NotifySocket() { ::close(fd_); }
  NotifySocket(const NotifySocket&) = delete;
  NotifySocket& operator=(const NotifySocket&) = delete;

  const std::filesystem::path& Path() const { return path_; }

  // Every message received so far, in order.
  const std::vector<std::string>& Messages() {
    char buffer[8192];
    for (;;) {
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n < 0) {
        break;
      }
      messages_.emplace_back(buffer, static_cast<std::size_t>(n));
    }
    return messages_;
  }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  std::vector<std::string> messages_;
};

// The STATUS= values among the messages.
std::vector<std::string> Statuses(const std::vector<std::string>& messages) {
  std::vector<std::string> statuses;
  for (const auto& message : messages) {
    std::size_t at = 0;
    while (at < message.size()) {
      std::size_t end = message.find('\n', at);
      if (end == std::string::npos) {
        end = message.size();
      }
      if (message.compare(at, 7, "STATUS=") == 0) {
        statuses.push_back(message.substr(at + 7, end - at - 7));
      }
      at = end + 1;
    }
  }
  return statuses;
}

// The summary line without its duration, which no test can know.
std::string SemDuracao(const std::string& line) {
  static const std::regex duration(", duração [0-9]+,[0-9]{3} s$");
  EXPECT_TRUE(std::regex_search(line, duration)) << line;
  return std::regex_replace(line, duration, "");
}

// The service run to its end with standard error in `stderrFile`; with
// `journal`, JOURNAL_STREAM names that file as systemd names the journal's
// stream. Returns the exit status (-1: still running after a minute, killed).
int RunWithStderr(const std::vector<std::string>& arguments,
                  const std::filesystem::path& stderrFile, bool journal) {
  const int fd = ::open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    throw std::runtime_error("cannot open " + stderrFile.string());
  }
  struct stat info {};
  ::fstat(fd, &info);
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("NOTIFY_SOCKET=", 0) != 0 && entry.rfind("JOURNAL_STREAM=", 0) != 0) {
      env.push_back(entry);
    }
  }
  if (journal) {
    env.push_back("JOURNAL_STREAM=" + std::to_string(info.st_dev) + ":" +
                  std::to_string(info.st_ino));
  } else {
    env.push_back("JOURNAL_STREAM=1:1");  // the journal's, but not this stream
  }
  std::vector<std::string> args{VXSRV5914_EXE};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : args) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) {
    envp.push_back(e.data());
  }
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fd, 2);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fd);
  if (rc != 0) {
    throw std::runtime_error("cannot start the service");
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return -1;
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class CycleReport : public test::CycleFixture {
 protected:
  void SetXml(const sample::Document& d, const std::string& xml) {
    db::Query q(*session);
    q.SQL().Add(std::string("UPDATE VXDOCELETRONICO SET ") +
                (d.kind == "NF" ? "XMLNFE" : "XMLCTE") + " = :X WHERE NUMTRANSACAO = :N");
    q.ParamByName("X").SetAsString(xml);
    q.ParamByName("N").SetAsFloat(static_cast<double>(d.transaction));
    q.ExecSQL();
  }
  void DropDocument(const sample::Document& d) {
    db::Query q(*session);
    q.SQL().Add("DELETE FROM VXDOCELETRONICO WHERE NUMTRANSACAO = :N");
    q.ParamByName("N").SetAsFloat(static_cast<double>(d.transaction));
    q.ExecSQL();
  }
};

VX_INSTANTIATE_ENGINE_TESTS(CycleReport);

// A running service, a cycle every 300 ms: the first cycle endorses what it
// can; AT&M refuses one malformed document, we refuse one that XML cannot
// carry, a document without its electronic document row and the documents of
// a branch without an AT&M code leave the queue without a call. Later cycles
// list, queue and refuse those again and endorse nothing new.
TEST_P(CycleReport, SummaryStatusAndMetricsAfterRealCycles) {
  options_.outsideShare = 0.25;
  options_.outsideReasons = {sample::OutsideReason::BranchWithoutAtmCode};
  StartSimulator();
  const auto summary = Generate(12);
  Configure();
  std::vector<const sample::Document*> inside;
  for (const auto& d : summary.documents) {
    if (d.reason == sample::OutsideReason::None) {
      inside.push_back(&d);
    }
  }
  const std::size_t semCodigo = summary.CountOf(sample::OutsideReason::BranchWithoutAtmCode);
  ASSERT_GE(inside.size(), 5u);
  ASSERT_GE(semCodigo, 1u);
  SetXml(*inside[0], "<nfeProc><NFe>sem fim");     // AT&M: malformed (001)
  SetXml(*inside[1], std::string("<a>\x01</a>"));  // ours: L01
  DropDocument(*inside[2]);                        // no document row
  const std::size_t averbaveis = inside.size() - 3;

  const auto spool = Spool("spool");
  const auto metrics = folder_.Path() / "vxsrv5914.prom";
  NotifySocket notify(folder_.Path() / "notify");
  const auto started = std::chrono::system_clock::now();
  test::ServiceProcess service(
      {"--spool", spool.string(), "--minute-ms", "300", "--metrics-file", metrics.string()},
      {{"NOTIFY_SOCKET", notify.Path().string()}});
  ASSERT_TRUE(test::WaitUntil(
      [&] {
        return LinesStartingWith(test::DailyLogMessages(spool), "Resumo do ciclo: ").size() >= 2;
      },
      std::chrono::seconds(60)))
      << JoinForMessage(test::DailyLogMessages(spool)) << service.Stderr();
  service.Signal(SIGTERM);
  ASSERT_EQ(service.Wait(std::chrono::seconds(60)), 0) << service.Stderr();
  const auto ended = std::chrono::system_clock::now();

  const auto log = test::DailyLogMessages(spool);
  const auto resumos = LinesStartingWith(log, "Resumo do ciclo: ");
  const std::size_t ciclos = resumos.size();
  ASSERT_GE(ciclos, 2u);
  const std::string n = std::to_string(semCodigo);
  EXPECT_EQ(SemDuracao(resumos[0]),
            "Resumo do ciclo: listados 12, enfileirados 12, averbados " +
                std::to_string(averbaveis) +
                ", recusados 2 (AT&M 1, nossos 1), sem resultado 0, removidos sem envio " +
                std::to_string(semCodigo + 1) + " (sem cabeçalho 0, filial sem código AT&M " + n +
                ", sem documento 1, já averbados 0, tipo desconhecido 0), falhas 0, na fila 0, "
                "erros 0");
  for (std::size_t i = 1; i < ciclos; ++i) {
    EXPECT_EQ(SemDuracao(resumos[i]),
              "Resumo do ciclo: listados " + std::to_string(semCodigo + 3) + ", enfileirados " +
                  std::to_string(semCodigo + 3) +
                  ", averbados 0, recusados 2 (AT&M 1, nossos 1), sem resultado 0, removidos sem "
                  "envio " +
                  std::to_string(semCodigo + 1) + " (sem cabeçalho 0, filial sem código AT&M " + n +
                  ", sem documento 1, já averbados 0, tipo desconhecido 0), falhas 0, na fila 0, "
                  "erros 0")
        << "cycle " << i;
  }
  // Each summary closes its cycle: it follows the cycle's last line.
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i].rfind("Resumo do ciclo: ", 0) == 0) {
      std::size_t before = i - 1;
      while (log[before] == "04 Principal => if not processando then Processar;" ||
             log[before] == "ServiceStop") {
        --before;
      }
      EXPECT_EQ(log[before], "Processamento da fila finalizada") << JoinForMessage(log);
    }
  }

  // The status line: ready without a cycle, then one change per cycle.
  const auto statuses = Statuses(notify.Messages());
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.front(), "Ativo: um ciclo a cada 1 minuto(s)");
  std::vector<std::string> afterCycles;
  for (const auto& status : statuses) {
    if (status.find("; último ciclo às ") != std::string::npos) {
      afterCycles.push_back(status);
    }
  }
  ASSERT_EQ(afterCycles.size(), ciclos) << JoinForMessage(statuses);
  const std::regex first(
      "^Ativo: um ciclo a cada 1 minuto\\(s\\); último ciclo às "
      "[0-2][0-9]:[0-5][0-9]:[0-5][0-9]: averbados " +
      std::to_string(averbaveis) + ", recusados 2, sem envio " + std::to_string(semCodigo + 1) +
      ", falhas 0, na fila 0, erros 0, [0-9]+,[0-9]{3} s$");
  EXPECT_TRUE(std::regex_match(afterCycles[0], first)) << afterCycles[0];
  EXPECT_NE(afterCycles[1].find(": averbados 0, recusados 2,"), std::string::npos)
      << afterCycles[1];

  // The metrics: counters since the start, as the summary lines add up.
  const auto p = test::ParsePrometheusFile(metrics);
  EXPECT_EQ(p.At("vxsrv5914_cycles_total{outcome=ok}"), static_cast<double>(ciclos));
  EXPECT_EQ(p.At("vxsrv5914_cycles_total{outcome=errors}"), 0);
  EXPECT_EQ(p.At("vxsrv5914_cycles_total{outcome=skipped}"), 0);
  EXPECT_EQ(p.At("vxsrv5914_documents_listed_total"),
            static_cast<double>(12 + (ciclos - 1) * (semCodigo + 3)));
  EXPECT_EQ(p.At("vxsrv5914_documents_queued_total"),
            static_cast<double>(12 + (ciclos - 1) * (semCodigo + 3)));
  EXPECT_EQ(p.At("vxsrv5914_documents_endorsed_total"), static_cast<double>(averbaveis));
  EXPECT_EQ(p.At("vxsrv5914_documents_refused_total{by=atm}"), static_cast<double>(ciclos));
  EXPECT_EQ(p.At("vxsrv5914_documents_refused_total{by=local}"), static_cast<double>(ciclos));
  EXPECT_EQ(p.At("vxsrv5914_documents_skipped_total{reason=branch_without_atm_code}"),
            static_cast<double>(semCodigo * ciclos));
  EXPECT_EQ(p.At("vxsrv5914_documents_skipped_total{reason=no_document}"),
            static_cast<double>(ciclos));
  EXPECT_EQ(p.At("vxsrv5914_documents_skipped_total{reason=already_endorsed}"), 0);
  EXPECT_EQ(p.At("vxsrv5914_documents_failed_total"), 0);
  EXPECT_EQ(p.At("vxsrv5914_queue_depth"), 0);
  for (const char* phase : {"reconnect", "lock", "tables", "enqueue", "queue", "reload"}) {
    EXPECT_EQ(p.At(std::string("vxsrv5914_errors_total{phase=") + phase + "}"), 0) << phase;
  }
  // Every call AT&M answered was timed once.
  const double calls = static_cast<double>(simulator_->Ledger().size());
  EXPECT_EQ(calls, static_cast<double>(averbaveis + ciclos));
  EXPECT_EQ(p.At("vxsrv5914_atm_call_duration_seconds_count"), calls);
  EXPECT_EQ(p.At("vxsrv5914_atm_call_duration_seconds_bucket{le=+Inf}"), calls);
  EXPECT_GT(p.At("vxsrv5914_atm_call_duration_seconds_sum"), 0);
  const auto unix = [](std::chrono::system_clock::time_point t) {
    return static_cast<double>(
        std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count());
  };
  EXPECT_GE(p.At("vxsrv5914_last_success_timestamp_seconds"), unix(started));
  EXPECT_LE(p.At("vxsrv5914_last_success_timestamp_seconds"), unix(ended));
  EXPECT_GT(p.At("vxsrv5914_last_cycle_duration_seconds"), 0);
  // Nothing went wrong, so nothing went to standard error.
  EXPECT_EQ(service.Stderr(), "");
}

// AT&M unreachable: the pass ends at its first item. The error line reaches
// standard error with the journal's priority when standard error is the
// journal, and with the program's name when it is not; the warning about the
// settings file with priority 4.
TEST_P(CycleReport, ErrorLinesGoToStandardErrorWithTheJournalsPriority) {
  StartSimulator();
  Generate(3);
  Configure();
  simulator_->Stop();
  const auto spool = Spool("spool");
  chmod((spool / "VXSRV5914_Service_Arquivo_Dados_Banco.ini").c_str(), 0644);
  const auto metrics = folder_.Path() / "vxsrv5914.prom";
  const auto err = folder_.Path() / "stderr";
  ASSERT_EQ(RunWithStderr({"--spool", spool.string(), "--once", "--metrics-file", metrics.string()},
                          err, true),
            2);

  const std::string journal = ReadAll(err);
  // The pass's message, wrapped once more by the cycle, as the log has it.
  EXPECT_NE(journal.find("<3>Erro ao processar fila. Motivo: proc.Processar; >> proc.Processar; >> "
                         "Erro de conexão com WebService. Mensagem retornada: "),
            std::string::npos)
      << journal;
  EXPECT_NE(journal.find("<4>Aviso: o arquivo " +
                         (spool / "VXSRV5914_Service_Arquivo_Dados_Banco.ini").string()),
            std::string::npos)
      << journal;
  std::size_t lines = 0;
  for (std::size_t at = 0; at < journal.size(); at = journal.find('\n', at) + 1) {
    ++lines;
    EXPECT_TRUE(journal.compare(at, 3, "<3>") == 0 || journal.compare(at, 3, "<4>") == 0)
        << "a line without priority: " << journal.substr(at, journal.find('\n', at) - at);
  }
  EXPECT_EQ(lines, 2u) << journal;

  const auto log = test::DailyLogMessages(spool);
  const auto resumo = LinesStartingWith(log, "Resumo do ciclo: ");
  ASSERT_EQ(resumo.size(), 1u) << JoinForMessage(log);
  EXPECT_NE(resumo[0].find("listados 3, enfileirados 3, averbados 0, recusados 0 "),
            std::string::npos)
      << resumo[0];
  EXPECT_NE(resumo[0].find(", falhas 1, na fila 3, erros 1, duração "), std::string::npos)
      << resumo[0];
  const auto p = test::ParsePrometheusFile(metrics);
  EXPECT_EQ(p.At("vxsrv5914_errors_total{phase=queue}"), 1);
  EXPECT_EQ(p.At("vxsrv5914_documents_failed_total"), 1);
  EXPECT_EQ(p.At("vxsrv5914_cycles_total{outcome=errors}"), 1);
  EXPECT_EQ(p.At("vxsrv5914_queue_depth"), 3);
  EXPECT_FALSE(p.Has("vxsrv5914_last_success_timestamp_seconds"));

  // Not the journal's stream: the same lines, with the program's name.
  ASSERT_EQ(RunWithStderr({"--spool", spool.string(), "--once"}, err, false), 2);
  const std::string plain = ReadAll(err);
  EXPECT_NE(plain.find("vxsrv5914: Erro ao processar fila. Motivo: "), std::string::npos) << plain;
  EXPECT_EQ(plain.find("<3>"), std::string::npos) << plain;
}

}  // namespace
}  // namespace vx
