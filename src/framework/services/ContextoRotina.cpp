/*
 * Builds a routine's context from its command line and environment, connects it to the database,
 * and hands the same context on to the routines it starts. DaLinhaDeComando runs Ler, which parses
 * the options and fills the spool and lists folders from the environment when they are not given.
 * Ler then reads the login from four positional arguments; a password of "-" is taken from an
 * environment variable or from standard input. Conectar needs that login: it opens a session,
 * makes the schema owner the default schema and, if no language was given, reads the user's stored
 * one. Linguas is built on first use, and ComandoRotina writes the context back as arguments plus
 * an environment that carries the password.
 */
#include "vxframework/services/ContextoRotina.h"

#include "vxframework/db/DatabaseError.h"
#include "vxframework/db/Dialect.h"
#include "vxframework/db/Query.h"
#include "vxframework/platform/Text.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <istream>

// The process environment, copied by ComandoRotina when the caller gives no base environment.
extern char** environ;

namespace vx::framework {
namespace {

// Listed in the unknown-option error so that the message names the valid choices.
constexpr std::string_view kOpcoes = "--matricula, --perfil, --rotina, --spool, --idioma, --listas";

std::optional<std::string> VariavelDoProcesso(const std::string& nome) {
  if (const char* valor = std::getenv(nome.c_str()); valor != nullptr) {
    return std::string(valor);
  }
  return std::nullopt;
}

void AvisoNoStderr(const std::string& texto) {
  std::cerr << texto << '\n';
}

// A whole number from 0 to INT_MAX, digits only. The text is not repeated in
// the error: a mistyped command line may have put the password here.
int LerNumero(std::string_view opcao, std::string_view texto) {
  // Every failure builds the same message, which names the option and the range but never the
  // text.
  const auto erro = [&] {
    return EArgumentosRotina(std::string(opcao) + " takes a whole number from 0 to " +
                             std::to_string(INT_MAX));
  };
  // No text of more than 10 digits fits in an int, and the cap also keeps the long long sum from
  // overflowing. Example: "2147483648" passes this check and is refused below.
  if (texto.empty() || texto.size() > 10) {
    throw erro();
  }
  long long valor = 0;
  for (const char c : texto) {
    if (c < '0' || c > '9') {
      throw erro();
    }
    valor = valor * 10 + (c - '0');
  }
  if (valor > INT_MAX) {
    throw erro();
  }
  return static_cast<int>(valor);
}

// A language code as the ERP writes it: 1 to 10 letters, digits and "-".
bool CodigoDeIdioma(std::string_view texto) {
  // The same check serves a language read from the database, so both sources obey the 1 to 10
  // character rule.
  if (texto.empty() || texto.size() > 10) {
    return false;
  }
  return std::all_of(texto.begin(), texto.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

bool ComecaCom(std::string_view texto, std::string_view prefixo) {
  // substr stops at the text's end, so a text shorter than the prefix just compares unequal.
  return texto.substr(0, prefixo.size()) == prefixo;
}

// The failure of the session's Connect in the user's words: which of the
// database layer's refusals it is, from its English text.
// `sessao` scrubs the password from what is shown: a server value may hold
// it too.
EConexaoRotina FalhaDeConexao(const std::exception& erro, const TLoginBanco& dado,
                              const db::Session& sessao) {
  // Server and user are scrubbed once here, so no message below can show a password they might
  // hold.
  TLoginBanco login;
  login.Servidor = sessao.Scrub(dado.Servidor);
  login.Usuario = sessao.Scrub(dado.Usuario);
  const std::string texto = sessao.Scrub(erro.what());
  constexpr std::string_view kArquivo = "The SQLite database file '";
  constexpr std::string_view kModulo = "The database backend '";
  constexpr std::string_view kSemConexao = "Cannot establish connection to the database.";
  // Example: "The SQLite database file 'x.db' does not exist" names "x.db". Without the closing
  // text, the scrubbed server stands in.
  if (ComecaCom(texto, kArquivo)) {
    const std::size_t fim = texto.rfind("' does not exist");
    const std::string arquivo = fim == std::string::npos || fim < kArquivo.size()
                                    ? login.Servidor
                                    : texto.substr(kArquivo.size(), fim - kArquivo.size());
    return EConexaoRotina(texto, "O arquivo do banco de dados SQLite %s não existe.", {arquivo},
                          {});
  }
  if (ComecaCom(texto, kModulo)) {
    return EConexaoRotina(texto,
                          "O módulo de acesso ao banco de dados do servidor %s não pôde ser "
                          "carregado neste computador.",
                          {login.Servidor}, texto);
  }
  // A failure that is not a DatabaseError, on an Oracle server written with "://", is reported as
  // an unknown address.
  if (dynamic_cast<const db::DatabaseError*>(&erro) == nullptr &&
      db::Dialect::FromServer(login.Servidor).IsOracle() &&
      login.Servidor.find("://") != std::string::npos) {
    return EConexaoRotina(texto, "O servidor %s não é um endereço de banco de dados conhecido.",
                          {login.Servidor}, texto);
  }
  std::string causa = texto;
  // The generic refusal's opening sentence is cut, so the detail keeps only the cause that
  // followed it.
  if (ComecaCom(causa, kSemConexao)) {
    causa = std::string(TrimBlanks(std::string_view(causa).substr(kSemConexao.size())));
  }
  return EConexaoRotina(texto,
                        "Não foi possível conectar ao banco de dados do servidor %s com o usuário "
                        "%s.",
                        {login.Servidor, login.Usuario}, causa);
}

std::string ComBarraFinal(std::string_view pasta) {
  std::string texto(pasta);
  // An empty folder stays empty, which the setters' users read as not set; any other folder ends
  // with exactly one "/".
  if (!texto.empty() && texto.back() != '/') {
    texto += '/';
  }
  return texto;
}

// The command line read, with where the password argument was (for main's
// argv to be overwritten).
struct TLeitura {
  TContextoRotina contexto;
  std::optional<std::size_t> indiceSenhaEscrita;
};

TLeitura Ler(const std::vector<std::string>& argumentos, const TFontesContexto& fontes) {
  // Injected sources, when set, replace the process environment and stderr, so tests need neither.
  const auto ambiente = fontes.Ambiente ? fontes.Ambiente : VariavelDoProcesso;
  const auto aviso = fontes.Aviso ? fontes.Aviso : AvisoNoStderr;

  TLeitura leitura;
  TContextoRotina& contexto = leitura.contexto;
  std::optional<std::string> spool;
  std::optional<std::string> listas;
  std::vector<std::size_t> posicionais;
  bool fimDasOpcoes = false;
  for (std::size_t i = 0; i < argumentos.size(); ++i) {
    const std::string& argumento = argumentos[i];
    // Only the first "--" ends the options; a later one is an ordinary positional argument.
    if (!fimDasOpcoes && argumento == "--") {
      fimDasOpcoes = true;
      continue;
    }
    // Everything after "--" is positional, as is any argument of two characters or fewer, such as
    // "-". Only their indexes are kept, so no second copy of a password is made here.
    if (fimDasOpcoes || argumento.size() <= 2 || argumento.compare(0, 2, "--") != 0) {
      posicionais.push_back(i);
      continue;
    }
    const std::size_t igual = argumento.find('=');
    const std::string opcao = argumento.substr(0, igual);
    // The error names the argument's position, not its text.
    if (opcao != "--matricula" && opcao != "--perfil" && opcao != "--rotina" &&
        opcao != "--spool" && opcao != "--idioma" && opcao != "--listas") {
      // Not named: it may be a password that begins with "--".
      throw EArgumentosRotina("Argument " + std::to_string(i + 1) +
                              " is an unknown option (the options are " + std::string(kOpcoes) +
                              "; put \"--\" before an argument that begins with \"--\")");
    }
    std::string valor;
    // "--opcao=valor" takes what follows the first "="; otherwise the next argument is consumed as
    // the value, even one that begins with "--".
    if (igual != std::string::npos) {
      valor = argumento.substr(igual + 1);
    } else if (i + 1 < argumentos.size()) {
      valor = argumentos[++i];
    } else {
      throw EArgumentosRotina(opcao + " needs a value");
    }
    if (opcao == "--matricula") {
      contexto.SetCodMatricula(LerNumero(opcao, valor));
    } else if (opcao == "--perfil") {
      contexto.SetCodPerfil(LerNumero(opcao, valor));
    } else if (opcao == "--rotina") {
      contexto.SetCodRotina(LerNumero(opcao, valor));
    } else if (opcao == "--idioma") {
      if (!CodigoDeIdioma(valor)) {
        throw EArgumentosRotina(
            "--idioma takes a language code of letters, digits and \"-\" (PT-BR, ES-MX, EN)");
      }
      contexto.SetIdioma(valor);
    } else if (opcao == "--listas") {
      if (valor.empty()) {
        throw EArgumentosRotina("--listas needs a folder");
      }
      listas = valor;
    } else {
      if (valor.empty()) {
        throw EArgumentosRotina("--spool needs a folder");
      }
      spool = valor;
    }
  }

  // For the spool folder the option wins, then a non-empty environment variable, then the default.
  // The lists folder has no default and can stay unset.
  if (!spool) {
    if (auto valor = ambiente(std::string(TContextoRotina::kVariavelSpool));
        valor && !valor->empty()) {
      spool = std::move(valor);
    } else {
      spool = std::string(TContextoRotina::kSpoolPadrao);
    }
  }
  contexto.SetDiretorioSpool(*spool);
  if (!listas) {
    if (auto valor = ambiente(std::string(TContextoRotina::kVariavelListas));
        valor && !valor->empty()) {
      listas = std::move(valor);
    }
  }
  if (listas) {
    contexto.SetDiretorioListas(*listas);
  }

  // Exactly three positional arguments are taken to be the launcher's encoded block and refused;
  // fewer mean no login.
  if (posicionais.size() == 3) {
    throw EBlocoLoginCodificado(
        "The command line holds the ERP launcher's encoded login block (three arguments), "
        "which this routine cannot decode: start it with the user, \"-\", the server and the "
        "schema owner, and the password in " +
        std::string(TContextoRotina::kVariavelSenha) + " or on standard input");
  }
  if (posicionais.size() < 3) {
    return leitura;  // no login: a routine that needs its database says so
  }

  // The positions are user, password, server and schema owner; arguments after the fourth are not
  // read.
  TLoginBanco login;
  login.Usuario = argumentos[posicionais[0]];
  login.Servidor = argumentos[posicionais[2]];
  login.Proprietario = argumentos[posicionais[3]];
  const std::string& senha = argumentos[posicionais[1]];
  if (senha == "-") {
    if (auto valor = ambiente(std::string(TContextoRotina::kVariavelSenha))) {
      login.Senha = std::move(*valor);
      // Only the real environment is cleared; an injected reader read nothing from it.
      if (!fontes.Ambiente) {
        // Read once: the programs this one starts (a browser, a viewer, a
        // shell) must not inherit it. ComandoRotina hands it on explicitly.
        ::unsetenv(std::string(TContextoRotina::kVariavelSenha).c_str());
      }
    } else {
      std::istream& entrada = fontes.Entrada != nullptr ? *fontes.Entrada : std::cin;
      std::string linha;
      if (!std::getline(entrada, linha)) {
        throw EArgumentosRotina("The database password is \"-\", but " +
                                std::string(TContextoRotina::kVariavelSenha) +
                                " is not set and standard input has no line to read it from");
      }
      // Drops the CR that a CRLF line ending leaves behind.
      if (!linha.empty() && linha.back() == '\r') {
        linha.pop_back();
      }
      login.Senha = std::move(linha);
    }
  } else {
    login.Senha = senha;
    // Recorded so that the argv overload can blank the password in place.
    leitura.indiceSenhaEscrita = posicionais[1];
    aviso(
        "Warning: the database password was given on the command line, where every user of this "
        "machine can read it; give \"-\" in its place and the password in " +
        std::string(TContextoRotina::kVariavelSenha) + " or on standard input");
  }
  contexto.SetLogin(std::move(login));
  return leitura;
}

}  // namespace

TContextoRotina TContextoRotina::DaLinhaDeComando(const std::vector<std::string>& argumentos,
                                                  const TFontesContexto& fontes) {
  // This overload has only its own copies of the strings, so the recorded password position goes
  // unused.
  return std::move(Ler(argumentos, fontes).contexto);
}

TContextoRotina TContextoRotina::DaLinhaDeComando(int argc, char** argv,
                                                  const TFontesContexto& fontes) {
  std::vector<std::string> argumentos;
  // argv[0], the program, is skipped; a null entry reads as empty.
  for (int i = 1; i < argc; ++i) {
    argumentos.emplace_back(argv[i] != nullptr ? argv[i] : "");
  }
  TLeitura leitura = Ler(argumentos, fontes);
  if (leitura.indiceSenhaEscrita) {
    // Indexes in argumentos start at argv[1], hence the + 1. Example: with a password in
    // argumentos[1], argv[2] is zeroed. The bytes are overwritten in place, so the process's
    // argument memory no longer holds the password.
    char* senha = argv[*leitura.indiceSenhaEscrita + 1];
    std::memset(senha, 0, std::strlen(senha));
  }
  return std::move(leitura.contexto);
}

TContextoRotina::TContextoRotina(TDialogos* dialogos) : dialogos_(dialogos) {}
TContextoRotina::~TContextoRotina() = default;
TContextoRotina::TContextoRotina(TContextoRotina&&) noexcept = default;
TContextoRotina& TContextoRotina::operator=(TContextoRotina&&) noexcept = default;

const TLoginBanco& TContextoRotina::Login() const {
  // Without a login, every use that needs the database fails here, with instructions for giving
  // one.
  if (!login_) {
    throw ESemLoginBanco(
        "This routine was started without a database login: give the user, \"-\" (the password "
        "in " +
        std::string(kVariavelSenha) +
        " or on standard input), the server and the schema owner on its command line");
  }
  return *login_;
}

void TContextoRotina::SetIdioma(std::string_view idioma) {
  // The code is stored trimmed and upper-cased; an empty one sets the dictionary back to its
  // source language.
  idioma_ = AsciiUpper(TrimBlanks(idioma));
  if (linguas_) {
    linguas_->SetIdioma(idioma_.empty() ? TVXLinguas::kIdiomaOrigem : std::string_view(idioma_));
  }
}

void TContextoRotina::SetDiretorioListas(std::string_view diretorio) {
  diretorioListas_ = ComBarraFinal(diretorio);
  if (linguas_) {
    linguas_->SetDiretorioListas(diretorioListas_);
  }
}

void TContextoRotina::SetDiretorioSpool(std::string_view diretorio) {
  diretorioSpool_ = ComBarraFinal(diretorio);
  if (linguas_) {
    // The log of unknown terms is kept inside the spool folder.
    linguas_->SetNomeLogTermoDesconhecido(diretorioSpool_ +
                                          std::string(TVXLinguas::kArquivoTermosDesconhecidos));
  }
}

std::string TContextoRotina::ComandoProprietario(const db::Dialect& dialeto,
                                                 std::string_view proprietario) {
  // SQLite has no schema owner to switch to, so there is no command.
  if (dialeto.IsSqlite()) {
    return {};
  }
  // The owner is spliced into the statement text, so only a plain identifier is accepted.
  if (!db::Dialect::IsPlainName(proprietario)) {
    throw std::runtime_error("The schema owner '" + std::string(proprietario) +
                             "' is not a plain identifier (letters, digits, _ and $, not "
                             "beginning with a digit)");
  }
  if (dialeto.IsPostgreSql()) {
    return "SET search_path TO " + std::string(proprietario);
  }
  return "ALTER SESSION SET CURRENT_SCHEMA = " + std::string(proprietario);
}

void TContextoRotina::Conectar(db::Session::SqliteFile arquivoSqlite) {
  const TLoginBanco& login = Login();
  // The new session stays local until every step succeeds, so a failure leaves any previous
  // session in place.
  auto sessao = std::make_unique<db::Session>();
  try {
    sessao->Connect(login.Servidor, login.Usuario, login.Senha, arquivoSqlite);
  } catch (const std::exception& e) {
    // The session is passed along so the message can be scrubbed of the password.
    throw FalhaDeConexao(e, login, *sessao);
  }
  if (!login.Proprietario.empty()) {
    const std::string prefixo =
        "The schema owner '" + login.Proprietario + "' cannot be made the default schema: ";
    constexpr const char* kNaoPadrao =
        "O proprietário %s não pôde ser tornado o esquema padrão da sessão.";
    std::string comando;
    try {
      // An owner that is not a plain identifier is reported as a connection error in the user's
      // words.
      comando = ComandoProprietario(sessao->dialect(), login.Proprietario);
    } catch (const std::exception& e) {
      throw EConexaoRotina(sessao->Scrub(e.what()),
                           "O proprietário %s não é um identificador simples (letras, dígitos, _ e "
                           "$, sem começar por dígito).",
                           {sessao->Scrub(login.Proprietario)}, {});
    }
    if (!comando.empty()) {
      try {
        db::Query query(*sessao);
        query.SQL().Add(comando);
        query.ExecSQL();
      } catch (const std::exception& e) {
        throw EConexaoRotina(sessao->Scrub(prefixo + e.what()), kNaoPadrao,
                             {sessao->Scrub(login.Proprietario)}, sessao->Scrub(e.what()));
      }
      if (sessao->dialect().IsPostgreSql()) {
        // PostgreSQL takes a search_path naming no schema that exists.
        db::Query query(*sessao);
        query.SQL().Add("SELECT current_schema() AS ESQUEMA");
        query.Open();
        // A NULL current schema means the search_path named no existing schema.
        if (query.FieldByName("ESQUEMA").IsNull()) {
          throw EConexaoRotina(sessao->Scrub(prefixo + "no such schema"),
                               "O proprietário %s não é um esquema deste banco de dados.",
                               {sessao->Scrub(login.Proprietario)}, {});
        }
      }
    }
  }
  dmLogin_.reset();  // it belongs to the session it replaces
  sessao_ = std::move(sessao);
  // A language given on the command line wins. Otherwise, with a matricula above 0, the user's
  // stored language is read once connected.
  if (idioma_.empty() && codMatricula_ > 0) {
    LerIdiomaDoUsuario();
  }
}

std::string TContextoRotina::SqlIdiomaUsuario() {
  // The matricula is bound as a parameter rather than spliced into the text.
  return "SELECT IDIOMA FROM VXEMPR WHERE MATRICULA = :MATRICULA";
}

void TContextoRotina::LerIdiomaDoUsuario() {
  std::string idioma;
  try {
    // Before any transaction of the routine: a failure here aborts nothing.
    db::Query query(*sessao_);
    query.SQL().Add(SqlIdiomaUsuario());
    query.ParamByName("MATRICULA").SetAsInteger(codMatricula_);
    query.Open();
    // No row, or a NULL language, leaves the language as it was.
    if (query.IsEmpty() || query.FieldByName("IDIOMA").IsNull()) {
      return;
    }
    idioma = std::string(TrimBlanks(query.FieldByName("IDIOMA").AsString()));
  } catch (const std::exception&) {
    // An ERP without the column: the routine stays in Portuguese.
    return;
  }
  // A stored value that is not a valid code is ignored.
  if (CodigoDeIdioma(idioma)) {
    SetIdioma(idioma);
  }
}

bool TContextoRotina::Conectado() const {
  return sessao_ && sessao_->Connected();
}

db::Session& TContextoRotina::Sessao() {
  if (!sessao_) {
    Login();  // says why there is no session when there is no login
    throw ESemLoginBanco("The routine's database session is not connected yet");
  }
  return *sessao_;
}

TVXLinguas& TContextoRotina::Linguas() {
  if (!linguas_) {
    // Built on first use. The spool folder, lists folder and language stored before this moment
    // are applied now, and the setters update it afterwards.
    linguas_ = std::make_unique<TVXLinguas>(dialogos_);
    if (!diretorioSpool_.empty()) {
      linguas_->SetNomeLogTermoDesconhecido(diretorioSpool_ +
                                            std::string(TVXLinguas::kArquivoTermosDesconhecidos));
    }
    if (!diretorioListas_.empty()) {
      linguas_->SetDiretorioListas(diretorioListas_);
    }
    if (!idioma_.empty()) {
      linguas_->SetIdioma(idioma_);
    }
  }
  return *linguas_;
}

TComandoRotina TContextoRotina::ComandoRotina(
    const std::string& executavel, int codRotina,
    std::optional<std::vector<std::string>> ambienteBase) const {
  TComandoRotina comando;
  // The child gets the same matricula and profile but the given routine code. An unset spool falls
  // back to the default, as Ler would pick it.
  comando.Argumentos = {executavel,
                        "--matricula",
                        std::to_string(codMatricula_),
                        "--perfil",
                        std::to_string(codPerfil_),
                        "--rotina",
                        std::to_string(codRotina),
                        "--spool",
                        diretorioSpool_.empty() ? std::string(kSpoolPadrao) : diretorioSpool_};
  if (!idioma_.empty()) {
    comando.Argumentos.insert(comando.Argumentos.end(), {"--idioma", idioma_});
  }
  if (!diretorioListas_.empty()) {
    comando.Argumentos.insert(comando.Argumentos.end(), {"--listas", diretorioListas_});
  }

  if (!ambienteBase) {
    ambienteBase.emplace();
    // Copied entry by entry from environ up to its null terminator.
    for (char** variavel = environ; variavel != nullptr && *variavel != nullptr; ++variavel) {
      ambienteBase->emplace_back(*variavel);
    }
  }
  const std::string prefixoSenha = std::string(kVariavelSenha) + "=";
  // Every inherited entry for the password variable is dropped, so at most the one added below
  // remains.
  for (auto& variavel : *ambienteBase) {
    if (variavel.compare(0, prefixoSenha.size(), prefixoSenha) != 0) {
      comando.Ambiente.push_back(std::move(variavel));
    }
  }
  if (login_) {
    // After "--": a user name that begins with "--" is not an option.
    comando.Argumentos.insert(comando.Argumentos.end(),
                              {"--", login_->Usuario, "-", login_->Servidor, login_->Proprietario});
    // The password travels only in the environment. The "-" placeholder in the arguments makes the
    // child's Ler look for it there.
    comando.Ambiente.push_back(prefixoSenha + login_->Senha);
  }
  return comando;
}

}  // namespace vx::framework
