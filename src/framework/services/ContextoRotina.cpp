#include "framework/services/ContextoRotina.h"

#include "db/Dialect.h"
#include "db/Query.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <istream>

extern char** environ;

namespace vx::framework {
namespace {

constexpr std::string_view kOpcoes = "--matricula, --perfil, --rotina, --spool";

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
  const auto erro = [&] {
    return EArgumentosRotina(std::string(opcao) + " takes a whole number from 0 to " +
                             std::to_string(INT_MAX));
  };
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

std::string ComBarraFinal(std::string_view pasta) {
  std::string texto(pasta);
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
  const auto ambiente = fontes.Ambiente ? fontes.Ambiente : VariavelDoProcesso;
  const auto aviso = fontes.Aviso ? fontes.Aviso : AvisoNoStderr;

  TLeitura leitura;
  TContextoRotina& contexto = leitura.contexto;
  std::optional<std::string> spool;
  std::vector<std::size_t> posicionais;
  bool fimDasOpcoes = false;
  for (std::size_t i = 0; i < argumentos.size(); ++i) {
    const std::string& argumento = argumentos[i];
    if (!fimDasOpcoes && argumento == "--") {
      fimDasOpcoes = true;
      continue;
    }
    if (fimDasOpcoes || argumento.size() <= 2 || argumento.compare(0, 2, "--") != 0) {
      posicionais.push_back(i);
      continue;
    }
    const std::size_t igual = argumento.find('=');
    const std::string opcao = argumento.substr(0, igual);
    if (opcao != "--matricula" && opcao != "--perfil" && opcao != "--rotina" &&
        opcao != "--spool") {
      // Not named: it may be a password that begins with "--".
      throw EArgumentosRotina("Argument " + std::to_string(i + 1) +
                              " is an unknown option (the options are " + std::string(kOpcoes) +
                              "; put \"--\" before an argument that begins with \"--\")");
    }
    std::string valor;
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
    } else {
      if (valor.empty()) {
        throw EArgumentosRotina("--spool needs a folder");
      }
      spool = valor;
    }
  }

  if (!spool) {
    if (auto valor = ambiente(std::string(TContextoRotina::kVariavelSpool));
        valor && !valor->empty()) {
      spool = std::move(valor);
    } else {
      spool = std::string(TContextoRotina::kSpoolPadrao);
    }
  }
  contexto.SetDiretorioSpool(*spool);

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

  TLoginBanco login;
  login.Usuario = argumentos[posicionais[0]];
  login.Servidor = argumentos[posicionais[2]];
  login.Proprietario = argumentos[posicionais[3]];
  const std::string& senha = argumentos[posicionais[1]];
  if (senha == "-") {
    if (auto valor = ambiente(std::string(TContextoRotina::kVariavelSenha))) {
      login.Senha = std::move(*valor);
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
      if (!linha.empty() && linha.back() == '\r') {
        linha.pop_back();
      }
      login.Senha = std::move(linha);
    }
  } else {
    login.Senha = senha;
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
  return std::move(Ler(argumentos, fontes).contexto);
}

TContextoRotina TContextoRotina::DaLinhaDeComando(int argc, char** argv,
                                                  const TFontesContexto& fontes) {
  std::vector<std::string> argumentos;
  for (int i = 1; i < argc; ++i) {
    argumentos.emplace_back(argv[i] != nullptr ? argv[i] : "");
  }
  TLeitura leitura = Ler(argumentos, fontes);
  if (leitura.indiceSenhaEscrita) {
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
  if (!login_) {
    throw ESemLoginBanco(
        "This routine was started without a database login: give the user, \"-\" (the password "
        "in " +
        std::string(kVariavelSenha) +
        " or on standard input), the server and the schema owner on its command line");
  }
  return *login_;
}

void TContextoRotina::SetDiretorioSpool(std::string_view diretorio) {
  diretorioSpool_ = ComBarraFinal(diretorio);
  if (linguas_) {
    linguas_->SetNomeLogTermoDesconhecido(diretorioSpool_ +
                                          std::string(TVXLinguas::kArquivoTermosDesconhecidos));
  }
}

std::string TContextoRotina::ComandoProprietario(const db::Dialect& dialeto,
                                                 std::string_view proprietario) {
  if (dialeto.IsSqlite()) {
    return {};
  }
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
  auto sessao = std::make_unique<db::Session>();
  sessao->Connect(login.Servidor, login.Usuario, login.Senha, arquivoSqlite);
  if (!login.Proprietario.empty()) {
    const std::string prefixo =
        "The schema owner '" + login.Proprietario + "' cannot be made the default schema: ";
    std::string comando;
    try {
      comando = ComandoProprietario(sessao->dialect(), login.Proprietario);
    } catch (const std::exception& e) {
      throw std::runtime_error(sessao->Scrub(e.what()));
    }
    if (!comando.empty()) {
      try {
        db::Query query(*sessao);
        query.SQL().Add(comando);
        query.ExecSQL();
      } catch (const std::exception& e) {
        throw std::runtime_error(sessao->Scrub(prefixo + e.what()));
      }
      if (sessao->dialect().IsPostgreSql()) {
        // PostgreSQL takes a search_path naming no schema that exists.
        db::Query query(*sessao);
        query.SQL().Add("SELECT current_schema() AS ESQUEMA");
        query.Open();
        if (query.FieldByName("ESQUEMA").IsNull()) {
          throw std::runtime_error(sessao->Scrub(prefixo + "no such schema"));
        }
      }
    }
  }
  dmLogin_.reset();  // it belongs to the session it replaces
  sessao_ = std::move(sessao);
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
    linguas_ = std::make_unique<TVXLinguas>(dialogos_);
    if (!diretorioSpool_.empty()) {
      linguas_->SetNomeLogTermoDesconhecido(diretorioSpool_ +
                                            std::string(TVXLinguas::kArquivoTermosDesconhecidos));
    }
  }
  return *linguas_;
}

TComandoRotina TContextoRotina::ComandoRotina(
    const std::string& executavel, int codRotina,
    std::optional<std::vector<std::string>> ambienteBase) const {
  TComandoRotina comando;
  comando.Argumentos = {executavel,
                        "--matricula",
                        std::to_string(codMatricula_),
                        "--perfil",
                        std::to_string(codPerfil_),
                        "--rotina",
                        std::to_string(codRotina),
                        "--spool",
                        diretorioSpool_.empty() ? std::string(kSpoolPadrao) : diretorioSpool_};

  if (!ambienteBase) {
    ambienteBase.emplace();
    for (char** variavel = environ; variavel != nullptr && *variavel != nullptr; ++variavel) {
      ambienteBase->emplace_back(*variavel);
    }
  }
  const std::string prefixoSenha = std::string(kVariavelSenha) + "=";
  for (auto& variavel : *ambienteBase) {
    if (variavel.compare(0, prefixoSenha.size(), prefixoSenha) != 0) {
      comando.Ambiente.push_back(std::move(variavel));
    }
  }
  if (login_) {
    // After "--": a user name that begins with "--" is not an option.
    comando.Argumentos.insert(comando.Argumentos.end(),
                              {"--", login_->Usuario, "-", login_->Servidor, login_->Proprietario});
    comando.Ambiente.push_back(prefixoSenha + login_->Senha);
  }
  return comando;
}

}  // namespace vx::framework
