#pragma once

// What a routine of the ERP knows about itself once started: the database
// login it was started with and its main session, the logged user's
// registration number and profile, its own routine code, the spool folder,
// and the translation component with its dialogs.
//
// The command line, as the ERP's launcher writes it:
//
//   routine [options] USER PASSWORD SERVER OWNER     (more may follow; ignored)
//   routine [options] BLOCK CODE X                   (refused: see below)
//   routine [options]                                (no login)
//
// SERVER is a server value as the service's settings file has it (it selects
// the engine: "sqlite:<file>", "postgresql://...", "odbc:...", else an Oracle
// connect identifier); OWNER is the schema the ERP's tables live in (empty:
// the user's own). The launcher's three-argument form carries an encoded
// parameter block that only the ERP's own decoder reads: it is refused with
// EBlocoLoginCodificado. Options, anywhere before a "--": --matricula N,
// --perfil N, --rotina N (whole numbers, 0 to 2147483647), --spool DIR
// (else $ORVALIS_SPOOL, else /var/spool/orvalis/), --idioma CODE (the
// user's language, "PT-BR", "ES-MX"...; else the one the ERP keeps for the
// user, read at Conectar) and --listas DIR (the term lists' folder, else
// $ORVALIS_LISTAS, else none).
//
// The password: every local user can read a command line, so PASSWORD should
// be "-": the environment variable VX_DB_PASSWORD when it is set (even
// empty), else one line of standard input. A password written on the command
// line still works, but a warning says it should not be. ComandoRotina builds
// the command line and environment of another routine in that form. The
// password never appears in an error text or a warning.

#include "vxframework/db/Session.h"
#include "vxframework/dbmodule/DmLogin.h"
#include "vxframework/platform/MensagemTraduzivel.h"
#include "vxframework/services/VXDialogos.h"
#include "vxframework/services/VXLinguas.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vx::framework {

// The command line cannot be read (a bad option, a missing number, no
// password on standard input). The text never holds a password.
class EArgumentosRotina : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The launcher's encoded three-argument block, which we cannot decode.
class EBlocoLoginCodificado : public EArgumentosRotina {
 public:
  using EArgumentosRotina::EArgumentosRotina;
};

// Database work asked of a routine started without a login.
class ESemLoginBanco : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The routine's database cannot be connected (or its schema owner cannot be
// made the default schema). what() is the English text of the standard
// error and of the logs; the user's text is the Portuguese model with its
// parameters (TMensagemTraduzivel), which the front end translates, and
// below it the database's own words (Causa; empty when there are none).
class EConexaoRotina : public std::runtime_error, public TMensagemTraduzivel {
 public:
  EConexaoRotina(const std::string& ingles, std::string modelo, std::vector<std::string> parametros,
                 std::string causa)
      : std::runtime_error(ingles),
        TMensagemTraduzivel(std::move(modelo), std::move(parametros)),
        causa_(std::move(causa)) {}
  const std::string& Causa() const { return causa_; }

 private:
  std::string causa_;
};

// The database login of the command line.
struct TLoginBanco {
  std::string Usuario;
  std::string Senha;
  std::string Servidor;      // the server value; selects the engine
  std::string Proprietario;  // the schema owner; empty: the user's own
};

// Where the context reads what the command line leaves to others, and where
// its warnings go. The defaults are the process's own.
struct TFontesContexto {
  // The "-" password's line.
  std::istream* Entrada = nullptr;  // none: std::cin
  // An environment variable's value; none when it is not set. None: the
  // process's environment, from which VX_DB_PASSWORD is then removed once
  // read.
  std::function<std::optional<std::string>(const std::string&)> Ambiente;
  // One warning line (no trailing newline); none: to std::cerr.
  std::function<void(const std::string&)> Aviso;
};

// The command line and environment that start another routine.
struct TComandoRotina {
  std::vector<std::string> Argumentos;  // argv, the executable first
  std::vector<std::string> Ambiente;    // "NAME=value", as execve takes it
};

class TContextoRotina {
 public:
  static constexpr std::string_view kVariavelSenha = "VX_DB_PASSWORD";
  static constexpr std::string_view kVariavelSpool = "ORVALIS_SPOOL";
  static constexpr std::string_view kSpoolPadrao = "/var/spool/orvalis/";
  static constexpr std::string_view kVariavelListas = "ORVALIS_LISTAS";

  // Reads the arguments after the program's name. Throws EArgumentosRotina
  // (EBlocoLoginCodificado for the three-argument block).
  static TContextoRotina DaLinhaDeComando(const std::vector<std::string>& argumentos,
                                          const TFontesContexto& fontes = {});
  // The same from main's argc and argv; a password written on the command
  // line is then overwritten in argv, so the process's own listing no longer
  // shows it once the routine is running.
  static TContextoRotina DaLinhaDeComando(int argc, char** argv,
                                          const TFontesContexto& fontes = {});

  // Dialogs go to `dialogos` (not owned; none: the process's of the moment).
  explicit TContextoRotina(TDialogos* dialogos = nullptr);
  ~TContextoRotina();
  TContextoRotina(TContextoRotina&&) noexcept;
  TContextoRotina& operator=(TContextoRotina&&) noexcept;
  TContextoRotina(const TContextoRotina&) = delete;
  TContextoRotina& operator=(const TContextoRotina&) = delete;

  bool TemLogin() const { return login_.has_value(); }
  // Throws ESemLoginBanco without one.
  const TLoginBanco& Login() const;
  void SetLogin(TLoginBanco login) { login_ = std::move(login); }

  int CodMatricula() const { return codMatricula_; }
  void SetCodMatricula(int codigo) { codMatricula_ = codigo; }
  int CodPerfil() const { return codPerfil_; }
  void SetCodPerfil(int codigo) { codPerfil_ = codigo; }
  int CodRotina() const { return codRotina_; }
  void SetCodRotina(int codigo) { codRotina_ = codigo; }
  // The spool folder, with a trailing "/".
  const std::string& DiretorioSpool() const { return diretorioSpool_; }
  void SetDiretorioSpool(std::string_view diretorio);
  // The user's language, in upper case; empty: not known yet (the
  // translation then stays in Portuguese of Brazil). Set by --idioma, else
  // by Conectar from the ERP's user table; a language set here is never
  // replaced by the table's.
  const std::string& Idioma() const { return idioma_; }
  void SetIdioma(std::string_view idioma);
  // The folder of the term lists, with a trailing "/"; empty: none given.
  const std::string& DiretorioListas() const { return diretorioListas_; }
  void SetDiretorioListas(std::string_view diretorio);
  // The statement that reads a user's language from the ERP's user table
  // (parameter :MATRICULA; column IDIOMA).
  static std::string SqlIdiomaUsuario();

  // Connects the main session with the login: the engine chosen by the
  // server value, then the schema owner made the default schema (PostgreSQL:
  // its search_path; Oracle: CURRENT_SCHEMA; SQLite has none). Throws
  // ESemLoginBanco without a login, EConexaoRotina when the connection or
  // the schema fails (the password never in it). Then, unless a language
  // was set, the user's language is read from the ERP's user table
  // (VXEMPR.IDIOMA of the registration number); a table without it, or no
  // registration number, leaves the language as it was.
  void Conectar(db::Session::SqliteFile arquivoSqlite = db::Session::SqliteFile::MustExist);
  bool Conectado() const;
  // The main session. Throws ESemLoginBanco before Conectar.
  db::Session& Sessao();

  // The translation component (made on first use, with these dialogs, the
  // unknown-term log "termosDesc.txt" in the spool folder, and the context's
  // language and term list folder, which it follows when they change) and
  // the dialogs.
  TVXLinguas& Linguas();
  TDialogos& Dialogos() const { return dialogos_ ? *dialogos_ : TDialogos::Padrao(); }
  // Before the first Linguas() (not owned; none: the process's of the moment).
  void SetDialogos(TDialogos* dialogos) { dialogos_ = dialogos; }

  // The routine's database module on the main session, made on first use:
  // with the spool folder, routine code and registration number of the
  // context, its dialogs through Linguas(), and the rest of
  // SetConfiguracaoDmLogin's. Making it ends the routine's start: the
  // equipment log starts on a connection of its own (with the schema
  // owner made its default schema). Throws ESemLoginBanco before Conectar;
  // Conectar again lets go of it. Inline, like its deleter: the services'
  // library does not link the database module's, which links it.
  TdmLogin& DmLogin() {
    if (!dmLogin_) {
      db::Session& sessao = Sessao();
      TConfiguracaoDmLogin configuracao = configuracaoDmLogin_;
      configuracao.DiretorioSpool =
          diretorioSpool_.empty() ? std::string(kSpoolPadrao) : diretorioSpool_;
      configuracao.CodRotina = codRotina_;
      configuracao.CodMatricula = codMatricula_;
      dmLogin_ = ModuloBanco(new TdmLogin(sessao, Linguas(), std::move(configuracao)),
                             [](TdmLogin* modulo) { delete modulo; });
      std::vector<std::string> comandos;
      if (login_ && !login_->Proprietario.empty()) {
        // Run again on the equipment log's own connection.
        if (std::string comando = ComandoProprietario(sessao.dialect(), login_->Proprietario);
            !comando.empty()) {
          comandos.push_back(std::move(comando));
        }
      }
      dmLogin_->IniciarLogEquipamento(std::move(comandos));
    }
    return *dmLogin_;
  }
  // Before the first DmLogin(): the clock, the hooks and the equipment
  // collector of the module (its spool folder, routine code and
  // registration number are the context's).
  void SetConfiguracaoDmLogin(TConfiguracaoDmLogin configuracao) {
    configuracaoDmLogin_ = std::move(configuracao);
  }

  // How `executavel` is started as routine `codRotina` of this login: the
  // registration number, profile, routine code and spool folder as options
  // (and the language and term list folder, when the context has them),
  // then "--" and user, "-", server and owner; the password in
  // VX_DB_PASSWORD of `ambienteBase` (none: this process's environment),
  // whose own VX_DB_PASSWORD is dropped. Without a login: the options only,
  // and no VX_DB_PASSWORD.
  TComandoRotina ComandoRotina(const std::string& executavel, int codRotina,
                               std::optional<std::vector<std::string>> ambienteBase = {}) const;

  // Hands the context to the routine's toolkit (TVXFerramentas, made on
  // Sessao()): registration number, profile, routine code, spool folder and
  // this translation component (with the context's language and term list
  // folder), which the toolkit keeps a pointer to: the context outlives the
  // toolkit. A template, so that this library does not depend on the
  // toolkit's.
  template <class Ferramentas>
  void ConfigurarFerramentas(Ferramentas& ferramentas) {
    ferramentas.SetCodMatricula(codMatricula_);
    ferramentas.SetCodPerfil(codPerfil_);
    ferramentas.SetCodRotina(codRotina_);
    ferramentas.SetDiretorioSpool(diretorioSpool_);
    ferramentas.SetVXLinguas(&Linguas());
  }

  // The statement that makes `proprietario` the session's default schema on
  // the engine of `dialeto` (empty on SQLite). Throws std::runtime_error when
  // the owner is not a plain identifier.
  static std::string ComandoProprietario(const db::Dialect& dialeto, std::string_view proprietario);

 private:
  void LerIdiomaDoUsuario();

  std::optional<TLoginBanco> login_;
  int codMatricula_ = 0;
  int codPerfil_ = 0;
  int codRotina_ = 0;
  std::string diretorioSpool_;
  std::string idioma_;
  std::string diretorioListas_;
  TDialogos* dialogos_ = nullptr;
  std::unique_ptr<db::Session> sessao_;
  std::unique_ptr<TVXLinguas> linguas_;
  TConfiguracaoDmLogin configuracaoDmLogin_;
  // After the session and the translation component it uses: it goes first.
  using ModuloBanco = std::unique_ptr<TdmLogin, void (*)(TdmLogin*)>;
  ModuloBanco dmLogin_{nullptr, nullptr};
};

}  // namespace vx::framework
