/*
 * Keeps a list of named steps, each counting its starts and summing the milliseconds between a
 * start and the matching end, and writes that list as a plain-text report. Step names are
 * upper-cased on entry, so Iniciar and Finalizar match them regardless of letter case. The wall
 * clock stamps the start and end moments, while a separate monotonic counter measures the
 * durations. GerarLinhas builds the lines that both Relatorio and GerarRelatorio hand out;
 * GerarRelatorio writes them to a file and keeps the byte-order mark of the file it replaces.
 */
#include "vxframework/services/Tracer.h"

#include "vxframework/platform/TextFile.h"

#include <fmt/format.h>

#include <chrono>
#include <clocale>
#include <fstream>

namespace vx::framework {
namespace {

class TempoSteady final : public TempoMonotonico {
 public:
  // Counts from the steady clock's own epoch, so only the difference between two readings means
  // anything.
  std::int64_t Milissegundos() const override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

// Upper case of UTF-8 text: ASCII letters and the Latin-1 letters à to þ
// (U+00E0 to U+00FE, but for ÷), which are two bytes starting with 0xC3.
std::string Maiusculas(std::string_view texto) {
  std::string resultado(texto);
  for (std::size_t i = 0; i < resultado.size(); ++i) {
    const auto byte = static_cast<unsigned char>(resultado[i]);
    if (byte >= 'a' && byte <= 'z') {
      resultado[i] = static_cast<char>(byte - 'a' + 'A');
    } else if (byte == 0xC3 && i + 1 < resultado.size()) {
      const auto seguinte = static_cast<unsigned char>(resultado[i + 1]);
      // For example é is C3 A9; A9 minus 20 gives 89, and C3 89 is É.
      if (seguinte >= 0xA0 && seguinte <= 0xBE && seguinte != 0xB7) {
        resultado[i + 1] = static_cast<char>(seguinte - 0x20);
      }
      ++i;
    }
  }
  return resultado;
}

// The encoding of an existing file's byte-order mark; Ansi for a new file or
// one without a mark.
TextEncoding CodificacaoAtual(const std::filesystem::path& arquivo) {
  std::ifstream entrada(arquivo, std::ios::binary);
  if (!entrada) {
    return TextEncoding::Ansi;
  }
  char inicio[4] = {};
  entrada.read(inicio, sizeof inicio);
  // Only the bytes actually read are passed, so a file shorter than four bytes is judged on what
  // it has.
  return DetectEncoding(std::string_view(inicio, static_cast<std::size_t>(entrada.gcount())));
}

constexpr std::string_view kSeparador = "--------------------------------";

}  // namespace

const TempoMonotonico& TempoMonotonico::Sistema() {
  static const TempoSteady tempo;
  return tempo;
}

std::string SeparadorDecimalDoLocale() {
  const std::lconv* convencoes = std::localeconv();
  if (convencoes == nullptr || convencoes->decimal_point == nullptr ||
      *convencoes->decimal_point == '\0') {
    return ".";
  }
  // The text is copied out of localeconv's static storage before a later locale call can overwrite
  // it.
  return convencoes->decimal_point;
}

void TItemTrace::Iniciar(const DateTime& agora, std::int64_t agoraMs) {
  fInicio = agora;
  fInicioMs = agoraMs;
  ++fQtde;
}

void TItemTrace::Finalizar(const DateTime& agora, std::int64_t agoraMs) {
  fFim = agora;
  // Adds to the running total rather than replacing it, so runs of 300 ms and 200 ms leave Tempo
  // at 500.
  fTempo += agoraMs - fInicioMs;
}

TTracer::TTracer(const Clock& relogio, const TempoMonotonico& tempo,
                 SeparadorDecimal separadorDecimal)
    : relogio_(relogio), tempo_(tempo), separadorDecimal_(std::move(separadorDecimal)) {}

TItemTrace* TTracer::Procurar(const std::string& descricao) {
  for (TItemTrace& item : fLista) {
    if (item.Descricao() == descricao) {
      // The pointer points into fLista and stays valid only until the next step is added, since
      // emplace_back may move the vector's elements.
      return &item;
    }
  }
  return nullptr;
}

void TTracer::Iniciar(std::string_view pDescricao) {
  const std::string descricao = Maiusculas(pDescricao);
  TItemTrace* item = Procurar(descricao);
  if (item == nullptr) {
    item = &fLista.emplace_back(descricao);
  }
  item->Iniciar(relogio_.Now(), tempo_.Milissegundos());
}

void TTracer::Finalizar(std::string_view pDescricao) {
  TItemTrace* item = Procurar(Maiusculas(pDescricao));
  if (item != nullptr) {
    item->Finalizar(relogio_.Now(), tempo_.Milissegundos());
  }
}

void TTracer::GerarLinhas(std::vector<std::string>& linhas) const {
  linhas.emplace_back("****** INICIO DO ARQUIVO *******");
  for (const TItemTrace& item : fLista) {
    linhas.emplace_back(kSeparador);
    linhas.push_back("--> " + item.Descricao());
    linhas.push_back(fmt::format("Qtde execuções: {}", item.Qtde()));
    // Whole milliseconds as seconds with four decimals, "0.0000".
    const std::int64_t ms = item.Tempo();
    // For 1234 ms this is 1234 / 1000 = 1, then (1234 % 1000) * 10 = 2340, giving 1,2340 with a
    // comma separator; the last decimal is always 0.
    linhas.push_back(fmt::format("Tempo execução: {}{}{:04d}", ms / 1000, separadorDecimal_(),
                                 (ms % 1000) * 10));
    linhas.emplace_back(kSeparador);
  }
  linhas.emplace_back("******** FIM DO ARQUIVO ********");
}

std::vector<std::string> TTracer::Relatorio() const {
  std::vector<std::string> linhas;
  GerarLinhas(linhas);
  return linhas;
}

void TTracer::GerarRelatorio(const std::filesystem::path& pNomeArquivo) const {
  std::vector<std::string> linhas;
  try {
    GerarLinhas(linhas);
  } catch (...) {
    // The encoding is read before WriteTextFile runs, because arguments are evaluated before the
    // call, so the old file's mark is still there to find.
    WriteTextFile(pNomeArquivo, linhas, CodificacaoAtual(pNomeArquivo));
    throw;
  }
  WriteTextFile(pNomeArquivo, linhas, CodificacaoAtual(pNomeArquivo));
}

}  // namespace vx::framework
