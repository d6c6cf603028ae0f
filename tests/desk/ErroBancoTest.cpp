// The desk's one place where a database failure becomes the user's words:
// the framework's translation of database errors, also through the prefixes
// the repositories put before the database's message.

#include "ControladorDesk.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace vx::test {
namespace {

TEST(DeskErroBanco, DatabaseErrorsComeInTheFrameworksWords) {
  const std::string bloqueado =
      "TAtemFilaRepository.Salvar >> ORA-00054: resource busy and acquire with NOWAIT specified";
  const std::string texto = desk::MensagemErroBanco(std::runtime_error(bloqueado));
  EXPECT_NE(texto.find("Registro bloqueado!"), std::string::npos) << texto;
  EXPECT_NE(texto.find(bloqueado), std::string::npos) << texto;

  // A text without a number the framework knows stays as it is.
  const std::string outro = "TAtemLogRepository.Listar >> no such table: VXNFSAID";
  EXPECT_EQ(desk::MensagemErroBanco(std::runtime_error(outro)), outro);
}

}  // namespace
}  // namespace vx::test
