#include "service/VXSRV5914_Service_Atem.h"

#include "atm/AtemWebService.h"
#include "queue/AtemAverbacaoEnvioService.h"
#include "queue/AtemAverbacaoFiltroModel.h"
#include "queue/AtemAverbacaoFiltrosRepository.h"
#include "schema/AtemConfiguracaoRepository.h"
#include "service/AtemObjestosDoBancoDeDados.h"
#include "service/AtemServiceArquivoBancoDeDados.h"
#include "service/DmPrincipal.h"
#include "service/TravaDoCiclo.h"
#include "vxframework/db/Query.h"
#include "vxframework/db/Transaction.h"
#include "vxframework/platform/Journal.h"

#include <algorithm>
#include <iostream>
#include <limits>
#include <stdexcept>

namespace vx {

std::uint32_t IntervaloDoTemporizador(std::uint32_t minutos, std::uint32_t minutoMs) {
  const std::uint64_t ms = static_cast<std::uint64_t>(minutos) * minutoMs;
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(ms, std::numeric_limits<std::uint32_t>::max()));
}

TVXSRV5914_Service_Atem::TVXSRV5914_Service_Atem(Opcoes opcoes, MainLoop& mainLoop,
                                                 TdmPrincipal& dm, const Clock& clock)
    : opcoes_(std::move(opcoes)),
      spool_(opcoes_.spool),
      mainLoop_(mainLoop),
      dmPrincipal_(dm),
      log_([this](const DateTime& now) { return spool_.DailyLog(now); }, clock),
      Timer1([this] { Timer1Timer(); }) {
  dmPrincipal_.HTTPRIO1().Settings = opcoes_.http;
  // A certificate accepted although invalid is always on the record.
  dmPrincipal_.HTTPRIO1().OnWarning = [this](const std::string& aviso) { doSaveLogAviso(aviso); };
  doSaveLog("ServiceCreate");
}

TVXSRV5914_Service_Atem::~TVXSRV5914_Service_Atem() {
  Timer1.SetEnabled(false);
  try {
    doSaveLog("ServiceDestroy");
  } catch (const std::exception& e) {
    std::cerr << "vxsrv5914: " << e.what() << std::endl;
  }
}

void TVXSRV5914_Service_Atem::doSaveLog(std::string_view msg) const {
  if (!opcoes_.logOpcional) {
    log_.Write(msg);
    return;
  }
  try {
    log_.Write(msg);
  } catch (const std::exception& e) {
    std::cerr << "vxsrv5914: aviso: linha não gravada no log (" << e.what() << "): " << msg
              << std::endl;
  }
}

void TVXSRV5914_Service_Atem::doSaveLogDetalhado(std::string_view msg) const {
  log_.Write(msg);
}

void TVXSRV5914_Service_Atem::doSaveLogAviso(std::string_view msg) const {
  WriteToStderr(JournalPriority::Warning, msg, "vxsrv5914");
  doSaveLog(msg);
}

void TVXSRV5914_Service_Atem::doSaveLogFalha(std::string_view msg) const {
  WriteToStderr(JournalPriority::Error, msg, "vxsrv5914");
  doSaveLog(msg);
}

void TVXSRV5914_Service_Atem::doSaveLogErro(TFase fase, std::string_view msg) {
  metricas_.ContarErro(fase);
  if (emCiclo_) {
    ++ciclo_.erros[static_cast<std::size_t>(fase)];
  }
  WriteToStderr(JournalPriority::Error, msg, "vxsrv5914");
  doSaveLog(msg);
}

void TVXSRV5914_Service_Atem::ServiceBeforeInstall() {
  doSaveLog("ServiceBeforeInstall");
}
void TVXSRV5914_Service_Atem::ServiceAfterInstall() {
  doSaveLog("ServiceAfterInstall");
}
void TVXSRV5914_Service_Atem::ServiceBeforeUninstall() {
  doSaveLog("ServiceBeforeUninstall");
}
void TVXSRV5914_Service_Atem::ServiceAfterUninstall() {
  doSaveLog("ServiceAfterUninstall");
}

void TVXSRV5914_Service_Atem::ServiceStart() {
  processando_ = false;
  doSaveLog("ServiceStart");
  doSaveLog("Temporizado inativado");
  Timer1.SetEnabled(false);
  doSaveLog("Buscando confirações do banco de dados");
  try {
    ConectarBancoDeDados();
  } catch (const std::exception& e) {
    doSaveLogFalha(std::string("Não foi possível conectar nom banco de dados. ") + e.what());
    return;  // running, idle
  }
  doSaveLog("Buscando intervalo de sincronização");
  try {
    BuscarConfiguracoes();
  } catch (const std::exception& e) {
    // The start ends here; its reason goes to the daily log as well as to
    // the journal. Without a session the reason is the refused connection.
    const std::string motivo = dblogin_.Connected() || falhaDeConexao_.empty()
                                   ? std::string(e.what())
                                   : "sem conexão com o banco de dados: " + falhaDeConexao_;
    try {
      doSaveLog("Erro ao iniciar o serviço. Motivo: " + motivo);  // the host says it on stderr
    } catch (const std::exception&) {
      // The reason still reaches standard error.
    }
    throw std::runtime_error(motivo);
  }
  conectado_ = true;
  ArmarTemporizador();
  if (Timer1.Enabled()) {
    doSaveLog("Temporizado ativado");
  }
}

void TVXSRV5914_Service_Atem::ArmarTemporizador() {
  Timer1.SetInterval(IntervaloDoTemporizador(intervalo_.load(), opcoes_.minutoMs));
  Timer1.SetEnabled(intervalo_ != 0);
}

void TVXSRV5914_Service_Atem::ConectarBancoDeDados() {
  // Reading the settings file is not guarded: its error reaches the start.
  TAtemServiceArquivoBancoDeDados arquivo(spool_.SettingsFile());
  arquivo.ExigirServidor();
  if (arquivo.LegivelPorOutros()) {
    doSaveLogAviso("Aviso: o arquivo " + arquivo.Arquivo().string() +
                   " pode ser lido por outros usuários e guarda a senha do banco de dados;"
                   " restrinja-o ao usuário do serviço (chmod 600).");
  }
  try {
    if (dblogin_.Connected()) {
      dblogin_.Disconnect();
    }
    dblogin_.Connect(arquivo.Servidor(), arquivo.Usuario(), arquivo.Senha());
    falhaDeConexao_.clear();
  } catch (const std::exception& e) {
    falhaDeConexao_ = e.what();  // without the password: the session scrubs it
    doSaveLogFalha(
        std::string("Mensagem para o usuário: Erro ao tentar conectar no banco de dados.\r"
                    "Mensagem para o desenvolvedor: ") +
        e.what());
  }
}

// A fresh Connect rather than SOCI's reconnect(): the settings file may have
// changed since the start, and a new session gets the engine settings that
// Connect applies (SQLite's busy timeout) again.
bool TVXSRV5914_Service_Atem::ReconectarBancoDeDados() {
  if (dblogin_.Alive()) {
    return true;
  }
  try {
    dblogin_.Disconnect();
    TAtemServiceArquivoBancoDeDados arquivo(spool_.SettingsFile());
    arquivo.ExigirServidor();
    dblogin_.Connect(arquivo.Servidor(), arquivo.Usuario(), arquivo.Senha());
  } catch (const std::exception& e) {
    doSaveLogErro(TFase::Reconexao,
                  std::string("Erro ao reconectar no banco de dados. Motivo: ") + e.what());
    return false;
  }
  doSaveLog("Conexão com o banco de dados restabelecida");
  return true;
}

void TVXSRV5914_Service_Atem::BuscarConfiguracoes() {
  intervalo_ = 0;
  intervalo_ = LerIntervalo();
}

std::string TVXSRV5914_Service_Atem::SqlIntervalo(const db::Dialect& dialect) {
  return "SELECT " + dialect.Nvl("INTERVALOSINCRONISMO", "0") +
         " AS INTERVALOSINCRONISMO FROM VXINTEGRACAOATEMCONFIG WHERE ID = 1";
}

std::uint32_t TVXSRV5914_Service_Atem::LerIntervalo() {
  db::Query q(dblogin_);
  q.SQL().Add(SqlIntervalo(dblogin_.dialect()));
  q.Open();
  if (q.IsEmpty()) {
    return 0;
  }
  // A negative interval counts as 0 (idle); one beyond 32 bits is capped.
  const std::int64_t minutos = q.FieldByName("INTERVALOSINCRONISMO").AsInteger();
  return static_cast<std::uint32_t>(
      std::clamp<std::int64_t>(minutos, 0, std::numeric_limits<std::uint32_t>::max()));
}

void TVXSRV5914_Service_Atem::ServiceExecute() {
  doSaveLog("ServiceExecute");
}

void TVXSRV5914_Service_Atem::ServiceStop() {
  doSaveLog("ServiceStop");
  Timer1.SetEnabled(false);
}

void TVXSRV5914_Service_Atem::ServicePause() {
  doSaveLog("ServicePause");
  std::lock_guard lock(temporizadorMutex_);
  Timer1.SetEnabled(false);
  pausado_ = true;
}

void TVXSRV5914_Service_Atem::ServiceContinue() {
  doSaveLog("ServiceContinue");
  std::lock_guard lock(temporizadorMutex_);
  pausado_ = false;
  // Continuing re-arms the timer as the start (or the last reload) left it:
  // only with a session and an interval.
  if (conectado_) {
    ArmarTemporizador();
  }
}

void TVXSRV5914_Service_Atem::ServiceReload() {
  // A session lost since the start (or never made) is connected first, with
  // the settings file read again.
  if (!ReconectarBancoDeDados()) {
    GravarMetricas();
    return;
  }
  const bool primeiraLeitura = !conectado_;
  const std::uint32_t anterior = intervalo_;
  std::uint32_t novo = 0;
  try {
    novo = LerIntervalo();
  } catch (const std::exception& e) {
    doSaveLogErro(TFase::Configuracao,
                  std::string("Erro ao reler a configuração. Motivo: ") + e.what());
    GravarMetricas();
    return;
  }
  std::string efeito;
  {
    std::lock_guard lock(temporizadorMutex_);
    intervalo_ = novo;
    conectado_ = true;
    if (novo != anterior || primeiraLeitura) {
      if (pausado_) {
        efeito = "temporizador armado ao continuar";
      } else {
        ArmarTemporizador();  // a full new interval from now
        efeito = novo == 0 ? "temporizador inativado" : "temporizador rearmado";
      }
    }
  }
  if (efeito.empty()) {
    doSaveLog("Configuração relida: intervalo de sincronização inalterado, " +
              std::to_string(novo) + " minuto(s)");
  } else {
    doSaveLog("Configuração relida: intervalo de sincronização alterado de " +
              std::to_string(anterior) + " para " + std::to_string(novo) + " minuto(s), " + efeito);
  }
  GravarMetricas();
  StatusChanged();
}

void TVXSRV5914_Service_Atem::ServiceShutdown() {
  doSaveLog("ServiceShutdown");
  Timer1.SetEnabled(false);
}

std::string TVXSRV5914_Service_Atem::Status() const {
  std::string estado;
  if (pausado_) {
    estado = "Pausado";
  } else if (!conectado_) {
    estado = "Inativo: sem conexão com o banco de dados (veja o log em " +
             spool_.Folder().string() + ")";
  } else if (intervalo_ == 0) {
    estado = "Inativo: intervalo de sincronização 0";
  } else {
    estado = "Ativo: um ciclo a cada " + std::to_string(intervalo_) + " minuto(s)";
  }
  std::lock_guard lock(statusMutex_);
  return statusDoCiclo_.empty() ? estado : estado + "; " + statusDoCiclo_;
}

void TVXSRV5914_Service_Atem::Timer1Timer() {
  try {
    doSaveLogDetalhado("04 Principal => if not processando then Processar;");
    bool livre = false;
    if (processando_.compare_exchange_strong(livre, true)) {
      mainLoop_.Post([this] { ExecutarCiclo(); });
    }
  } catch (const std::exception& e) {
    std::cerr << "vxsrv5914: " << e.what() << std::endl;
  }
}

void TVXSRV5914_Service_Atem::ExecutarCiclo() {
  try {
    Processar();
  } catch (const std::exception& e) {
    // Only an unguarded log write gets here; the timer keeps running.
    std::cerr << "vxsrv5914: " << e.what() << std::endl;
  }
}

int TVXSRV5914_Service_Atem::RunOnce() {
  Timer1.SetEnabled(false);
  if (!conectado_) {
    return 1;
  }
  bool livre = false;
  if (!processando_.compare_exchange_strong(livre, true)) {
    return 1;
  }
  try {
    Processar();
  } catch (const std::exception& e) {
    std::cerr << "vxsrv5914: " << e.what() << std::endl;
    return 2;
  }
  if (cicloIgnorado_) {
    return 3;  // another process was running the database's cycle
  }
  return ciclo_.Erros() > 0 ? 2 : 0;
}

void TVXSRV5914_Service_Atem::Processar() {
  processando_ = true;
  struct Guarda {
    std::atomic<bool>& flag;
    ~Guarda() { flag = false; }
  } guarda{processando_};
  cicloIgnorado_ = false;
  ciclo_ = TResultadoDoCiclo{};
  const auto inicio = std::chrono::steady_clock::now();
  {
    emCiclo_ = true;
    struct EmCiclo {
      bool& flag;
      ~EmCiclo() { flag = false; }
    } emCiclo{emCiclo_};
    ExecutarFases();
  }
  FinalizarCiclo(inicio);
}

void TVXSRV5914_Service_Atem::ExecutarFases() {
  if (!ReconectarBancoDeDados()) {
    ciclo_.motivo = "sem conexão com o banco de dados";
    return;
  }

  // One cycle at a time per database, whichever process or host runs it,
  // from phase 1 to the end of phase 3.
  TTravaDoCiclo trava(dblogin_);
  if (!TravarCiclo(trava)) {
    return;
  }
  trava_ = &trava;
  ciclo_.executado = true;
  struct TravaAtual {
    TTravaDoCiclo*& trava;
    ~TravaAtual() { trava = nullptr; }
  } travaAtual{trava_};

  doSaveLog("Criando objetos do banco de dados");
  try {
    doSaveLogDetalhado("01 Principal => CriarObjetosDoBancoDeDados;");
    CriarObjetosDoBancoDeDados();
  } catch (const std::exception& e) {
    doSaveLogErro(TFase::Objetos,
                  std::string("Erro ao criar objetos do banco de dados. Motivo: ") + e.what());
  }

  if (trava.situacao() == TTravaDoCiclo::Situacao::SemLinha) {
    // Oracle's lock is the configuration row: phase 1 may just have made its
    // table, but the row is the ERP's to write. Without it the pass could
    // send nothing (it reads the row first), so nothing is lost by leaving
    // phases 2 and 3 to a cycle that can hold the lock.
    if (!TravarCiclo(trava)) {
      ciclo_.executado = false;
      return;
    }
    if (trava.situacao() == TTravaDoCiclo::Situacao::SemLinha) {
      ciclo_.executado = false;
      ciclo_.motivo = "sem a configuração da integração (VXINTEGRACAOATEMCONFIG, ID 1)";
      doSaveLog(
          "Sem a configuração da integração (VXINTEGRACAOATEMCONFIG, ID 1), que trava o ciclo "
          "neste banco de dados: envio para fila e processamento da fila não executados");
      return;
    }
  }

  doSaveLog("Envio de dados para fila iniciado");
  try {
    doSaveLogDetalhado("02 Principal => EnviarDadosParaFila;");
    EnviarDadosParaFila();
    doSaveLogDetalhado("02.01 Principal => EnviarDadosParaFila;");
    doSaveLog("Envio de dados para fila finalizado");
  } catch (const std::exception& e) {
    doSaveLogErro(TFase::EnvioParaFila,
                  std::string("Erro ao enviar dados para fila. Motivo: ") + e.what());
  }

  doSaveLog("Processamento da fila iniciada");
  try {
    doSaveLogDetalhado("03 Principal => ProcessarFila;");
    ProcessarFila();
    doSaveLogDetalhado("03.01 Principal => ProcessarFila;");
    doSaveLog("Processamento da fila finalizada");
  } catch (const std::exception& e) {
    doSaveLogErro(TFase::ProcessamentoDaFila,
                  std::string("Erro ao processar fila. Motivo: ") + e.what());
  }

  try {
    trava.Liberar();
  } catch (const std::exception& e) {
    doSaveLogErro(TFase::Trava,
                  std::string("Erro ao liberar a trava do ciclo. Motivo: ") + e.what());
  }
}

void TVXSRV5914_Service_Atem::FinalizarCiclo(std::chrono::steady_clock::time_point inicio) {
  ciclo_.duracao = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
  ciclo_.fim = log_.clock().Now();
  ciclo_.fimUnix = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  {
    std::lock_guard lock(statusMutex_);
    statusDoCiclo_ = LinhaDeStatus(ciclo_);
  }
  metricas_.Registrar(ciclo_);
  GravarMetricas();
  StatusChanged();
  // A skipped cycle has said why in its own line; one that ran sums up.
  if (ciclo_.executado) {
    doSaveLog(LinhaDeResumo(ciclo_));
  }
}

// A metrics file that cannot be written costs one warning line, and one more
// once it can be written again, not one per cycle.
void TVXSRV5914_Service_Atem::GravarMetricas() {
  if (opcoes_.arquivoMetricas.empty()) {
    return;
  }
  try {
    metricas_.Gravar(opcoes_.arquivoMetricas);
  } catch (const std::exception& e) {
    if (!metricasComFalha_) {
      metricasComFalha_ = true;
      doSaveLogAviso(std::string("Aviso: arquivo de métricas não gravado. Motivo: ") + e.what());
    }
    return;
  }
  if (metricasComFalha_) {
    metricasComFalha_ = false;
    doSaveLog("Arquivo de métricas gravado novamente: " + opcoes_.arquivoMetricas.string());
  }
}

bool TVXSRV5914_Service_Atem::TravarCiclo(TTravaDoCiclo& trava) {
  try {
    if (trava.Tentar() != TTravaDoCiclo::Situacao::Ocupada) {
      return true;
    }
  } catch (const std::exception& e) {
    // Without knowing whether another process works the queue, none of the
    // cycle's work is safe.
    doSaveLogErro(TFase::Trava, std::string("Erro ao travar o ciclo. Motivo: ") + e.what());
    ciclo_.motivo = "não foi possível travar o ciclo";
    return false;
  }
  cicloIgnorado_ = true;
  ciclo_.motivo = "outro processo está processando este banco de dados" +
                  (trava.Detentor().empty() ? std::string() : " (" + trava.Detentor() + ")");
  doSaveLog("Ciclo não executado: outro processo está processando este banco de dados" +
            (trava.Detentor().empty() ? std::string() : " (" + trava.Detentor() + ")"));
  return false;
}

db::Session& TVXSRV5914_Service_Atem::SessaoDaConfiguracao() {
  return trava_ != nullptr ? trava_->SessaoDaConfiguracao() : dblogin_;
}

void TVXSRV5914_Service_Atem::CriarObjetosDoBancoDeDados() {
  TAtemObjestosDoBancoDeDados objetos(dblogin_);
}

void TVXSRV5914_Service_Atem::EnviarDadosParaFila() {
  std::unique_ptr<TAtemAverbacaoFiltroModel> filtro;
  {
    TAtemAverbacaoFiltrosRepository filtrosRepository(dblogin_);
    try {
      doSaveLogDetalhado("09 Principal => servico.EnviarParaFila");
      filtro = filtrosRepository.Buscar();
      doSaveLogDetalhado("09.01 Principal => servico.EnviarParaFila");
    } catch (const std::exception& e) {
      doSaveLogErro(
          TFase::EnvioParaFila,
          std::string("Erro ao buscar informações dos filtros salvos. Motivo: ") + e.what());
      filtro.reset();
    }
  }
  if (!filtro) {
    doSaveLog("Não há filtros salvos.");
    return;
  }
  filtro->SetSincronizar(true);
  TAtemAverbacaoEnvioService servico(*filtro, dblogin_, nullptr, spool_.EnqueueTrace());
  try {
    doSaveLogDetalhado("10 Principal => servico.EnviarParaFila");
    servico.EnviarParaFila();
    ciclo_.envio = servico.Resultado();
    doSaveLogDetalhado("10.1 Principal => servico.EnviarParaFila");
  } catch (const std::exception& e) {
    ciclo_.envio = servico.Resultado();
    doSaveLogErro(TFase::EnvioParaFila,
                  std::string("Erro ao enviar dados para fila. Motivo: ") + e.what());
  }
}

// Each queue item's outcome is committed as soon as the item is done (the
// pass does that), so an endorsement AT&M has made is never rolled back by a
// later item's failure. The last-synchronisation date moves, in its own
// commit, only when the whole pass succeeded. A failed pass is passed on and
// so logged by the cycle.
void TVXSRV5914_Service_Atem::ProcessarFila() {
  TAtemWebService proc(dblogin_, &dmPrincipal_.HTTPRIO1(), nullptr, dmPrincipal_);
  // An item's error that does not end the pass is a cycle error all the same.
  proc.SetRegistroDeErro(
      [this](const std::string& mensagem) { doSaveLogErro(TFase::ProcessamentoDaFila, mensagem); });
  TAtemAverbacaoFiltroModel filtro;
  filtro.SetNumCarInicial(0);
  filtro.SetNumCarFinal(9999999999.0);
  try {
    proc.Processar(filtro);
  } catch (const std::exception& e) {
    ciclo_.fila = proc.Resultado();
    throw std::runtime_error(std::string("proc.Processar; >> ") + e.what());
  }
  ciclo_.fila = proc.Resultado();
  // On Oracle the configuration row is the cycle's lock, held by a session of
  // its own: written there, it is committed when the lock is released.
  db::Session& sessaoConfig = SessaoDaConfiguracao();
  db::Transaction transacao(sessaoConfig);
  try {
    TAtemConfiguracaoRepository config(sessaoConfig);
    config.Sincronizar();
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("config.Sincronizar; >> ") + e.what());
  }
  transacao.Commit();
}

}  // namespace vx
