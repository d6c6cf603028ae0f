#pragma once

// TdmLogin on a fresh database of each engine, with scripted dialogs, a
// spool folder of its own, a clock that stays put, and hooks that record
// instead of ending the process or starting programs.

#include "support/TestDatabase.h"
#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"
#include "vxframework/dbmodule/DmLogin.h"
#include "vxframework/platform/Clock.h"
#include "vxframework/services/VXDialogos.h"
#include "vxframework/services/VXLinguas.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace vx::test {

// Thrown by the test's end-of-process hook, so that nothing after it runs.
struct RotinaEncerrada {};

class DmLoginTeste : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    char pasta[] = "/tmp/vx-dmlogin-XXXXXX";
    ASSERT_NE(::mkdtemp(pasta), nullptr);
    spool = std::string(pasta) + "/";
  }

  void TearDown() override {
    dm.reset();
    std::error_code ignorado;
    std::filesystem::remove_all(spool, ignorado);
    EngineTest::TearDown();
  }

  framework::TConfiguracaoDmLogin Configuracao() {
    framework::TConfiguracaoDmLogin configuracao;
    configuracao.DiretorioSpool = spool;
    configuracao.CodRotina = 1302;
    configuracao.CodMatricula = 45;
    configuracao.NomeExecutavel = "vxrotina";
    configuracao.Relogio = &relogio;
    configuracao.Executar = [this](const std::vector<std::string>& argv) {
      executados.push_back(argv);
    };
    configuracao.Encerrar = [this] {
      ++encerramentos;
      throw RotinaEncerrada{};
    };
    configuracao.Depurando = [this] { return depurando; };
    return configuracao;
  }

  framework::TdmLogin& Dm() {
    if (!dm) {
      dm = std::make_unique<framework::TdmLogin>(*session, linguas, Configuracao());
    }
    return *dm;
  }

  // The texts of the dialogs shown so far.
  std::vector<std::string> Textos() const {
    std::vector<std::string> textos;
    for (const auto& dialogo : dialogos.Mostrados()) {
      textos.push_back(dialogo.Texto);
    }
    return textos;
  }

  // The first column of the first row, as text ("" without a row).
  std::string Valor(db::Session& sessao, const std::string& sql) {
    db::Query query(sessao);
    query.SQL().Add(sql);
    query.Open();
    if (query.IsEmpty()) {
      return {};
    }
    return query.FieldByName(query.Result().Columns().front().name).AsString();
  }
  std::string Valor(const std::string& sql) { return Valor(*session, sql); }

  static std::string LerArquivo(const std::filesystem::path& arquivo) {
    std::ifstream entrada(arquivo, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>());
  }

  std::string spool;
  ManualClock relogio{DateTime{2026, 3, 9, 8, 5, 7, 0}};
  framework::TDialogosRoteiro dialogos;
  framework::TVXLinguas linguas{&dialogos};
  std::vector<std::vector<std::string>> executados;
  int encerramentos = 0;
  bool depurando = false;
  std::unique_ptr<framework::TdmLogin> dm;
};

}  // namespace vx::test
