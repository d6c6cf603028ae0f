// The desk's configuration screen (the password never shown, kept when its
// mask comes back unchanged) and the branches' AT&M codes grid (the grid as a
// whole, in one transaction).

#include "DeskFixture.h"
#include "vxframework/db/Query.h"
#include "vxframework/dbmodule/DmLogin.h"
#include "vxframework/platform/Text.h"

namespace vx::test {
namespace {

class DeskConfiguracao : public DeskFixture {};

TEST_P(DeskConfiguracao, InsertsThenUpdatesTheRowWithoutEverShowingThePassword) {
  auto& desk = Gerente();
  auto tela = desk.Configuracao();
  // With no stored row the screen reports nothing existing and an empty password, not the mask.
  EXPECT_FALSE(tela.existe);
  EXPECT_EQ(tela.senha, "");

  // The surrounding spaces are stripped on save, as the next check shows.
  tela.endereco = " https://atm.example/20/index.soap?wsdl ";
  tela.usuario = "transportadora";
  tela.senha = "s3gr3d0";
  tela.intervalo = "5";
  desk.SalvarConfiguracao(tela);
  EXPECT_EQ(Text("SELECT ENDERCOWEBSERVICE AS V FROM VXINTEGRACAOATEMCONFIG WHERE ID = 1"),
            "https://atm.example/20/index.soap?wsdl");
  EXPECT_EQ(Text("SELECT SENHAWEBSERVICE AS V FROM VXINTEGRACAOATEMCONFIG"), "s3gr3d0");
  EXPECT_EQ(Text("SELECT INTERVALOSINCRONISMO AS V FROM VXINTEGRACAOATEMCONFIG"), "5");

  auto lida = desk.Configuracao();
  EXPECT_TRUE(lida.existe);
  // A stored password is read back as the mask constant, never as its value.
  EXPECT_EQ(lida.senha, desk::TControladorDesk::kSenhaMascarada);
  EXPECT_EQ(lida.usuario, "transportadora");
  EXPECT_EQ(lida.intervalo, "5");
  // The save stamps a last-synchronization time.
  EXPECT_FALSE(lida.ultimoSincronismo.IsZero());

  // The mask saved back keeps the stored password; the rest changes.
  lida.intervalo = "0";
  lida.usuario = "outro";
  // This screen still carries the mask in senha, so the save must keep "s3gr3d0" while the user
  // and interval change.
  desk.SalvarConfiguracao(lida);
  EXPECT_EQ(Text("SELECT SENHAWEBSERVICE AS V FROM VXINTEGRACAOATEMCONFIG"), "s3gr3d0");
  EXPECT_EQ(Text("SELECT USUARIOWEBSERVICE AS V FROM VXINTEGRACAOATEMCONFIG"), "outro");
  EXPECT_EQ(Text("SELECT INTERVALOSINCRONISMO AS V FROM VXINTEGRACAOATEMCONFIG"), "0");
  // Still one row: the second save updated the row the first one inserted.
  EXPECT_EQ(Text("SELECT COUNT(*) AS V FROM VXINTEGRACAOATEMCONFIG"), "1");

  // A new password replaces it; an emptied field empties it.
  lida.senha = "nova";
  desk.SalvarConfiguracao(lida);
  EXPECT_EQ(Text("SELECT SENHAWEBSERVICE AS V FROM VXINTEGRACAOATEMCONFIG"), "nova");
  // An empty password is stored as NULL (Text shows "<null>") and read back as "", not as the
  // mask.
  lida.senha = "";
  desk.SalvarConfiguracao(lida);
  EXPECT_EQ(Text("SELECT SENHAWEBSERVICE AS V FROM VXINTEGRACAOATEMCONFIG"), "<null>");
  EXPECT_EQ(desk.Configuracao().senha, "");
}

TEST_P(DeskConfiguracao, RefusedValuesWriteNothingAndNeverEchoThePassword) {
  auto& desk = Gerente();
  desk::TConfiguracaoTela valida;
  valida.endereco = "http://atm/w";
  valida.usuario = "u";
  valida.senha = "segredo";
  valida.intervalo = "3";
  desk.SalvarConfiguracao(valida);
  // Each refused save below must leave this snapshot unchanged.
  const std::string before = Snapshot();

  // Each case breaks one field. The interval must be an integer from 0 to 999999, and the user and
  // password fail by length. Every message must start with the "Valor inválido: " prefix and never
  // quote "segredo".
  struct {
    const char* endereco;
    std::string usuario;
    std::string senha;
    const char* intervalo;
    const char* mensagem;
  } cases[] = {
      {"ftp://atm/w", "u", "********", "3", "não começa por http:// nem por https://"},
      {"http://", "u", "********", "3", "não indica o servidor"},
      {"http://atm/w", "u", "********", "abc",
       "O intervalo \"abc\" não é um número inteiro de minutos"},
      {"http://atm/w", "u", "********", "1000000", "de 0 a 999999"},
      {"http://atm/w", "u", "********", "-1",
       "O intervalo \"-1\" não é um número inteiro de minutos"},
      {"http://atm/w", std::string(101, 'u'), "********", "3", "O usuário \"uuu"},
      {"http://atm/w", "u", "segredo" + std::string(100, 'x'), "3",
       "A senha é maior do que a coluna permite (100 caracteres)."},
  };
  for (const auto& c : cases) {
    auto tela = desk.Configuracao();
    tela.endereco = c.endereco;
    tela.usuario = c.usuario;
    tela.senha = c.senha;
    tela.intervalo = c.intervalo;
    try {
      desk.SalvarConfiguracao(tela);
      ADD_FAILURE() << c.mensagem << ": saved";
    } catch (const desk::ERecusa& e) {
      const std::string texto = e.what();
      // rfind at position 0 returns 0 only when the text starts with the prefix.
      EXPECT_EQ(texto.rfind("Valor inválido: ", 0), 0u) << texto;
      EXPECT_NE(texto.find(c.mensagem), std::string::npos) << texto;
      // This holds even for the over-long password case, whose value begins with "segredo".
      EXPECT_EQ(texto.find("segredo"), std::string::npos) << texto;
    }
    EXPECT_EQ(Snapshot(), before) << c.mensagem;
  }
}

TEST_P(DeskConfiguracao, TheBranchGridReplacesTheStoredCodesAsAWhole) {
  auto& desk = Gerente();
  EXPECT_TRUE(desk.Filiais().empty());
  // Codes are trimmed, the blank row is dropped, and the result comes back in numeric branch
  // order: 1, 2, 10, where string order would put 10 before 2.
  desk.SalvarFiliais({{"2", "ATM-2"}, {" 1 ", " ATM-1 "}, {"", ""}, {"10", "ATM-10"}});
  EXPECT_EQ(desk.Filiais(),
            (std::vector<desk::TFilialAtem>{{"1", "ATM-1"}, {"2", "ATM-2"}, {"10", "ATM-10"}}));

  // A branch left out of the grid loses its code; a changed code is changed.
  desk.SalvarFiliais({{"10", "ATM-X"}, {"3", "ATM-3"}});
  EXPECT_EQ(desk.Filiais(), (std::vector<desk::TFilialAtem>{{"3", "ATM-3"}, {"10", "ATM-X"}}));
  EXPECT_EQ(Text("SELECT COUNT(*) AS V FROM VXINTEGRACAOATEMCONFIGFILIAL"), "2");
}

// The desk's save works the routine's session: after an INSERT of the
// database module (auto-commit off) it joins the module's transaction, and
// the module's Commit or RollBack decides for both.
TEST_P(DeskConfiguracao, ASaveAfterAModuleInsertWaitsForTheModulesCommit) {
  auto& desk = Gerente();
  framework::TdmLogin& dm = UltimoContexto().DmLogin();
  // A separate session sees only committed work, so its counts show what has been committed.
  auto outra = NewSession();
  const auto contar = [&](const std::string& sql) {
    db::Query query(*outra);
    query.SQL().Add(sql);
    query.Open();
    return query.FieldByName("N").AsInteger();
  };
  const std::string filiais = "SELECT COUNT(*) AS N FROM VXINTEGRACAOATEMCONFIGFILIAL";
  const std::string lib = "SELECT COUNT(*) AS N FROM VXLIB WHERE CODFUNC = 99";
  EXPECT_TRUE(desk.Filiais().empty());  // the table made, with nothing pending

  // The module's insert is left uncommitted, so a transaction is pending when the desk saves.
  dm.ExecutarComandoSQL(
      "INSERT INTO VXLIB (CODFUNC, CODTABELA, CODIGOA, CODIGON) VALUES (99, 1, '1', NULL)");
  desk.SalvarFiliais({{"1", "ATM-1"}});
  // Both counts are still 0: the save joined the pending transaction and did not commit it.
  EXPECT_EQ(contar(filiais), 0) << "the save committed the module's pending work";
  EXPECT_EQ(contar(lib), 0);
  dm.Commit();
  EXPECT_EQ(contar(filiais), 1);
  EXPECT_EQ(contar(lib), 1);

  dm.ExecutarComandoSQL(
      "INSERT INTO VXLIB (CODFUNC, CODTABELA, CODIGOA, CODIGON) VALUES (99, 1, '2', NULL)");
  desk.SalvarFiliais({{"2", "ATM-2"}});
  // Rolling back the module undoes the grid save too, so the grid is still branch 1 only and VXLIB
  // keeps one row.
  dm.RollBack();
  EXPECT_EQ(desk.Filiais(), (std::vector<desk::TFilialAtem>{{"1", "ATM-1"}}));
  EXPECT_EQ(contar(lib), 1);

  // Nothing pending: the save commits by itself, as before.
  desk.SalvarFiliais({{"3", "ATM-3"}});
  // Visible to the other session at once: the grid replaced by branch 3 alone was committed by the
  // save itself.
  EXPECT_EQ(contar(filiais), 1);
  EXPECT_EQ(Text("SELECT CODFILIAL AS V FROM VXINTEGRACAOATEMCONFIGFILIAL"), "3");
}

TEST_P(DeskConfiguracao, ABadBranchRowRefusesTheWholeGrid) {
  auto& desk = Gerente();
  desk.SalvarFiliais({{"1", "ATM-1"}, {"2", "ATM-2"}});
  const std::string before = Snapshot();
  struct {
    std::vector<desk::TFilialAtem> grade;
    const char* mensagem;
  } cases[] = {
      {{{"1", "A"}, {"1", "B"}}, "A filial 1 aparece mais de uma vez"},
      {{{"1", "A"}, {"1-", "B"}}, "O código da filial \"1-\" deve ter apenas letras e dígitos."},
      {{{"1", "A"}, {"123", "B"}}, "O código da filial \"123\" é maior do que a coluna permite"},
      {{{"1", "A"}, {"2", ""}}, "O código AT&M está vazio."},
      {{{"1", "A"}, {"", "B"}}, "O código da filial está vazio."},
      {{{"1", std::string(101, 'c')}}, "é maior do que a coluna permite (100 caracteres)."},
  };
  for (const auto& c : cases) {
    try {
      desk.SalvarFiliais(c.grade);
      ADD_FAILURE() << c.mensagem << ": saved";
    } catch (const desk::ERecusa& e) {
      EXPECT_NE(std::string(e.what()).find(c.mensagem), std::string::npos) << e.what();
    }
    // Nothing from the refused grid was written, not even its valid rows.
    EXPECT_EQ(Snapshot(), before) << c.mensagem;
  }
}

TEST_P(DeskConfiguracao, ADatabaseFailureNamesTheOperationAndTheDatabasesCause) {
  auto& desk = Gerente();
  desk.SalvarFiliais({{"1", "ATM-1"}});
  // The integration table turned into something the repository cannot write.
  Exec("DROP TABLE VXINTEGRACAOATEMCONFIGFILIAL");
  // The table is recreated with a NOT NULL column, OBRIGATORIA, and the save's insert fails on it.
  Exec(
      "CREATE TABLE VXINTEGRACAOATEMCONFIGFILIAL (CODFILIAL VARCHAR(2) NOT NULL, CODATEM "
      "VARCHAR(100), OBRIGATORIA VARCHAR(1) NOT NULL)");
  Exec(
      "INSERT INTO VXINTEGRACAOATEMCONFIGFILIAL (CODFILIAL, CODATEM, OBRIGATORIA) VALUES ('1', "
      "'ATM-1', 'S')");
  try {
    desk.SalvarFiliais({{"2", "ATM-2"}});
    ADD_FAILURE() << "saved";
  } catch (const desk::EErroBanco& e) {
    const std::string texto = e.what();
    // The message starts with the operation's text and "\r", then names the repository method
    // after ">>", then the engine's cause. The cause is upper-cased for the search, since engines
    // differ in the case of column names.
    EXPECT_EQ(texto.rfind("Erro ao gravar os códigos AT&M das filiais.\r", 0), 0u) << texto;
    EXPECT_NE(texto.find("TAtemConfiguracaoFilialRepository.Salvar >> "), std::string::npos)
        << texto;
    EXPECT_NE(AsciiUpper(texto).find("OBRIGATORIA"), std::string::npos) << texto;
  }
  // The grid's delete went back with the failed insert.
  EXPECT_EQ(Text("SELECT CODATEM AS V FROM VXINTEGRACAOATEMCONFIGFILIAL"), "ATM-1");
}

}  // namespace

VX_INSTANTIATE_ENGINE_TESTS(DeskConfiguracao);

}  // namespace vx::test
