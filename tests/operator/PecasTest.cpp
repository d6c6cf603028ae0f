// The operator command's pieces that need no database: what is shown of a
// server value, daily-log error lines, staleness, systemctl's output, the
// tables, the progress bar and the statements' texts.

#include "operator/BarraDeProgresso.h"
#include "operator/ComandoStatus.h"
#include "operator/Conexao.h"
#include "operator/Consultas.h"
#include "operator/DiarioDoServico.h"
#include "operator/EstadoSystemd.h"
#include "operator/Formatos.h"
#include "operator/Saida.h"
#include "schema/ValidacaoConfiguracao.h"
#include "support/ServiceProcess.h"
#include "vxframework/db/Dialect.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace vx::operador {
namespace {

// Each case gives a server value, the configured password and the masked text expected. The
// password is hidden when it sits in the user part, in a password= parameter of any letter case,
// or in a PWD= field. A value equal to the configured password is hidden even under another name,
// as the options=abc case expects.
TEST(ServidorSemSenha, NoPasswordSurvives) {
  struct {
    const char* servidor;
    const char* senha;
    const char* esperado;
  } casos[] = {
      {"sqlite:/var/lib/erp/erp.db", "", "sqlite:/var/lib/erp/erp.db"},
      {"postgresql://erp:s3cr3t@db:5432/erp", "", "postgresql://erp:***@db:5432/erp"},
      {"postgresql://erp@db/erp", "", "postgresql://erp@db/erp"},
      {"postgresql://db/erp?user=erp&password=s3cr3t&sslmode=require", "",
       "postgresql://db/erp?user=erp&password=***&sslmode=require"},
      {"postgresql://db/erp?PASSWORD=x", "", "postgresql://db/erp?PASSWORD=***"},
      {"odbc:DSN=ORCL;UID=erp;PWD=s3cr3t;", "", "odbc:DSN=ORCL;UID=erp;PWD=***;"},
      {"//dbhost:1521/ORCL", "", "//dbhost:1521/ORCL"},
      {"postgresql://db/erp?options=abc", "abc", "postgresql://db/erp?options=***"},
      {"postgresql://u:p@ss@h/erp", "", "postgresql://u:***@h/erp"},
  };
  for (const auto& caso : casos) {
    // Putting the server value in the failure message names the case that failed, since every case
    // runs within one test.
    EXPECT_EQ(ServidorSemSenha(caso.servidor, caso.senha), caso.esperado) << caso.servidor;
  }
}

// An error line is expected to need a full HH:MM:SS stamp followed by text starting "Erro", with
// one space allowed and "Erros" still counting. A line without a stamp, with a short seconds
// field, or with "Erro" only inside later text is not an error line.
TEST(DiarioDoServico, ErrorLines) {
  struct {
    const char* linha;
    bool erro;
  } casos[] = {
      {"14:05:09:Erro ao processar fila. Motivo: x", true},
      {"14:05:09: Erro de leitura", true},
      {"14:05:09:Erros", true},
      {"14:05:09:Processamento da fila iniciada", false},
      {"14:05:09:Mensagem para o usuário: Erro ao tentar conectar", false},
      {"Erro sem hora", false},
      {"Mensagem para o desenvolvedor: Erro", false},
      {"14:05:0:Erro", false},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(TDiarioDoServico::LinhaDeErroDoDiario(caso.linha), caso.erro) << caso.linha;
  }
}

// UltimoErro must give nothing while the folder has no log. After that it must take the log whose
// name carries the latest date, and within it the last error line, without its CRLF ending.
TEST(DiarioDoServico, LastErrorOfTheNewestLog) {
  test::TempFolder pasta;
  const Spool spool(pasta.Path());
  TDiarioDoServico diario(spool);
  // The object is built before any log exists. The later call then shows the folder is read on
  // each call, not once at construction.
  EXPECT_FALSE(diario.UltimoErro());
  // The older file's error is later by clock time (10:00) than the newest file's last error
  // (09:00), so the file's date, not the time of day, must decide.
  std::ofstream(pasta.Path() / "VXSRV5914_Service_20261213.log", std::ios::binary)
      << "10:00:00:Erro de ontem\r\n";
  // Binary mode keeps each \r\n as written, so the expected line shows that the trailing \r is
  // removed.
  std::ofstream(pasta.Path() / "VXSRV5914_Service_20261214.log", std::ios::binary)
      << "08:00:00:Erro ao processar fila. Motivo: a\r\n"
      << "08:00:01:ServiceStart\r\n"
      << "09:00:00:Erro ao enviar dados para fila. Motivo: b\r\n"
      << "09:00:01:Processamento da fila finalizada\r\n";
  // Not a daily log: a later name, but no date in it.
  std::ofstream(pasta.Path() / "VXSRV5914_Service_zzzz.log") << "10:00:00:Erro\r\n";
  const auto erro = diario.UltimoErro();
  ASSERT_TRUE(erro);
  // The 09:00:00 line is the last error of the file: the 09:00:01 line after it is not an error,
  // and the 08:00:00 error comes before it.
  EXPECT_EQ(erro->linha, "09:00:00:Erro ao enviar dados para fila. Motivo: b");
  EXPECT_EQ(erro->arquivo.filename(), "VXSRV5914_Service_20261214.log");
}

// A zero interval is never stale, and a nonzero interval with an empty last time always is. The
// limit is three intervals of minutes, inclusive. With 5, it is 900 s: 11:45:00 against noon is
// exactly 900 s and not stale, while 11:44:59 is 901 s and stale. With 60 it is three hours, so
// two hours is fine, and a last time 30 s after now also counts as not stale.
TEST(Status, StaleAfterThreeIntervalsByTheDatabaseClock) {
  const DateTime agora{2026, 12, 14, 12, 0, 0, 0};
  struct {
    std::uint32_t intervalo;
    DateTime ultimo;
    bool atrasado;
  } casos[] = {
      {0, DateTime{}, false},                            // idle
      {0, DateTime{2020, 1, 1, 0, 0, 0, 0}, false},      // idle, however old
      {1, DateTime{}, true},                             // never synchronised
      {5, DateTime{2026, 12, 14, 11, 45, 0, 0}, false},  // exactly three intervals
      {5, DateTime{2026, 12, 14, 11, 44, 59, 0}, true},  // one second more
      {60, DateTime{2026, 12, 14, 10, 0, 0, 0}, false},
      {1, DateTime{2026, 12, 14, 12, 0, 30, 0}, false},  // a clock slightly behind
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(SincronismoAtrasado(caso.intervalo, caso.ultimo, agora), caso.atrasado)
        << caso.intervalo << " " << caso.ultimo.ToIso();
  }
}

// Only the three known keys are kept and Other is ignored. A value keeps its spaces, commas and
// colon whole, and an empty value gives an empty field.
TEST(EstadoSystemd, ReadsSystemctlShow) {
  const auto estado = TEstadoSystemd::LerShow(
      "ActiveState=active\nSubState=running\nStatusText=Ciclo: 3 averbados, 1 recusado\n"
      "Other=x\n");
  EXPECT_EQ(estado.ActiveState, "active");
  EXPECT_EQ(estado.SubState, "running");
  EXPECT_EQ(estado.StatusText, "Ciclo: 3 averbados, 1 recusado");
  EXPECT_TRUE(TEstadoSystemd::LerShow("StatusText=\n").StatusText.empty());
  // Without systemd there is no state to ask for.
  EXPECT_FALSE(EstadoDaUnidade("x.service", "/nonexistent/systemd/system"));
}

// A systemctl of our own first on the PATH, for the life of the object.
class FakeSystemctl {
 public:
  // Writes the script under a shell line into a temporary folder and makes it executable for its
  // owner. It then puts that folder first on PATH, so a lookup of systemctl by PATH finds it
  // before any other; the old value is kept for the destructor.
  explicit FakeSystemctl(const std::string& script) {
    const auto path = folder_.Path() / "systemctl";
    std::ofstream(path) << "#!/bin/sh\n" << script;
    // owner_all replaces every permission bit with read, write and execute for the owner; without
    // execute the script could not be run.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    const char* old = std::getenv("PATH");
    oldPath_ = old ? old : "";
    // The ':' join keeps every other command reachable, and the final 1 overwrites the current
    // PATH.
    setenv("PATH", (folder_.Path().string() + ":" + oldPath_).c_str(), 1);
  }
  // Restoring PATH in the destructor ties the fake to the object's scope, so each test block gets
  // its own script.
  ~FakeSystemctl() { setenv("PATH", oldPath_.c_str(), 1); }
  // This is an existing folder to hand to EstadoDaUnidade; the earlier test shows a missing folder
  // gives no state at all.
  const std::filesystem::path& Folder() const { return folder_.Path(); }

 private:
  // Holds the script for the object's life; it is built before the constructor's body writes into
  // it.
  test::TempFolder folder_;
  std::string oldPath_;
};

// The first fake prints its own arguments as StatusText, so the expected text is the exact command
// line used for the unit. The second fake exits 1, and the result must still be a state, carrying
// the error text instead of being empty.
TEST(EstadoSystemd, AsksSystemctlAboutTheUnit) {
  {
    // printf's %s takes "$*", all of the script's arguments joined by single spaces.
    FakeSystemctl systemctl(
        "printf 'ActiveState=active\\nSubState=running\\nStatusText=%s\\n' \"$*\"\n");
    const auto estado = EstadoDaUnidade("VXSRV5914_Service_Atem", systemctl.Folder());
    ASSERT_TRUE(estado);
    EXPECT_EQ(estado->ActiveState, "active");
    EXPECT_EQ(estado->SubState, "running");
    EXPECT_EQ(estado->StatusText,
              "show --no-pager -p ActiveState,SubState,StatusText VXSRV5914_Service_Atem");
    EXPECT_EQ(estado->Erro, "");
  }
  {
    FakeSystemctl systemctl("exit 1\n");
    const auto estado = EstadoDaUnidade("x", systemctl.Folder());
    ASSERT_TRUE(estado);
    EXPECT_EQ(estado->Erro, "systemctl show failed");
  }
}

// Each column except the last is padded to its widest cell plus two spaces: "BRANCH" is 6 wide, so
// "1" is followed by 7 spaces. The last column gets no trailing blanks. With no rows only the
// fallback text is printed, without headers.
TEST(Saida, AlignedTablesAndMaskedPasswords) {
  std::ostringstream texto;
  TSaida saida(texto, false);
  saida.Tabela({"BRANCH", "AT&M CODE"}, {{"1", "ATM-1"}, {"12", "çãé"}}, "none");
  EXPECT_EQ(texto.str(),
            "BRANCH  AT&M CODE\n"
            "1       ATM-1\n"
            "12      çãé\n");
  // Emptying the stream lets each expectation see only the next call's output.
  texto.str("");
  saida.Tabela({"A"}, {}, "no rows");
  EXPECT_EQ(texto.str(), "no rows\n");
  texto.str("");
  // Campos pads each name and its colon to the longest one plus a space: "password:" is 9
  // characters, so "user:" gets five spaces. A non-empty password shows as "(set)" and an empty
  // one as "(empty)".
  saida.Campos({{"user", "u"}, {"password", SenhaMascarada("x")}});
  EXPECT_EQ(texto.str(), "user:     u\npassword: (set)\n");
  EXPECT_EQ(SenhaMascarada(""), "(empty)");
  // Whole numbers print without decimals or an exponent, even beyond 32 bits; Celula gives "1.5"
  // for a fraction and an empty cell for a null.
  EXPECT_EQ(Inteiro(9999999999.0), "9999999999");
  EXPECT_EQ(Celula(Json(123.0)), "123");
  EXPECT_EQ(Celula(Json(1.5)), "1.5");
  EXPECT_EQ(Celula(Json()), "");
}

TEST(BarraDeProgresso, DrawsOnlyWhenActiveAndWipesItself) {
  std::ostringstream err;
  {
    // The block ends the bar before the check. With drawing switched off, neither steps nor the
    // destructor write anything.
    TBarraDeProgresso barra(err, false, "log list");
    barra.SetMax(10);
    barra.StepBy(5);
  }
  EXPECT_TRUE(err.str().empty());
  {
    TBarraDeProgresso barra(err, true, "log list");
    barra.SetMax(4);
    // Four steps of one against a maximum of 4 fill every cell of the bar.
    for (int i = 0; i < 4; ++i) {
      barra.StepBy(1);
    }
    EXPECT_NE(
        err.str().find("log list [" + std::string(TBarraDeProgresso::kLargura, '#') + "] 4/4"),
        std::string::npos)
        << err.str();
  }
  // Wiped: the last thing written returns to the start of a blank line.
  EXPECT_EQ(err.str().back(), '\r');
  // One redraw per change of the filled share, not per row.
  std::ostringstream muitas;
  {
    TBarraDeProgresso barra(muitas, true, "x");
    barra.SetMax(100000);
    for (int i = 0; i < 100000; ++i) {
      barra.StepBy(1);
    }
  }
  std::size_t desenhos = 0;
  // Each carriage return counts as one redraw, so their count caps how often the bar was drawn.
  for (const char c : muitas.str()) {
    desenhos += c == '\r';
  }
  // Over 100000 steps the filled share can change at most kLargura times, so the count must stay
  // at that number plus a slack of three.
  EXPECT_LE(desenhos, static_cast<std::size_t>(TBarraDeProgresso::kLargura) + 3);
}

// SqlAgora is the only text that depends on the dialect: Oracle needs FROM DUAL, PostgreSQL's
// LOCALTIMESTAMP(0) drops fractions, and SQLite asks for localtime. The other texts bind named
// parameters and are compared line by line, so any change of spacing fails here.
TEST(Consultas, OracleTexts) {
  const db::Dialect oracle(db::Dialect::Kind::Oracle);
  EXPECT_EQ(TConsultas::SqlAgora(oracle),
            (std::vector<std::string>{"SELECT SYSDATE AS AGORA", "  FROM DUAL"}));
  EXPECT_EQ(TConsultas::SqlAgora(db::Dialect(db::Dialect::Kind::PostgreSql)),
            (std::vector<std::string>{"SELECT LOCALTIMESTAMP(0) AS AGORA"}));
  EXPECT_EQ(TConsultas::SqlAgora(db::Dialect(db::Dialect::Kind::Sqlite)),
            (std::vector<std::string>{"SELECT datetime('now','localtime') AS AGORA"}));
  // AVERBADOS counts rows with a null error code, and the range is half-open: from :INICIO
  // inclusive up to :FIM exclusive.
  EXPECT_EQ(TConsultas::SqlContarLog(),
            (std::vector<std::string>{
                "SELECT COUNT(*) AS TOTAL",
                "      ,SUM(CASE WHEN CODERROATEM IS NULL THEN 1 ELSE 0 END) AS AVERBADOS",
                "  FROM VXINTEGRACAOATEMLOG",
                " WHERE DTLOG >= :INICIO",
                "   AND DTLOG < :FIM",
            }));
  // The rows are the refusals at the latest refused DTLOG, so several rows come back when refusals
  // share that moment.
  EXPECT_EQ(TConsultas::SqlUltimaRecusa(),
            (std::vector<std::string>{
                "SELECT DTLOG",
                "      ,NUMTRANSVENDA",
                "      ,CODFILIAL",
                "      ,TIPOENVIO",
                "      ,CODERROATEM",
                "      ,DESCRICAOERROATEM",
                "  FROM VXINTEGRACAOATEMLOG",
                " WHERE CODERROATEM IS NOT NULL",
                "   AND DTLOG = (SELECT MAX(DTLOG) FROM VXINTEGRACAOATEMLOG WHERE CODERROATEM "
                "IS NOT NULL)",
            }));
  // Newest first, since all of a transaction's rows, answers included, are listed.
  EXPECT_EQ(TConsultas::SqlLogDaTransacao(), (std::vector<std::string>{
                                                 "SELECT DTLOG",
                                                 "      ,CODFILIAL",
                                                 "      ,NUMTRANSVENDA",
                                                 "      ,TIPOENVIO",
                                                 "      ,CODERROATEM",
                                                 "      ,DESCRICAOERROATEM",
                                                 "      ,XMLRETORNO",
                                                 "  FROM VXINTEGRACAOATEMLOG",
                                                 " WHERE NUMTRANSVENDA = :NUMTRANSVENDA",
                                                 " ORDER BY DTLOG DESC",
                                             }));
  EXPECT_EQ(TConsultas::SqlSeguro(), (std::vector<std::string>{
                                         "SELECT NUMTRANSVENDA",
                                         "      ,NUMNOTA",
                                         "      ,ESPECIE",
                                         "      ,CODFILIAL",
                                         "      ,NUMEROAVERBACAO",
                                         "      ,NUMEROAPOLICE",
                                         "      ,CNPJSEGURADORA",
                                         "      ,VLRAVERBACAO",
                                         "      ,NOMESEGURADORA",
                                         "  FROM VXNFSAID",
                                         " WHERE NUMTRANSVENDA = :NUMTRANSVENDA",
                                     }));
}

// Duracao shows only the two largest units: 200 s becomes 3 min 20 s, 7500 s becomes 2 h 5 min
// with the seconds dropped, and 90000 s becomes 1 d 1 h. NumeroDeTransacao accepts only positive
// runs of digits; zero, letters and an 11-digit value throw EEntradaInvalida.
TEST(Formatos, DurationsAndTransactionNumbers) {
  EXPECT_EQ(Duracao(42), "42 s");
  EXPECT_EQ(Duracao(200), "3 min 20 s");
  EXPECT_EQ(Duracao(7500), "2 h 5 min");
  EXPECT_EQ(Duracao(90000), "1 d 1 h");
  EXPECT_EQ(NumeroDeTransacao("123"), 123.0);
  EXPECT_THROW(NumeroDeTransacao("0"), EEntradaInvalida);
  EXPECT_THROW(NumeroDeTransacao("12a"), EEntradaInvalida);
  EXPECT_THROW(NumeroDeTransacao("99999999999"), EEntradaInvalida);
}

}  // namespace
}  // namespace vx::operador
