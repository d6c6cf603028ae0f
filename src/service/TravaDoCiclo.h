#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vx::db {
class Dialect;
class Session;
}  // namespace vx::db

namespace vx {

// One processing cycle at a time per database, whatever process or host runs
// it: the cycle holds this lock from before phase 1 until after phase 3, across
// the per-item commits of the queue pass. It is taken without waiting; a
// process that finds it held skips its cycle.
//
//   PostgreSQL  a session advisory lock (pg_try_advisory_lock) of the main
//               session; commits do not release it, pg_advisory_unlock does.
//               The holder is named from pg_locks and pg_stat_activity.
//   Oracle      row ID 1 of VXINTEGRACAOATEMCONFIG taken FOR UPDATE NOWAIT in a
//               second session of its own (ORA-00054: busy), so the main
//               session's commits leave it alone. That row is written during
//               the cycle only through SessaoDaConfiguracao(). Oracle does not
//               tell who holds a row.
//   SQLite      an exclusive flock on "<database file>.lock", which the holder
//               fills with its host and process id. Local file systems only.
//
// A lock whose process dies goes with its session or its open file.
class TTravaDoCiclo {
 public:
  enum class Meio {
    Consultiva,           // advisory lock of the main session
    LinhaDeConfiguracao,  // configuration row in a second session
    Arquivo,              // flock on a file beside the database file
  };

  enum class Situacao {
    Livre,     // not tried, or released
    Obtida,    // held by this object
    Ocupada,   // held by another session or process (see Detentor)
    SemLinha,  // LinhaDeConfiguracao: the configuration table or its row ID 1
               // does not exist yet, so there is nothing to lock
  };

  // The means for the session's engine: PostgreSQL Consultiva, SQLite
  // Arquivo, Oracle LinhaDeConfiguracao.
  static Meio MeioDoMotor(const db::Dialect& dialect);

  explicit TTravaDoCiclo(db::Session& dblogin);
  TTravaDoCiclo(db::Session& dblogin, Meio meio);
  // Releases the lock; errors are swallowed (the process or session that
  // goes away releases it anyway).
  ~TTravaDoCiclo();
  TTravaDoCiclo(const TTravaDoCiclo&) = delete;
  TTravaDoCiclo& operator=(const TTravaDoCiclo&) = delete;

  // One attempt, without waiting. Throws std::runtime_error when the engine or
  // the file system fails (not when the lock is merely held elsewhere).
  // Trying again while the lock is held changes nothing.
  Situacao Tentar();
  // Releases the lock (on Oracle committing what was written through
  // SessaoDaConfiguracao()). Throws std::runtime_error when that fails; the
  // lock is released all the same. On PostgreSQL a lock whose session was
  // lost went with it: there is nothing to release and nothing is thrown.
  void Liberar();

  Situacao situacao() const { return situacao_; }
  // Ocupada: who holds the lock, as far as the engine tells ("" when it does
  // not), e.g. "máquina srv02, processo 4711".
  const std::string& Detentor() const { return detentor_; }
  // The session through which the configuration row is written while the
  // lock is held: on Oracle the lock's own session (the main session would
  // wait for the lock's row lock for ever); else the main session.
  db::Session& SessaoDaConfiguracao();

  // The statements, line by line.
  static std::vector<std::string> SqlTravarLinha();         // Oracle: the row lock
  static std::vector<std::string> SqlTentarConsultiva();    // PostgreSQL
  static std::vector<std::string> SqlLiberarConsultiva();   // PostgreSQL
  static std::vector<std::string> SqlDetentorConsultiva();  // PostgreSQL
  static std::vector<std::string> SqlNomearSessao();        // PostgreSQL, :NOME
  static std::vector<std::string> SqlArquivoDoBanco();      // SQLite

  // The advisory lock key: "VXSR" in the high half, 5914 in the low half
  // (pg_locks shows them as classid and objid).
  // The first of the advisory lock's two keys ("VXSR"); the second is the
  // schema's.
  static constexpr std::int32_t kChaveConsultiva = 0x56585352;

  // The text the SQLite lock file holds for this process, and the holder
  // read back from such a text ("" when it names none).
  static std::string TextoDoArquivo(const std::string& maquina, long processo);
  static std::string DetentorDoArquivo(const std::string& texto);
  // "vxsrv5914 <host> pid <pid>", the PostgreSQL application_name of a
  // session that holds the lock (at most 63 bytes).
  static std::string NomeDaAplicacao(const std::string& maquina, long processo);

  class Mecanismo;

 private:
  db::Session& dblogin_;
  std::unique_ptr<Mecanismo> mecanismo_;
  Situacao situacao_ = Situacao::Livre;
  std::string detentor_;
};

}  // namespace vx
