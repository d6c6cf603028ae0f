// vxatm run as a process against SQLite and PostgreSQL: every command's main
// path, its refusals (which write nothing), --json, and the exit statuses of
// status for a healthy, a stale, an idle and an unreachable service.

#include "e2e/CycleFixture.h"
#include "operator/Vxatm.h"
#include "queue/AtemFilaRepository.h"
#include "vxframework/db/Query.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace vx::test {
namespace {

// Each Run passes the fixture's spool folder as --spool. RunOnce in CycleWithRefusals gets the
// same folder, so the service cycle and the operator command work on one spool.
class Vxatm : public CycleFixture {
 protected:
  // The base SetUp has to run first: spool_ is taken from the fixture's Spool only after that.
  void SetUp() override {
    CycleFixture::SetUp();
    spool_ = Spool("operator");
  }

  // The arguments are taken by value and moved into WithSpool; input becomes vxatm's standard
  // input, and it is empty unless a test types a password.
  VxatmResult Run(std::vector<std::string> arguments, const std::string& input = {}) {
    return RunVxatm(WithSpool(spool_, std::move(arguments)), input);
  }

  // The whole of the integration tables an operator's command may write, to
  // see that a refused command wrote nothing.
  std::string Snapshot() {
    // The ORDER BY clauses give the rows a stable order, so two snapshots of unchanged tables
    // compare equal as text. A difference after a refused command is therefore a write.
    return RowsText(
        {"SELECT ID, ENDERCOWEBSERVICE, USUARIOWEBSERVICE, SENHAWEBSERVICE, "
         "INTERVALOSINCRONISMO, ULTIMOSINCRONISMO FROM VXINTEGRACAOATEMCONFIG",
         "SELECT CODFILIAL, CODATEM FROM VXINTEGRACAOATEMCONFIGFILIAL ORDER BY CODFILIAL",
         "SELECT * FROM VXINTEGRACAOATEMFILTROAVERBAC",
         "SELECT NUMTRANSVENDA, TIPOENVIO FROM VXINTEGRACAOATEMFILA ORDER BY NUMTRANSVENDA, "
         "TIPOENVIO",
         "SELECT NUMTRANSVENDA, NUMEROAVERBACAO, NUMEROAPOLICE FROM VXNFSAID ORDER BY "
         "NUMTRANSVENDA"});
  }

  // The current time is read from the database, not from the test machine, because staleness is
  // judged by the database clock. That time minus the minutes is stored as row 1's last
  // synchronisation; for example, 4 gives a moment 240 seconds before the database's now.
  void SetLastSyncMinutesAgo(int minutes) {
    db::Query now(*session);
    // These are the two engines these tests compare against (see the engine check in the status
    // test); each statement returns local time without fractions, named AGORA.
    now.SQL().Add(IsPostgreSql() ? "SELECT LOCALTIMESTAMP(0) AS AGORA"
                                 : "SELECT datetime('now','localtime') AS AGORA");
    now.Open();
    db::Query q(*session);
    q.SQL().Add("UPDATE VXINTEGRACAOATEMCONFIG SET ULTIMOSINCRONISMO = :D WHERE ID = 1");
    q.ParamByName("D").SetAsDateTime(
        now.FieldByName("AGORA").AsDateTime().AddSeconds(-60LL * minutes));
    q.ExecSQL();
  }

  // The value is an int formatted into the SQL text, so it needs no quoting or parameter.
  void SetInterval(int minutes) {
    Exec("UPDATE VXINTEGRACAOATEMCONFIG SET INTERVALOSINCRONISMO = " + std::to_string(minutes) +
         " WHERE ID = 1");
  }

  // One cycle of the real service against a simulator that refuses the AT&M
  // code of branch 2: branch 1's documents endorsed, branch 2's refused.
  sample::Summary CycleWithRefusals(int documents) {
    // The users file holds a single user line whose last field is the code ATM-1, so only
    // documents whose branch maps to that code are endorsed.
    const auto users = folder_.Path() / "users.txt";
    std::ofstream(users) << "transportadora;senha;ATM-1\n";
    sim::SimulatorOptions options;
    options.UsersFile = users.string();
    // This replaces any simulator the fixture already had, so the cycle runs against the
    // restricted users.
    simulator_ = std::make_unique<sim::AtmSimulator>(options);
    simulator_->Start();
    const auto summary = Generate(documents);
    Configure();
    // A nonzero exit fails the test with the service's standard error attached; the documents were
    // generated before Configure, so this single cycle sends them all.
    EXPECT_EQ(RunOnce(spool_), 0) << lastStderr_;
    return summary;
  }

  // MIN picks the same transaction each time for a given filter. The value comes back as a double,
  // and callers cast it to long long to get the argument text without a decimal part.
  double FirstTransaction(const std::string& where) {
    return std::stod(
        Text("SELECT MIN(NUMTRANSVENDA) AS V FROM VXINTEGRACAOATEMLOG WHERE " + where));
  }

  std::filesystem::path spool_;
};

// This is a plain TEST, so it runs without a database. Every level's --help must exit 0 and print
// usage that mentions --help on standard output; no command, an unknown command and a set without
// its code must each exit 1.
TEST(VxatmHelp, OnEveryLevelAndUsageErrors) {
  for (const auto& arguments : std::vector<std::vector<std::string>>{{"--help"},
                                                                     {"status", "--help"},
                                                                     {"config", "set", "--help"},
                                                                     {"branch", "--help"},
                                                                     {"filter", "set", "--help"},
                                                                     {"log", "list", "--help"},
                                                                     {"check", "--help"}}) {
    const auto result = RunVxatm(arguments);
    EXPECT_EQ(result.status, 0) << arguments.front() << result.err;
    EXPECT_NE(result.out.find("--help"), std::string::npos) << result.out;
  }
  // The top-level help must list the exit statuses, including 3 for an unreachable database.
  EXPECT_NE(RunVxatm({"--help"}).out.find("3 database unreachable"), std::string::npos);
  // Usage errors: exit status 1.
  EXPECT_EQ(RunVxatm({}).status, 1);
  EXPECT_EQ(RunVxatm({"frobnicate"}).status, 1);
  EXPECT_EQ(RunVxatm({"branch", "set", "1"}).status, 1);
}

// --password takes no value: the password is the line read from standard input, and the check on
// the stored value shows the newline is removed. It must reach the table but never standard
// output, neither from set nor from show in either format.
TEST_P(Vxatm, ConfigSetAndShowWithoutEverShowingThePassword) {
  auto set = Run({"config", "set", "--address", "https://atm.example/20/index.soap?wsdl", "--user",
                  "transportadora", "--interval", "5", "--password"},
                 "s3gr3d0-atm\n");
  ASSERT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.out.find("s3gr3d0"), std::string::npos) << set.out;
  EXPECT_EQ(Text("SELECT SENHAWEBSERVICE AS V FROM VXINTEGRACAOATEMCONFIG"), "s3gr3d0-atm");
  EXPECT_EQ(Text("SELECT INTERVALOSINCRONISMO AS V FROM VXINTEGRACAOATEMCONFIG"), "5");

  // Only what is given changes.
  ASSERT_EQ(Run({"config", "set", "--interval", "0"}).status, 0);
  // --json is placed before the command here and after it below; the expectations need both spots
  // to be accepted.
  const auto show = Run({"--json", "config", "show"});
  ASSERT_EQ(show.status, 0) << show.err;
  const auto json = show.Json()["configuration"];
  EXPECT_EQ(json["address"], "https://atm.example/20/index.soap?wsdl");
  EXPECT_EQ(json["user"], "transportadora");
  EXPECT_EQ(json["password"], "(set)");
  EXPECT_EQ(json["interval_minutes"], 0);
  EXPECT_FALSE(json["last_synchronisation"].is_null());
  EXPECT_EQ(show.out.find("s3gr3d0"), std::string::npos);
  // --json also after the command.
  EXPECT_EQ(Run({"config", "show", "--json"}).Json()["configuration"]["user"], "transportadora");
  const auto people = Run({"config", "show"});
  // In plain text an interval of 0 must be shown as "0 (idle)", the same meaning status gives it.
  EXPECT_NE(people.out.find("0 (idle)"), std::string::npos) << people.out;
  EXPECT_EQ(people.out.find("s3gr3d0"), std::string::npos);
}

// The first set must succeed, so that a configuration row exists for the refusals to leave
// untouched.
TEST_P(Vxatm, ConfigRefusalsWriteNothing) {
  ASSERT_EQ(Run({"config", "set", "--address", "http://atm/w", "--interval", "3"}).status, 0);
  const auto before = Snapshot();
  // The "segredo" prefix gives the check below a fixed text to look for: a password that is too
  // long must be refused without being echoed.
  const std::string longPassword = "segredo" + std::string(100, 'x');
  struct {
    std::vector<std::string> arguments;
    std::string input;
    const char* message;
  } cases[] = {
      {{"config", "set"}, "", "nothing to change"},
      {{"config", "set", "--address", "ftp://atm/w"}, "", "not an http:// or https:// URL"},
      {{"config", "set", "--address", "http://"}, "", "names no host"},
      {{"config", "set", "--interval", "-1"}, "", "whole number of minutes"},
      {{"config", "set", "--interval", "1000000"}, "", "0 to 999999"},
      {{"config", "set", "--interval", "2", "--user", std::string(101, 'u')}, "", "user"},
      {{"config", "set", "--interval", "2", "--password"}, longPassword + "\n", "password"},
      {{"config", "set", "--password"}, "", "no line to read"},
  };
  for (const auto& c : cases) {
    const auto result = Run(c.arguments, c.input);
    EXPECT_EQ(result.status, 1) << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    // Each refusal must produce exactly one line on standard error.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.err.find("segredo"), std::string::npos) << result.err;
    // The snapshot is compared after every case, so a partial write by any single refused command
    // fails here.
    EXPECT_EQ(Snapshot(), before) << c.message;
  }
}

TEST_P(Vxatm, BranchSetListRemove) {
  ASSERT_EQ(Run({"branch", "set", "1", "ATM-1"}).status, 0);
  ASSERT_EQ(Run({"branch", "set", "2", "ATM-2"}).status, 0);
  const auto changed = Run({"--json", "branch", "set", "2", "ATM-22"});
  ASSERT_EQ(changed.status, 0) << changed.err;
  // Setting branch 2 a second time replaces its code, and the JSON reports the code it had before.
  EXPECT_EQ(changed.Json()["previous_atm_code"], "ATM-2");

  const auto list = Run({"--json", "branch", "list"});
  ASSERT_EQ(list.status, 0) << list.err;
  // The list is ordered by branch and holds one object per branch, with the branch kept as a
  // string.
  EXPECT_EQ(list.Json()["branches"],
            nlohmann::ordered_json::parse(R"([{"branch":"1","atm_code":"ATM-1"},
                                              {"branch":"2","atm_code":"ATM-22"}])"));
  const auto table = Run({"branch", "list"});
  // This is the aligned layout that TSaida produces: the header "BRANCH" plus two spaces sets the
  // width of the first column.
  EXPECT_EQ(table.out, "BRANCH  AT&M CODE\n1       ATM-1\n2       ATM-22\n");

  // Removing a branch deletes only that branch's row; branch 2 keeps its replaced code.
  ASSERT_EQ(Run({"branch", "remove", "1"}).status, 0);
  EXPECT_EQ(Text("SELECT COUNT(*) AS V FROM VXINTEGRACAOATEMCONFIGFILIAL"), "1");
  EXPECT_EQ(Text("SELECT CODATEM AS V FROM VXINTEGRACAOATEMCONFIGFILIAL WHERE CODFILIAL = '2'"),
            "ATM-22");

  // The refusals cover a branch without a code, a branch longer than 2 characters, a quote in a
  // branch, a code that is a single space (so blank counts as empty), and a code over 100
  // characters.
  const auto before = Snapshot();
  struct {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{"branch", "remove", "9"}, "branch 9 has no AT&M code"},
      {{"branch", "set", "123", "X"}, "2 characters"},
      {{"branch", "set", "1'", "X"}, "letters and digits"},
      {{"branch", "set", "5", " "}, "AT&M code is empty"},
      {{"branch", "set", "5", std::string(101, 'c')}, "100 characters"},
  };
  for (const auto& c : cases) {
    const auto result = Run(c.arguments);
    EXPECT_EQ(result.status, 1) << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(Snapshot(), before) << c.message;
  }
}

// Several branches are stored as "MULTIPLOS" in FILIALID with the comma list in FILIALDESCRICAO,
// while a single vehicle goes into VEICULOID directly; "no" given for --freight-fob is stored as
// N.
TEST_P(Vxatm, FilterSetStoresListsAsTheErpDoes) {
  auto set = Run({"filter", "set", "--branches", "1,2,5", "--vehicles", "101", "--nfe", "N",
                  "--freight-fob", "no", "--invoice-from", "10", "--invoice-to", "20"});
  ASSERT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(Text("SELECT FILIALID AS V FROM VXINTEGRACAOATEMFILTROAVERBAC"), "MULTIPLOS");
  EXPECT_EQ(Text("SELECT FILIALDESCRICAO AS V FROM VXINTEGRACAOATEMFILTROAVERBAC"), "1,2,5");
  EXPECT_EQ(Text("SELECT VEICULOID AS V FROM VXINTEGRACAOATEMFILTROAVERBAC"), "101");
  EXPECT_EQ(Text("SELECT TIPOAVERBACAONFE AS V FROM VXINTEGRACAOATEMFILTROAVERBAC"), "N");
  EXPECT_EQ(Text("SELECT FRETEDESPACHOFOB AS V FROM VXINTEGRACAOATEMFILTROAVERBAC"), "N");
  // CIF was not named in the command, yet it holds S.
  EXPECT_EQ(Text("SELECT FRETEDESPACHOCIF AS V FROM VXINTEGRACAOATEMFILTROAVERBAC"), "S");

  // A second set changes only what it names; "" chooses every code.
  ASSERT_EQ(Run({"filter", "set", "--vehicles", "", "--cte", "N"}).status, 0);
  // show turns the stored lists back into arrays. An empty vehicle list gives an empty array and
  // an empty vehicle_id, and a load_to never set shows 9999999999, the top of the range --load-to
  // accepts.
  const auto show = Run({"--json", "filter", "show"});
  ASSERT_EQ(show.status, 0) << show.err;
  const auto filter = show.Json()["filter"];
  EXPECT_EQ(filter["branches"], nlohmann::ordered_json::parse(R"(["1","2","5"])"));
  EXPECT_EQ(filter["vehicles"], nlohmann::ordered_json::array());
  EXPECT_EQ(filter["vehicle_id"], "");
  EXPECT_EQ(filter["nfe"], "N");
  EXPECT_EQ(filter["cte"], "N");
  EXPECT_EQ(filter["invoice_from"], 10);
  EXPECT_EQ(filter["invoice_to"], 20);
  EXPECT_EQ(filter["load_to"], 9999999999.0);
  // In the text format an empty vehicle list is summarised as "vehicles all".
  EXPECT_NE(Run({"filter", "show"}).out.find("branches 1,2,5; vehicles all"), std::string::npos);

  // invoice-from 30 is refused against the invoice-to of 20 that is already stored. So a set is
  // checked together with the values it leaves in place, not only with those it names.
  const auto before = Snapshot();
  struct {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{"filter", "set"}, "nothing to change"},
      {{"filter", "set", "--invoice-from", "30"}, "invoice-from 30 is greater than invoice-to 20"},
      {{"filter", "set", "--nfe", "X"}, "nfe \"X\" must be S or N"},
      {{"filter", "set", "--cfops", "51"}, "4 digits"},
      {{"filter", "set", "--branches", "1,ABC"}, "2 characters"},
      {{"filter", "set", "--load-to", "10000000000"}, "0 to 9999999999"},
  };
  for (const auto& c : cases) {
    const auto result = Run(c.arguments);
    EXPECT_EQ(result.status, 1) << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(Snapshot(), before) << c.message;
  }
}

TEST_P(Vxatm, StatusHealthyStaleIdleAndUnreachable) {
  // Nothing configured yet: idle, and healthy.
  auto fresh = Run({"--json", "status"});
  // With no configuration row, status exits 0 with state idle, and both configuration and filter
  // are null.
  EXPECT_EQ(fresh.status, 0) << fresh.out << fresh.err;
  EXPECT_EQ(fresh.Json()["state"], "idle");
  EXPECT_TRUE(fresh.Json()["configuration"].is_null());
  EXPECT_TRUE(fresh.Json()["filter"].is_null());
  EXPECT_NE(Run({"status"}).out.find("no configuration row (idle)"), std::string::npos);

  StartSimulator();
  Generate(4);
  Configure();  // interval 1; the row's last synchronisation is its insertion

  // Right after Configure the last synchronisation is the row's insertion time, so it lies within
  // three one-minute intervals: healthy, exit 0.
  auto healthy = Run({"--json", "status"});
  EXPECT_EQ(healthy.status, 0) << healthy.out << healthy.err;
  auto json = healthy.Json();
  EXPECT_EQ(json["healthy"], true);
  EXPECT_EQ(json["state"], "healthy");
  EXPECT_EQ(json["database"]["engine"], IsPostgreSql() ? "postgresql" : "sqlite");
  EXPECT_EQ(json["configuration"]["password"], "(set)");
  // The filter names branches 1, 2 and 4, and only branch 4 is expected to lack a code in the
  // branch table.
  EXPECT_EQ(json["branches_without_atm_code"], nlohmann::ordered_json::parse(R"(["4"])"));
  EXPECT_TRUE(json["last_refusal"].is_null());
  EXPECT_NE(json["filter"].get<std::string>().find("branches 1,2,4"), std::string::npos);
  if (IsPostgreSql()) {
    // On PostgreSQL the report shows the server value, and the fixture's password must not appear
    // anywhere in the output.
    EXPECT_EQ(healthy.out.find(Password()), std::string::npos) << "the server without password";
  }

  SetLastSyncMinutesAgo(4);  // more than three intervals of 1 minute
  auto stale = Run({"--json", "status"});
  EXPECT_EQ(stale.status, 2) << stale.out;
  EXPECT_EQ(stale.Json()["state"], "stale");
  // Four minutes is 240 seconds; expecting at least 239 leaves one second of slack for the
  // rounding of the stored time.
  EXPECT_GE(stale.Json()["configuration"]["seconds_since_synchronisation"], 239);
  const auto people = Run({"status"});
  EXPECT_EQ(people.status, 2);
  EXPECT_NE(people.out.find("state:"), std::string::npos) << people.out;
  EXPECT_NE(people.out.find("stale"), std::string::npos) << people.out;

  // Two minutes is within the three-minute limit that an interval of 1 gives, so the exit status
  // goes back to 0.
  SetLastSyncMinutesAgo(2);  // within three intervals
  EXPECT_EQ(Run({"status"}).status, 0);

  // With an interval of 0, even a last synchronisation 100000 minutes old must still count as idle
  // with exit 0.
  SetInterval(0);
  SetLastSyncMinutesAgo(100000);
  auto idle = Run({"--json", "status"});
  EXPECT_EQ(idle.status, 0);
  EXPECT_EQ(idle.Json()["state"], "idle");

  // The daily log's last error line.
  std::ofstream(spool_ / "VXSRV5914_Service_20991231.log", std::ios::binary)
      << "10:00:00:Processamento da fila iniciada\r\n"
      << "10:00:01:Erro ao processar fila. Motivo: teste\r\n"
      << "10:00:02:Envio de dados para fila iniciado\r\n";
  // Only the last line starting with "Erro" is reported; the line that follows it is not an error.
  EXPECT_EQ(Run({"--json", "status"}).Json()["daily_log_last_error"]["line"],
            "10:00:01:Erro ao processar fila. Motivo: teste");

  // A database that cannot be reached: exit status 3, still a report.
  const auto lost = folder_.Path() / "lost";
  // A spool of its own with a settings file that points at nothing reachable: on PostgreSQL a
  // local port where the test expects no server, on SQLite a file that does not exist.
  std::filesystem::create_directories(lost);
  std::ofstream(lost / "VXSRV5914_Service_Arquivo_Dados_Banco.ini")
      << (IsPostgreSql() ? "SERVIDOR=postgresql://127.0.0.1:1/erp\r\nUSUARIO=erp\r\nSENHA=pw-x\r\n"
                         : "SERVIDOR=sqlite:" + (lost / "missing.db").string() + "\r\n");
  // status must still print a JSON report with state and reachable false, exit 3, and keep the
  // settings file's password out of the output.
  const auto unreachable = RunVxatm({"--spool", lost.string(), "--json", "status"});
  EXPECT_EQ(unreachable.status, 3) << unreachable.out << unreachable.err;
  EXPECT_EQ(unreachable.Json()["state"], "database unreachable");
  EXPECT_EQ(unreachable.Json()["database"]["reachable"], false);
  EXPECT_EQ(unreachable.out.find("pw-x"), std::string::npos);
  // No settings file at all.
  const auto empty = folder_.Path() / "empty";
  std::filesystem::create_directories(empty);
  // A spool with no settings file at all also exits 3, both for status and for queue list.
  EXPECT_EQ(RunVxatm({"--spool", empty.string(), "status"}).status, 3);
  EXPECT_EQ(RunVxatm({"--spool", empty.string(), "queue", "list"}).status, 3);
  // A SQLite file that is not a database is as unreachable as a missing one.
  const auto garbled = folder_.Path() / "garbled";
  std::filesystem::create_directories(garbled);
  // 4096 bytes of 'x' are not a SQLite file, so opening it must fail with an error that contains
  // "not a database", reported just like a missing database.
  std::ofstream(garbled / "erp.db", std::ios::binary) << std::string(4096, 'x');
  std::ofstream(garbled / "VXSRV5914_Service_Arquivo_Dados_Banco.ini")
      << "SERVIDOR=sqlite:" + (garbled / "erp.db").string() + "\r\n";
  const auto notADatabase = RunVxatm({"--spool", garbled.string(), "--json", "status"});
  EXPECT_EQ(notADatabase.status, 3) << notADatabase.out << notADatabase.err;
  EXPECT_EQ(notADatabase.Json()["state"], "database unreachable");
  EXPECT_NE(notADatabase.Json()["database"]["error"].get<std::string>().find("not a database"),
            std::string::npos)
      << notADatabase.out;
  EXPECT_EQ(RunVxatm({"--spool", garbled.string(), "queue", "list"}).status, 3);
}

TEST_P(Vxatm, AfterARealCycleLogQueueResendAndStatus) {
  const auto summary = CycleWithRefusals(12);
  // The counts come straight from the log table, so they are the numbers each vxatm report must
  // match.
  const auto endorsed =
      std::stoll(Text("SELECT COUNT(*) AS V FROM VXINTEGRACAOATEMLOG WHERE CODERROATEM IS NULL"));
  const auto refused = std::stoll(
      Text("SELECT COUNT(*) AS V FROM VXINTEGRACAOATEMLOG WHERE CODERROATEM IS NOT NULL"));
  ASSERT_GT(endorsed, 0);
  ASSERT_GT(refused, 0);

  // log list: today's rows; only refusals; one branch.
  auto all = Run({"--json", "log", "list"});
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(all.Json()["total"], endorsed + refused);
  EXPECT_EQ(all.Json()["refused"], refused);
  // Only branch 2 is refused, so every row of --refused must be a refusal of branch 2 with an
  // error code.
  auto onlyRefused = Run({"--json", "log", "list", "--refused"});
  ASSERT_EQ(onlyRefused.status, 0);
  const auto refusedRows = onlyRefused.Json()["rows"];
  for (const auto& row : refusedRows) {
    EXPECT_EQ(row["endorsed"], false);
    EXPECT_EQ(row["branch"], "2");
    EXPECT_FALSE(row["error_code"].get<std::string>().empty());
  }
  EXPECT_EQ(onlyRefused.Json()["total"], refused);
  const auto branchRows = Run({"--json", "log", "list", "--branch", "1"}).Json()["rows"];
  EXPECT_FALSE(branchRows.empty());
  for (const auto& row : branchRows) {
    EXPECT_EQ(row["branch"], "1");
  }
  // A range far before the cycle must give a total of 0.
  EXPECT_EQ(
      Run({"--json", "log", "list", "--from", "2000-01-01", "--to", "2000-01-02"}).Json()["total"],
      0);
  // --transaction narrows the list to the single log row of that number.
  const auto one =
      Run({"--json", "log", "list", "--transaction",
           std::to_string(static_cast<long long>(FirstTransaction("CODERROATEM IS NOT NULL")))});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.Json()["total"], 1);
  // Whatever its load number, none included.
  Exec("UPDATE VXNFSAID SET NUMCAR = NULL WHERE NUMTRANSVENDA = " +
       one.Json()["rows"][0]["transaction"].dump());
  // After NUMCAR is set to NULL for that invoice the refused total is unchanged, so log list must
  // not drop rows by the invoice's load number.
  EXPECT_EQ(Run({"--json", "log", "list", "--refused"}).Json()["total"], refused);
  const auto table = Run({"log", "list"});
  EXPECT_NE(table.out.find("LOGGED AT"), std::string::npos) << table.out;
  // The rejected inputs are an impossible calendar date, a from after its to, a branch carrying a
  // quote and SQL text, and --refused together with --endorsed; each must exit 1.
  EXPECT_EQ(Run({"log", "list", "--from", "2024-02-30"}).status, 1);
  EXPECT_EQ(Run({"log", "list", "--from", "2024-03-02", "--to", "2024-03-01"}).status, 1);
  EXPECT_EQ(Run({"log", "list", "--branch", "1') OR ('1"}).status, 1);
  EXPECT_EQ(Run({"log", "list", "--refused", "--endorsed"}).status, 1);

  // status counts today's rows and names the last refusal.
  const auto status = Run({"--json", "status"}).Json();
  // status counts today's log rows the same way, and names branch 2 for the last refusal.
  EXPECT_EQ(status["log_today"]["endorsed"], endorsed);
  EXPECT_EQ(status["log_today"]["refused"], refused);
  EXPECT_EQ(status["last_refusal"]["branch"], "2");

  // log show: every row of a transaction, its raw answer included.
  const double refusedNumber = FirstTransaction("CODERROATEM IS NOT NULL");
  const std::string refusedText = std::to_string(static_cast<long long>(refusedNumber));
  auto show = Run({"--json", "log", "show", refusedText});
  ASSERT_EQ(show.status, 0) << show.err;
  const auto rows = show.Json()["rows"];
  ASSERT_EQ(rows.size(), 1u);
  // The refused transaction has one log row, and its answer is the raw text returned by the
  // simulator.
  EXPECT_NE(rows[0]["answer"].get<std::string>().find("Erro"), std::string::npos);
  EXPECT_NE(Run({"log", "show", refusedText}).out.find("answer:"), std::string::npos);
  EXPECT_EQ(Run({"log", "show", "x"}).status, 1);
  // A row stored before answers were masked in every spelling: the password
  // is masked when shown, the insurer's data is shown as stored.
  const std::string senha = Text("SELECT SENHAWEBSERVICE AS V FROM VXINTEGRACAOATEMCONFIG");
  ASSERT_FALSE(senha.empty());
  // The configured password is written into the stored answer twice and into the error text, to
  // see which places the display masks.
  Exec("UPDATE VXINTEGRACAOATEMLOG SET XMLRETORNO = '<r><Descricao>eco " + senha +
       "</Descricao><NumeroAverbacao>" + senha +
       "</NumeroAverbacao></r>', "
       "DESCRICAOERROATEM = 'recusa: " +
       senha + "' WHERE NUMTRANSVENDA = " + refusedText);
  const auto mascarada = Run({"--json", "log", "show", refusedText}).Json()["rows"][0];
  // Only the Descricao element and the error text are masked; the NumeroAverbacao element keeps
  // the same text unmasked.
  EXPECT_EQ(mascarada["answer"], "<r><Descricao>eco ********</Descricao><NumeroAverbacao>" + senha +
                                     "</NumeroAverbacao></r>");
  EXPECT_EQ(mascarada["error_text"], "recusa: ********");

  // resend: the refused document goes back to the queue with its kind.
  ASSERT_EQ(QueueSize(), 0);
  // The kind is read from the log, so both the reported kind and the queue's by_kind key can be
  // checked against it.
  const std::string kind = Text(
      "SELECT TIPOENVIO AS V FROM VXINTEGRACAOATEMLOG WHERE "
      "NUMTRANSVENDA = " +
      refusedText);
  // resend queues exactly one row. A second resend must exit 0, report already_queued and leave
  // the queue at one row.
  auto resend = Run({"--json", "resend", refusedText});
  ASSERT_EQ(resend.status, 0) << resend.err;
  EXPECT_EQ(resend.Json()["queued"], true);
  EXPECT_EQ(resend.Json()["kind"], kind);
  EXPECT_EQ(QueueSize(), 1);
  auto again = Run({"--json", "resend", refusedText});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.Json()["already_queued"], true);
  EXPECT_EQ(QueueSize(), 1);
  auto queue = Run({"--json", "queue", "list"});
  ASSERT_EQ(queue.status, 0) << queue.err;
  EXPECT_EQ(queue.Json()["total"], 1);
  // In the JSON the transaction is a number, so it is compared with the double.
  EXPECT_EQ(queue.Json()["items"][0]["transaction"], refusedNumber);
  EXPECT_EQ(queue.Json()["by_kind"][kind], 1);
  EXPECT_NE(Run({"queue", "list"}).out.find(refusedText), std::string::npos);

  // An endorsed document is never sent again; a number without a refusal neither.
  const auto before = Snapshot();
  // An endorsed transaction must be refused with "has no refused log row", and an unknown number
  // must exit 1; neither may change any table.
  const std::string endorsedText =
      std::to_string(static_cast<long long>(FirstTransaction("CODERROATEM IS NULL")));
  auto refusedResend = Run({"resend", endorsedText});
  EXPECT_EQ(refusedResend.status, 1);
  EXPECT_NE(refusedResend.err.find("has no refused log row"), std::string::npos)
      << refusedResend.err;
  auto unknown = Run({"resend", "9999999"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(Snapshot(), before);
}

// Copying the endorsed row with error code 999 gives the transaction both a refusal and an
// endorsement of the same kind. resend must refuse it as already endorsed and write nothing.
TEST_P(Vxatm, ResendRefusesAnEndorsedKind) {
  CycleWithRefusals(6);
  // An endorsed document that also has an older refusal of the same kind.
  const double number = FirstTransaction("CODERROATEM IS NULL");
  db::Query q(*session);
  q.SQL().Add(
      "INSERT INTO VXINTEGRACAOATEMLOG(DTLOG, TIPOENVIO, XMLRETORNO, CODERROATEM, "
      "DESCRICAOERROATEM, NUMTRANSVENDA, CODFILIAL) SELECT DTLOG, TIPOENVIO, 'x', '999', "
      "'recusa antiga', NUMTRANSVENDA, CODFILIAL FROM VXINTEGRACAOATEMLOG WHERE "
      "NUMTRANSVENDA = :N");
  // The parameter is bound as a float, the same form FirstTransaction returns NUMTRANSVENDA in.
  q.ParamByName("N").SetAsFloat(number);
  q.ExecSQL();
  const auto before = Snapshot();
  const auto result = Run({"resend", std::to_string(static_cast<long long>(number))});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("is already endorsed"), std::string::npos) << result.err;
  EXPECT_EQ(Snapshot(), before);
}

TEST_P(Vxatm, BackfillRestoresTheInsuranceDataFromTheLog) {
  CycleWithRefusals(6);
  const double number = FirstTransaction("CODERROATEM IS NULL");
  const std::string text = std::to_string(static_cast<long long>(number));
  const std::string where = " FROM VXNFSAID WHERE NUMTRANSVENDA = " + text;
  const std::string averbacao = Text("SELECT NUMEROAVERBACAO AS V" + where);
  const std::string apolice = Text("SELECT NUMEROAPOLICE AS V" + where);
  const std::string seguradora = Text("SELECT NOMESEGURADORA AS V" + where);
  // The endorsed invoice must already hold an endorsement number, or the equality checks after the
  // refill would prove nothing.
  ASSERT_NE(averbacao, "<null>");

  // Already filled: left as it is.
  auto filled = Run({"--json", "backfill", text});
  // When the insurance columns are already filled, backfill exits 0, reports "already filled" and
  // changes nothing.
  ASSERT_EQ(filled.status, 0) << filled.err;
  EXPECT_EQ(filled.Json()["result"], "already filled");

  Exec(
      "UPDATE VXNFSAID SET NUMEROAVERBACAO = NULL, NUMEROAPOLICE = NULL, CNPJSEGURADORA = NULL, "
      "NOMESEGURADORA = NULL, VLRAVERBACAO = NULL WHERE NUMTRANSVENDA = " +
      text);
  // After the five columns are cleared, backfill must restore the values the cycle wrote, taken
  // from the log's accepted answer.
  auto result = Run({"--json", "backfill", text});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.Json()["result"], "filled");
  EXPECT_EQ(result.Json()["after"]["endorsement_number"], averbacao);
  EXPECT_EQ(Text("SELECT NUMEROAVERBACAO AS V" + where), averbacao);
  EXPECT_EQ(Text("SELECT NUMEROAPOLICE AS V" + where), apolice);
  EXPECT_EQ(Text("SELECT NOMESEGURADORA AS V" + where), seguradora);

  // A refused document has nothing to fill from; an unknown number is refused.
  const std::string refused =
      std::to_string(static_cast<long long>(FirstTransaction("CODERROATEM IS NOT NULL")));
  // A refused transaction has no accepted answer to fill from: backfill still exits 0 and says so
  // on standard output.
  auto nothing = Run({"backfill", refused});
  EXPECT_EQ(nothing.status, 0);
  EXPECT_NE(nothing.out.find("no accepted answer"), std::string::npos) << nothing.out;
  const auto before = Snapshot();
  // A number with no VXNFSAID row exits 1 with "has no invoice header", and 0 is rejected as an
  // invalid number; the snapshot must not move.
  auto unknown = Run({"backfill", "9999999"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("has no invoice header"), std::string::npos) << unknown.err;
  EXPECT_EQ(Run({"backfill", "0"}).status, 1);
  EXPECT_EQ(Snapshot(), before);
}

// One document is sent while the simulator injects BigInsurerData. The values the queue pass
// stored become the expected ones, so backfill must cut over-long insurer data to the columns in
// the same way.
TEST_P(Vxatm, BackfillCutsToTheColumnsAsTheQueuePassDoes) {
  StartSimulator();
  options_.transportShare = 0.0;
  Generate(1);
  Configure();
  simulator_->InjectFault(sim::Fault::BigInsurerData, 1);
  ASSERT_EQ(RunOnce(spool_), 0) << lastStderr_;
  const std::string text = Text("SELECT NUMTRANSVENDA AS V FROM VXINTEGRACAOATEMLOG");
  const std::string where = " FROM VXNFSAID WHERE NUMTRANSVENDA = " + text;
  const std::string nome = Text("SELECT NOMESEGURADORA AS V" + where);
  const std::string averbacao = Text("SELECT NUMEROAVERBACAO AS V" + where);
  ASSERT_NE(nome, "<null>");
  Exec("UPDATE VXNFSAID SET NUMEROAVERBACAO = NULL, NOMESEGURADORA = NULL WHERE NUMTRANSVENDA = " +
       text);
  auto result = Run({"backfill", text});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(Text("SELECT NOMESEGURADORA AS V" + where), nome);
  EXPECT_EQ(Text("SELECT NUMEROAVERBACAO AS V" + where), averbacao);
}

// check must report ok with the simulator's endpoint and description URLs, "not used" for TLS on a
// plain connection, and a time in milliseconds.
TEST_P(Vxatm, CheckReachesTheDatabaseAndAtm) {
  StartSimulator();
  Configure();
  auto ok = Run({"--json", "check"});
  EXPECT_EQ(ok.status, 0) << ok.out << ok.err;
  auto json = ok.Json();
  EXPECT_EQ(json["ok"], true);
  EXPECT_EQ(json["atm"]["endpoint"], simulator_->EndpointUrl());
  EXPECT_EQ(json["atm"]["description"], simulator_->WsdlUrl());
  EXPECT_EQ(json["atm"]["tls"], "not used");
  EXPECT_TRUE(json["atm"]["milliseconds"].is_number());

  simulator_->Stop();
  // With the simulator stopped, check exits 2, with the web service unreachable and the database
  // still reachable; --atm-timeout keeps the failed attempt short.
  auto down = Run({"--json", "check", "--atm-timeout", "5"});
  EXPECT_EQ(down.status, 2) << down.out;
  EXPECT_EQ(down.Json()["atm"]["reachable"], false);
  EXPECT_EQ(down.Json()["database"]["reachable"], true);

  const auto empty = folder_.Path() / "empty";
  std::filesystem::create_directories(empty);
  // With no settings file the database cannot be reached, and check exits 3 like status does.
  EXPECT_EQ(RunVxatm({"--spool", empty.string(), "check"}).status, 3);
}

// Creates the Vxatm cases for each engine the macro provides.
VX_INSTANTIATE_ENGINE_TESTS(Vxatm);

}  // namespace
}  // namespace vx::test

namespace vx::test {
namespace {

// The same fixture under its own name, instantiated separately at the end for the pseudo-terminal
// runs.
class VxatmTerminal : public Vxatm {};

// The password is typed on the terminal after the prompt appears. Because echo is off, it must not
// show in the terminal capture, yet it must reach the table and stay out of standard output.
TEST_P(VxatmTerminal, PasswordPromptWithoutEchoAndAProgressBar) {
  const auto result = RunVxatmOnTerminal(WithSpool(spool_, {"config", "set", "--password"}),
                                         "AT&M password: ", "t3rm-s3nha");
  ASSERT_EQ(result.status, 0) << result.terminal;
  EXPECT_EQ(result.terminal.find("t3rm-s3nha"), std::string::npos) << result.terminal;
  EXPECT_EQ(Text("SELECT SENHAWEBSERVICE AS V FROM VXINTEGRACAOATEMCONFIG"), "t3rm-s3nha");
  EXPECT_EQ(result.out.find("t3rm-s3nha"), std::string::npos) << result.out;

  // Rows walked with standard error on a terminal: a bar, wiped at the end;
  // standard output (a file) holds only the table.
  TAtemFilaRepository(*session).Inserir(TAtemFilaModel(DateTime{}, 7, "AVERBARNFE"));
  // With standard error on a terminal, queue list draws a bar labelled with the command; with one
  // queued row, the full bar is 30 '#' and the count reads 1/1.
  const auto list = RunVxatmOnTerminal(WithSpool(spool_, {"queue", "list"}));
  ASSERT_EQ(list.status, 0) << list.terminal;
  EXPECT_NE(list.terminal.find("queue list [" + std::string(30, '#') + "] 1/1"), std::string::npos)
      << list.terminal;
  // No bar character may reach standard output, which is a file and holds only the table with the
  // row's kind.
  EXPECT_EQ(list.out.find('#'), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("AVERBARNFE"), std::string::npos) << list.out;
  // Not on a terminal: no bar.
  const auto plain = Run({"queue", "list"});
  // With standard error redirected to a file, nothing at all is written to it, so the bar is drawn
  // only on a terminal.
  EXPECT_EQ(plain.err, "");
}

VX_INSTANTIATE_ENGINE_TESTS(VxatmTerminal);

}  // namespace
}  // namespace vx::test
