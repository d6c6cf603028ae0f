#pragma once

// The toolkit's tests and those that print through it: on a database of each
// engine the stand-in ERP's routine tables and sample rows, a folder of the
// test's own (the spool unless the test says otherwise), and the translation
// component over dialogs that answer from a script. The test makes its
// toolkit with NovasFerramentas and logs its user in.

#include "erp-sample/RoutineSchema.h"
#include "support/TestDatabase.h"
#include "vxframework/db/Session.h"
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

class FerramentasFixture : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    sample::CreateRoutineTables(*session);
    char pasta[] = "/tmp/vx-ferramentas-XXXXXX";
    ASSERT_NE(::mkdtemp(pasta), nullptr);
    raiz = pasta;
    spool = raiz;
  }

  void TearDown() override {
    ferramentas.reset();
    if (!raiz.empty()) {
      std::error_code ignorado;
      std::filesystem::remove_all(raiz, ignorado);
    }
    EngineTest::TearDown();
  }

  // A toolkit on `sessao` with the test's translation component and spool
  // folder.
  std::unique_ptr<framework::TVXFerramentas> NovasFerramentas(db::Session& sessao) {
    auto nova = std::make_unique<framework::TVXFerramentas>(sessao);
    nova->SetDiretorioSpool(spool);
    nova->SetVXLinguas(&linguas);
    return nova;
  }

  std::string raiz;   // removed with all it holds when the test ends
  std::string spool;  // raiz unless the test sets another
  framework::TDialogosRoteiro dialogos;
  framework::TVXLinguas linguas{&dialogos};
  std::unique_ptr<framework::TVXFerramentas> ferramentas;
};

}  // namespace vx::test
