// The routine context's database module: made on the main session with the
// context's spool folder, routine and user; its start writes the equipment
// log (in the schema owner's schema) and the start-up trace.

#include "DmLoginTeste.h"

#include "erp-sample/RoutineSchema.h"
#include "vxframework/services/ContextoRotina.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vx::test {
namespace {

using framework::ESemLoginBanco;
using framework::TContextoRotina;
using framework::TInfoMachine;

// Checks the TdmLogin that TContextoRotina builds on demand. Contexto sets the login, routine
// 1302, matricula 45 and the spool on the context, then hands over a configuration whose spool,
// routine and matricula are cleared, so the module can only get them from the context. DmLogin
// throws ESemLoginBanco until Conectar and returns the same module on later calls. After a second
// Conectar, the module works on the context's current session and the earlier transaction is gone.
class ContextoDmLoginTest : public DmLoginTeste {
 protected:
  TContextoRotina Contexto() {
    TContextoRotina contexto(&dialogos);
    contexto.SetLogin({User(), Password(), Server(), Database().Schema()});
    contexto.SetCodRotina(1302);
    contexto.SetCodMatricula(45);
    contexto.SetDiretorioSpool(spool);
    framework::TConfiguracaoDmLogin configuracao = Configuracao();
    configuracao.DiretorioSpool.clear();  // the context's own
    configuracao.CodRotina = 0;
    configuracao.CodMatricula = 0;
    // A fixed equipment report, so the log row can be found by its computer name.
    configuracao.ColetarEquipamento = [] {
      TInfoMachine info;
      info.LocalComputerName = "CAIXA-03";
      info.ProcessorModel = "Xeon";
      return info;
    };
    contexto.SetConfiguracaoDmLogin(std::move(configuracao));
    return contexto;
  }
};

TEST_P(ContextoDmLoginTest, TheModuleStartsTheEquipmentLogAndTheStartUpTrace) {
  sample::CreateRoutineTables(*session);
  TContextoRotina contexto = Contexto();
  EXPECT_THROW(contexto.DmLogin(), ESemLoginBanco) << "not connected yet";
  contexto.Conectar();
  framework::TdmLogin& modulo = contexto.DmLogin();
  EXPECT_EQ(&contexto.DmLogin(), &modulo) << "made once";
  EXPECT_EQ(&modulo.dbLogin(), &contexto.Sessao());
  // Waits for the equipment log before the tables and the trace file are read.
  modulo.AguardarLogEquipamento();

  EXPECT_EQ(Valor("SELECT EQUIPAMENTO FROM VXINFOEQUIPAMENTO WHERE SERVER = 'N'"), "CAIXA-03");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VXLOGINFOEQUIPAMENTO"), "1");
  const std::string trace = LerArquivo(spool + "LoginTrace.log");
  EXPECT_NE(trace.find("--> COLETANDO INFORMA"), std::string::npos) << trace;
  ASSERT_FALSE(modulo.Tracer().Lista().empty());
  EXPECT_EQ(modulo.Tracer().Lista().back().Qtde(), 1);

  // The context's routine and spool folder reach the module's script step.
  EXPECT_TRUE(modulo.QueryIsEmpty("SELECT * FROM NAOEXISTE"));
  // The failing query saved its script under routine 1302 in the context's spool, which the
  // cleared configuration could not have supplied.
  EXPECT_TRUE(std::filesystem::exists(spool + "SCRIPT1302.sql"));
  EXPECT_EQ(Textos().size(), 1u);
}

TEST_P(ContextoDmLoginTest, ConnectingAgainLetsGoOfTheModule) {
  TContextoRotina contexto = Contexto();
  contexto.Conectar();
  contexto.DmLogin().IniciarTransacao("", true);
  contexto.DmLogin().AguardarLogEquipamento();
  contexto.Conectar();
  EXPECT_FALSE(contexto.Sessao().InTransaction());
  EXPECT_EQ(&contexto.DmLogin().dbLogin(), &contexto.Sessao());
}

VX_INSTANTIATE_ENGINE_TESTS(ContextoDmLoginTest);

}  // namespace
}  // namespace vx::test
