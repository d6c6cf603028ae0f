#pragma once

// TdmLogin, the routine framework's database module: it runs the routine's
// statements and queries on its main session with the framework's error
// handling (the user is told through the translation component's dialogs),
// starts and ends transactions, locks and clones records, translates
// database errors into Portuguese messages, ends the routine when its
// session has been lost, keeps the framework's regional formats, can trace
// every statement to a file, and tells whether a web address answers.
//
// Used from the routine's user-interface thread only.
//
// Auto-commit is off, as on the ERP's Oracle session: the first
// data-changing statement the module runs outside a transaction (INSERT,
// UPDATE, DELETE, MERGE, a block or a call through ExecutarComandoSQL, the
// copies of ClonarRegistro, the locks of TravarRegistros) opens an implicit
// transaction that lasts until Commit or RollBack; reads never open one.
// The session itself keeps committing each statement outside a transaction:
// code that works it through db::Transaction (the desk's controller, the
// repositories) behaves as before while the module has nothing pending,
// and while it has, joins the module's transaction, so its own Commit
// commits nothing and the module's Commit or RollBack decides (on SQLite
// that open write transaction also holds the database's write lock, which
// other connections, the service's among them, wait for).
//
// Every operation the routine may go on after a failure (the QueryAbrir
// family, ExecutarComandoSQL) fails alone inside a transaction, which goes
// on, on every engine as on Oracle: on PostgreSQL it runs under a savepoint.

#include "vxframework/db/Query.h"
#include "vxframework/db/Savepoint.h"
#include "vxframework/db/Session.h"
#include "vxframework/db/StatementObserver.h"
#include "vxframework/dbmodule/DBExceptions.h"
#include "vxframework/dbmodule/MonitorSql.h"
#include "vxframework/dbmodule/TraducaoErros.h"
#include "vxframework/platform/Clock.h"
#include "vxframework/services/LogInformacoesEquipamento.h"
#include "vxframework/services/Tracer.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::db {
class DatabaseError;
class MemTable;
}  // namespace vx::db

namespace vx::framework {

class TVXLinguas;

namespace dmlogin_sql {

using Linhas = std::vector<std::string>;

// The engine's own id of the session: Oracle's SESSIONID, PostgreSQL's
// backend process id; SQLite has none (empty).
Linhas SessaoAtual(const db::Dialect& dialect);
// The rows of the filter locked without waiting; SQLite, which has no row
// locks, only reads them.
Linhas TravarRegistros(const db::Dialect& dialect, std::string_view campo, std::string_view tabela,
                       std::string_view filtro);
// The rows of one key (bound as :CHAVE), and the insert of a copy with one
// parameter per column, named as the column; a column marked in
// `textoVazio` gets the empty text '' instead (a bound empty text is NULL,
// as on Oracle, while a copy keeps the value the database holds).
Linhas ClonarSelect(std::string_view tabela, std::string_view campoChave);
Linhas ClonarInsert(std::string_view tabela, const std::vector<std::string>& colunas,
                    const std::vector<bool>& textoVazio = {});

}  // namespace dmlogin_sql

// What the module needs of the routine besides its session and dialogs.
struct TConfiguracaoDmLogin {
  std::filesystem::path DiretorioSpool;  // the saved scripts, the trace's settings and file
  int CodRotina = 0;                     // the running routine's code
  int CodMatricula = 0;                  // the logged user's registration number
  // The executable's file name; empty: the running program's.
  std::string NomeExecutavel;
  // Dates the trace's lines; none: the system clock.
  const Clock* Relogio = nullptr;
  // Starts a program (argv, the program first) without a shell and without
  // waiting for it; none: posix_spawnp, the child reaped in the background.
  std::function<void(const std::vector<std::string>&)> Executar;
  // Ends the process; none: at once, with exit code 0. A hook that returns
  // (a test's) makes FecharRotina throw EAbortSilencioso instead.
  std::function<void()> Encerrar;
  // Whether a debugger is attached; none: IsDebug().
  std::function<bool()> Depurando;
  // Describes the machine for the equipment log; none: this one.
  TLogInformacoesEquipamento::Coletor ColetarEquipamento;
};

class TdmLogin {
 public:
  // The step of the start-up trace around the equipment log.
  static constexpr std::string_view kPassoInformacoesEquipamento =
      "Coletando informações do equipamento";
  static constexpr std::string_view kArquivoTraceLogin = "LoginTrace.log";
  // How long isUrlValida waits for a connection, and for the whole answer.
  static constexpr std::chrono::seconds kEsperaConexaoUrl{10};
  static constexpr std::chrono::seconds kEsperaRespostaUrl{30};

  // Sets the framework's regional formats and the SQL trace up. Neither
  // the session nor the translation component is owned; both outlive the
  // module.
  TdmLogin(db::Session& dbLogin, TVXLinguas& linguas, TConfiguracaoDmLogin configuracao = {});
  // Rolls back a transaction the module opened that is still pending (a
  // line in the SQL trace and on stderr says so), switches the trace off and
  // waits for the equipment log's thread.
  ~TdmLogin();
  TdmLogin(const TdmLogin&) = delete;
  TdmLogin& operator=(const TdmLogin&) = delete;

  // The end of the routine's start: the equipment log on a thread of its
  // own (comandosConexao run first on its connection; coletar describes the
  // machine, none: the configuration's), then the start-up trace written to
  // "LoginTrace.log" in the spool folder (a failure there is not reported).
  void IniciarLogEquipamento(std::vector<std::string> comandosConexao = {},
                             TLogInformacoesEquipamento::Coletor coletar = {});
  // Waits for the equipment log's thread (at once when none runs).
  void AguardarLogEquipamento();

  db::Session& dbLogin() { return dbLogin_; }
  // The module's shared working query.
  db::Query& qryVXExec() { return qryVXExec_; }
  TVXLinguas& VXLinguas1() { return linguas_; }
  const TTracer& Tracer() const { return tracer_; }
  // The mapper of Oracle's error numbers, made on first use.
  IDataBaseExceptionsPtr DBExceptions();

  // ---- transactions ----

  // Ends an open transaction (committed when pCommit, else rolled back) and
  // starts one, which lasts until Commit or RollBack. A failure is shown
  // ("Erro ao iniciar nova transação:") and not raised.
  void IniciarTransacao(std::string_view pTituloTransacao, bool pCommit);
  // The statements "COMMIT" and "ROLLBACK" through ExecutarComandoSQL. A
  // transaction the engine aborted is never reported as committed: Commit
  // then rolls back and throws, naming the statement that failed first.
  void Commit();
  void RollBack();
  // A transaction the module opened (explicitly or implicitly) is open.
  bool TransacaoPendente() const;
  void NomearTransacao(std::string_view) {}

  // ---- statements ----

  // Runs one statement; a data-changing one outside a transaction opens the
  // implicit one. "COMMIT" and "ROLLBACK" end the session's transaction
  // (outside one they have nothing to do). Throws, "Não foi possível
  // executar a instrução : <statement> " CR <cause> (a db::DatabaseError
  // keeps its codes); the failed statement is undone alone and the
  // transaction goes on.
  bool ExecutarComandoSQL(std::string_view Instrucao);
  void ExecutarSQL(std::string_view ASQL) { ExecutarComandoSQL(ASQL); }
  // Runs the prepared statement in a transaction of its own (joining an
  // open one: then a failure undoes only this statement). A failure is
  // rolled back, shown ("Erro ao executar script!") and ends the operation
  // with EAbortSilencioso.
  void ExecutarSQL(db::Query& poOraSQL);
  // Opens the query: the query, open and owned by the module, when it has a
  // row; none otherwise (failures shown by QueryAbrir).
  db::Query* ExecutarSelect(std::string_view ASQL);
  // Opens the query with the framework's error handling; true when it has a
  // row. A failure saves the statement to "SCRIPT<routine>.sql" in the spool
  // folder and tells the user (a row lock as a warning; under a debugger
  // with the offer to open the file), closes the query and returns false,
  // or, with pbAbortar, throws EAbortSilencioso.
  bool QueryAbrir(db::Query& pQuery, bool bMsgQueryVazia = false, bool bAuditar = false,
                  bool pbAbortar = false);
  // True when the query yields no row, or fails.
  bool QueryIsEmpty(std::string_view SQL);
  // Closes the query and sets its SQL text aside / closes it and puts the
  // text set aside back (an empty text when none was).
  void QueryPreparar(db::Query& pQuery);
  void QueryRestaurar(db::Query& pQuery);
  // The first column of every row as text (a number with the regional
  // decimal separator, a date in the short date format); empty when the
  // query yields nothing or fails.
  std::vector<std::string> ListarPrimeiraColuna(std::string_view ASQL);
  // Open and not empty. Our data sets have no edit state: never editing.
  static bool DataSetPreenchido(const db::Query* poDataSet);
  static bool DataSetPreenchido(const db::MemTable* poDataSet);
  static bool DataSetEditando(const db::Query* poDataSet);
  static bool DataSetEditando(const db::MemTable* poDataSet);

  // ---- records ----

  // Locks the rows of the filter without waiting (SQLite: answers whether
  // they exist). The locks last until the transaction ends: outside one, a
  // transaction is started and kept while it holds rows, for Commit or
  // RollBack to end. Rows another session holds: the "Registro bloqueado!"
  // warning and false, at once; the open transaction goes on.
  bool TravarRegistros(std::string_view cTABELA, std::string_view cCAMPO, std::string_view cFILTRO);
  // Copies the rows of one key under a new key, in the caller's
  // transaction; the old key is bound, never quoted into the text. Throws
  // std::invalid_argument when the table or key column is not a plain
  // identifier; database errors are not caught.
  void ClonarRegistro(std::string_view Tabela, std::string_view CampoChave,
                      std::string_view NovaChave, std::string_view AntigaChave);

  // ---- errors ----

  static std::string TraduzirErro(std::string_view Erro) { return TraduzirErroTexto(Erro); }
  static std::string TraduzirErro(const db::DatabaseError& Erro) { return TraduzirErroBanco(Erro); }
  // The db layer's errors by their number, any other by its message.
  static std::string TraduzirErro(const std::exception& Erro);
  // The message box of an error that reached the routine's top: the
  // application's title, an error icon, the translated message and CR.
  void TratarErroAplicacao(const std::exception& Erro);

  // A lost session ("ORA-00028", "ORA-12571", "ORA-03113" in the text, or
  // the db layer's error numbers 28 and 3113 on any engine): the error
  // dialog, then FecharRotina; nothing for another error or in the one
  // exempt routine.
  void AvaliarETratarSessaoKilled(std::string_view vMessageOra);
  void AvaliarETratarSessaoKilled(const std::exception& erro);
  // Ends the process (through the hook of the configuration).
  [[noreturn]] void FecharRotina();

  // ---- the machine and the session ----

  // True when the address (with "http://" put before it when it names no
  // scheme) answers HTTP status 200, through the proxies of the
  // environment (http_proxy, https_proxy, no_proxy); redirects are followed.
  static bool isUrlValida(std::string_view Url);
  // True when a tracer (a debugger) is attached to the process.
  static bool IsDebug();
  // The same read from the text of /proc/<pid>/status.
  static bool DepuradorNoStatus(std::string_view status);
  // The engine's own id of the session, asked once: Oracle's SESSIONID,
  // PostgreSQL's backend process id; on SQLite, which has none, the process
  // id times 1000 plus this module's ordinal in the process (modulo 1000).
  // 0 when the query fails.
  double SessaoAtual();

  // ---- the SQL trace ----

  // The trace's file; empty when the routine has no trace settings file.
  const std::filesystem::path& NomeArquivoLOGSql() const { return fNomeArquivoLOGSql; }
  bool MonitoramentoAtivo() const { return monitorAtivo_; }
  // Appends one traced step to the trace's file.
  void EscreverArquivoLogDebug(db::StatementEvent pTipoLog, std::string_view pLog) const;

 private:
  class TObservador;

  void ConfiguracoesRegionais();
  // Auto-commit off: the first data-changing statement outside a
  // transaction opens one, which Commit or RollBack ends.
  void IniciarTransacaoImplicita();
  // A savepoint where a failed statement would take the transaction with it
  // (PostgreSQL, inside a transaction), made in `ponto`; none elsewhere.
  void PontoDeSalvamento(std::optional<db::Savepoint>& ponto);
  void MonitoramentoRotina();
  void DesligarMonitor();
  // The script step of QueryAbrir, with the message translated.
  void PassoScript(db::Query& query, std::string_view traduzida, int numeroOracle);
  // The lost-session dialog and the end of the routine, unless exempt.
  void TratarSessaoPerdida();
  // Runs `acao`; an error first goes through the lost-session rule.
  template <class Acao>
  decltype(auto) Vigiar(Acao&& acao);

  db::Session& dbLogin_;
  TVXLinguas& linguas_;
  TConfiguracaoDmLogin configuracao_;
  const Clock& relogio_;
  int ordinal_;
  double fSessaoAtual = 0;
  // The serial of the last transaction the module opened (0: none).
  std::uint64_t transacaoModulo_ = 0;
  std::filesystem::path fNomeArquivoLOGSql;
  bool monitorAtivo_ = false;
  IDataBaseExceptionsPtr fDBExceptions;
  TTracer tracer_;
  db::Query qryVXExec_;
  std::vector<std::unique_ptr<db::Query>> consultas_;  // ExecutarSelect's, open
  std::map<const db::Query*, std::vector<std::string>> textosGuardados_;
  std::unique_ptr<TObservador> observador_;
  std::unique_ptr<TLogInformacoesEquipamento> logEquipamento_;
};

}  // namespace vx::framework
