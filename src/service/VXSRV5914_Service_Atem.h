#pragma once

#include "atm/HTTPRIO.h"
#include "service/MetricasDoServico.h"
#include "service/ResultadoDoCiclo.h"
#include "vxframework/db/Session.h"
#include "vxframework/platform/Clock.h"
#include "vxframework/platform/LogFile.h"
#include "vxframework/platform/ServiceApplication.h"
#include "vxframework/platform/ServiceTimer.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace vx {

class TdmPrincipal;
class TTravaDoCiclo;

// The service module: the database session, the timer that drives the
// processing cycle and the handlers of the service's events. Every event and
// every step of the cycle leaves a line in the daily log of the spool folder.
class TVXSRV5914_Service_Atem : public TService {
 public:
  static constexpr const char* kNome = "VXSRV5914_Service_Atem";
  static constexpr const char* kNomeExibicao = "VXSRV5914_Service";
  // The statement that reads the cycle's interval, for an engine.
  static std::string SqlIntervalo(const db::Dialect& dialect);

  struct Opcoes {
    std::filesystem::path spool;
    // Length of one minute of the cycle interval (tests and demos shorten it).
    std::uint32_t minutoMs = 60000;
    // Timeouts and certificate checks of the AT&M calls.
    THTTPRIOSettings http;
    // Install and uninstall runs: a log line that cannot be written (no
    // spool folder at hand) becomes a warning on standard error instead of
    // an error, so that the unit is written or removed all the same.
    bool logOpcional = false;
    // Where the metrics are written after every cycle (Prometheus text
    // format); empty: nowhere.
    std::filesystem::path arquivoMetricas;
  };

  // Writes "ServiceCreate"; throws when the log cannot be written.
  // The data module `dm` (its SOAP client and exchange files) outlives the
  // service module.
  TVXSRV5914_Service_Atem(Opcoes opcoes, MainLoop& mainLoop, TdmPrincipal& dm,
                          const Clock& clock = Clock::System());
  // Writes "ServiceDestroy".
  ~TVXSRV5914_Service_Atem() override;

  void ServiceBeforeInstall();
  void ServiceAfterInstall();
  void ServiceBeforeUninstall();
  void ServiceAfterUninstall();

  void ServiceStart() override;
  void ServiceExecute() override;
  void ServiceStop() override;
  void ServicePause() override;
  void ServiceContinue() override;
  void ServiceShutdown() override;
  // SIGHUP: reads the configuration row's interval again (connecting first
  // when the session is lost) and re-arms the timer when it changed; one
  // line in the log either way.
  void ServiceReload() override;
  int RunOnce() override;
  // The state, and what the last cycle did.
  std::string Status() const override;

  // The timer's tick: hands a cycle to the main thread unless one is running.
  void Timer1Timer();

  // The daily log's two writers: events and errors, and the numbered steps.
  void doSaveLog(std::string_view msg) const;
  void doSaveLogDetalhado(std::string_view msg) const;
  // A warning line: also on standard error (priority 4 in the journal).
  void doSaveLogAviso(std::string_view msg) const;
  // An error line outside the cycle's phases (the start): also on standard
  // error (priority 3 in the journal).
  void doSaveLogFalha(std::string_view msg) const;

  const Spool& spool() const { return spool_; }
  db::Session& dblogin() { return dblogin_; }
  std::uint32_t intervalo() const { return intervalo_; }
  bool processando() const { return processando_; }
  const ServiceTimer& timer() const { return Timer1; }
  // What the last cycle did (main thread).
  const TResultadoDoCiclo& UltimoCiclo() const { return ciclo_; }

 protected:
  // One whole cycle: the three guarded phases, under the database's cycle
  // lock; skipped, with one line in the log, while another process holds it.
  void Processar();
  virtual void CriarObjetosDoBancoDeDados();
  virtual void EnviarDadosParaFila();
  virtual void ProcessarFila();
  // Writes an error line of a phase, also on standard error (priority 3 in
  // the journal), and counts it; --once exits 2 after a cycle with one.
  void doSaveLogErro(TFase fase, std::string_view msg);

 private:
  void ConectarBancoDeDados();
  // First step of a cycle: a session lost since the last one (database
  // restarted, connection cut, SQLite file moved away) is connected again
  // with the settings file's values, read afresh. Writes one line when it
  // reconnects and one error line when it cannot; false then, and the cycle
  // does nothing more.
  bool ReconectarBancoDeDados();
  void BuscarConfiguracoes();
  // The configuration row's interval (0 without the row or below 0).
  std::uint32_t LerIntervalo();
  void ArmarTemporizador();
  void ExecutarCiclo();
  // The cycle's phases; returns early, with ciclo_.motivo, when skipped.
  void ExecutarFases();
  // After a cycle, run or skipped: the summary line (when it ran), the
  // status line, the metrics file.
  void FinalizarCiclo(std::chrono::steady_clock::time_point inicio);
  void GravarMetricas();
  // Takes the database's cycle lock for this cycle; false when the cycle must
  // be skipped (another process holds it, or it could not be tried).
  bool TravarCiclo(TTravaDoCiclo& trava);
  // Where the configuration row is written during the cycle (see
  // TTravaDoCiclo::SessaoDaConfiguracao).
  db::Session& SessaoDaConfiguracao();

  Opcoes opcoes_;
  Spool spool_;
  MainLoop& mainLoop_;
  TdmPrincipal& dmPrincipal_;
  LogFile log_;
  db::Session dblogin_;
  std::atomic<std::uint32_t> intervalo_{0};  // read by Status() on other threads
  std::atomic<bool> processando_{false};
  std::atomic<bool> pausado_{false};
  std::atomic<bool> conectado_{false};
  std::string falhaDeConexao_;  // why the start's connection failed
  // What the running (or the last) cycle did; main thread only.
  TResultadoDoCiclo ciclo_;
  bool emCiclo_ = false;
  TMetricasDoServico metricas_;  // main thread only
  bool metricasComFalha_ = false;
  mutable std::mutex statusMutex_;
  std::string statusDoCiclo_;  // LinhaDeStatus of the last cycle, under statusMutex_
  // Pause, continue and reload decide about the timer one at a time.
  std::mutex temporizadorMutex_;
  // The last cycle was skipped: another process held the database's cycle.
  std::atomic<bool> cicloIgnorado_{false};
  TTravaDoCiclo* trava_ = nullptr;  // the running cycle's lock
  ServiceTimer Timer1;              // last: its thread must stop before the rest goes
};

// Timer interval for a cycle interval: minutes x length of a minute, capped at
// the largest 32-bit count of milliseconds.
std::uint32_t IntervaloDoTemporizador(std::uint32_t minutos, std::uint32_t minutoMs);

}  // namespace vx
