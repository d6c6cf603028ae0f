#pragma once

// What the report tests over the toolkit share: the toolkit of user 2 in
// routine 1402, over the shared toolkit fixture.

#include "support/FerramentasFixture.h"

namespace vx::test {

class FerramentasRelatorioFixture : public FerramentasFixture {
 protected:
  void SetUp() override {
    FerramentasFixture::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    ferramentas = NovasFerramentas(*session);
    ferramentas->SetCodMatricula(2);
    ferramentas->SetCodRotina(1402);
  }
};

}  // namespace vx::test
