// The SQL trace: its settings file, its labels, its lines, and the
// routine's statements traced when it is on.

#include "DmLoginTeste.h"

#include "vxframework/dbmodule/MonitorSql.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace vx::test {
namespace {

using db::StatementEvent;
using framework::TMonitorSql;

// Gives each test a fresh folder from mkdtemp, with a trailing slash so file names can be
// appended. TearDown removes it with all it holds.
class PastaTemporaria : public ::testing::Test {
 protected:
  void SetUp() override {
    char modelo[] = "/tmp/vx-monitor-XXXXXX";
    // mkdtemp rewrites the XXXXXX of modelo in place, so pasta gets the real name. A null result
    // means no folder exists and the test stops.
    ASSERT_NE(::mkdtemp(modelo), nullptr);
    pasta = std::string(modelo) + "/";
  }
  void TearDown() override {
    // The error_code overload keeps a failed removal from throwing in TearDown.
    std::error_code ignorado;
    std::filesystem::remove_all(pasta, ignorado);
  }
  void Escrever(const std::string& nome, const std::string& texto) {
    // Binary mode keeps "\r\n" exactly as written. The temporary stream is flushed and closed at
    // the end of the statement.
    std::ofstream(pasta + nome, std::ios::binary) << texto;
  }
  std::string pasta;
};

using MonitorSqlArquivos = PastaTemporaria;

// Each event kind has its label, and a value outside the enumeration, such as 99, gets "?:".
TEST(MonitorSql, LabelsByKind) {
  const std::vector<std::pair<StatementEvent, std::string>> casos = {
      {StatementEvent::Prepare, "QPrepare:"},      {StatementEvent::Execute, "QExecute:"},
      {StatementEvent::Fetch, "QFetch:"},          {StatementEvent::Error, "*** ERRO:"},
      {StatementEvent::Statement, "Stmt:"},        {StatementEvent::Connect, "Conexão:"},
      {StatementEvent::Transaction, "Transação:"}, {StatementEvent::Blob, "Blob:"},
      {StatementEvent::Service, "Serviço:"},       {StatementEvent::Misc, "Diversos:"},
      {StatementEvent::Params, "Parâmetros:"},     {static_cast<StatementEvent>(99), "?:"},
  };
  for (const auto& [tipo, rotulo] : casos) {
    EXPECT_EQ(framework::RotuloMonitoramento(tipo), rotulo);
  }
}

// The ".exe" is dropped from the executable name. The settings file is name_matricula.INI in the
// spool, and the log goes under Debug/name/.
TEST(MonitorSql, FileNames) {
  const auto arquivos = framework::ArquivosMonitoramento("/spool/", "vxrotina.exe", 45);
  EXPECT_EQ(arquivos.Ini, "/spool/vxrotina_45.INI");
  EXPECT_EQ(arquivos.Pasta, "/spool/Debug/vxrotina/");
  EXPECT_EQ(arquivos.Log, "/spool/Debug/vxrotina/SQLMonitor.sql");
}

// Section and key names match regardless of case and surrounding spaces, and values are trimmed.
// ";" lines are skipped. A missing key, section or file gives nullopt.
TEST_F(MonitorSqlArquivos, IniValues) {
  Escrever("a.ini",
           "; comment\r\n[OUTRA]\r\nMONITORA=X\r\n[ conexao ]\r\n monitora = S \r\nOUTRO=1\r\n");
  EXPECT_EQ(framework::LerValorIni(pasta + "a.ini", "CONEXAO", "MONITORA"), "S");
  EXPECT_EQ(framework::LerValorIni(pasta + "a.ini", "OUTRA", "MONITORA"), "X");
  EXPECT_EQ(framework::LerValorIni(pasta + "a.ini", "CONEXAO", "NADA"), std::nullopt);
  EXPECT_EQ(framework::LerValorIni(pasta + "a.ini", "NENHUMA", "MONITORA"), std::nullopt);
  EXPECT_EQ(framework::LerValorIni(pasta + "falta.ini", "CONEXAO", "MONITORA"), std::nullopt);
  // A bare "\n" also ends a line, and a key before the first header belongs to no section.
  Escrever("b.ini", "MONITORA=S\n[CONEXAO]\n");  // before any section: not in it
  EXPECT_EQ(framework::LerValorIni(pasta + "b.ini", "CONEXAO", "MONITORA"), std::nullopt);
}

// Each step writes three lines: "[dd/mm/yyyy hh:mm:ss] - label", the text with "\n" turned into
// "\r\n", and an empty line. Advancing the clock 61 s moves 03:04:05 to 03:05:06.
TEST_F(MonitorSqlArquivos, ThreeLinesPerStep) {
  ManualClock relogio(DateTime{2026, 1, 2, 3, 4, 5, 0});
  // The second stamp shows the clock is read at each write, and the file is appended to rather
  // than rewritten.
  const TMonitorSql monitor(pasta + "SQLMonitor.sql", relogio);
  monitor.Escrever(StatementEvent::Prepare, "SELECT 1\nFROM DUAL");
  relogio.AdvanceSeconds(61);
  monitor.Escrever(StatementEvent::Error, "falhou");
  std::ifstream entrada(pasta + "SQLMonitor.sql", std::ios::binary);
  const std::string texto((std::istreambuf_iterator<char>(entrada)),
                          std::istreambuf_iterator<char>());
  EXPECT_EQ(texto,
            "[02/01/2026 03:04:05] - QPrepare:\r\nSELECT 1\r\nFROM DUAL\r\n\r\n"
            "[02/01/2026 03:05:06] - *** ERRO:\r\nfalhou\r\n\r\n");
  // A file that cannot be opened: the step is dropped, nothing is raised.
  const TMonitorSql semPasta(pasta + "falta/SQLMonitor.sql", relogio);
  EXPECT_NO_THROW(semPasta.Escrever(StatementEvent::Execute, "x"));
  // The monitor does not create the missing folder.
  EXPECT_FALSE(std::filesystem::exists(pasta + "falta"));
}

// Writes the settings file under the name the module looks up for Configuracao()'s NomeExecutavel
// "vxrotina" and CodMatricula 45.
class MonitorSqlTest : public DmLoginTeste {
 protected:
  void EscreverIni(const std::string& texto) {
    std::ofstream(spool + "vxrotina_45.INI", std::ios::binary) << texto;
  }
  std::string Log() const { return spool + "Debug/vxrotina/SQLMonitor.sql"; }
};

// Without the INI there is no log name, no observer on the session, no Debug folder and no dialog.
TEST_P(MonitorSqlTest, WithoutItsSettingsFileThereIsNoTrace) {
  Dm().QueryIsEmpty("SELECT 1 AS X");
  EXPECT_TRUE(Dm().NomeArquivoLOGSql().empty());
  EXPECT_FALSE(Dm().MonitoramentoAtivo());
  EXPECT_EQ(session->Observer(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(spool + "Debug"));
  EXPECT_TRUE(dialogos.Mostrados().empty());
}

// Both an INI with MONITORA=N and an empty INI make the module name the log and create its folder,
// yet trace nothing. dm.reset() makes Dm() build a new module that reads the new file.
TEST_P(MonitorSqlTest, SettingsFileWithoutMonitoraMakesTheFolderOnly) {
  for (const std::string& ini : {std::string("[CONEXAO]\r\nMONITORA=N\r\n"), std::string("")}) {
    dm.reset();
    EscreverIni(ini);
    Dm().QueryIsEmpty("SELECT 1 AS X");
    EXPECT_EQ(Dm().NomeArquivoLOGSql(), Log());
    EXPECT_TRUE(std::filesystem::is_directory(spool + "Debug/vxrotina"));
    EXPECT_FALSE(Dm().MonitoramentoAtivo());
    EXPECT_FALSE(std::filesystem::exists(Log()));
    EXPECT_TRUE(dialogos.Mostrados().empty());
  }
}

// Only MONITORA=S turns tracing on. The warning dialog appears when the module is built, before
// any query runs.
TEST_P(MonitorSqlTest, MonitoraSTracesTheRoutinesStatements) {
  EscreverIni("[CONEXAO]\r\nMONITORA=S\r\n");
  Dm();
  EXPECT_TRUE(Dm().MonitoramentoAtivo());
  ASSERT_EQ(dialogos.Mostrados().size(), 1u);
  EXPECT_EQ(dialogos.Mostrados()[0].Titulo, "Monitoramento");
  EXPECT_EQ(dialogos.Mostrados()[0].Texto,
            "!!!    ATENÇÃO     !!!!\r\n\r\nO MONITORAMENTO DE CONEXÃO ESTA ATIVO\r\n\r\nESTE "
            "PROCESSO DEIXA A ROTINA MAIS LENTA \r\n\r\n!!!    CUIDADO     !!!!");

  Dm().QueryIsEmpty("SELECT 7 AS SETE");
  // The failure does not escape QueryIsEmpty here, yet it is still traced as an error step.
  Dm().QueryIsEmpty("SELECT * FROM NAOEXISTE");
  const std::string texto = LerArquivo(Log());
  // Every stamp reads 08:05:07 because the fixture's ManualClock never advances.
  EXPECT_NE(texto.find("[09/03/2026 08:05:07] - QExecute:\r\nSELECT 7 AS SETE\r\n\r\n"),
            std::string::npos)
      << texto;
  EXPECT_NE(texto.find("[09/03/2026 08:05:07] - *** ERRO:\r\n"), std::string::npos) << texto;

  // The module gone, the session is no longer traced.
  dm.reset();
  // Destroying the module removes its observer from the session.
  EXPECT_EQ(session->Observer(), nullptr);
  // The log size is taken before a query runs on the bare session and must be unchanged after it,
  // so nothing is written once the module is gone.
  const auto tamanho = std::filesystem::file_size(Log());
  db::Query query(*session);
  query.SQL().Add("SELECT 8 AS OITO");
  query.Open();
  EXPECT_EQ(std::filesystem::file_size(Log()), tamanho);
}

// Runs each MonitorSqlTest case once per engine.
VX_INSTANTIATE_ENGINE_TESTS(MonitorSqlTest);

}  // namespace
}  // namespace vx::test
