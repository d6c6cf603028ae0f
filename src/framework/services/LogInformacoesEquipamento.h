#pragma once

// Records, once per start of a routine, the description of the workstation
// it runs on in the ERP's tables VXINFOEQUIPAMENTO (the latest per
// workstation) and VXLOGINFOEQUIPAMENTO (one per workstation and day), on a
// background thread with a connection of its own, so that the routine's
// start does not wait for it. Nothing it meets is reported: the log is not
// worth an error in the routine.

#include "vxframework/db/Dialect.h"
#include "vxframework/db/Session.h"
#include "vxframework/services/InformacoesEquipamento.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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
  // Connects the log's own session (on the log's thread); none:
  // db::Session::OpenSibling.
  using Conector =
      std::function<std::unique_ptr<db::Session>(const db::Session::SiblingTarget& alvo)>;
  // How long destruction waits for a thread that has not ended (a server
  // that does not answer the connection).
  static constexpr std::chrono::milliseconds kEsperaMaxima{10000};

  // What one pass did.
  enum class TResultado { Gravado, SemMudanca, ErroLeitura, ErroGravacao };

  // Reads on the caller's thread what a connection beside `sessao` needs
  // (server, login, default schema) and starts the thread, which connects
  // and does the work: the routine's start never waits for the server.
  // When `sessao` cannot tell that, or the connection cannot be opened,
  // nothing is written and nothing is reported. `coletar` describes the
  // machine (default: this one). `comandosConexao` run first on the new
  // connection, for what `sessao` was given after connecting: the schema
  // owner (TContextoRotina::ComandoProprietario); one that fails ends the
  // thread.
  explicit TLogInformacoesEquipamento(const db::Session& sessao, Coletor coletar = {},
                                      std::vector<std::string> comandosConexao = {},
                                      Conector conectar = {},
                                      std::chrono::milliseconds esperaMaxima = kEsperaMaxima);
  // Waits for the thread at most `esperaMaxima`; a thread still working
  // then (stuck on a server that does not answer) is left to end by itself,
  // with everything it uses its own.
  ~TLogInformacoesEquipamento();
  TLogInformacoesEquipamento(const TLogInformacoesEquipamento&) = delete;
  TLogInformacoesEquipamento& operator=(const TLogInformacoesEquipamento&) = delete;

  // Waits for the thread to end, however long (at once when none runs).
  void Aguardar();
  bool Iniciado() const { return fThread.joinable(); }

  // One pass on `sessao`: reads this workstation's row and writes the
  // description when there is none, its INFO is empty or differs. An error
  // while reading ends the pass; one while writing rolls back what the pass
  // started. Never throws.
  static TResultado Registrar(db::Session& sessao, const TInfoMachine& info);

 private:
  // What the thread works with: shared with it, so that a thread left to
  // end by itself outlives this object safely.
  struct TEstado;
  // The thread's body.
  static void Corpo(const std::shared_ptr<TEstado>& estado);

  std::shared_ptr<TEstado> fEstado;
  std::chrono::milliseconds fEsperaMaxima;
  std::thread fThread;
};

}  // namespace vx::framework
