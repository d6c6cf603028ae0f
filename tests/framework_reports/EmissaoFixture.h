#pragma once

// What the print dialogue's tests share, here and in the report windows'
// tests: on the engine's database the routine tables; an ERP folder of the
// test's own (CON_DIRORVALIS points there) with its spool folder; the
// toolkit of routine 1402 with the test's translation component, whose
// dialogs answer from a script; the report emission; and an option dialog
// that answers from a list of actions.

#include "erp-sample/RoutineSchema.h"
#include "support/TestDatabase.h"
#include "vxframework/db/MemTable.h"
#include "vxframework/reports/Relatorio.h"
#include "vxframework/services/VXDialogos.h"
#include "vxframework/services/VXLinguas.h"
#include "vxframework/toolkit/VXFerramentas.h"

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

class EmissaoFixture : public EngineTest {
 protected:
  static constexpr int kRotina = 1402;

  void SetUp() override {
    EngineTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    char pasta[] = "/tmp/vx-emissao-XXXXXX";
    ASSERT_NE(::mkdtemp(pasta), nullptr);
    raiz = pasta;
    spool = raiz + "/spool/";
    std::filesystem::create_directories(spool);
    sample::CreateRoutineTables(*session);
    Exec("UPDATE VXPARAMFILIAL SET VALOR = '" + raiz + "/' WHERE NOME = 'CON_DIRORVALIS'");
    ferramentas = std::make_unique<framework::TVXFerramentas>(*session);
    ferramentas->SetCodRotina(kRotina);
    ferramentas->SetNomeExecutavel("vxatm");
    ferramentas->SetDiretorioSpool(spool);
    ferramentas->SetVXLinguas(&linguas);
    relatorio = std::make_unique<framework::TRelatorio>(*ferramentas);
  }
  void TearDown() override {
    relatorio.reset();
    ferramentas.reset();
    std::error_code ignorado;
    std::filesystem::remove_all(raiz, ignorado);
    EngineTest::TearDown();
  }

  // The site's customised layout `nome` of the routine.
  std::string ArquivoCustomizado(const std::string& nome) const {
    return raiz + "/ETC/RELATORIOS/REL" + std::to_string(kRotina) + "-" + nome + ".kreport";
  }

  std::string raiz;   // the ERP folder
  std::string spool;  // ends in "/"
  framework::TDialogosRoteiro dialogos;
  framework::TVXLinguas linguas{&dialogos};
  std::unique_ptr<framework::TVXFerramentas> ferramentas;
  std::unique_ptr<framework::TRelatorio> relatorio;
};

}  // namespace vx::test
