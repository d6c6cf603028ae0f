#pragma once

// What the report tests over the toolkit share: on the engine's database the
// routine tables, a spool folder of the test's own, and the toolkit of user 2
// in routine 1402 with the test's translation component, whose dialogs answer
// from a script.

#include "erp-sample/RoutineSchema.h"
#include "support/TestDatabase.h"
#include "vxframework/services/VXDialogos.h"
#include "vxframework/services/VXLinguas.h"
#include "vxframework/toolkit/VXFerramentas.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace vx::test {

class FerramentasRelatorioFixture : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    sample::CreateRoutineTables(*session);
    char pasta[] = "/tmp/vx-relatorios-XXXXXX";
    ASSERT_NE(::mkdtemp(pasta), nullptr);
    spool = pasta;
    ferramentas = std::make_unique<framework::TVXFerramentas>(*session);
    ferramentas->SetCodMatricula(2);
    ferramentas->SetCodRotina(1402);
    ferramentas->SetDiretorioSpool(spool);
    ferramentas->SetVXLinguas(&linguas);
  }

  void TearDown() override {
    ferramentas.reset();
    std::error_code ignorado;
    std::filesystem::remove_all(spool, ignorado);
    EngineTest::TearDown();
  }

  std::string spool;
  framework::TDialogosRoteiro dialogos;
  framework::TVXLinguas linguas{&dialogos};
  std::unique_ptr<framework::TVXFerramentas> ferramentas;
};

}  // namespace vx::test
