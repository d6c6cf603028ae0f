#pragma once

// A file read whole, for tests that check what a program or a device wrote.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vx::test {

// The bytes of `arquivo`; empty when it cannot be read.
inline std::string Ler(const std::filesystem::path& arquivo) {
  std::ifstream entrada(arquivo, std::ios::binary);
  std::ostringstream texto;
  texto << entrada.rdbuf();
  return texto.str();
}

}  // namespace vx::test
