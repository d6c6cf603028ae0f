#include "service/AtemServiceArquivoBancoDeDados.h"

#include "platform/Text.h"
#include "platform/TextFile.h"

#include <sys/stat.h>
#include <stdexcept>

namespace vx {

TAtemServiceArquivoBancoDeDados::TAtemServiceArquivoBancoDeDados(std::filesystem::path arquivo) {
  AbrirArquivo(std::move(arquivo));
}

void TAtemServiceArquivoBancoDeDados::AbrirArquivo(std::filesystem::path arquivo) {
  farquivo = std::move(arquivo);
  std::error_code ec;
  if (!std::filesystem::exists(farquivo, ec)) {
    throw std::runtime_error("Arquivo " + farquivo.string() + " não encontrado");
  }
  const TextFileContent conteudo = ReadTextFile(farquivo);
  FServidor = Valor(conteudo.lines, "SERVIDOR");
  FUsuario = Valor(conteudo.lines, "USUARIO");
  FSenha = Valor(conteudo.lines, "SENHA");
}

std::string TAtemServiceArquivoBancoDeDados::Valor(const std::vector<std::string>& linhas,
                                                   std::string_view nome) {
  for (const std::string& linha : linhas) {
    const std::size_t igual = linha.find('=');
    if (igual == std::string::npos) {
      continue;
    }
    if (SameIgnoringCase(std::string_view(linha).substr(0, igual), nome)) {
      return linha.substr(igual + 1);
    }
  }
  return {};
}

bool TAtemServiceArquivoBancoDeDados::LegivelPorOutros() const {
  struct stat info {};
  if (::stat(farquivo.c_str(), &info) != 0) {
    return false;
  }
  return (info.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

}  // namespace vx
