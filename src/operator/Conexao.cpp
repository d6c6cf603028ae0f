#include "operator/Conexao.h"

#include "operator/Saida.h"
#include "service/AtemServiceArquivoBancoDeDados.h"
#include "vxframework/db/Query.h"
#include "vxframework/platform/Text.h"

#include <cctype>

namespace vx::operador {

namespace {

constexpr std::string_view kMascara = "***";

// Replaces the value after each `chave=` (letter case ignored, at the start
// or after one of `antes`) up to the next of `fim`.
std::string MascararParametro(std::string texto, std::string_view chave, std::string_view antes,
                              std::string_view fim) {
  const std::string minusculo = AsciiLower(texto);
  std::string resultado;
  std::size_t copiado = 0;
  std::size_t pos = 0;
  while ((pos = minusculo.find(chave, pos)) != std::string::npos) {
    const bool inicio = pos == 0 || antes.find(minusculo[pos - 1]) != std::string_view::npos;
    const std::size_t valor = pos + chave.size();
    if (!inicio) {
      pos = valor;
      continue;
    }
    std::size_t final = minusculo.find_first_of(fim, valor);
    if (final == std::string::npos) {
      final = texto.size();
    }
    resultado.append(texto, copiado, valor - copiado);
    resultado += kMascara;
    copiado = final;
    pos = final;
  }
  resultado.append(texto, copiado, std::string::npos);
  return resultado;
}

}  // namespace

std::string ServidorSemSenha(std::string_view servidor, std::string_view senha) {
  std::string texto(servidor);
  // A URI's user part: scheme://user:password@host
  if (const auto esquema = texto.find("://"); esquema != std::string::npos) {
    const auto inicio = esquema + 3;
    const auto fimAutoridade = texto.find_first_of("/?#", inicio);
    const auto arroba =
        texto.rfind('@', fimAutoridade == std::string::npos ? texto.size() : fimAutoridade);
    if (arroba != std::string::npos && arroba > inicio) {
      const auto doisPontos = texto.find(':', inicio);
      if (doisPontos != std::string::npos && doisPontos < arroba) {
        texto.replace(doisPontos + 1, arroba - doisPontos - 1, kMascara);
      }
    }
  }
  texto = MascararParametro(texto, "password=", "?&; \t", "&; \t");
  texto = MascararParametro(texto, "pwd=", "?&; \t", "&;");
  if (!senha.empty()) {
    std::size_t pos = 0;
    while ((pos = texto.find(senha, pos)) != std::string::npos) {
      texto.replace(pos, senha.size(), kMascara);
      pos += kMascara.size();
    }
  }
  return texto;
}

TConexao::TConexao(const Spool& spool) {
  std::string senha;
  try {
    TAtemServiceArquivoBancoDeDados arquivo(spool.SettingsFile());
    arquivo.ExigirServidor();
    fservidor = ServidorSemSenha(arquivo.Servidor(), arquivo.Senha());
    fusuario = arquivo.Usuario();
    senha = arquivo.Senha();
    fsessao.Connect(arquivo.Servidor(), arquivo.Usuario(), arquivo.Senha());
    if (fsessao.dialect().kind() == db::Dialect::Kind::Sqlite) {
      // SQLite opens any file and reads it at the first statement: a file
      // that is not a database is as unreachable as a missing one.
      db::Query leitura(fsessao);
      leitura.SQL().Add("SELECT COUNT(*) AS N FROM sqlite_master");
      leitura.Open();
    }
  } catch (const std::exception& e) {
    std::string motivo = e.what();
    if (!senha.empty()) {
      motivo = ServidorSemSenha(motivo, senha);
    }
    throw EBancoInacessivel("database unreachable: " + motivo);
  }
}

std::string TConexao::Motor() const {
  return std::string(fsessao.dialect().Name());
}

}  // namespace vx::operador
