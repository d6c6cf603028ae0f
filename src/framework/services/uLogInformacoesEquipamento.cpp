/*
 * Builds the SQL that reads and writes a workstation's description, and runs the write once on a
 * background thread. The constructor opens a sibling session and only then starts the thread,
 * because Corpo uses that session. Corpo runs the connection commands, collects the machine
 * description and hands it to Registrar, then closes the session on the thread itself. Registrar
 * compares the stored INFO with the new JSON and writes both tables in one transaction only when
 * they differ. The destructor joins the thread, so the thread never outlives the members it reads.
 */
#include "framework/services/uLogInformacoesEquipamento.h"

#include "db/Query.h"
#include "db/Session.h"
#include "db/Transaction.h"

#include <exception>
#include <system_error>
#include <utility>

namespace vx::framework {

namespace equipamento_sql {

// SERVER is fixed to 'N' here and in both writes, so only :EQUIPAMENTO needs binding.
Linhas LerInfo() {
  // Only this workstation's row: the first row of any workstation would
  // differ at a site of several, and every start would write again.
  return {"SELECT INFO FROM VXINFOEQUIPAMENTO WHERE SERVER = 'N'",
          "   AND EQUIPAMENTO = :EQUIPAMENTO"};
}

namespace {

// On SQLite this gives local midnight as text, elsewhere CURRENT_DATE. The value is part of the
// conflict key, so every write of one day lands on the same history row.
std::string Hoje(const db::Dialect& dialect) {
  return dialect.IsSqlite() ? "datetime('now','localtime','start of day')" : "CURRENT_DATE";
}

}  // namespace

// Oracle tries the insert and, on a duplicate key, replaces INFO in the day's row. The ON CONFLICT
// form needs a unique key on (DATA, EQUIPAMENTO, SERVER), and excluded.INFO is the value the
// failed insert carried.
Linhas GravarLog(const db::Dialect& dialect) {
  if (dialect.IsOracle()) {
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
  return {"INSERT INTO VXLOGINFOEQUIPAMENTO ", "    (DATA, EQUIPAMENTO, SERVER, INFO) ",
          "  VALUES ", "    (" + Hoje(dialect) + ", :EQUIPAMENTO, 'N', :INFO) ",
          "ON CONFLICT (DATA, EQUIPAMENTO, SERVER) DO UPDATE SET INFO = excluded.INFO"};
}

// Same pattern as GravarLog, but the key is (EQUIPAMENTO, SERVER) only, so each workstation keeps
// a single latest row.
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

// A fresh query per statement; both statements get the same computer name and the same JSON.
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

// When OpenSibling throws, fSessao stays null, no thread starts and Iniciado() is false.
TLogInformacoesEquipamento::TLogInformacoesEquipamento(const db::Session& sessao, Coletor coletar,
                                                       std::vector<std::string> comandosConexao)
    : fColetar(std::move(coletar)), fComandosConexao(std::move(comandosConexao)) {
  try {
    fSessao = sessao.OpenSibling();
  } catch (const std::exception&) {
    return;  // no connection, no log
  }
  try {
    fThread = std::thread([this] { Corpo(); });
  } catch (const std::system_error&) {
    fSessao.reset();  // no thread to be had: no log
  }
}

// The connection commands run first so that the tables resolve under the right owner; any failure
// skips everything after it.
void TLogInformacoesEquipamento::Corpo() {
  try {
    for (const std::string& comando : fComandosConexao) {
      db::Query query(*fSessao);
      query.SQL().Add(comando);
      query.ExecSQL();
    }
    // An empty collector falls back to the system probes.
    const TInfoMachine info =
        fColetar ? fColetar() : ColetarInfoMachine(TSondasEquipamento::Sistema());
    Registrar(*fSessao, info);
  } catch (...) {
    // A connection that cannot be prepared, or a description that cannot be
    // collected, is left unwritten.
  }
  try {
    // Reset here, so the connection closes on the worker thread before join returns.
    fSessao.reset();  // the connection ends with the work
  } catch (...) {
  }
}

TLogInformacoesEquipamento::~TLogInformacoesEquipamento() {
  Aguardar();
}

void TLogInformacoesEquipamento::Aguardar() {
  if (fThread.joinable()) {
    fThread.join();
  }
}

// For example, a stored INFO equal to the new JSON gives SemMudanca and writes nothing.
TLogInformacoesEquipamento::TResultado TLogInformacoesEquipamento::Registrar(
    db::Session& sessao, const TInfoMachine& info) {
  std::string json;
  try {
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
      // An empty stored INFO never counts as a match, so such a row is always rewritten.
      if (!atual.empty() && atual == json) {
        return TResultado::SemMudanca;
      }
    }
  } catch (...) {
    return TResultado::ErroLeitura;
  }
  try {
    // Both writes share one transaction, so either both rows change or neither does.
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
