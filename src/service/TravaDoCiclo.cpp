#include "service/TravaDoCiclo.h"

#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace vx {
namespace {

constexpr const char* kNomeDoServico = "vxsrv5914";
// PostgreSQL keeps at most NAMEDATALEN - 1 bytes of an application_name.
constexpr std::size_t kTamanhoNomeDaAplicacao = 63;

std::string Maquina() {
  std::array<char, 256> nome{};
  if (::gethostname(nome.data(), nome.size() - 1) != 0) {
    return "?";
  }
  return nome.data();
}

long Processo() {
  return static_cast<long>(::getpid());
}

void Adicionar(db::Query& query, const std::vector<std::string>& linhas) {
  for (const auto& linha : linhas) {
    query.SQL().Add(linha);
  }
}

bool Contem(std::string_view texto, std::string_view parte) {
  return texto.find(parte) != std::string_view::npos;
}

std::string ErroDeArquivo(const std::string& acao, const std::string& arquivo, int erro) {
  return "Não foi possível " + acao + " o arquivo de trava " + arquivo + ": " +
         std::generic_category().message(erro);
}

}  // namespace

// What one engine does to take, describe and release the lock.
class TTravaDoCiclo::Mecanismo {
 public:
  virtual ~Mecanismo() = default;
  // Obtida, Ocupada or SemLinha; `detentor` is set when Ocupada.
  virtual Situacao Tentar(std::string& detentor) = 0;
  virtual void Liberar() = 0;
  virtual db::Session* SessaoPropria() { return nullptr; }
};

namespace {

// PostgreSQL: a session advisory lock of the main session. The session is
// named after the process first, so that a refused process can tell which
// host and process hold the lock.
class TravaConsultiva : public TTravaDoCiclo::Mecanismo {
 public:
  explicit TravaConsultiva(db::Session& dblogin) : dblogin_(dblogin) {}

  TTravaDoCiclo::Situacao Tentar(std::string& detentor) override {
    {
      db::Query nomear(dblogin_);
      Adicionar(nomear, TTravaDoCiclo::SqlNomearSessao());
      nomear.ParamByName("NOME").SetAsString(TTravaDoCiclo::NomeDaAplicacao(Maquina(), Processo()));
      nomear.Open();
    }
    db::Query tentar(dblogin_);
    Adicionar(tentar, TTravaDoCiclo::SqlTentarConsultiva());
    tentar.Open();
    if (tentar.FieldByName("OBTIDA").AsInteger() == 1) {
      return TTravaDoCiclo::Situacao::Obtida;
    }
    detentor = Detentor();
    return TTravaDoCiclo::Situacao::Ocupada;
  }

  void Liberar() override {
    try {
      db::Query liberar(dblogin_);
      Adicionar(liberar, TTravaDoCiclo::SqlLiberarConsultiva());
      liberar.Open();
      // 0 means the lock had already gone with a lost session: nothing to undo.
    } catch (const std::exception&) {
      // A session advisory lock lives no longer than its session: when the
      // session was lost, the lock went with it and nothing is left to
      // release (nor to report).
      if (!dblogin_.Alive()) {
        return;
      }
      throw;
    }
  }

 private:
  std::string Detentor() {
    try {
      db::Query query(dblogin_);
      Adicionar(query, TTravaDoCiclo::SqlDetentorConsultiva());
      query.Open();
      if (query.IsEmpty()) {
        return "";  // released in the meantime
      }
      std::string texto = "sessão " + query.FieldByName("PID").AsString() + " do PostgreSQL";
      const std::string maquina = query.FieldByName("MAQUINA").AsString();
      const std::string endereco = query.FieldByName("ENDERECO").AsString();
      if (!maquina.empty()) {
        texto += ", cliente " + maquina + (endereco.empty() ? "" : " (" + endereco + ")");
      } else {
        texto += ", cliente " + (endereco.empty() ? std::string("local") : endereco);
      }
      const std::string aplicacao = query.FieldByName("APLICACAO").AsString();
      if (!aplicacao.empty()) {
        texto += ", aplicação \"" + aplicacao + "\"";
      }
      return texto;
    } catch (const std::exception&) {
      // Naming the holder is a courtesy of the busy line; the lock's answer
      // stands without it.
      return "";
    }
  }

  db::Session& dblogin_;
};

// Oracle: row ID 1 of the configuration table, locked in a second session
// that stays in its transaction until the lock is released.
class TravaDeLinha : public TTravaDoCiclo::Mecanismo {
 public:
  explicit TravaDeLinha(db::Session& dblogin) : dblogin_(dblogin) {}

  TTravaDoCiclo::Situacao Tentar(std::string& /*detentor*/) override {
    std::unique_ptr<db::Session> sessao = dblogin_.OpenSibling();
    // Inside a transaction, so that no commit after the statement lets the
    // row go.
    sessao->StartTransaction();
    db::Query travar(*sessao);
    Adicionar(travar, TTravaDoCiclo::SqlTravarLinha());
    try {
      travar.Open();
    } catch (const std::exception& e) {
      const std::string motivo = e.what();
      // ORA-00054 (PostgreSQL: lock_not_available): another session has it.
      if (Contem(motivo, "ORA-00054") || Contem(motivo, "could not obtain lock on row")) {
        return TTravaDoCiclo::Situacao::Ocupada;
      }
      // ORA-00942: no configuration table yet (an empty schema).
      if (Contem(motivo, "ORA-00942") ||
          (Contem(motivo, "relation") && Contem(motivo, "does not exist"))) {
        return TTravaDoCiclo::Situacao::SemLinha;
      }
      throw;
    }
    if (travar.IsEmpty()) {
      return TTravaDoCiclo::Situacao::SemLinha;
    }
    sessao_ = std::move(sessao);
    return TTravaDoCiclo::Situacao::Obtida;
  }

  void Liberar() override {
    std::unique_ptr<db::Session> sessao = std::move(sessao_);
    if (sessao) {
      sessao->Commit();  // what was written through the lock's session, then the row goes
      sessao->Disconnect();
    }
  }

  db::Session* SessaoPropria() override { return sessao_.get(); }

 private:
  db::Session& dblogin_;
  std::unique_ptr<db::Session> sessao_;
};

// SQLite: an exclusive flock on a file beside the database file. flock
// belongs to the open file, so two objects of one process exclude each other
// too, and the kernel releases it when the process dies.
class TravaDeArquivo : public TTravaDoCiclo::Mecanismo {
 public:
  explicit TravaDeArquivo(db::Session& dblogin) : dblogin_(dblogin) {}
  ~TravaDeArquivo() override { Fechar(); }
  TravaDeArquivo(const TravaDeArquivo&) = delete;
  TravaDeArquivo& operator=(const TravaDeArquivo&) = delete;

  TTravaDoCiclo::Situacao Tentar(std::string& detentor) override {
    const std::string banco = ArquivoDoBanco();
    if (banco.empty()) {
      // A database in memory belongs to this session alone.
      return TTravaDoCiclo::Situacao::Obtida;
    }
    arquivo_ = banco + ".lock";
    gravavel_ = true;
    fd_ = ::open(arquivo_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno == EACCES) {
      // Made by another user: lockable all the same, only not ours to fill.
      gravavel_ = false;
      fd_ = ::open(arquivo_.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd_ < 0) {
      throw std::runtime_error(ErroDeArquivo("abrir", arquivo_, errno));
    }
    int rc = 0;
    do {
      rc = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      const int erro = errno;
      if (erro == EWOULDBLOCK) {
        detentor = TTravaDoCiclo::DetentorDoArquivo(Ler());
        Fechar();
        return TTravaDoCiclo::Situacao::Ocupada;
      }
      Fechar();
      throw std::runtime_error(ErroDeArquivo("travar", arquivo_, erro));
    }
    if (gravavel_) {
      // Who holds it, for the process that finds it held. Best effort: the
      // lock itself is what counts.
      const std::string texto = TTravaDoCiclo::TextoDoArquivo(Maquina(), Processo());
      if (::ftruncate(fd_, 0) == 0) {
        [[maybe_unused]] const ssize_t gravados = ::pwrite(fd_, texto.data(), texto.size(), 0);
      }
    }
    return TTravaDoCiclo::Situacao::Obtida;
  }

  void Liberar() override {
    if (fd_ >= 0 && gravavel_) {
      [[maybe_unused]] const int rc = ::ftruncate(fd_, 0);
    }
    Fechar();
  }

 private:
  std::string ArquivoDoBanco() {
    db::Query query(dblogin_);
    Adicionar(query, TTravaDoCiclo::SqlArquivoDoBanco());
    query.Open();
    return query.IsEmpty() ? std::string() : query.FieldByName("ARQUIVO").AsString();
  }

  std::string Ler() const {
    std::array<char, 512> buffer{};
    const ssize_t n = ::pread(fd_, buffer.data(), buffer.size(), 0);
    return n > 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : std::string();
  }

  void Fechar() {
    if (fd_ >= 0) {
      ::close(fd_);  // releases the flock
      fd_ = -1;
    }
  }

  db::Session& dblogin_;
  std::string arquivo_;
  int fd_ = -1;
  bool gravavel_ = true;
};

}  // namespace

TTravaDoCiclo::Meio TTravaDoCiclo::MeioDoMotor(const db::Dialect& dialect) {
  switch (dialect.kind()) {
    case db::Dialect::Kind::PostgreSql:
      return Meio::Consultiva;
    case db::Dialect::Kind::Sqlite:
      return Meio::Arquivo;
    case db::Dialect::Kind::Oracle:
      break;
  }
  return Meio::LinhaDeConfiguracao;
}

TTravaDoCiclo::TTravaDoCiclo(db::Session& dblogin)
    : TTravaDoCiclo(dblogin, MeioDoMotor(dblogin.dialect())) {}

TTravaDoCiclo::TTravaDoCiclo(db::Session& dblogin, Meio meio) : dblogin_(dblogin) {
  switch (meio) {
    case Meio::Consultiva:
      mecanismo_ = std::make_unique<TravaConsultiva>(dblogin);
      break;
    case Meio::Arquivo:
      mecanismo_ = std::make_unique<TravaDeArquivo>(dblogin);
      break;
    case Meio::LinhaDeConfiguracao:
      mecanismo_ = std::make_unique<TravaDeLinha>(dblogin);
      break;
  }
}

TTravaDoCiclo::~TTravaDoCiclo() {
  try {
    Liberar();
  } catch (...) {
    // The session or the process that goes away takes the lock with it.
  }
}

TTravaDoCiclo::Situacao TTravaDoCiclo::Tentar() {
  if (situacao_ == Situacao::Obtida) {
    return situacao_;
  }
  detentor_.clear();
  situacao_ = Situacao::Livre;
  situacao_ = mecanismo_->Tentar(detentor_);
  return situacao_;
}

void TTravaDoCiclo::Liberar() {
  if (situacao_ != Situacao::Obtida) {
    return;
  }
  situacao_ = Situacao::Livre;
  mecanismo_->Liberar();
}

db::Session& TTravaDoCiclo::SessaoDaConfiguracao() {
  db::Session* propria = situacao_ == Situacao::Obtida ? mecanismo_->SessaoPropria() : nullptr;
  return propria != nullptr ? *propria : dblogin_;
}

std::vector<std::string> TTravaDoCiclo::SqlTravarLinha() {
  return {"SELECT ID", "  FROM VXINTEGRACAOATEMCONFIG", " WHERE ID = 1", "   FOR UPDATE NOWAIT"};
}

// The lock's two keys: "VXSR", and a number of the schema the integration
// tables are reached in, so that two ERPs in two schemas of one database
// (or the tests' schemas) do not hold each other up.
namespace {
constexpr const char* kChaveDoEsquema =
    "('x' || substr(md5(current_schema()), 1, 8))::bit(32)::int";
}  // namespace

std::vector<std::string> TTravaDoCiclo::SqlTentarConsultiva() {
  return {"SELECT CASE WHEN pg_try_advisory_lock(" + std::to_string(kChaveConsultiva) + ", " +
          kChaveDoEsquema + ") THEN 1 ELSE 0 END AS OBTIDA"};
}

std::vector<std::string> TTravaDoCiclo::SqlLiberarConsultiva() {
  return {"SELECT CASE WHEN pg_advisory_unlock(" + std::to_string(kChaveConsultiva) + ", " +
          kChaveDoEsquema + ") THEN 1 ELSE 0 END AS LIBERADA"};
}

std::vector<std::string> TTravaDoCiclo::SqlDetentorConsultiva() {
  return {"SELECT a.pid AS PID",
          "      ,host(a.client_addr) AS ENDERECO",
          "      ,a.client_hostname AS MAQUINA",
          "      ,a.application_name AS APLICACAO",
          "  FROM pg_catalog.pg_locks l",
          "  JOIN pg_catalog.pg_stat_activity a ON a.pid = l.pid",
          " WHERE l.locktype = 'advisory'",
          "   AND l.granted",
          "   AND l.database = (SELECT oid FROM pg_catalog.pg_database"
          " WHERE datname = current_database())",
          "   AND l.classid = " + std::to_string(kChaveConsultiva),
          "   AND l.objid = (" + std::string(kChaveDoEsquema) + ")::oid",
          "   AND l.objsubid = 2"};
}

std::vector<std::string> TTravaDoCiclo::SqlNomearSessao() {
  return {"SELECT set_config('application_name', :NOME, false) AS NOME"};
}

std::vector<std::string> TTravaDoCiclo::SqlArquivoDoBanco() {
  return {"SELECT file AS ARQUIVO FROM pragma_database_list WHERE name = 'main'"};
}

std::string TTravaDoCiclo::TextoDoArquivo(const std::string& maquina, long processo) {
  return std::string(kNomeDoServico) + " host=" + maquina + " pid=" + std::to_string(processo) +
         "\n";
}

std::string TTravaDoCiclo::DetentorDoArquivo(const std::string& texto) {
  const auto valor = [&](std::string_view chave) -> std::string {
    std::size_t pos = texto.find(chave);
    // Only at the start of a word: "xhost=" is not "host=".
    while (pos != std::string::npos && pos > 0 && texto[pos - 1] != ' ' && texto[pos - 1] != '\n') {
      pos = texto.find(chave, pos + 1);
    }
    if (pos == std::string::npos) {
      return "";
    }
    pos += chave.size();
    const std::size_t fim = texto.find_first_of(" \r\n", pos);
    return texto.substr(pos, fim == std::string::npos ? std::string::npos : fim - pos);
  };
  const std::string maquina = valor("host=");
  const std::string processo = valor("pid=");
  if (maquina.empty() && processo.empty()) {
    return "";
  }
  std::string detentor;
  if (!maquina.empty()) {
    detentor = "máquina " + maquina;
  }
  if (!processo.empty()) {
    detentor += (detentor.empty() ? "" : ", ") + std::string("processo ") + processo;
  }
  return detentor;
}

std::string TTravaDoCiclo::NomeDaAplicacao(const std::string& maquina, long processo) {
  const std::string sufixo = " pid " + std::to_string(processo);
  std::string nome = std::string(kNomeDoServico) + " " + maquina;
  // The process id is what tells two processes of one host apart: the host
  // name gives way first.
  if (nome.size() + sufixo.size() > kTamanhoNomeDaAplicacao) {
    nome.resize(kTamanhoNomeDaAplicacao > sufixo.size() ? kTamanhoNomeDaAplicacao - sufixo.size()
                                                        : 0);
  }
  return nome + sufixo;
}

}  // namespace vx
