/*
 * Reads the settings file once, when the object is made: an existence test, then the file's lines,
 * then a Procurar lookup for each name. Whether a SERVIDOR line exists is kept apart from its
 * value, so ExigirServidor can tell a missing line from a blank one. LegivelPorOutros reads the
 * file's permission bits through stat.
 */
#include "service/AtemServiceArquivoBancoDeDados.h"

#include "vxframework/platform/Text.h"
#include "vxframework/platform/TextFile.h"

#include <sys/stat.h>
#include <stdexcept>

namespace vx {

TAtemServiceArquivoBancoDeDados::TAtemServiceArquivoBancoDeDados(std::filesystem::path arquivo) {
  AbrirArquivo(std::move(arquivo));
}

void TAtemServiceArquivoBancoDeDados::AbrirArquivo(std::filesystem::path arquivo) {
  farquivo = std::move(arquivo);
  std::error_code ec;
  // With an error_code, a failed test (such as a permission error) returns false, so it is
  // reported as not found too.
  if (!std::filesystem::exists(farquivo, ec)) {
    throw std::runtime_error("Arquivo " + farquivo.string() + " não encontrado");
  }
  const TextFileContent conteudo = ReadTextFile(farquivo);
  const std::optional<std::string> servidor = Procurar(conteudo.lines, "SERVIDOR");
  // An empty value cannot tell a missing SERVIDOR line from "SERVIDOR=", so presence is stored on
  // its own.
  FTemServidor = servidor.has_value();
  FServidor = servidor.value_or(std::string());
  FUsuario = Valor(conteudo.lines, "USUARIO");
  FSenha = Valor(conteudo.lines, "SENHA");
}

std::string TAtemServiceArquivoBancoDeDados::Valor(const std::vector<std::string>& linhas,
                                                   std::string_view nome) {
  return Procurar(linhas, nome).value_or(std::string());
}

std::optional<std::string> TAtemServiceArquivoBancoDeDados::Procurar(
    const std::vector<std::string>& linhas, std::string_view nome) {
  for (const std::string& linha : linhas) {
    // Lines without '=' are skipped.
    const std::size_t igual = linha.find('=');
    if (igual == std::string::npos) {
      continue;
    }
    // The untrimmed text before the first '=' is compared without regard to letter case, so "
    // SERVIDOR=x" does not match. The value keeps any later '=': "SENHA=a=b" gives "a=b".
    if (SameIgnoringCase(std::string_view(linha).substr(0, igual), nome)) {
      return linha.substr(igual + 1);
    }
  }
  return std::nullopt;
}

void TAtemServiceArquivoBancoDeDados::ExigirServidor() const {
  static const std::string kFormas =
      "informe o banco de dados (sqlite:<arquivo>, postgresql://<máquina>/<banco>, "
      "odbc:<conexão> ou o identificador de conexão Oracle)";
  // A missing line is reported before a blank one.
  if (!FTemServidor) {
    throw std::runtime_error("Arquivo " + farquivo.string() + " sem a linha SERVIDOR=: " + kFormas);
  }
  if (TrimBlanks(FServidor).empty()) {
    throw std::runtime_error("Arquivo " + farquivo.string() + ": SERVIDOR está vazio; " + kFormas);
  }
}

bool TAtemServiceArquivoBancoDeDados::LegivelPorOutros() const {
  struct stat info {};
  // When stat fails, the file is reported as not readable by others.
  if (::stat(farquivo.c_str(), &info) != 0) {
    return false;
  }
  // A read bit for the group or for others is enough.
  return (info.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

}  // namespace vx
