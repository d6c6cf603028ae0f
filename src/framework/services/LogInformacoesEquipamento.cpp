/*
 * Builds the SQL that reads and writes a workstation description and runs it on a background
 * thread. The constructor takes the connection target on the caller's thread and hands a shared
 * TEstado to a thread running Corpo. Corpo opens its own session, runs the connection commands,
 * collects the description, calls Registrar, and then sets terminado under the mutex and notifies.
 * The destructor waits on that signal for at most fEsperaMaxima, then joins or detaches the
 * thread. Registrar writes both tables in one transaction, and only when the stored JSON differs.
 */
#include "vxframework/services/LogInformacoesEquipamento.h"

#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"
#include "vxframework/db/Transaction.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <utility>

namespace vx::framework {

namespace equipamento_sql {

Linhas LerInfo() {
  // Only this workstation's row: the first row of any workstation would
  // differ at a site of several, and every start would write again.
  return {"SELECT INFO FROM VXINFOEQUIPAMENTO WHERE SERVER = 'N'",
          "   AND EQUIPAMENTO = :EQUIPAMENTO"};
}

namespace {

std::string Hoje(const db::Dialect& dialect) {
  // Every SQLite write during one local day gives the same start-of-day value. This lets ON
  // CONFLICT on (DATA, EQUIPAMENTO, SERVER) find that day's row instead of adding another.
  return dialect.IsSqlite() ? "datetime('now','localtime','start of day')" : "CURRENT_DATE";
}

}  // namespace

Linhas GravarLog(const db::Dialect& dialect) {
  if (dialect.IsOracle()) {
    // DUP_VAL_ON_INDEX is raised only through a unique index on the inserted columns, and the
    // block depends on it to turn a repeat insert into an update.
    return {"BEGIN",
            "  INSERT INTO VXLOGINFOEQUIPAMENTO ",
            "    (DATA, EQUIPAMENTO, SERVER, INFO) ",
            "  VALUES ",
            "    (TRUNC(SYSDATE), :EQUIPAMENTO, 'N', :INFO); ",
            "EXCEPTION ",
            "  WHEN DUP_VAL_ON_INDEX THEN ",
            "    UPDATE VXLOGINFOEQUIPAMENTO ",
            "     SET INFO = :INFO ",
            "    WHERE DATA = TRUNC(SYSDATE)  ",
            "      AND EQUIPAMENTO = :EQUIPAMENTO ",
            "      AND SERVER = 'N'; ",
            "END; "};
  }
  // ON CONFLICT needs a unique constraint on exactly these columns, and excluded.INFO is the value
  // that the rejected insert proposed.
  return {"INSERT INTO VXLOGINFOEQUIPAMENTO ", "    (DATA, EQUIPAMENTO, SERVER, INFO) ",
          "  VALUES ", "    (" + Hoje(dialect) + ", :EQUIPAMENTO, 'N', :INFO) ",
          "ON CONFLICT (DATA, EQUIPAMENTO, SERVER) DO UPDATE SET INFO = excluded.INFO"};
}

Linhas GravarInfo(const db::Dialect& dialect) {
  if (dialect.IsOracle()) {
    return {"BEGIN",
            "  INSERT INTO VXINFOEQUIPAMENTO ",
            "    (EQUIPAMENTO, SERVER, INFO) ",
            "  VALUES ",
            "    (:EQUIPAMENTO, 'N', :INFO); ",
            "EXCEPTION ",
            "  WHEN DUP_VAL_ON_INDEX THEN ",
            "    UPDATE VXINFOEQUIPAMENTO ",
            "     SET INFO = :INFO ",
            "    WHERE EQUIPAMENTO = :EQUIPAMENTO AND SERVER = 'N'; ",
            "END; "};
  }
  return {"INSERT INTO VXINFOEQUIPAMENTO ", "    (EQUIPAMENTO, SERVER, INFO) ", "  VALUES ",
          "    (:EQUIPAMENTO, 'N', :INFO) ",
          "ON CONFLICT (EQUIPAMENTO, SERVER) DO UPDATE SET INFO = excluded.INFO"};
}

}  // namespace equipamento_sql

namespace {

void Executar(db::Session& sessao, const equipamento_sql::Linhas& linhas, const TInfoMachine& info,
              const std::string& json) {
  db::Query query(sessao);
  for (const std::string& linha : linhas) {
    query.SQL().Add(linha);
  }
  query.ParamByName("EQUIPAMENTO").SetAsString(info.LocalComputerName);
  query.ParamByName("INFO").SetAsString(json);
  query.ExecSQL();
}

}  // namespace

struct TLogInformacoesEquipamento::TEstado {
  db::Session::SiblingTarget alvo;
  Coletor coletar;
  std::vector<std::string> comandosConexao;
  Conector conectar;
  std::mutex mutex;
  std::condition_variable fim;
  bool terminado = false;
};

TLogInformacoesEquipamento::TLogInformacoesEquipamento(const db::Session& sessao, Coletor coletar,
                                                       std::vector<std::string> comandosConexao,
                                                       Conector conectar,
                                                       std::chrono::milliseconds esperaMaxima)
    : fEsperaMaxima(esperaMaxima) {
  auto estado = std::make_shared<TEstado>();
  try {
    // If this throws, fEstado stays null and fThread is not joinable, so the destructor returns at
    // once without touching fEstado.
    estado->alvo = sessao.SiblingTargetNow();  // the default schema, read here
  } catch (const std::exception&) {
    return;  // no connection, no log
  }
  estado->coletar = std::move(coletar);
  estado->comandosConexao = std::move(comandosConexao);
  estado->conectar = std::move(conectar);
  try {
    // The lambda captures the shared_ptr by value, so the state lives as long as the thread, even
    // after this object is destroyed.
    fThread = std::thread([estado] { Corpo(estado); });
  } catch (const std::system_error&) {
    return;  // no thread to be had: no log
  }
  fEstado = std::move(estado);
}

void TLogInformacoesEquipamento::Corpo(const std::shared_ptr<TEstado>& estado) {
  try {
    std::unique_ptr<db::Session> sessao =
        estado->conectar ? estado->conectar(estado->alvo) : db::Session::OpenSibling(estado->alvo);
    if (sessao) {
      // The commands run in order, each in its own query. One that throws skips the rest and the
      // log through the catch below.
      for (const std::string& comando : estado->comandosConexao) {
        db::Query query(*sessao);
        query.SQL().Add(comando);
        query.ExecSQL();
      }
      const TInfoMachine info =
          estado->coletar ? estado->coletar() : ColetarInfoMachine(TSondasEquipamento::Sistema());
      Registrar(*sessao, info);
    }
  } catch (...) {
    // A connection that cannot be opened or prepared, or a description that
    // cannot be collected, is left unwritten. The connection ends with the
    // work.
  }
  // This is reached after success, a null session or any exception. Setting the flag under the
  // mutex means the destructor's predicate cannot miss the notification.
  const std::lock_guard<std::mutex> trava(estado->mutex);
  estado->terminado = true;
  estado->fim.notify_all();
}

TLogInformacoesEquipamento::~TLogInformacoesEquipamento() {
  if (!fThread.joinable()) {
    return;
  }
  bool terminado = false;
  {
    std::unique_lock<std::mutex> trava(fEstado->mutex);
    // The predicate's final value is returned. With 10000 ms and a thread stuck connecting, the
    // result is false after ten seconds, and the thread is detached.
    terminado = fEstado->fim.wait_for(trava, fEsperaMaxima, [this] { return fEstado->terminado; });
  }
  if (terminado) {
    fThread.join();
  } else {
    fThread.detach();  // it ends when the connection attempt gives up
  }
}

void TLogInformacoesEquipamento::Aguardar() {
  // After this call the destructor finds no joinable thread and returns without waiting.
  if (fThread.joinable()) {
    fThread.join();
  }
}

TLogInformacoesEquipamento::TResultado TLogInformacoesEquipamento::Registrar(
    db::Session& sessao, const TInfoMachine& info) {
  std::string json;
  try {
    // The JSON is built inside the try, so a failure while building it is reported as ErroLeitura.
    json = InfoMachineJson(info);
    db::Query query(sessao);
    for (const std::string& linha : equipamento_sql::LerInfo()) {
      query.SQL().Add(linha);
    }
    query.ParamByName("EQUIPAMENTO").SetAsString(info.LocalComputerName);
    query.Open();
    if (!query.IsEmpty()) {
      query.First();
      const std::string atual = query.FieldByName("INFO").AsString();
      // An empty stored INFO counts as a change. When the description is unchanged, neither table
      // is written, including the day's history row.
      if (!atual.empty() && atual == json) {
        return TResultado::SemMudanca;
      }
    }
  } catch (...) {
    return TResultado::ErroLeitura;
  }
  try {
    // Both statements share one transaction, so the history row and the latest row are written
    // together or not at all.
    db::Transaction transacao(sessao);
    Executar(sessao, equipamento_sql::GravarLog(sessao.dialect()), info, json);
    Executar(sessao, equipamento_sql::GravarInfo(sessao.dialect()), info, json);
    transacao.Commit();
  } catch (...) {
    // The destructor of the transaction rolled back what it started.
    return TResultado::ErroGravacao;
  }
  return TResultado::Gravado;
}

}  // namespace vx::framework
