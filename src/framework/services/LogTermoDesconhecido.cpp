/*
 * Appends entries for unknown terms to a text file. Registrar builds the entry with Linhas, and
 * Acrescentar first reads and decodes the whole file to learn its encoding and whether it ends
 * with a line break. It then encodes the entry the same way and appends the bytes.
 */
#include "vxframework/services/LogTermoDesconhecido.h"

#include "vxframework/platform/TextFile.h"
#include "vxframework/services/VXFormatacao.h"

#include <fmt/format.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace vx::framework {

namespace {

std::string NomeDoExecutavel() {
  std::error_code erro;
  // The error_code overload does not throw. On failure the name is empty, and debug lines then
  // show "[]" in its place.
  const auto caminho = std::filesystem::read_symlink("/proc/self/exe", erro);
  return erro ? std::string() : caminho.filename().string();
}

bool TerminaEmQuebra(std::string_view texto) {
  return !texto.empty() && (texto.back() == '\n' || texto.back() == '\r');
}

void Acrescentar(const std::filesystem::path& caminho, const std::vector<std::string>& linhas) {
  std::string existente;
  {
    std::ifstream entrada(caminho, std::ios::binary);
    if (entrada) {
      existente.assign(std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>());
    }
  }
  TextEncoding codificacao = TextEncoding::Ansi;
  std::string texto;
  // A missing or empty file gives no encoding to keep, so Ansi is used.
  if (!existente.empty()) {
    TextEncoding lida = TextEncoding::Ansi;
    const std::string decodificado = DecodeText(existente, &lida);
    codificacao = lida;
    // A last line without a break gets "\r\n" first, so the new entry starts on its own line
    // rather than extending, say, "EN=".
    if (!decodificado.empty() && !TerminaEmQuebra(decodificado)) {
      texto = "\r\n";
    }
  }
  texto += JoinLines(linhas);
  const std::string bytes = EncodeText(texto, codificacao, existente.empty());
  // A file that cannot be opened for appending makes the entry disappear without notice.
  std::ofstream saida(caminho, std::ios::binary | std::ios::app);
  if (!saida) {
    return;
  }
  saida.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

TLogTermoDesconhecido::TLogTermoDesconhecido(const Clock& clock)
    : clock_(clock), nomeExecutavel_(NomeDoExecutavel()) {}

std::vector<std::string> TLogTermoDesconhecido::Linhas(std::string_view texto,
                                                       std::string_view chave,
                                                       std::string_view idioma) const {
  const std::string umaLinha = MarcarQuebrasLinha(texto);
  if (modo_ == TLogMode::lmTranslation) {
    // With texto "Salvar", chave "Salvar" and idioma "EN", the result is "?=Salvar",
    // "PT-BR=Salvar", "EN=".
    return {"?=" + MarcarQuebrasLinha(chave), "PT-BR=" + umaLinha, std::string(idioma) + "="};
  }
  const DateTime agora = clock_.Now();
  // Each part is zero-padded, so day 5, month 3, hour 9 read "05/03" and "09".
  return {fmt::format("[{:02}/{:02}/{:04} {:02}:{:02}:{:02}] [{}] [{}]  {}", agora.day, agora.month,
                      agora.year, agora.hour, agora.minute, agora.second, idioma, nomeExecutavel_,
                      umaLinha)};
}

void TLogTermoDesconhecido::Registrar(std::string_view texto, std::string_view chave,
                                      std::string_view idioma) const {
  // Without a file name, the method returns before reading the clock or touching any file.
  if (nomeArquivo_.empty()) {
    return;
  }
  try {
    Acrescentar(nomeArquivo_, Linhas(texto, chave, idioma));
  } catch (const std::exception&) {
    // An unknown term that cannot be written down is not worth an error.
  }
}

}  // namespace vx::framework
