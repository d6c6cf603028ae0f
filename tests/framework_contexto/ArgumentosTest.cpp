// A routine's command line: the login's forms, the options, what is refused
// and how, and the command line of a routine started by another. The
// password never shows in a warning, an error or another routine's argv.

#include "vxframework/services/ContextoRotina.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

namespace vx::test {
namespace {

using framework::EArgumentosRotina;
using framework::EBlocoLoginCodificado;
using framework::ESemLoginBanco;
using framework::TContextoRotina;
using framework::TFontesContexto;

// The process around a command line: its environment, its standard input and
// the warnings it wrote.
struct Processo {
  // Variables that the context looks up, in place of the real environment.
  std::map<std::string, std::string> ambiente;
  std::istringstream entrada;
  std::vector<std::string> avisos;

  // The returned sources point into this object through this and &entrada, so the Processo must
  // outlive every use of them; a name that is not in the map gives nullopt, which is not the same
  // as a variable set to an empty value.
  TFontesContexto Fontes() {
    TFontesContexto fontes;
    fontes.Entrada = &entrada;
    fontes.Ambiente = [this](const std::string& nome) -> std::optional<std::string> {
      const auto it = ambiente.find(nome);
      return it == ambiente.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    fontes.Aviso = [this](const std::string& texto) { avisos.push_back(texto); };
    return fontes;
  }
};

// Positional order is user, password or "-", server, owner. "-" takes the password from
// VX_DB_PASSWORD when that variable is set, even to an empty value, and otherwise from the first
// line of standard input.
TEST(ArgumentosRotina, ReadsTheLoginAndTheOptionsInEveryForm) {
  struct Caso {
    const char* nome;
    std::vector<std::string> argumentos;
    std::map<std::string, std::string> ambiente;
    std::string entrada;
    std::string senha;
    bool avisa;
    std::string usuario = "ORVALIS";
    std::string proprietario = "DONO";
  };
  // Only the first line of input is read and its CR LF is cut; a password given as an argument is
  // still accepted, but it warns and wins over VX_DB_PASSWORD.
  const Caso casos[] = {
      {"password from VX_DB_PASSWORD",
       {"ORVALIS", "-", "postgresql://db/erp", "DONO"},
       {{"VX_DB_PASSWORD", "s3nha do ambiente"}},
       "linha da entrada\n",
       "s3nha do ambiente",
       false},
      {"an empty VX_DB_PASSWORD is a password: standard input is not read",
       {"ORVALIS", "-", "postgresql://db/erp", "DONO"},
       {{"VX_DB_PASSWORD", ""}},
       "linha da entrada\n",
       "",
       false},
      {"password from standard input, line end cut",
       {"ORVALIS", "-", "postgresql://db/erp", "DONO"},
       {},
       "s3nha da entrada\r\nsegunda\n",
       "s3nha da entrada",
       false},
      {"an empty line of standard input",
       {"ORVALIS", "-", "postgresql://db/erp", "DONO"},
       {},
       "\n",
       "",
       false},
      {"password as an argument still works",
       {"ORVALIS", "Segr3do!", "postgresql://db/erp", "DONO"},
       {{"VX_DB_PASSWORD", "ignorada"}},
       "",
       "Segr3do!",
       true},
      {"arguments after the fourth are ignored",
       {"ORVALIS", "-", "postgresql://db/erp", "DONO", "QUINTO", "SEXTO"},
       {{"VX_DB_PASSWORD", "x"}},
       "",
       "x",
       false},
      {"\"--\" ends the options: a password that begins with \"--\"",
       {"--", "ORVALIS", "--matricula", "postgresql://db/erp", "DONO"},
       {},
       "",
       "--matricula",
       true},
      {"an empty owner",
       {"ORVALIS", "-", "postgresql://db/erp", ""},
       {{"VX_DB_PASSWORD", "x"}},
       "",
       "x",
       false,
       "ORVALIS",
       ""},
  };
  // A new Processo for each case keeps warnings and input from passing into the next case;
  // SCOPED_TRACE puts the case name in any failure.
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Processo processo;
    processo.ambiente = caso.ambiente;
    processo.entrada.str(caso.entrada);
    const TContextoRotina contexto =
        TContextoRotina::DaLinhaDeComando(caso.argumentos, processo.Fontes());
    ASSERT_TRUE(contexto.TemLogin());
    EXPECT_EQ(contexto.Login().Usuario, caso.usuario);
    EXPECT_EQ(contexto.Login().Senha, caso.senha);
    EXPECT_EQ(contexto.Login().Servidor, "postgresql://db/erp");
    EXPECT_EQ(contexto.Login().Proprietario, caso.proprietario);
    // Exactly one warning when the password was an argument, none otherwise.
    ASSERT_EQ(processo.avisos.size(), caso.avisa ? 1U : 0U);
    if (caso.avisa) {
      EXPECT_NE(processo.avisos[0].find("command line"), std::string::npos);
      EXPECT_NE(processo.avisos[0].find("VX_DB_PASSWORD"), std::string::npos);
      // The warning points to the variable to use and must not contain the password itself.
      EXPECT_EQ(processo.avisos[0].find(caso.senha), std::string::npos) << processo.avisos[0];
    }
  }
}

// Options can sit before, between or after the positional arguments and take their value either
// after "=" or as the next argument; 2147483647 is the largest number accepted.
TEST(ArgumentosRotina, OptionsGoAnywhereBeforeTheLoginEndsAndSetTheNumbersAndSpool) {
  Processo processo;
  processo.ambiente = {{"VX_DB_PASSWORD", "x"}, {"ORVALIS_SPOOL", "/srv/spool-do-ambiente"}};
  const TContextoRotina contexto = TContextoRotina::DaLinhaDeComando(
      {"--matricula=1234", "ORVALIS", "--perfil", "7", "-", "sqlite:/tmp/erp.db", "--rotina",
       "2147483647", "DONO", "--spool=/srv/spool"},
      processo.Fontes());
  EXPECT_EQ(contexto.CodMatricula(), 1234);
  EXPECT_EQ(contexto.CodPerfil(), 7);
  EXPECT_EQ(contexto.CodRotina(), 2147483647);
  // The --spool option wins over ORVALIS_SPOOL, and a trailing slash is added.
  EXPECT_EQ(contexto.DiretorioSpool(), "/srv/spool/");
  EXPECT_EQ(contexto.Login().Usuario, "ORVALIS");
  EXPECT_EQ(contexto.Login().Servidor, "sqlite:/tmp/erp.db");
  EXPECT_EQ(contexto.Login().Proprietario, "DONO");
}

// Order of choice: the option, then a non-empty ORVALIS_SPOOL, then the fixed system folder; an
// empty variable counts as unset, and a folder that already ends in a slash gets no second one.
TEST(ArgumentosRotina, TheSpoolFolderIsTheOptionsElseOrvalisSpoolElseTheSystemOne) {
  struct Caso {
    std::vector<std::string> argumentos;
    std::map<std::string, std::string> ambiente;
    std::string esperado;
  };
  const Caso casos[] = {
      {{"--spool", "/a/b/"}, {{"ORVALIS_SPOOL", "/env"}}, "/a/b/"},
      {{}, {{"ORVALIS_SPOOL", "/env"}}, "/env/"},
      {{}, {{"ORVALIS_SPOOL", ""}}, "/var/spool/orvalis/"},
      {{}, {}, "/var/spool/orvalis/"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.esperado);
    Processo processo;
    processo.ambiente = caso.ambiente;
    EXPECT_EQ(
        TContextoRotina::DaLinhaDeComando(caso.argumentos, processo.Fontes()).DiretorioSpool(),
        caso.esperado);
  }
}

// The last case has only one positional argument once the option and its value are taken out; a
// missing login gives no warning, but Conectar, Sessao and Login all throw ESemLoginBanco.
TEST(ArgumentosRotina, FewerThanThreeArgumentsLeaveNoLoginAndDatabaseWorkSaysWhy) {
  for (const std::vector<std::string>& argumentos :
       {std::vector<std::string>{}, {"ORVALIS"}, {"ORVALIS", "-"}, {"--matricula", "5", "X"}}) {
    Processo processo;
    TContextoRotina contexto = TContextoRotina::DaLinhaDeComando(argumentos, processo.Fontes());
    EXPECT_FALSE(contexto.TemLogin());
    EXPECT_TRUE(processo.avisos.empty());
    try {
      contexto.Conectar();
      ADD_FAILURE() << "connected without a login";
    } catch (const ESemLoginBanco& e) {
      EXPECT_NE(std::string(e.what()).find("without a database login"), std::string::npos)
          << e.what();
    }
    EXPECT_THROW(contexto.Sessao(), ESemLoginBanco);
    EXPECT_THROW(static_cast<void>(contexto.Login()), ESemLoginBanco);
  }
}

// SEGREDO sits where a secret could be, so every error text is checked for it; an unknown option
// is named only by its position.
TEST(ArgumentosRotina, RefusesWhatItCannotReadWithoutRepeatingAnySecret) {
  struct Caso {
    const char* nome;
    std::vector<std::string> argumentos;
    const char* mensagem;  // a part of the error's text
    bool bloco = false;
  };
  // Three positional arguments, even after options, are refused as the encoded block; numbers must
  // be plain digits from 0 to 2147483647, with no blanks, sign or empty value.
  const Caso casos[] = {
      {"the encoded three-argument block",
       {"QkxPQ08tU0VHUkVETw==", "5914", "SEGREDO"},
       "encoded login block",
       true},
      {"the block after options", {"--rotina", "1", "QkxPQ08", "5914", "SEGREDO"}, "encoded", true},
      {"a registration number that is not one", {"--matricula", "SEGREDO"}, "--matricula takes"},
      {"a negative profile", {"--perfil=-1"}, "--perfil takes a whole number from 0 to 2147483647"},
      {"a routine code too large", {"--rotina", "2147483648"}, "--rotina takes"},
      {"a number with blanks", {"--rotina", " 12"}, "--rotina takes"},
      {"an empty number", {"--matricula="}, "--matricula takes"},
      {"an option without its value", {"--perfil"}, "--perfil needs a value"},
      {"an empty spool folder", {"--spool="}, "--spool needs a folder"},
      {"an unknown option, not named",
       {"ORVALIS", "--SEGREDO", "sqlite:x", "DONO"},
       "Argument 2 is an unknown option"},
      {"\"-\" with nothing to read",
       {"ORVALIS", "-", "sqlite:x", "DONO"},
       "standard input has no line"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    Processo processo;
    try {
      static_cast<void>(TContextoRotina::DaLinhaDeComando(caso.argumentos, processo.Fontes()));
      ADD_FAILURE() << "accepted";
    } catch (const EArgumentosRotina& e) {
      const std::string texto = e.what();
      EXPECT_NE(texto.find(caso.mensagem), std::string::npos) << texto;
      EXPECT_EQ(texto.find("SEGREDO"), std::string::npos) << texto;
      // Only the encoded-block cases must throw the EBlocoLoginCodificado subclass; every other
      // case throws the plain EArgumentosRotina.
      EXPECT_EQ(dynamic_cast<const EBlocoLoginCodificado*>(&e) != nullptr, caso.bloco) << texto;
    }
  }
}

// main's own argv, in writable memory as the process has it.
class ArgvDeTeste {
 public:
  // Each argument gets its own zero-terminated copy that the code under test may write over; the
  // pointer array is built once every copy is in place and ends with a null, as main's argv does.
  explicit ArgvDeTeste(const std::vector<std::string>& argumentos) {
    for (const auto& argumento : argumentos) {
      textos_.emplace_back(argumento.begin(), argumento.end());
      textos_.back().push_back('\0');
    }
    for (auto& texto : textos_) {
      ponteiros_.push_back(texto.data());
    }
    ponteiros_.push_back(nullptr);
  }
  // Counts the texts only, not the trailing null pointer.
  int argc() const { return static_cast<int>(textos_.size()); }
  char** argv() { return ponteiros_.data(); }
  // The bytes of argument `i`, its terminating zero left out.
  std::string Bytes(std::size_t i) const { return {textos_[i].begin(), textos_[i].end() - 1}; }

 private:
  std::vector<std::vector<char>> textos_;
  std::vector<char*> ponteiros_;
};

// The argc/argv overload skips argv[0], so argv[4] is the password; its 7 bytes are overwritten in
// place with zeros, and the other arguments stay as they were.
TEST(ArgumentosRotina, APasswordWrittenInMainsArgvIsOverwrittenThere) {
  Processo processo;
  ArgvDeTeste argv({"rotina", "--rotina", "9", "ORVALIS", "Segr3do", "sqlite:x", "DONO"});
  const TContextoRotina contexto =
      TContextoRotina::DaLinhaDeComando(argv.argc(), argv.argv(), processo.Fontes());
  EXPECT_EQ(contexto.Login().Senha, "Segr3do");
  // Bytes reads the whole original length, so every byte is checked, not just the first.
  EXPECT_EQ(argv.Bytes(4), std::string(7, '\0'));
  EXPECT_EQ(std::strlen(argv.argv()[4]), 0U);
  EXPECT_STREQ(argv.argv()[3], "ORVALIS");
  EXPECT_STREQ(argv.argv()[5], "sqlite:x");
  EXPECT_EQ(contexto.CodRotina(), 9);

  Processo outro;
  outro.ambiente = {{"VX_DB_PASSWORD", "x"}};
  ArgvDeTeste comTraco({"rotina", "ORVALIS", "-", "sqlite:x", "DONO"});
  static_cast<void>(
      TContextoRotina::DaLinhaDeComando(comTraco.argc(), comTraco.argv(), outro.Fontes()));
  // A "-" carries no secret and is left as it is.
  EXPECT_STREQ(comTraco.argv()[2], "-");
}

// Keeps the entries that start with prefixo; rfind from position 0 matches only at the start.
std::vector<std::string> Procurar(const std::vector<std::string>& ambiente,
                                  const std::string& prefixo) {
  std::vector<std::string> achados;
  std::copy_if(ambiente.begin(), ambiente.end(), std::back_inserter(achados),
               [&](const std::string& v) { return v.rfind(prefixo, 0) == 0; });
  return achados;
}

// The password read from input begins with "--" and holds quotes, and it must still reach the
// child unchanged; the parent gets no warning because the password came from input.
TEST(ArgumentosRotina, AnotherRoutineGetsThePasswordInItsEnvironmentNeverInItsArguments) {
  Processo processo;
  processo.entrada.str("--S3gredo='\"x\n");
  const TContextoRotina pai = TContextoRotina::DaLinhaDeComando(
      {"--matricula", "321", "--perfil", "4", "--rotina", "100", "--spool", "/srv/spool", "--",
       "--user", "-", "postgresql://db/erp", "DONO"},
      processo.Fontes());
  ASSERT_EQ(processo.avisos.size(), 0U);

  // The path becomes argument 0; the inherited VX_DB_PASSWORD is replaced by the parent's
  // password, and the other inherited variables are kept.
  const auto comando = pai.ComandoRotina(
      "/opt/erp/VX5915", 5915,
      std::vector<std::string>{"PATH=/usr/bin", "VX_DB_PASSWORD=antiga", "LANG=C.UTF-8"});
  ASSERT_FALSE(comando.Argumentos.empty());
  EXPECT_EQ(comando.Argumentos.front(), "/opt/erp/VX5915");
  for (const auto& argumento : comando.Argumentos) {
    EXPECT_EQ(argumento.find("S3gredo"), std::string::npos) << argumento;
  }
  EXPECT_EQ(Procurar(comando.Ambiente, "VX_DB_PASSWORD="),
            std::vector<std::string>{"VX_DB_PASSWORD=--S3gredo='\"x"});
  EXPECT_EQ(Procurar(comando.Ambiente, "PATH="), std::vector<std::string>{"PATH=/usr/bin"});
  EXPECT_EQ(Procurar(comando.Ambiente, "LANG="), std::vector<std::string>{"LANG=C.UTF-8"});

  // The routine started reads the same context back, with its own code.
  Processo filho;
  // Splits each entry at its first '=', so a value that itself contains '=' stays whole.
  for (const auto& variavel : comando.Ambiente) {
    const auto igual = variavel.find('=');
    filho.ambiente[variavel.substr(0, igual)] = variavel.substr(igual + 1);
  }
  // Argument 0 is dropped as main's argv would have it; the child gets no warning, which shows
  // that its password comes from the environment.
  const TContextoRotina lido = TContextoRotina::DaLinhaDeComando(
      std::vector<std::string>(comando.Argumentos.begin() + 1, comando.Argumentos.end()),
      filho.Fontes());
  EXPECT_TRUE(filho.avisos.empty());
  EXPECT_EQ(lido.Login().Usuario, "--user");
  EXPECT_EQ(lido.Login().Senha, "--S3gredo='\"x");
  EXPECT_EQ(lido.Login().Servidor, "postgresql://db/erp");
  EXPECT_EQ(lido.Login().Proprietario, "DONO");
  EXPECT_EQ(lido.CodMatricula(), 321);
  EXPECT_EQ(lido.CodPerfil(), 4);
  EXPECT_EQ(lido.CodRotina(), 5915);
  EXPECT_EQ(lido.DiretorioSpool(), "/srv/spool/");
}

// Without a login, an inherited VX_DB_PASSWORD is removed and no "--" is added; the child still
// gets the registration number and the new routine code.
TEST(ArgumentosRotina, WithoutALoginAnotherRoutineGetsNoPasswordVariable) {
  Processo processo;
  const TContextoRotina pai =
      TContextoRotina::DaLinhaDeComando({"--matricula", "8"}, processo.Fontes());
  const auto comando =
      pai.ComandoRotina("VX1", 1, std::vector<std::string>{"VX_DB_PASSWORD=herdada", "HOME=/root"});
  EXPECT_TRUE(Procurar(comando.Ambiente, "VX_DB_PASSWORD").empty());
  EXPECT_EQ(comando.Ambiente, std::vector<std::string>{"HOME=/root"});
  EXPECT_EQ(std::count(comando.Argumentos.begin(), comando.Argumentos.end(), "--"), 0);

  Processo filho;
  const TContextoRotina lido = TContextoRotina::DaLinhaDeComando(
      std::vector<std::string>(comando.Argumentos.begin() + 1, comando.Argumentos.end()),
      filho.Fontes());
  EXPECT_FALSE(lido.TemLogin());
  EXPECT_EQ(lido.CodMatricula(), 8);
  EXPECT_EQ(lido.CodRotina(), 1);
}

// With no base given, ComandoRotina starts from the real process environment, but the process's
// own VX_DB_PASSWORD gives way to the routine's password.
TEST(ArgumentosRotina, TheProcesssOwnEnvironmentIsTheDefaultBaseWithoutItsPassword) {
  ::setenv("VX_DB_PASSWORD", "do-processo", 1);
  ::setenv("VX_CONTEXTO_TESTE", "presente", 1);
  Processo processo;
  processo.ambiente = {{"VX_DB_PASSWORD", "da-rotina"}};
  const TContextoRotina pai = TContextoRotina::DaLinhaDeComando(
      {"ORVALIS", "-", "sqlite:/tmp/x.db", ""}, processo.Fontes());
  // The variables are unset right after the command is built so they do not reach later tests.
  const auto comando = pai.ComandoRotina("VX2", 2);
  ::unsetenv("VX_DB_PASSWORD");
  ::unsetenv("VX_CONTEXTO_TESTE");
  EXPECT_EQ(Procurar(comando.Ambiente, "VX_CONTEXTO_TESTE="),
            std::vector<std::string>{"VX_CONTEXTO_TESTE=presente"});
  EXPECT_EQ(Procurar(comando.Ambiente, "VX_DB_PASSWORD="),
            std::vector<std::string>{"VX_DB_PASSWORD=da-rotina"});
}

// Default sources read the real environment, and reading VX_DB_PASSWORD removes it from the
// process.
TEST(ArgumentosRotina, ThePasswordReadFromTheProcesssEnvironmentLeavesIt) {
  ::setenv("VX_DB_PASSWORD", "do-processo", 1);
  ::setenv("ORVALIS_SPOOL", "/srv/spool-processo", 1);
  TFontesContexto fontes;  // the process's environment
  std::vector<std::string> avisos;
  fontes.Aviso = [&](const std::string& texto) { avisos.push_back(texto); };
  const TContextoRotina contexto =
      TContextoRotina::DaLinhaDeComando({"ORVALIS", "-", "sqlite:/tmp/x.db", ""}, fontes);
  // Taken before the unsetenv below, which would otherwise hide whether the read had removed it.
  const bool restou = std::getenv("VX_DB_PASSWORD") != nullptr;
  ::unsetenv("VX_DB_PASSWORD");
  ::unsetenv("ORVALIS_SPOOL");
  EXPECT_EQ(contexto.Login().Senha, "do-processo");
  EXPECT_FALSE(restou);
  EXPECT_EQ(contexto.DiretorioSpool(), "/srv/spool-processo/");
  EXPECT_TRUE(avisos.empty());
  // What another routine gets still carries it.
  const auto comando = contexto.ComandoRotina("VX3", 3);
  EXPECT_EQ(Procurar(comando.Ambiente, "VX_DB_PASSWORD="),
            std::vector<std::string>{"VX_DB_PASSWORD=do-processo"});
}

// The server text chooses the dialect and so the statement; sqlite gives an empty statement and
// checks no name. Names with a leading digit, a blank, punctuation, quotes, a dot or a non-ASCII
// letter are refused by the other two dialects, while underscore, digits and "$" pass.
TEST(ArgumentosRotina, TheOwnerStatementOfEachEngine) {
  using db::Dialect;
  EXPECT_EQ(
      TContextoRotina::ComandoProprietario(Dialect::FromServer("//dbhost:1521/ORCL"), "ORVALIS"),
      "ALTER SESSION SET CURRENT_SCHEMA = ORVALIS");
  EXPECT_EQ(
      TContextoRotina::ComandoProprietario(Dialect::FromServer("postgresql://h/erp"), "orvalis_2$"),
      "SET search_path TO orvalis_2$");
  EXPECT_EQ(TContextoRotina::ComandoProprietario(Dialect::FromServer("sqlite:/x.db"), "a b"), "");
  for (const char* ruim : {"", "1DONO", "DONO; DROP TABLE X", "\"DONO\"", "DONO.X", "DONÇA"}) {
    SCOPED_TRACE(ruim);
    EXPECT_THROW(
        TContextoRotina::ComandoProprietario(Dialect::FromServer("postgresql://h/erp"), ruim),
        std::runtime_error);
    EXPECT_THROW(
        TContextoRotina::ComandoProprietario(Dialect::FromServer("//dbhost:1521/ORCL"), ruim),
        std::runtime_error);
  }
}

}  // namespace
}  // namespace vx::test
