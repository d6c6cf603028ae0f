#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vx {

// The answers AT&M has given whose writes are not committed yet, kept one
// file each in a folder of their own, so that an answer is never lost to a
// failure of ours (the database lost or locked, the process killed) and its
// document is never sent again because of it.
//
// An answer is kept as soon as it is read, before the item's database
// writes: written to a new file (mode 0600), the file and the folder synced,
// then renamed into place and the folder synced again. Once its writes are
// committed the file is removed. What is still there at the start of a pass
// is recorded by that pass before any new call.
//
// A file holds a header of NAME=value lines (NUMTRANSVENDA, TIPOENVIO,
// CODFILIAL, RECEBIDA), an empty line, and the answer exactly as the log
// stores it (the password masked).
class TRespostasGuardadas {
 public:
  struct TResposta {
    double numTransVenda = 0;
    std::string tipoEnvio;
    std::string codFilial;
    std::string texto;
    std::filesystem::path arquivo;
  };
  struct TLeitura {
    std::vector<TResposta> respostas;  // in the order they were kept
    // A file that does not read: its path and what is wrong. It stays.
    std::vector<std::string> erros;
  };

  // The folder need not exist yet: it is made (mode 0700) at the first
  // answer kept, inside its parent, which must exist.
  explicit TRespostasGuardadas(std::filesystem::path pasta);

  const std::filesystem::path& Pasta() const { return FPasta; }

  // Keeps an answer durably; returns its file. A value of the header that
  // holds a line break is refused. Throws std::runtime_error.
  std::filesystem::path Guardar(double numTransVenda, const std::string& tipoEnvio,
                                const std::string& codFilial, const std::string& texto);
  // Removes a kept answer (of any folder), durably. Throws
  // std::runtime_error.
  static void Remover(const std::filesystem::path& arquivo);
  // Every kept answer; none when the folder does not exist.
  TLeitura Listar() const;

  // The file name of an answer: "atem_resposta_<number>_<kind>.txt".
  static std::string NomeDoArquivo(double numTransVenda, const std::string& tipoEnvio);

 private:
  std::filesystem::path FPasta;
};

}  // namespace vx
