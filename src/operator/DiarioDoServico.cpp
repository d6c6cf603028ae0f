/*
 * Finds the newest service daily log in the spool folder and the last error line in it.
 * MaisRecente scans the folder for names made of a fixed prefix, eight digits and ".log", and
 * keeps the greatest name. UltimoErro reads that file and walks its lines from the end, testing
 * each one with LinhaDeErroDoDiario.
 */
#include "operator/DiarioDoServico.h"

#include "vxframework/platform/TextFile.h"

#include <cctype>

namespace vx::operador {

namespace {

constexpr std::string_view kPrefixo = "VXSRV5914_Service_";
constexpr std::string_view kSufixo = ".log";

bool NomeDeDiario(const std::string& nome) {
  // The exact length is checked first, so a name with seven or nine digits, or with extra text
  // around them, is refused before the digits are looked at.
  if (nome.size() != kPrefixo.size() + 8 + kSufixo.size() || nome.rfind(kPrefixo, 0) != 0 ||
      nome.compare(nome.size() - kSufixo.size(), kSufixo.size(), kSufixo) != 0) {
    return false;
  }
  for (std::size_t i = kPrefixo.size(); i < kPrefixo.size() + 8; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(nome[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool TDiarioDoServico::LinhaDeErroDoDiario(std::string_view linha) {
  // "HH:MM:SS:" then the message
  if (linha.size() < 9 || linha[2] != ':' || linha[5] != ':' || linha[8] != ':') {
    return false;
  }
  // Positions 0-1, 3-4 and 6-7 must be digits. The colons at positions 2, 5 and 8 were checked
  // above.
  for (const std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u}) {
    if (!std::isdigit(static_cast<unsigned char>(linha[i]))) {
      return false;
    }
  }
  std::string_view mensagem = linha.substr(9);
  // Only one leading space is dropped, so both "HH:MM:SS:Erro" and "HH:MM:SS: Erro" count as
  // errors, but two spaces do not.
  if (!mensagem.empty() && mensagem.front() == ' ') {
    mensagem.remove_prefix(1);
  }
  return mensagem.rfind("Erro", 0) == 0;
}

std::optional<std::filesystem::path> TDiarioDoServico::MaisRecente() const {
  std::optional<std::filesystem::path> recente;
  std::error_code erro;
  // If the folder cannot be opened or iterated, the scan stops quietly and returns whatever it has
  // found so far.
  for (std::filesystem::directory_iterator it(fspool.Folder(), erro), fim; !erro && it != fim;
       it.increment(erro)) {
    const std::string nome = it->path().filename().string();
    // Every matching name has the same length and prefix, so comparing whole names compares only
    // their eight digits.
    if (NomeDeDiario(nome) && (!recente || nome > recente->filename().string())) {
      recente = it->path();
    }
  }
  return recente;
}

std::optional<TDiarioDoServico::LinhaDeErro> TDiarioDoServico::UltimoErro() const {
  const auto arquivo = MaisRecente();
  if (!arquivo) {
    return std::nullopt;
  }
  const auto conteudo = ReadTextFile(*arquivo);
  // The lines are walked backwards, so the first match is the latest error in the file.
  for (auto it = conteudo.lines.rbegin(); it != conteudo.lines.rend(); ++it) {
    if (LinhaDeErroDoDiario(*it)) {
      return LinhaDeErro{*arquivo, *it};
    }
  }
  return std::nullopt;
}

}  // namespace vx::operador
