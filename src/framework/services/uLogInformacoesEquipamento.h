#pragma once

// Records, once per start of a routine, the description of the workstation
// it runs on in the ERP's tables VXINFOEQUIPAMENTO (the latest per
// workstation) and VXLOGINFOEQUIPAMENTO (one per workstation and day), on a
// background thread with a connection of its own, so that the routine's
// start does not wait for it. Nothing it meets is reported: the log is not
// worth an error in the routine.

#include "db/Dialect.h"
#include "framework/services/InformacoesEquipamento.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vx::db {
class Session;
}

namespace vx::framework {

namespace equipamento_sql {

using Linhas = std::vector<std::string>;

// This workstation's INFO (binds :EQUIPAMENTO).
Linhas LerInfo();
// The day's history row and the latest row, written or replaced (bind
// :EQUIPAMENTO and :INFO): PL/SQL blocks on Oracle, INSERT ... ON CONFLICT
// elsewhere, the day being the database's current date.
Linhas GravarLog(const db::Dialect& dialect);
Linhas GravarInfo(const db::Dialect& dialect);

}  // namespace equipamento_sql

class TLogInformacoesEquipamento {
 public:
  using Coletor = std::function<TInfoMachine()>;

  // What one pass did.
  enum class TResultado { Gravado, SemMudanca, ErroLeitura, ErroGravacao };

  // Opens a connection of its own beside `sessao` (same server and login)
  // and starts the thread on it. When the connection cannot be opened
  // nothing runs and nothing is reported. `coletar` describes the machine
  // (default: this one). `comandosConexao` run first on the new connection,
  // for what `sessao` was given after connecting: the schema owner
  // (TContextoRotina::ComandoProprietario); one that fails ends the thread.
  explicit TLogInformacoesEquipamento(const db::Session& sessao, Coletor coletar = {},
                                      std::vector<std::string> comandosConexao = {});
  // Waits for the thread.
  ~TLogInformacoesEquipamento();
  TLogInformacoesEquipamento(const TLogInformacoesEquipamento&) = delete;
  TLogInformacoesEquipamento& operator=(const TLogInformacoesEquipamento&) = delete;

  // Waits for the thread to end (at once when none runs).
  void Aguardar();
  bool Iniciado() const { return fThread.joinable(); }

  // One pass on `sessao`: reads this workstation's row and writes the
  // description when there is none, its INFO is empty or differs. An error
  // while reading ends the pass; one while writing rolls back what the pass
  // started. Never throws.
  static TResultado Registrar(db::Session& sessao, const TInfoMachine& info);

 private:
  // The thread's body.
  void Corpo();

  std::unique_ptr<db::Session> fSessao;
  Coletor fColetar;
  std::vector<std::string> fComandosConexao;
  std::thread fThread;
};

}  // namespace vx::framework
