#pragma once

// The toolkit on a fresh database of each engine with the stand-in ERP's
// routine tables and sample rows, user 1 logged in, and scripted dialogs.

#include "support/FerramentasFixture.h"
#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"
#include "vxframework/toolkit/VXFerramentas.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace vx::test {

class FerramentasTeste : public FerramentasFixture {
 protected:
  void SetUp() override {
    FerramentasFixture::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    ferramentas = NovasFerramentas(*session);
  }

  // User 1, profile 7, in a program whose name carries no routine code.
  std::unique_ptr<framework::TVXFerramentas> NovasFerramentas(db::Session& sessao) {
    auto nova = FerramentasFixture::NovasFerramentas(sessao);
    nova->SetCodMatricula(1);
    nova->SetCodPerfil(7);
    nova->SetNomeExecutavel("vxrotina");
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
};

}  // namespace vx::test
