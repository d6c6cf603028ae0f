// The overlap guard of the cycle, in process: a phase that waits for the
// test keeps a cycle running while the timer goes on ticking.
#include "schema/TabelasIntegracao.h"
#include "service/DmPrincipal.h"
#include "service/VXSRV5914_Service_Atem.h"
#include "support/ServiceProcess.h"
#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

namespace vx {
namespace {

using test::Count;
using test::DailyLogMessages;
using test::Find;
using test::JoinForMessage;
using test::WaitUntil;

// The line each timer tick writes; the first test sees four of them while a single cycle is held,
// so ticks that start no cycle write it too.
const std::string kTick = "04 Principal => if not processando then Processar;";

// A one-shot latch: Wait blocks until Open has been called, and since open_ never goes back to
// false, every later Wait returns at once.
class Gate {
 public:
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    // Setting open_ under the lock before notifying means a waiter cannot test open_, miss the
    // change and then sleep forever.
    changed_.notify_all();
  }
  void Wait() {
    std::unique_lock lock(mutex_);
    // The predicate absorbs spurious wakeups and skips waiting entirely when the gate is already
    // open.
    changed_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// A service whose first phase waits at a gate.
class BlockingService : public TVXSRV5914_Service_Atem {
 public:
  // Only a reference to the gate is kept, so the gate must outlive the service, as it does in both
  // tests.
  BlockingService(Opcoes opcoes, MainLoop& loop, TdmPrincipal& dm, Gate& gate)
      : TVXSRV5914_Service_Atem(std::move(opcoes), loop, dm), gate_(gate) {}
  // Atomic because the cycle's thread increments it while the test thread reads it.
  std::atomic<int> cycles{0};

 protected:
  // Counting before blocking lets a test see that phase 1 was entered while the cycle is still
  // held inside it.
  void CriarObjetosDoBancoDeDados() override {
    ++cycles;
    gate_.Wait();
  }

 private:
  Gate& gate_;
};

class CycleGuard : public ::testing::Test {
 protected:
  // The settings file points the service at a SQLite file in the temporary folder, and the config
  // row sets an interval of 1, which Opcoes(30) turns into a 30 ms timer (1 × 30).
  void SetUp() override {
    spool_ = folder_.Path() / "spool";
    std::filesystem::create_directory(spool_);
    const std::string server = "sqlite:" + (folder_.Path() / "erp.db").string();
    std::ofstream(spool_ / "VXSRV5914_Service_Arquivo_Dados_Banco.ini")
        << "SERVIDOR=" << server << "\nUSUARIO=\nSENHA=\n";
    db::Session session;
    session.Connect(server, "", "", db::Session::SqliteFile::CreateIfMissing);
    CriarTabelaConfiguracao(session);
    db::Query row(session);
    row.SQL().Add("INSERT INTO VXINTEGRACAOATEMCONFIG(ID, INTERVALOSINCRONISMO) VALUES(1, 1)");
    row.ExecSQL();
  }

  std::vector<std::string> Log() const { return DailyLogMessages(spool_); }

  TVXSRV5914_Service_Atem::Opcoes Opcoes(std::uint32_t minutoMs) const {
    TVXSRV5914_Service_Atem::Opcoes opcoes;
    opcoes.spool = spool_;
    opcoes.minutoMs = minutoMs;
    return opcoes;
  }

  test::TempFolder folder_;
  std::filesystem::path spool_;
};

// The overlap guard: ticks that arrive while a cycle runs must not start a second one.
TEST_F(CycleGuard, ATickDuringACycleOnlyWritesItsLine) {
  Gate gate;
  MainLoop loop;
  {
    TdmPrincipal dm(spool_);
    BlockingService service(Opcoes(30), loop, dm, gate);
    service.ServiceStart();
    std::thread main([&] { loop.Run(); });

    // The cycle is held in phase 1 while three more ticks arrive.
    ASSERT_TRUE(WaitUntil([&] { return Count(Log(), kTick) >= 4; })) << JoinForMessage(Log());
    EXPECT_TRUE(service.processando());
    // Four ticks have arrived but only one cycle entered phase 1.
    EXPECT_EQ(service.cycles, 1);
    gate.Open();
    // Two finished cycles are the held one plus one started by a later tick, so ticks start cycles
    // again once the first one ends.
    ASSERT_TRUE(WaitUntil([&] { return Count(Log(), "Processamento da fila finalizada") >= 2; }));
    service.ServiceStop();
    loop.Quit();
    main.join();
  }
  const auto log = Log();
  // Between the first cycle's start and end only tick lines came in.
  const std::size_t begin = Find(log, "01 Principal => CriarObjetosDoBancoDeDados;");
  const std::size_t end = Find(log, "Envio de dados para fila iniciado", begin);
  ASSERT_NE(end, std::string::npos);
  // Lines strictly between the two markers number end − begin − 1; for example, begin 5 and end 10
  // leave 4, and at least 3 are expected.
  EXPECT_GE(end - begin - 1, 3u) << JoinForMessage(log);
  for (std::size_t i = begin + 1; i < end; ++i) {
    EXPECT_EQ(log[i], kTick) << JoinForMessage(log);
  }
  // Every cycle that began creating objects also reached the end of queue processing.
  EXPECT_EQ(Count(log, "Criando objetos do banco de dados"),
            Count(log, "Processamento da fila finalizada"));
}

TEST_F(CycleGuard, StopDuringACycleLetsItRunToItsEnd) {
  Gate gate;
  MainLoop loop;
  {
    TdmPrincipal dm(spool_);
    BlockingService service(Opcoes(30), loop, dm, gate);
    service.ServiceStart();
    std::thread main([&] { loop.Run(); });
    ASSERT_TRUE(WaitUntil([&] { return service.cycles == 1; }));

    service.ServiceStop();  // service thread: writes at once, disables the timer
    EXPECT_FALSE(service.timer().Enabled());
    // Quit is asked while the cycle is still held; opening the gate afterwards lets the cycle
    // finish, and the join waits for the loop's thread.
    loop.Quit();
    gate.Open();
    main.join();
    // No new cycle started after the stop, and the held one ended normally.
    EXPECT_FALSE(service.processando());
    EXPECT_EQ(service.cycles, 1);
  }
  const auto log = Log();
  const std::size_t stop = Find(log, "ServiceStop");
  ASSERT_NE(stop, std::string::npos);
  const std::size_t last = Find(log, "Processamento da fila finalizada");
  ASSERT_NE(last, std::string::npos) << JoinForMessage(log);
  EXPECT_GT(last, stop) << "the cycle's remaining lines follow the stop";
  EXPECT_EQ(log.back(), "ServiceDestroy");
}

TEST(TimerInterval, CapsAtTheLargest32BitCount) {
  // The result is minutes × milliseconds per minute, capped at 4294967295: 71582 × 60000 =
  // 4294920000 fits, 71583 × 60000 = 4294980000 does not, and 0 stays 0.
  EXPECT_EQ(IntervaloDoTemporizador(1, 60000), 60000u);
  EXPECT_EQ(IntervaloDoTemporizador(71582, 60000), 71582u * 60000u);
  EXPECT_EQ(IntervaloDoTemporizador(71583, 60000), 4294967295u);
  EXPECT_EQ(IntervaloDoTemporizador(4294967295u, 60000), 4294967295u);
  EXPECT_EQ(IntervaloDoTemporizador(0, 60000), 0u);
}

}  // namespace
}  // namespace vx
