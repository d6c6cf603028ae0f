#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// The database settings file of the spool folder: lines "NAME=value" giving
// SERVIDOR, USUARIO and SENHA. Read once, when the object is made.
//
// A line's name is the text before its first "="; names match without regard
// to letter case, blanks count, the first matching line wins and the value is
// taken whole (no trimming). A name no line has gives an empty value.
class TAtemServiceArquivoBancoDeDados {
 public:
  // Reads the file at once. Throws std::runtime_error
  // "Arquivo <path> não encontrado" when there is no file there, or the read
  // error naming the path when it cannot be read.
  explicit TAtemServiceArquivoBancoDeDados(std::filesystem::path arquivo);

  const std::string& Servidor() const { return FServidor; }
  const std::string& Usuario() const { return FUsuario; }
  // The password exactly as stored. Never log or show it.
  const std::string& Senha() const { return FSenha; }
  const std::filesystem::path& Arquivo() const { return farquivo; }

  // True when the file can be read by its group or by others.
  bool LegivelPorOutros() const;

  // Throws std::runtime_error naming the file when SERVIDOR is missing or
  // blank: no database could be reached, and the engine's own error would not
  // say that the settings are at fault.
  void ExigirServidor() const;

  // The value of the first line whose name matches, or "" (exposed for tests).
  static std::string Valor(const std::vector<std::string>& linhas, std::string_view nome);
  // The same, or nothing when no line has the name.
  static std::optional<std::string> Procurar(const std::vector<std::string>& linhas,
                                             std::string_view nome);

 private:
  void AbrirArquivo(std::filesystem::path arquivo);

  std::filesystem::path farquivo;
  std::string FServidor;
  std::string FSenha;
  std::string FUsuario;
  bool FTemServidor = false;  // a SERVIDOR line exists
};

}  // namespace vx
