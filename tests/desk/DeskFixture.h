#pragma once

// The desk's controller on a database with the ERP's sample tables, the
// routine tables (users, grants) and the integration rows, started as the
// routine is: a routine context with a login, a registration number and a
// spool folder. Services cycles run the real vxsrv5914 (CycleFixture).

#include "ControladorDesk.h"
#include "e2e/CycleFixture.h"
#include "erp-sample/RoutineSchema.h"
#include "vxframework/services/ContextoRotina.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>

namespace vx::test {

class DeskFixture : public CycleFixture {
 protected:
  void SetUp() override {
    CycleFixture::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    sample::CreateRoutineTables(*session);
    spool_ = Spool("desk");
  }

  void TearDown() override {
    desks_.clear();
    contextos_.clear();
    CycleFixture::TearDown();
  }

  // A desk of user `matricula`, started (controls registered, grants read),
  // showing its dialogs through `dialogos` (none: the process's).
  desk::TControladorDesk& Desk(int matricula, int rotina = 0,
                               framework::TDialogos* dialogos = nullptr) {
    auto contexto = std::make_unique<framework::TContextoRotina>(dialogos);
    contexto->SetLogin({User(), Password(), Server(), ""});
    contexto->SetCodMatricula(matricula);
    contexto->SetCodRotina(rotina);
    contexto->SetDiretorioSpool(spool_.string());
    contexto->Conectar();
    auto novo = std::make_unique<desk::TControladorDesk>(*contexto);
    avisos_ = novo->Iniciar();
    contextos_.push_back(std::move(contexto));
    desks_.push_back(std::move(novo));
    return *desks_.back();
  }

  // Grants (or denies) a control of routine 5914 to a user.
  void Conceder(int matricula, int controle, const char* acesso = "S", int rotina = 5914) {
    Exec("INSERT INTO VXCONTROI (CODROTINA, CODCONTROLE, CODUSUARIO, ACESSO) VALUES (" +
         std::to_string(rotina) + ", " + std::to_string(controle) + ", " +
         std::to_string(matricula) + ", '" + acesso + "')");
  }

  // A user holding both controls.
  desk::TControladorDesk& Gerente(framework::TDialogos* dialogos = nullptr) {
    Conceder(kGerente, 1);
    Conceder(kGerente, 2);
    return Desk(kGerente, 0, dialogos);
  }

  // The routine context of the desk made last.
  framework::TContextoRotina& UltimoContexto() { return *contextos_.back(); }

  // Every row of the integration tables the desk writes, and the invoices'
  // insurance columns, to see that a refused action wrote nothing.
  std::string Snapshot() {
    return RowsText(
        {"SELECT ID, ENDERCOWEBSERVICE, USUARIOWEBSERVICE, SENHAWEBSERVICE, "
         "INTERVALOSINCRONISMO FROM VXINTEGRACAOATEMCONFIG",
         "SELECT CODFILIAL, CODATEM FROM VXINTEGRACAOATEMCONFIGFILIAL ORDER BY CODFILIAL",
         "SELECT * FROM VXINTEGRACAOATEMFILTROAVERBAC",
         "SELECT NUMTRANSVENDA, TIPOENVIO FROM VXINTEGRACAOATEMFILA ORDER BY NUMTRANSVENDA, "
         "TIPOENVIO",
         "SELECT NUMTRANSVENDA, NUMEROAVERBACAO FROM VXNFSAID ORDER BY NUMTRANSVENDA"});
  }

  // A user of the sample ERP with no grant of routine 5914 unless a test
  // gives one.
  static constexpr int kGerente = 2;
  static constexpr int kEstagiario = 3;

  std::filesystem::path spool_;
  std::vector<std::string> avisos_;

 private:
  std::list<std::unique_ptr<framework::TContextoRotina>> contextos_;
  std::list<std::unique_ptr<desk::TControladorDesk>> desks_;
};

}  // namespace vx::test
