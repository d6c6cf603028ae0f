/*
 * Implements TdmLogin, which runs a routine's statements and queries on one session, tracks the
 * transactions it opens, locks and copies rows, turns failures into dialogs and ends the routine
 * when the session is lost. Every database call goes through Vigiar, which sends any
 * std::exception through the lost-session check before it reaches the caller's own handling. Each
 * caller then shows a message, rethrows, or wraps the error. A transaction the module starts is
 * recorded by the session's serial in transacaoModulo_, so TransacaoPendente and the destructor
 * act only on that one. On PostgreSQL, statements inside a transaction run under a savepoint so
 * that a failure undoes only that statement. The constructor sets the regional formats and, when
 * the spool folder's settings file asks for it, attaches an observer that appends every statement
 * to the trace file.
 */
#include "vxframework/dbmodule/DmLogin.h"

#include "vxframework/db/DatabaseError.h"
#include "vxframework/db/Dialect.h"
#include "vxframework/db/MemTable.h"
#include "vxframework/db/Savepoint.h"
#include "vxframework/db/Transaction.h"
#include "vxframework/platform/Text.h"
#include "vxframework/platform/TextFile.h"
#include "vxframework/services/VXDialogos.h"
#include "vxframework/services/VXFormatacao.h"
#include "vxframework/services/VXLinguas.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <variant>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The process environment, handed to posix_spawnp so the child inherits it.
extern char** environ;

namespace vx::framework {

namespace dmlogin_sql {

// One query line per engine; the empty vector for SQLite makes TdmLogin::SessaoAtual fall back to
// the process id.
Linhas SessaoAtual(const db::Dialect& dialect) {
  switch (dialect.kind()) {
    case db::Dialect::Kind::Oracle:
      return {"select SYS_CONTEXT('USERENV','SESSIONID') as numero from dual"};
    case db::Dialect::Kind::PostgreSql:
      return {"select pg_backend_pid() as numero"};
    case db::Dialect::Kind::Sqlite:
      break;
  }
  return {};
}

// Table, field and filter are pasted in as given. Example: campo "ID", tabela "PEDIDO", filtro "ID
// = 5" gives "SELECT ID", "  FROM PEDIDO", " WHERE ID = 5", and on Oracle or PostgreSQL also "
// FOR UPDATE NOWAIT".
Linhas TravarRegistros(const db::Dialect& dialect, std::string_view campo, std::string_view tabela,
                       std::string_view filtro) {
  Linhas linhas = {"SELECT " + std::string(campo), "  FROM " + std::string(tabela),
                   " WHERE " + std::string(filtro)};
  // NOWAIT makes a row held by another session fail at once instead of blocking the routine.
  if (!dialect.IsSqlite()) {
    linhas.push_back("   FOR UPDATE NOWAIT");
  }
  return linhas;
}

// The key value is bound as :CHAVE; only the table and key column names enter the text, and
// ClonarRegistro checks both first.
Linhas ClonarSelect(std::string_view tabela, std::string_view campoChave) {
  return {"SELECT * ", "  FROM " + std::string(tabela),
          " WHERE " + std::string(campoChave) + " = :CHAVE"};
}

// Example: colunas {A,B,C} and textoVazio {false,true} give "INSERT INTO T (A,B,C ) VALUES (
// :A,'',:C)". Any column past the end of a shorter textoVazio stays a parameter.
Linhas ClonarInsert(std::string_view tabela, const std::vector<std::string>& colunas,
                    const std::vector<bool>& textoVazio) {
  std::string nomes;
  std::string parametros;
  for (std::size_t i = 0; i < colunas.size(); ++i) {
    if (i > 0) {
      nomes += ",";
      parametros += ",";
    }
    nomes += colunas[i];
    parametros += i < textoVazio.size() && textoVazio[i] ? "''" : ":" + colunas[i];
  }
  return {"INSERT INTO " + std::string(tabela) + " (" + nomes + " ) VALUES ( " + parametros + ")"};
}

}  // namespace dmlogin_sql

namespace {

// A bare CR separates the lines of the module's dialog texts.
constexpr std::string_view kCR = "\r";

// A process-wide count of the modules constructed. Each module takes the next value as its
// ordinal, which SessaoAtual uses on SQLite.
std::atomic<int> gModulos{0};

// Throws before any SQL is built, so a name that fails IsPlainName never reaches the statement
// text.
void ExigirIdentificador(std::string_view papel, std::string_view nome) {
  if (!db::Dialect::IsPlainName(nome)) {
    throw std::invalid_argument("TdmLogin.ClonarRegistro: " + std::string(papel) + " '" +
                                std::string(nome) +
                                "' não é um identificador simples (letras, dígitos, _ e $, sem "
                                "começar por dígito)");
  }
}

// The running program's file name.
std::string ExecutavelDoProcesso() {
  // A link that cannot be read yields an empty name.
  std::error_code erro;
  const auto caminho = std::filesystem::read_symlink("/proc/self/exe", erro);
  return erro ? std::string() : caminho.filename().string();
}

// Starts a program without a shell; the child is reaped on a thread of its
// own, so that it never lingers as a zombie.
void ExecutarSemEsperar(const std::vector<std::string>& argumentos) {
  // An empty argument list starts nothing.
  if (argumentos.empty()) {
    return;
  }
  std::vector<char*> argv;
  for (const std::string& argumento : argumentos) {
    // posix_spawnp takes non-const pointers. The strings belong to the caller's vector, which
    // outlives the call.
    argv.push_back(const_cast<char*>(argumento.c_str()));
  }
  // The argument array must end with a null pointer.
  argv.push_back(nullptr);
  pid_t pid = 0;
  // A failure to spawn is silent; no reaper thread is started.
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    return;
  }
  // The pid is captured by value. waitpid is retried only on EINTR, and any other error ends the
  // thread.
  std::thread([pid] {
    int estado = 0;
    while (::waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

// _Exit runs no atexit handlers or destructors and flushes no streams, so every C stream is
// flushed first. The exit code is always 0.
[[noreturn]] void EncerrarProcesso() {
  std::fflush(nullptr);
  std::_Exit(0);
}

// A first column's value as the routine's text: numbers and dates in the
// regional formats in force.
std::string ComoTexto(const db::Field& campo) {
  // A double becomes TParametroMsg's text and a DateTime the short date. A value at 14:05:09 gets
  // " 14:05:09" appended, while one at 00:00:00 gives the date alone. Any other value uses
  // AsString.
  const db::Value& valor = campo.AsValue();
  if (const auto* real = std::get_if<double>(&valor)) {
    return TParametroMsg(*real).Texto();
  }
  if (const auto* data = std::get_if<DateTime>(&valor)) {
    std::string texto = FormatarDataCurta(*data);
    if (data->hour != 0 || data->minute != 0 || data->second != 0) {
      texto += fmt::format(" {:02}:{:02}:{:02}", data->hour, data->minute, data->second);
    }
    return texto;
  }
  return campo.AsString();
}

// "COMMIT" or "ROLLBACK" (any letter case, blanks and a ";" around it).
enum class TComandoTransacao { Nenhum, Commit, Rollback };
// Example: "  commit ; " trims to "commit ;", loses the ';', trims again to "commit" and gives
// Commit. "COMMIT WORK" gives Nenhum and runs as an ordinary statement.
TComandoTransacao ComandoTransacao(std::string_view instrucao) {
  std::string_view texto = TrimBlanks(instrucao);
  if (!texto.empty() && texto.back() == ';') {
    texto = TrimBlanks(texto.substr(0, texto.size() - 1));
  }
  if (SameIgnoringCase(texto, "COMMIT")) {
    return TComandoTransacao::Commit;
  }
  if (SameIgnoringCase(texto, "ROLLBACK")) {
    return TComandoTransacao::Rollback;
  }
  return TComandoTransacao::Nenhum;
}

// Whether a statement changes data (and so joins, or starts, the module's
// transaction): INSERT, UPDATE, DELETE, MERGE, SQLite's REPLACE, and
// PL/SQL blocks and calls, which may. Reads (SELECT, WITH ...) and
// definitions (CREATE, ALTER, DROP ...) do not start it.
bool MudaDados(std::string_view instrucao) {
  // Leading parentheses are skipped, and the run of ASCII letters after them is the keyword.
  // "(update t set ...)" gives "update", which is true. "WITH x AS ..." gives "WITH", which is
  // false. An empty statement gives an empty word, also false.
  std::string_view texto = TrimBlanks(instrucao);
  while (!texto.empty() && texto.front() == '(') {
    texto = TrimBlanks(texto.substr(1));
  }
  std::size_t fim = 0;
  while (fim < texto.size() &&
         ((texto[fim] >= 'A' && texto[fim] <= 'Z') || (texto[fim] >= 'a' && texto[fim] <= 'z'))) {
    ++fim;
  }
  const std::string_view palavra = texto.substr(0, fim);
  for (const std::string_view dml :
       {"INSERT", "UPDATE", "DELETE", "MERGE", "REPLACE", "BEGIN", "DECLARE", "CALL"}) {
    if (SameIgnoringCase(palavra, dml)) {
      return true;
    }
  }
  return false;
}

// The one button of the module's own message boxes.
TBotaoDialogo BotaoOk() {
  TBotaoDialogo botao;
  botao.Tipo = TMsgDlgBtn::mbOK;
  botao.Caption = "OK";
  botao.Padrao = true;
  return botao;
}

// A libcurl write callback. Returning the full byte count tells curl every byte was taken, so the
// body is dropped without aborting the transfer.
size_t DescartarCorpo(char*, size_t tamanho, size_t quantidade, void*) {
  return tamanho * quantidade;
}

// Constructed once, through the function-local static in isUrlValida, so curl_global_init runs
// before the first handle is made.
struct TCurlGlobal {
  TCurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// Deleter for the unique_ptr that owns the easy handle.
struct TFecharCurl {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

}  // namespace

// The SQL trace's observer of the session.
class TdmLogin::TObservador : public db::StatementObserver {
 public:
  // Holds a reference to the module that owns it. The destructor detaches it from the session
  // before the module's members go away.
  explicit TObservador(const TdmLogin& modulo) : modulo_(modulo) {}
  // Forwards each statement event the session reports to the trace file.
  void OnStatement(db::StatementEvent kind, std::string_view text) override {
    modulo_.EscreverArquivoLogDebug(kind, text);
  }

 private:
  const TdmLogin& modulo_;
};

// Members initialise in declaration order, so configuracao_ is already moved in when relogio_
// reads its clock. Each module takes the next value of gModulos as its ordinal.
TdmLogin::TdmLogin(db::Session& dbLogin, TVXLinguas& linguas, TConfiguracaoDmLogin configuracao)
    : dbLogin_(dbLogin),
      linguas_(linguas),
      configuracao_(std::move(configuracao)),
      relogio_(configuracao_.Relogio ? *configuracao_.Relogio : Clock::System()),
      ordinal_(++gModulos),
      qryVXExec_(dbLogin) {
  // Filled before MonitoramentoRotina, which uses the executable's name to locate the trace files.
  if (configuracao_.NomeExecutavel.empty()) {
    configuracao_.NomeExecutavel = ExecutavelDoProcesso();
  }
  // Each set-up step is bracketed in the start-up trace that IniciarLogEquipamento later writes
  // out.
  tracer_.Iniciar("Configurações regionais");
  ConfiguracoesRegionais();
  tracer_.Finalizar("Configurações regionais");
  tracer_.Iniciar("Monitoramento da rotina");
  MonitoramentoRotina();
  tracer_.Finalizar("Monitoramento da rotina");
}

TdmLogin::~TdmLogin() {
  // Work the routine never committed is not kept: the transaction the
  // module opened is rolled back, and the trace says so.
  try {
    // Only the transaction whose serial the module recorded is rolled back. One opened by other
    // code is left to its owner.
    if (TransacaoPendente()) {
      const std::string aviso =
          "TdmLogin: transação pendente desfeita (ROLLBACK) ao liberar o módulo de dados";
      EscreverArquivoLogDebug(db::StatementEvent::Transaction, aviso);
      std::fprintf(stderr, "%s\n", aviso.c_str());
      dbLogin_.Rollback();
    }
  } catch (...) {
    // A lost connection has taken the transaction with it.
  }
  // Detaches the observer before the members are destroyed, so the session does not call into a
  // destroyed object.
  DesligarMonitor();
  logEquipamento_.reset();  // waits for its thread
}

// The serial check keeps the module from claiming a transaction opened by other code after its own
// one ended, even while a transaction is open.
bool TdmLogin::TransacaoPendente() const {
  return transacaoModulo_ != 0 && dbLogin_.InTransaction() &&
         dbLogin_.TransactionSerial() == transacaoModulo_;
}

void TdmLogin::PontoDeSalvamento(std::optional<db::Savepoint>& ponto) {
  // Oracle and SQLite undo a failed statement alone; PostgreSQL aborts the
  // whole transaction unless the statement runs under a savepoint.
  if (dbLogin_.InTransaction() && dbLogin_.dialect().IsPostgreSql()) {
    // The caller releases the savepoint once the statement succeeds.
    ponto.emplace(dbLogin_);
  }
}

// A transaction that is already open, whoever started it, is joined, and transacaoModulo_ keeps
// its value.
void TdmLogin::IniciarTransacaoImplicita() {
  if (!dbLogin_.InTransaction()) {
    dbLogin_.StartTransaction();
    transacaoModulo_ = dbLogin_.TransactionSerial();
  }
}

void TdmLogin::IniciarLogEquipamento(std::vector<std::string> comandosConexao,
                                     TLogInformacoesEquipamento::Coletor coletar) {
  // The equipment log is made only once. A later call keeps the running one and ignores its
  // arguments.
  tracer_.Iniciar(kPassoInformacoesEquipamento);
  if (!logEquipamento_) {
    if (!coletar) {
      coletar = configuracao_.ColetarEquipamento;
    }
    logEquipamento_ = std::make_unique<TLogInformacoesEquipamento>(dbLogin_, std::move(coletar),
                                                                   std::move(comandosConexao));
  }
  tracer_.Finalizar(kPassoInformacoesEquipamento);
  try {
    // The report is written after Finalizar, so it includes this step.
    tracer_.GerarRelatorio(configuracao_.DiretorioSpool / std::string(kArquivoTraceLogin));
  } catch (const std::exception&) {
    // The start-up trace is for the support team: a spool folder it cannot
    // write to does not stop the routine.
  }
}

void TdmLogin::AguardarLogEquipamento() {
  if (logEquipamento_) {
    logEquipamento_->Aguardar();
  }
}

IDataBaseExceptionsPtr TdmLogin::DBExceptions() {
  // Made on first call, and always with the Oracle mapping whatever the session's dialect.
  if (!fDBExceptions) {
    fDBExceptions = TDBExceptionsFactory::create(TDatabaseSupport::dsOracle);
  }
  return fDBExceptions;
}

void TdmLogin::ConfiguracoesRegionais() {
  // Fixed formats. They are applied at construction and again at the end of ClonarRegistro.
  TFormatoRegional formato;
  formato.SeparadorMilhar = '.';
  formato.SeparadorDecimal = ',';
  formato.DataCurta = "dd/MM/yyyy";
  SetFormatoRegional(formato);
}

// ---- errors ----

template <class Acao>
decltype(auto) TdmLogin::Vigiar(Acao&& acao) {
  // EAbortSilencioso passes untouched, so a deliberate abort is not examined again. Any other
  // std::exception goes through the lost-session rule, which may end the process, and is then
  // rethrown as it was. Exceptions outside std::exception pass through unchecked.
  try {
    return acao();
  } catch (const EAbortSilencioso&) {
    throw;
  } catch (const std::exception& e) {
    AvaliarETratarSessaoKilled(e);
    throw;
  }
}

std::string TdmLogin::TraduzirErro(const std::exception& Erro) {
  // A db::DatabaseError is translated by its number; anything else by its message text.
  if (const auto* banco = dynamic_cast<const db::DatabaseError*>(&Erro)) {
    return TraduzirErroBanco(*banco);
  }
  return TraduzirErroTexto(Erro.what());
}

void TdmLogin::TratarErroAplicacao(const std::exception& Erro) {
  TDialogo dialogo;
  dialogo.Tipo = TMsgDlgType::mtError;
  dialogo.Titulo = InfoAplicacao().Titulo;
  // The translated message ends with a CR.
  dialogo.Texto = TraduzirErro(Erro) + std::string(kCR);
  dialogo.Botoes.push_back(BotaoOk());
  dialogo.BotaoPadrao = TMsgDlgBtn::mbOK;
  linguas_.Dialogos().Mostrar(dialogo);
}

// Each text is searched for anywhere in the message.
void TdmLogin::AvaliarETratarSessaoKilled(std::string_view vMessageOra) {
  if (vMessageOra.find("ORA-00028") != std::string_view::npos ||
      vMessageOra.find("ORA-12571") != std::string_view::npos ||
      vMessageOra.find("ORA-03113") != std::string_view::npos) {
    TratarSessaoPerdida();
  }
}

void TdmLogin::AvaliarETratarSessaoKilled(const std::exception& erro) {
  if (const auto* banco = dynamic_cast<const db::DatabaseError*>(&erro)) {
    // The error numbers are checked first, on any engine. A DatabaseError with another number
    // still falls through to the message-text check below.
    if (banco->OracleNumber() == 28 || banco->OracleNumber() == 3113) {
      TratarSessaoPerdida();
      return;
    }
  }
  AvaliarETratarSessaoKilled(std::string_view(erro.what()));
}

void TdmLogin::TratarSessaoPerdida() {
  // In the exempt routine nothing is shown, and the caller's rethrow carries on.
  if (configuracao_.CodRotina == kRotinaIsentaSessaoPerdida) {
    return;
  }
  linguas_.Erro(
      "A comunicação com o servidor foi perdida ou finalizada manualmente pelo administrador!" +
      std::string(kCR) + "A rotina será fechada.");
  FecharRotina();
}

void TdmLogin::FecharRotina() {
  // When a hook is set it runs, and if it returns, EAbortSilencioso unwinds the caller so that
  // [[noreturn]] still holds. Without a hook the process exits at once.
  if (configuracao_.Encerrar) {
    configuracao_.Encerrar();
    throw EAbortSilencioso();
  }
  EncerrarProcesso();
}

// ---- transactions ----

void TdmLogin::IniciarTransacao(std::string_view, bool pCommit) {
  // pCommit decides the fate of any open transaction, whoever opened it, and the new one is
  // recorded as the module's. The title is ignored. Errors are shown, not raised; only an abort
  // propagates.
  try {
    Vigiar([&] {
      if (dbLogin_.InTransaction()) {
        if (pCommit) {
          dbLogin_.Commit();
        } else {
          dbLogin_.Rollback();
        }
      }
      dbLogin_.StartTransaction();
      transacaoModulo_ = dbLogin_.TransactionSerial();
    });
  } catch (const EAbortSilencioso&) {
    throw;
  } catch (const std::exception& e) {
    linguas_.Erro("Erro ao iniciar nova transação:" + std::string(kCR) + "%s", {e.what()});
  }
}

void TdmLogin::Commit() {
  // Sent through the command parser, so a failure comes back wrapped with the statement's text.
  ExecutarComandoSQL("COMMIT");
}

void TdmLogin::RollBack() {
  ExecutarComandoSQL("ROLLBACK");
}

// ---- statements ----

bool TdmLogin::ExecutarComandoSQL(std::string_view Instrucao) {
  try {
    Vigiar([&] {
      // COMMIT and ROLLBACK go to the session's own calls rather than being executed as statement
      // text.
      switch (ComandoTransacao(Instrucao)) {
        case TComandoTransacao::Commit:
          dbLogin_.Commit();  // nothing to do outside a transaction
          return;
        case TComandoTransacao::Rollback:
          dbLogin_.Rollback();
          return;
        case TComandoTransacao::Nenhum:
          break;
      }
      // Only data-changing statements open the implicit transaction; reads and definitions run
      // outside one.
      if (MudaDados(Instrucao)) {
        IniciarTransacaoImplicita();
      }
      db::Query query(dbLogin_);
      query.SQL().Add(std::string(Instrucao));
      // A failure undoes only this statement: a routine that catches the
      // error goes on with its transaction.
      std::optional<db::Savepoint> ponto;
      PontoDeSalvamento(ponto);
      query.ExecSQL();
      if (ponto) {
        ponto->Release();
      }
    });
  } catch (const EAbortSilencioso&) {
    throw;
  } catch (const db::DatabaseError& e) {
    // Rewrapped with its engine and Oracle codes kept, so TraduzirErro and the lost-session rule
    // can still match it by number.
    throw db::DatabaseError(
        fmt::format("Não foi possível executar a instrução : {} \r{}", Instrucao, e.what()),
        e.EngineCode(), e.OracleNumber());
  } catch (const std::exception& e) {
    // Other errors lose their type and become std::runtime_error with the same composed text.
    throw std::runtime_error(
        fmt::format("Não foi possível executar a instrução : {} \r{}", Instrucao, e.what()));
  }
  return true;
}

void TdmLogin::ExecutarSQL(db::Query& poOraSQL) {
  try {
    Vigiar([&] {
      db::Transaction transacao(dbLogin_);
      std::optional<db::Savepoint> ponto;
      // Owns() is false when a transaction was already open and this one joins it. The savepoint
      // then confines a failure to this statement on every engine, not only on PostgreSQL.
      if (!transacao.Owns()) {
        ponto.emplace(dbLogin_);
      }
      poOraSQL.ExecSQL();
      if (ponto) {
        ponto->Release();
      }
      transacao.Commit();
    });
  } catch (const EAbortSilencioso&) {
    throw;
  } catch (const std::exception& e) {
    // The error is shown here, and the silent abort stops the caller's flow without a second
    // dialog.
    linguas_.Erro("Erro ao executar script!" + std::string(kCR) + "Erro: %s", {e.what()});
    throw EAbortSilencioso();
  }
}

db::Query* TdmLogin::ExecutarSelect(std::string_view ASQL) {
  // If QueryAbrir fails or finds no row, the unique_ptr destroys the query on return. Otherwise
  // ownership moves to consultas_, which nothing in this file shrinks, so the returned pointer
  // stays valid for the module's lifetime.
  auto query = std::make_unique<db::Query>(dbLogin_);
  query->SQL().Add(std::string(ASQL));
  if (!QueryAbrir(*query)) {
    return nullptr;  // closed; nobody else can reach it
  }
  consultas_.push_back(std::move(query));
  return consultas_.back().get();
}

bool TdmLogin::QueryAbrir(db::Query& pQuery, bool bMsgQueryVazia, bool bAuditar, bool pbAbortar) {
  // An empty text gives a warning and false without touching the database.
  if (pQuery.SQL().Lines().empty()) {
    linguas_.Atencao("Script não informado!");
    return false;
  }
  if (bAuditar) {
    // Auditing reuses the failure path with number 0. It saves the script and shows it before the
    // query runs.
    PassoScript(pQuery, TraduzirErroTexto("Auditoria do código!"), 0);
  }
  try {
    Vigiar([&] {
      // Inside a transaction a failure undoes only this query, so that the
      // routine's transaction goes on.
      std::optional<db::Savepoint> ponto;
      PontoDeSalvamento(ponto);
      pQuery.Open();
      if (ponto) {
        ponto->Release();
      }
    });
  } catch (const EAbortSilencioso&) {
    throw;
  } catch (const std::exception& e) {
    const auto* banco = dynamic_cast<const db::DatabaseError*>(&e);
    // The error's own Oracle number is used when it is nonzero; otherwise the number is read from
    // the message by NumeroErroOracle.
    const int numero =
        banco && banco->OracleNumber() != 0 ? banco->OracleNumber() : NumeroErroOracle(e.what());
    PassoScript(pQuery, TraduzirErro(e), numero);
    // Closed so that a failed query is not left half open for the next use.
    pQuery.Close();
    if (pbAbortar) {
      throw EAbortSilencioso();
    }
    return false;
  }
  // A query that opened but yielded no rows also returns false. bMsgQueryVazia adds a warning for
  // that case.
  const bool comLinhas = !pQuery.IsEmpty();
  if (!comLinhas && bMsgQueryVazia) {
    linguas_.Atencao("Não foi encontrado nenhum registro para o(s) filtro(s) informado(s)!");
  }
  return comLinhas;
}

void TdmLogin::PassoScript(db::Query& query, std::string_view traduzida, int numeroOracle) {
  // One file per routine, overwritten at each failure. CodRotina 1234 gives "SCRIPT1234.sql".
  const std::filesystem::path arquivo =
      configuracao_.DiretorioSpool / fmt::format("SCRIPT{}.sql", configuracao_.CodRotina);
  try {
    WriteTextFile(arquivo, query.SQL().Lines(), TextEncoding::Ansi);
  } catch (const std::exception&) {
    // The user is told what failed all the same.
  }
  const std::string texto = "Mensagem do banco de dados: " + std::string(kCR) + "    %s";
  // Error number 54 gets only a warning, with no offer to open the file.
  if (numeroOracle == 54) {
    linguas_.Atencao(texto, {std::string(traduzida)});
    return;
  }
  // The configuration's hook takes precedence over reading /proc.
  const bool depurando = configuracao_.Depurando ? configuracao_.Depurando() : IsDebug();
  if (depurando) {
    const std::string pergunta = texto + std::string(kCR) + std::string(kCR) +
                                 "Foi gerado um arquivo com o script SQL: " + std::string(kCR) +
                                 "    %s" + std::string(kCR) + std::string(kCR) + "Deseja abrir?";
    // The two %s are filled in order: the translated message, then the script's path.
    if (linguas_.Questionar(pergunta, {std::string(traduzida), arquivo.string()})) {
      // Opened by xdg-open, through the hook or spawned without waiting.
      const std::vector<std::string> comando = {"xdg-open", arquivo.string()};
      if (configuracao_.Executar) {
        configuracao_.Executar(comando);
      } else {
        ExecutarSemEsperar(comando);
      }
    }
    return;
  }
  linguas_.Erro(texto, {std::string(traduzida)});
}

bool TdmLogin::QueryIsEmpty(std::string_view SQL) {
  db::Query query(dbLogin_);
  query.SQL().Add(std::string(SQL));
  // A failing query also counts as empty, and QueryAbrir's failure dialog is still shown.
  return !QueryAbrir(query);
}

void TdmLogin::QueryPreparar(db::Query& pQuery) {
  pQuery.Close();
  // Keyed by the query's address. Preparing the same query twice overwrites the text saved first.
  textosGuardados_[&pQuery] = pQuery.SQL().Lines();
  pQuery.SQL().Clear();
}

void TdmLogin::QueryRestaurar(db::Query& pQuery) {
  pQuery.Close();
  pQuery.SQL().Clear();
  // With nothing saved the query is left with empty text. The entry is erased, so a second restore
  // also gives empty text.
  if (const auto guardado = textosGuardados_.find(&pQuery); guardado != textosGuardados_.end()) {
    for (const std::string& linha : guardado->second) {
      pQuery.SQL().Add(linha);
    }
    textosGuardados_.erase(guardado);
  }
}

std::vector<std::string> TdmLogin::ListarPrimeiraColuna(std::string_view ASQL) {
  std::vector<std::string> lista;
  db::Query query(dbLogin_);
  query.SQL().Add(std::string(ASQL));
  if (!QueryAbrir(query)) {
    return lista;
  }
  // QueryAbrir returned true, so there is a row and therefore a first column.
  const std::string& coluna = query.Result().Columns().front().name;
  for (query.First(); !query.Eof(); query.Next()) {
    lista.push_back(ComoTexto(query.FieldByName(coluna)));
  }
  return lista;
}

bool TdmLogin::DataSetPreenchido(const db::Query* poDataSet) {
  // A query that is not active counts as not filled.
  return poDataSet != nullptr && poDataSet->Active() && !poDataSet->IsEmpty();
}

bool TdmLogin::DataSetPreenchido(const db::MemTable* poDataSet) {
  return poDataSet != nullptr && !poDataSet->IsEmpty();
}

bool TdmLogin::DataSetEditando(const db::Query*) {
  return false;
}

bool TdmLogin::DataSetEditando(const db::MemTable*) {
  return false;
}

// ---- records ----

bool TdmLogin::TravarRegistros(std::string_view cTABELA, std::string_view cCAMPO,
                               std::string_view cFILTRO) {
  const db::Dialect& dialect = dbLogin_.dialect();
  // qryVXExec_ is shared, so whatever text and result it held before are discarded.
  qryVXExec_.Close();
  qryVXExec_.SQL().Clear();
  for (std::string& linha : dmlogin_sql::TravarRegistros(dialect, cCAMPO, cTABELA, cFILTRO)) {
    qryVXExec_.SQL().Add(std::move(linha));
  }
  if (dialect.IsSqlite()) {
    // SQLite takes no row locks: a plain read, with no transaction.
    return QueryAbrir(qryVXExec_);
  }
  // The locks live as long as the transaction: one is started when none is
  // open, and kept while it holds rows.
  const bool iniciada = !dbLogin_.InTransaction();
  std::optional<db::Savepoint> ponto;
  try {
    Vigiar([&] {
      if (iniciada) {
        dbLogin_.StartTransaction();
        transacaoModulo_ = dbLogin_.TransactionSerial();
      } else {
        ponto.emplace(dbLogin_);  // a refused lock must not end the routine's transaction
      }
    });
  } catch (const EAbortSilencioso&) {
    throw;
  } catch (const std::exception& e) {
    // A failure to start the transaction or the savepoint is shown, and the lock query never runs.
    linguas_.Erro("Mensagem do banco de dados: " + std::string(kCR) + "    %s", {TraduzirErro(e)});
    return false;
  }
  // A refused lock, a failed query or a filter with no rows all come back false, and QueryAbrir
  // has already told the user.
  const bool travados = QueryAbrir(qryVXExec_);
  try {
    if (ponto) {
      // Joined: the savepoint is released on success or rolled back on refusal, and the outer
      // transaction goes on either way. Started here: kept open while it holds rows, and rolled
      // back as a whole when it holds none.
      if (travados) {
        ponto->Release();
      } else {
        ponto->Rollback();
      }
    } else if (!travados) {
      dbLogin_.Rollback();  // nothing held: nothing to keep open
    }
  } catch (const std::exception&) {
    // Only a lost connection fails here, and it has ended the transaction.
  }
  return travados;
}

void TdmLogin::ClonarRegistro(std::string_view Tabela, std::string_view CampoChave,
                              std::string_view NovaChave, std::string_view AntigaChave) {
  // Checked outside Vigiar, so these errors never go through the lost-session rule.
  ExigirIdentificador("a tabela", Tabela);
  ExigirIdentificador("o campo chave", CampoChave);
  Vigiar([&] {
    db::Query origem(dbLogin_);
    for (std::string& linha : dmlogin_sql::ClonarSelect(Tabela, CampoChave)) {
      origem.SQL().Add(std::move(linha));
    }
    origem.ParamByName("CHAVE").SetAsString(std::string(AntigaChave));
    origem.Open();
    // When the old key has no rows, no transaction is opened and nothing is copied.
    if (!origem.IsEmpty()) {
      IniciarTransacaoImplicita();
      std::vector<std::string> colunas;
      for (const db::MemTable::Column& coluna : origem.Result().Columns()) {
        // The result's column names go into the INSERT text, so each one is checked as well.
        if (!db::Dialect::IsPlainName(coluna.name)) {
          throw std::invalid_argument("TdmLogin.ClonarRegistro: a coluna '" + coluna.name +
                                      "' da tabela " + std::string(Tabela) +
                                      " não é um identificador simples");
        }
        colunas.push_back(coluna.name);
      }
      // One INSERT per source row. The key column is never marked as empty text, so it is always
      // bound to the new key.
      for (origem.First(); !origem.Eof(); origem.Next()) {
        // An empty text the database holds is copied as it is: bound, it
        // would become NULL.
        std::vector<bool> textoVazio(colunas.size(), false);
        for (std::size_t i = 0; i < colunas.size(); ++i) {
          const db::Value& valor = origem.FieldByName(colunas[i]).AsValue();
          const auto* texto = std::get_if<std::string>(&valor);
          textoVazio[i] =
              texto != nullptr && texto->empty() && !db::SameName(colunas[i], CampoChave);
        }
        db::Query copia(dbLogin_);
        for (std::string& linha : dmlogin_sql::ClonarInsert(Tabela, colunas, textoVazio)) {
          copia.SQL().Add(std::move(linha));
        }
        for (std::size_t i = 0; i < colunas.size(); ++i) {
          const std::string& coluna = colunas[i];
          if (textoVazio[i]) {
            continue;
          }
          db::Param& parametro = copia.ParamByName(coluna);
          // The key column is bound as a string with the new key, whatever its type.
          if (db::SameName(coluna, CampoChave)) {
            parametro.SetAsString(std::string(NovaChave));
            continue;
          }
          const db::Value& valor = origem.FieldByName(coluna).AsValue();
          // Each Value alternative picks its setter. Monostate clears the parameter to NULL, and
          // the last branch takes the one alternative left.
          std::visit(
              [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::monostate>) {
                  parametro.Clear();
                } else if constexpr (std::is_same_v<T, std::string>) {
                  parametro.SetAsString(v);
                } else if constexpr (std::is_same_v<T, double>) {
                  parametro.SetAsFloat(v);
                } else if constexpr (std::is_same_v<T, std::int64_t>) {
                  parametro.SetAsInteger(v);
                } else {
                  parametro.SetAsDateTime(v);
                }
              },
              valor);
        }
        copia.ExecSQL();
      }
    }
  });
  // The regional formats are applied again after the copy.
  ConfiguracoesRegionais();
}

// ---- the machine and the session ----

bool TdmLogin::isUrlValida(std::string_view Url) {
  // Constructed on the first call only.
  static const TCurlGlobal global;
  std::string endereco(Url);
  const std::string minusculas = AsciiLower(endereco);
  if (minusculas.find("http://") == std::string::npos &&
      minusculas.find("https://") == std::string::npos) {
    endereco = "http://" + endereco;
  }
  const std::unique_ptr<CURL, TFecharCurl> curl(curl_easy_init());
  if (!curl) {
    return false;
  }
  const std::string agente = InfoAplicacao().Titulo;
  curl_easy_setopt(curl.get(), CURLOPT_URL, endereco.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, agente.c_str());
  // Keeps libcurl from using signals for its timeouts, which a program with threads needs.
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT,
                   static_cast<long>(kEsperaConexaoUrl.count()));
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, static_cast<long>(kEsperaRespostaUrl.count()));
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, DescartarCorpo);
  // Any transport failure, timeouts included, gives false.
  if (curl_easy_perform(curl.get()) != CURLE_OK) {
    return false;
  }
  long status = -1;
  // A failed lookup or a status of 0 becomes -1. Because redirects are followed, the final
  // answer's status is what is compared with 200.
  if (curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status == 0) {
    status = -1;
  }
  return std::to_string(status) == "200";
}

bool TdmLogin::DepuradorNoStatus(std::string_view status) {
  // Only the first TracerPid line decides. "TracerPid:\t0" gives false, any other nonblank value
  // gives true, and a text without that line gives false.
  for (const std::string& linha : SplitLines(status)) {
    constexpr std::string_view kCampo = "TracerPid:";
    if (linha.starts_with(kCampo)) {
      const std::string_view valor = TrimBlanks(std::string_view(linha).substr(kCampo.size()));
      return !valor.empty() && valor != "0";
    }
  }
  return false;
}

bool TdmLogin::IsDebug() {
  // An unreadable file gives empty text, and so false.
  std::ifstream arquivo("/proc/self/status");
  const std::string texto((std::istreambuf_iterator<char>(arquivo)),
                          std::istreambuf_iterator<char>());
  return DepuradorNoStatus(texto);
}

double TdmLogin::SessaoAtual() {
  // 0 means not yet asked, so after a failed query the next call asks again.
  if (fSessaoAtual != 0) {
    return fSessaoAtual;
  }
  const dmlogin_sql::Linhas linhas = dmlogin_sql::SessaoAtual(dbLogin_.dialect());
  if (linhas.empty()) {
    // Example: pid 4321 and ordinal 1002 give 4321 * 1000 + 2 = 4321002.
    fSessaoAtual = static_cast<double>(::getpid()) * 1000 + ordinal_ % 1000;
    return fSessaoAtual;
  }
  // Through ExecutarSelect, so the query stays open and owned in consultas_. A failure or an empty
  // result leaves 0.
  if (const db::Query* query = ExecutarSelect(linhas.front())) {
    const std::string& coluna = query->Result().Columns().front().name;
    fSessaoAtual = static_cast<double>(query->FieldByName(coluna).AsInteger());
  }
  return fSessaoAtual;
}

// ---- the SQL trace ----

void TdmLogin::MonitoramentoRotina() {
  // Detaches any earlier observer first, so a repeated call does not leave it attached.
  DesligarMonitor();
  const TArquivosMonitoramento arquivos = ArquivosMonitoramento(
      configuracao_.DiretorioSpool, configuracao_.NomeExecutavel, configuracao_.CodMatricula);
  std::error_code erro;
  if (!std::filesystem::exists(arquivos.Ini, erro)) {
    // With no settings file the log name stays empty, and EscreverArquivoLogDebug writes nothing.
    return;
  }
  std::filesystem::create_directories(arquivos.Pasta, erro);
  // Set before the MONITORA check. Even with monitoring off, the destructor's rollback notice
  // still reaches this file.
  fNomeArquivoLOGSql = arquivos.Log;
  // Only the exact value "S" turns the trace on; a missing key reads as "N".
  if (LerValorIni(arquivos.Ini, "CONEXAO", "MONITORA").value_or("N") != "S") {
    return;
  }
  observador_ = std::make_unique<TObservador>(*this);
  dbLogin_.SetObserver(observador_.get());
  monitorAtivo_ = true;

  const std::string quebra = "\r\n\r\n";
  TDialogo dialogo;
  dialogo.Tipo = TMsgDlgType::mtWarning;
  dialogo.Titulo = "Monitoramento";
  dialogo.Texto = "!!!    ATENÇÃO     !!!!" + quebra + "O MONITORAMENTO DE CONEXÃO ESTA ATIVO" +
                  quebra + "ESTE PROCESSO DEIXA A ROTINA MAIS LENTA " + quebra +
                  "!!!    CUIDADO     !!!!";
  dialogo.Botoes.push_back(BotaoOk());
  dialogo.BotaoPadrao = TMsgDlgBtn::mbOK;
  linguas_.Dialogos().Mostrar(dialogo);
}

void TdmLogin::DesligarMonitor() {
  // Cleared only while the session still holds this module's observer, so an observer set later by
  // other code stays.
  if (monitorAtivo_ && dbLogin_.Observer() == observador_.get()) {
    dbLogin_.SetObserver(nullptr);
  }
  monitorAtivo_ = false;
}

void TdmLogin::EscreverArquivoLogDebug(db::StatementEvent pTipoLog, std::string_view pLog) const {
  if (fNomeArquivoLOGSql.empty()) {
    return;
  }
  // A TMonitorSql is built for each line, from the trace path and the module's clock.
  TMonitorSql(fNomeArquivoLOGSql, relogio_).Escrever(pTipoLog, pLog);
}

}  // namespace vx::framework
