#pragma once

// The toolkit on a fresh database of each engine with the stand-in ERP's
// routine tables and sample rows, user 1 logged in, and scripted dialogs.

#include "erp-sample/RoutineSchema.h"
#include "support/TestDatabase.h"
#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"
#include "vxframework/services/VXDialogos.h"
#include "vxframework/services/VXLinguas.h"
#include "vxframework/toolkit/VXFerramentas.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace vx::test {

class FerramentasTeste : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    sample::CreateRoutineTables(*session);
    char pasta[] = "/tmp/vx-ferramentas-XXXXXX";
    ASSERT_NE(::mkdtemp(pasta), nullptr);
    spool = pasta;
    ferramentas = NovasFerramentas(*session);
  }

  void TearDown() override {
    ferramentas.reset();
    std::error_code ignorado;
    std::filesystem::remove_all(spool, ignorado);
    EngineTest::TearDown();
  }

  std::unique_ptr<framework::TVXFerramentas> NovasFerramentas(db::Session& sessao) {
    auto nova = std::make_unique<framework::TVXFerramentas>(sessao);
    nova->SetCodMatricula(1);
    nova->SetCodPerfil(7);
    nova->SetDiretorioSpool(spool);
    nova->SetVXLinguas(&linguas);
    nova->SetNomeExecutavel("vxrotina");  // carries no routine code
    return nova;
  }

  // The first column of the first row of a query on the test's own session.
  db::Value Valor(const std::string& sql) {
    db::Query query(*session);
    query.SQL().Add(sql);
    query.Open();
    if (query.IsEmpty()) {
      return {};
    }
    return query.FieldByName(query.Result().Columns().front().name).AsValue();
  }
  double Numero(const std::string& sql) {
    const std::string nome = "N";
    return db::Field(nome, db::FieldType::Float, Valor(sql)).AsFloat();
  }

  std::string spool;
  framework::TDialogosRoteiro dialogos;
  framework::TVXLinguas linguas{&dialogos};
  std::unique_ptr<framework::TVXFerramentas> ferramentas;
};

}  // namespace vx::test
