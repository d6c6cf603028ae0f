/*
 * Appends the SQL trace and works out where it goes. Escrever stamps each observed step with the
 * clock's time and a label from RotuloMonitoramento, then appends it to the log file in the
 * encoding the file already has. CodificacaoExistente reads that encoding from the file's first
 * bytes on every call. LerValorIni reads one key of an INI file. ArquivosMonitoramento derives the
 * INI, folder and log paths from the spool folder, the executable and the registration number.
 */
#include "vxframework/dbmodule/MonitorSql.h"

#include "vxframework/platform/Text.h"
#include "vxframework/platform/TextFile.h"

#include <fmt/format.h>

#include <exception>
#include <fstream>

namespace vx::framework {
namespace {

// The encoding a file already has (by its byte-order mark), so that what is
// appended matches it; none when the file is missing or empty.
std::optional<TextEncoding> CodificacaoExistente(const std::filesystem::path& arquivo) {
  // The file is opened in binary so its first bytes arrive raw; a missing or unreadable file gives
  // none.
  std::ifstream entrada(arquivo, std::ios::binary);
  if (!entrada) {
    return std::nullopt;
  }
  // Four bytes cover the longest byte-order mark; gcount limits what DetectEncoding sees, so the
  // zero fill of a shorter file is never passed on.
  char inicio[4] = {};
  entrada.read(inicio, sizeof inicio);
  const auto lidos = static_cast<std::size_t>(entrada.gcount());
  // An empty file counts as new, just like a missing one.
  if (lidos == 0) {
    return std::nullopt;
  }
  return DetectEncoding(std::string_view(inicio, lidos));
}

}  // namespace

// Each listed kind has its own label; the return after the switch covers any value outside the
// listed enumerators.
std::string_view RotuloMonitoramento(db::StatementEvent tipo) {
  switch (tipo) {
    case db::StatementEvent::Prepare:
      return "QPrepare:";
    case db::StatementEvent::Execute:
      return "QExecute:";
    case db::StatementEvent::Fetch:
      return "QFetch:";
    case db::StatementEvent::Error:
      return "*** ERRO:";
    case db::StatementEvent::Statement:
      return "Stmt:";
    case db::StatementEvent::Connect:
      return "Conexão:";
    case db::StatementEvent::Transaction:
      return "Transação:";
    case db::StatementEvent::Blob:
      return "Blob:";
    case db::StatementEvent::Service:
      return "Serviço:";
    case db::StatementEvent::Misc:
      return "Diversos:";
    case db::StatementEvent::Params:
      return "Parâmetros:";
  }
  return "?:";
}

// The whole file is read first, and any exception while reading gives none. Example: lines
// "[Monitor]" and " Ativo = 1 ", with secao "monitor" and chave "ATIVO", give "1". The first
// matching key wins, and a section that appears twice is searched in both places.
std::optional<std::string> LerValorIni(const std::filesystem::path& arquivo, std::string_view secao,
                                       std::string_view chave) {
  TextFileContent conteudo;
  try {
    conteudo = ReadTextFile(arquivo);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  bool naSecao = false;
  for (const std::string& bruta : conteudo.lines) {
    const std::string_view linha = TrimBlanks(bruta);
    // A trimmed line with brackets at both ends is a header; each header resets naSecao, so
    // leaving the wanted section stops the search there.
    if (linha.size() >= 2 && linha.front() == '[' && linha.back() == ']') {
      naSecao = SameIgnoringCase(TrimBlanks(linha.substr(1, linha.size() - 2)), secao);
      continue;
    }
    if (!naSecao) {
      continue;
    }
    // The split is at the first '=', so "a=b=c" gives key "a" and value "b=c"; a line without '='
    // is skipped.
    const std::size_t igual = linha.find('=');
    if (igual != std::string_view::npos &&
        SameIgnoringCase(TrimBlanks(linha.substr(0, igual)), chave)) {
      return std::string(TrimBlanks(linha.substr(igual + 1)));
    }
  }
  return std::nullopt;
}

// stem drops the folder and extension: "bin/Vendas.exe" with 42 gives spool/Vendas_42.INI,
// spool/Debug/Vendas/ and spool/Debug/Vendas/SQLMonitor.sql.
TArquivosMonitoramento ArquivosMonitoramento(const std::filesystem::path& spool,
                                             std::string_view executavel, int codMatricula) {
  const std::string nome = std::filesystem::path(std::string(executavel)).stem().string();
  TArquivosMonitoramento arquivos;
  arquivos.Ini = spool / fmt::format("{}_{}.INI", nome, codMatricula);
  // Appending the empty element leaves a trailing separator, so Pasta names a folder.
  arquivos.Pasta = spool / "Debug" / nome / "";
  arquivos.Log = arquivos.Pasta / "SQLMonitor.sql";
  return arquivos;
}

void TMonitorSql::Escrever(db::StatementEvent tipo, std::string_view texto) const {
  try {
    const DateTime agora = relogio_.Now();
    // Three lines per step: a header with day, month, hour, minute and second padded to two digits
    // (day 5 prints "05"), the text with its line breaks normalized, and an empty line that
    // separates steps.
    const std::vector<std::string> linhas = {
        fmt::format("[{:02}/{:02}/{:04} {:02}:{:02}:{:02}] - {}", agora.day, agora.month,
                    agora.year, agora.hour, agora.minute, agora.second, RotuloMonitoramento(tipo)),
        NormalizeLineBreaks(texto), ""};
    // Each step takes the encoding the file already has, so one file never mixes encodings; a new
    // or empty file gets Ansi, and EncodeText is told it is new.
    const std::optional<TextEncoding> existente = CodificacaoExistente(arquivo_);
    const std::string bytes =
        EncodeText(JoinLines(linhas), existente.value_or(TextEncoding::Ansi), !existente);
    // The file is opened on every call in append mode, which creates it when it is missing;
    // opening fails when the folder is missing, and the step is then dropped.
    std::ofstream saida(arquivo_, std::ios::binary | std::ios::app);
    if (!saida) {
      return;
    }
    saida.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  } catch (const std::exception&) {
    // A trace line that cannot be written is dropped: tracing never stops
    // the routine.
  }
}

}  // namespace vx::framework
