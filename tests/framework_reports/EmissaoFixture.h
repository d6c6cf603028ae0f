#pragma once

// What the print dialogue's tests share, here and in the report windows'
// tests: on the engine's database the routine tables; an ERP folder of the
// test's own (CON_DIRORVALIS points there) with its spool folder; the
// toolkit of routine 1402 with the test's translation component, whose
// dialogs answer from a script; the report emission; and an option dialog
// that answers from a list of actions.

#include "support/FerramentasFixture.h"
#include "vxframework/db/MemTable.h"
#include "vxframework/reports/Relatorio.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vx::test {

// Answers the option dialog with the actions given, then cancels.
class TDialogoAcoes : public framework::TDialogoOpcoesRelatorio {
 public:
  explicit TDialogoAcoes(std::deque<int>& acoes) : fAcoes(acoes) {}
  void OcultarCancelar() override {}
  void SelecionarOpcao(int) override {}
  int Executar() override {
    if (fAcoes.empty()) {
      return framework::acCancelar;
    }
    const int acao = fAcoes.front();
    fAcoes.pop_front();
    return acao;
  }

 private:
  std::deque<int>& fAcoes;
};

// The rows of a report: the column DOC, one row per number.
inline db::MemTable Documentos(const std::vector<std::int64_t>& numeros) {
  std::vector<std::vector<db::Value>> linhas;
  for (const std::int64_t numero : numeros) {
    linhas.push_back({db::Value(numero)});
  }
  return db::MemTable({{"DOC", db::FieldType::Integer}}, std::move(linhas));
}

class EmissaoFixture : public FerramentasFixture {
 protected:
  static constexpr int kRotina = 1402;

  void SetUp() override {
    FerramentasFixture::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    spool = raiz + "/spool/";
    std::filesystem::create_directories(spool);
    Exec("UPDATE VXPARAMFILIAL SET VALOR = '" + raiz + "/' WHERE NOME = 'CON_DIRORVALIS'");
    ferramentas = NovasFerramentas(*session);
    ferramentas->SetCodRotina(kRotina);
    ferramentas->SetNomeExecutavel("vxatm");
    relatorio = std::make_unique<framework::TRelatorio>(*ferramentas);
  }
  void TearDown() override {
    relatorio.reset();
    FerramentasFixture::TearDown();
  }

  // The site's customised layout `nome` of the routine.
  std::string ArquivoCustomizado(const std::string& nome) const {
    return raiz + "/ETC/RELATORIOS/REL" + std::to_string(kRotina) + "-" + nome + ".kreport";
  }

  // raiz is the ERP folder, and spool, which ends in "/", lies in it.
  std::unique_ptr<framework::TRelatorio> relatorio;
};

}  // namespace vx::test
