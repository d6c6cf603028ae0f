// The desk's controls: registered at the first start of the routine (and
// only then), read from the user's grants; a user without them is refused
// every write, and nothing is written.

#include "DeskFixture.h"

#include <functional>

namespace vx::test {
namespace {

// Adds no setup of its own; each test sets its own grants and routine code.
class DeskPermissoes : public DeskFixture {};

// Routine 5914 has no controls before the first Desk. That first start writes both controls with
// their descriptions and raises no warning.
TEST_P(DeskPermissoes, TheFirstStartRegistersBothControlsOfTheRoutine) {
  ASSERT_EQ(Text("SELECT COUNT(*) AS V FROM VXROTINAI WHERE CODROTINA = 5914"), "0");
  auto& desk = Desk(kEstagiario);
  EXPECT_TRUE(avisos_.empty()) << avisos_.front();
  EXPECT_EQ(desk.CodRotina(), 5914);
  EXPECT_EQ(Text("SELECT DESCRICAO AS V FROM VXROTINAI WHERE CODROTINA = 5914 AND CODCONTROLE = 1"),
            "Alterar configuração e filtro");
  EXPECT_EQ(Text("SELECT DESCRICAO AS V FROM VXROTINAI WHERE CODROTINA = 5914 AND CODCONTROLE = 2"),
            "Reenviar documentos");
  EXPECT_EQ(Text("SELECT COUNT(*) AS V FROM VXROTINAI WHERE CODROTINA = 5914"), "2");

  // A later start leaves registered controls as the site keeps them.
  Exec("UPDATE VXROTINAI SET DESCRICAO = 'Configurar' WHERE CODROTINA = 5914 AND CODCONTROLE = 1");
  Exec("DELETE FROM VXROTINAI WHERE CODROTINA = 5914 AND CODCONTROLE = 2");
  Desk(kEstagiario);
  EXPECT_EQ(Text("SELECT DESCRICAO AS V FROM VXROTINAI WHERE CODROTINA = 5914 AND CODCONTROLE = 1"),
            "Configurar");
  EXPECT_EQ(Text("SELECT DESCRICAO AS V FROM VXROTINAI WHERE CODROTINA = 5914 AND CODCONTROLE = 2"),
            "Reenviar documentos");
}

TEST_P(DeskPermissoes, AnotherRoutineCodeRegistersAndReadsItsOwnControls) {
  // Only control 1 is granted, for routine 7001. Opening under 7001 registers controls there and
  // nothing under 5914, and resending stays denied.
  Conceder(kGerente, 1, "S", 7001);
  auto& desk = Desk(kGerente, 7001);
  EXPECT_EQ(desk.CodRotina(), 7001);
  EXPECT_EQ(Text("SELECT COUNT(*) AS V FROM VXROTINAI WHERE CODROTINA = 7001"), "2");
  EXPECT_EQ(Text("SELECT COUNT(*) AS V FROM VXROTINAI WHERE CODROTINA = 5914"), "0");
  EXPECT_TRUE(desk.PodeAlterar());
  EXPECT_FALSE(desk.PodeReenviar());
}

TEST_P(DeskPermissoes, GrantsDecideWhatTheUserMayWrite) {
  struct {
    const char* acesso1;
    const char* acesso2;
    bool alterar;
    bool reenviar;
  } cases[] = {
      {nullptr, nullptr, false, false}, {"S", nullptr, true, false},
      {nullptr, "S", false, true},      {"S", "S", true, true},
      {"N", "N", false, false},         {"s", "S", false, true},  // only an upper-case S grants
  };
  // Each case uses a new registration number so grants never carry over. A null entry means no
  // grant row at all, and only an exact "S" grants.
  int matricula = 100;
  for (const auto& c : cases) {
    ++matricula;
    if (c.acesso1) {
      Conceder(matricula, 1, c.acesso1);
    }
    if (c.acesso2) {
      Conceder(matricula, 2, c.acesso2);
    }
    auto& desk = Desk(matricula);
    EXPECT_EQ(desk.PodeAlterar(), c.alterar) << matricula;
    EXPECT_EQ(desk.PodeReenviar(), c.reenviar) << matricula;
  }
}

TEST_P(DeskPermissoes, AReadOnlyUserIsRefusedEveryWriteAndNothingIsWritten) {
  StartSimulator();
  Generate(6);
  Configure();
  ASSERT_EQ(RunOnce(spool_), 0) << lastStderr_;
  const double numero = std::stod(Text("SELECT MIN(NUMTRANSVENDA) AS V FROM VXINTEGRACAOATEMLOG"));
  // A refused row for transaction 424242 gives the resend a valid target, so its refusal can only
  // come from the missing grant.
  Exec(
      "INSERT INTO VXINTEGRACAOATEMLOG (DTLOG, TIPOENVIO, XMLRETORNO, CODERROATEM, "
      "DESCRICAOERROATEM, NUMTRANSVENDA, CODFILIAL) VALUES (CURRENT_TIMESTAMP, 'AVERBARCTE', "
      "'<x/>', '901', 'recusado', 424242, '1')");

  auto& desk = Desk(kEstagiario);
  ASSERT_FALSE(desk.PodeAlterar());
  ASSERT_FALSE(desk.PodeReenviar());
  // Reading works.
  EXPECT_TRUE(desk.Configuracao().existe);
  EXPECT_FALSE(desk.Filiais().empty());
  EXPECT_TRUE(desk.Filtro().existe);
  EXPECT_GT(desk.Log(desk.FiltroLogPadrao())->RecordCount(), 0u);

  // Taken after the reads, so each refused write must leave the database untouched.
  const std::string before = Snapshot();
  auto configuracao = desk.Configuracao();
  configuracao.intervalo = "9";
  auto filtro = desk.Filtro();
  filtro.filiais = "1";
  struct {
    const char* acao;
    const char* controle;
    std::function<void()> executar;
  } cases[] = {
      {"configuration", "1 - Alterar configuração e filtro",
       [&] { desk.SalvarConfiguracao(configuracao); }},
      {"branches", "1 - Alterar configuração e filtro",
       [&] {
         desk.SalvarFiliais({{"1", "OUTRO"}});
       }},
      {"filter", "1 - Alterar configuração e filtro", [&] { desk.SalvarFiltro(filtro); }},
      {"resend", "2 - Reenviar documentos", [&] { desk.Reenviar(424242, "AVERBARCTE"); }},
      {"back-fill", "2 - Reenviar documentos", [&] { desk.PreencherSeguro(numero); }},
  };
  for (const auto& c : cases) {
    try {
      c.executar();
      ADD_FAILURE() << c.acao << " was not refused";
    } catch (const desk::ERecusa& e) {
      const std::string texto = e.what();
      // The refusal text names the user, the control's number and description, and routine 5914.
      EXPECT_NE(texto.find("O usuário 3 não tem a permissão " + std::string(c.controle) +
                           " da rotina 5914"),
                std::string::npos)
          << texto;
    }
    EXPECT_EQ(Snapshot(), before) << c.acao;
  }
}

}  // namespace

VX_INSTANTIATE_ENGINE_TESTS(DeskPermissoes);

}  // namespace vx::test
