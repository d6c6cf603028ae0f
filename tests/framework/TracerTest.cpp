/*
 * Drives TTracer with a wall clock and a monotonic count that the test moves by hand, starting and
 * ending named steps and then checking the items in Lista() and the text lines of Relatorio(). The
 * fixture builds the tracer with a separator callback that reads separador_, so a test can change
 * the decimal separator between reports. Avancar moves both clocks together, and some tests move
 * only one clock to show which one the measure uses. TracerArquivoTest adds a private temporary
 * folder and sets ORVALIS_CODEPAGE, restoring it on teardown, to check the exact bytes
 * GerarRelatorio writes.
 */
#include "vxframework/services/Tracer.h"

#include "vxframework/platform/Clock.h"
#include "vxframework/platform/TextFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace vx::framework {
namespace {

namespace fs = std::filesystem;

// Monotonic source whose reading is the public field agora, so tests set or add to it directly;
// every expected time is a difference between two readings, so the starting value does not appear
// in any result.
class TempoManual final : public TempoMonotonico {
 public:
  std::int64_t Milissegundos() const override { return agora; }
  std::int64_t agora = 5'000'000;
};

// A tracer over a wall clock and a monotonic count that the test moves.
class TracerTest : public ::testing::Test {
 protected:
  // Both clocks move by the same amount here; the test that needs them to disagree changes each
  // one separately instead.
  void Avancar(std::int64_t ms) {
    relogio_.AdvanceMilliseconds(ms);
    tempo_.agora += ms;
  }
  // Uses at(), so an index past the end of the list throws and fails the test instead of reading
  // outside the list.
  const TItemTrace& Item(std::size_t i) const { return tracer_.Lista().at(i); }

  ManualClock relogio_;
  TempoManual tempo_;
  std::string separador_ = ".";
  // Declared after the clocks and separador_ so that they are constructed first; the lambda reads
  // separador_ on every call, which is what lets a later assignment change the next report.
  TTracer tracer_{relogio_, tempo_, [this] { return separador_; }};
};

// The fixed first and last lines of every report, and the line that opens and closes each step's
// block.
const std::string kInicio = "****** INICIO DO ARQUIVO *******";
const std::string kFim = "******** FIM DO ARQUIVO ********";
const std::string kTraco = "--------------------------------";

TEST_F(TracerTest, ReportOfNoStepsHasOnlyTheFirstAndLastLine) {
  EXPECT_EQ(tracer_.Relatorio(), (std::vector<std::string>{kInicio, kFim}));
}

// Names are stored in upper case and listed in the order of their first Iniciar; configurações
// runs 1500 + 25 = 1525 ms, shown as 1.5250 seconds, and login runs 1500 then 7, so 2 runs and
// 1507 ms.
TEST_F(TracerTest, ReportListsStepsInTheOrderFirstStarted) {
  tracer_.Iniciar("Configurações Regionais");
  tracer_.Iniciar("login");
  Avancar(1500);
  tracer_.Finalizar("LOGIN");
  Avancar(25);
  tracer_.Finalizar("configurações regionais");
  tracer_.Iniciar("Login");
  Avancar(7);
  tracer_.Finalizar("login");

  EXPECT_EQ(tracer_.Relatorio(), (std::vector<std::string>{
                                     kInicio,
                                     kTraco,
                                     "--> CONFIGURAÇÕES REGIONAIS",
                                     "Qtde execuções: 1",
                                     "Tempo execução: 1.5250",
                                     kTraco,
                                     kTraco,
                                     "--> LOGIN",
                                     "Qtde execuções: 2",
                                     "Tempo execução: 1.5070",
                                     kTraco,
                                     kFim,
                                 }));
}

// The second Iniciar of an open step counts a new run and drops the 400 ms already passed, so only
// the last 250 ms are kept.
TEST_F(TracerTest, SecondStartRestartsTheMeasure) {
  tracer_.Iniciar("passo");
  Avancar(400);
  tracer_.Iniciar("passo");
  Avancar(250);
  tracer_.Finalizar("passo");
  ASSERT_EQ(tracer_.Lista().size(), 1u);
  EXPECT_EQ(Item(0).Qtde(), 2);
  EXPECT_EQ(Item(0).Tempo(), 250);
}

// Case folding also covers the accented letters, so tradução and TRADUÇÃO are one step; the stored
// name is in upper case.
TEST_F(TracerTest, NamesDifferingInLetterCaseAreOneStep) {
  tracer_.Iniciar("passo");
  tracer_.Iniciar("PASSO");
  tracer_.Iniciar("Passo");
  tracer_.Iniciar("tradução");
  tracer_.Iniciar("TRADUÇÃO");
  ASSERT_EQ(tracer_.Lista().size(), 2u);
  EXPECT_EQ(Item(0).Descricao(), "PASSO");
  EXPECT_EQ(Item(0).Qtde(), 3);
  EXPECT_EQ(Item(1).Descricao(), "TRADUÇÃO");
  EXPECT_EQ(Item(1).Qtde(), 2);
}

// Ending "b" adds no item and leaves "a" with zero time and a default end time.
TEST_F(TracerTest, EndingAStepNeverStartedChangesNothing) {
  tracer_.Iniciar("a");
  Avancar(10);
  tracer_.Finalizar("b");
  ASSERT_EQ(tracer_.Lista().size(), 1u);
  EXPECT_EQ(Item(0).Tempo(), 0);
  EXPECT_EQ(Item(0).Fim(), DateTime{});
}

// Each Finalizar adds the time since the last Iniciar, so the second end adds 150 and not 50; only
// Iniciar raises the count.
TEST_F(TracerTest, EndWithoutNewStartMeasuresFromTheSameStart) {
  tracer_.Iniciar("a");
  Avancar(100);
  tracer_.Finalizar("a");
  Avancar(50);
  tracer_.Finalizar("a");
  EXPECT_EQ(Item(0).Qtde(), 1);
  EXPECT_EQ(Item(0).Tempo(), 100 + 150);
}

// The stored start time comes from the second Iniciar, taken 20 ms after the first one.
TEST_F(TracerTest, KeepsTheWallClockTimesOfTheLastStartAndEnd) {
  tracer_.Iniciar("a");
  Avancar(20);
  const DateTime inicio = relogio_.Now();
  tracer_.Iniciar("a");
  Avancar(1500);
  const DateTime fim = relogio_.Now();
  tracer_.Finalizar("a");
  EXPECT_EQ(Item(0).Inicio(), inicio);
  EXPECT_EQ(Item(0).Fim(), fim);
}

// A wall-clock change (daylight saving, a manual set) does not disturb the
// measured time.
TEST_F(TracerTest, MeasuresWithTheMonotonicCountNotTheWallClock) {
  // The wall clock goes back an hour while the count moves 300 ms, so the end time falls before
  // the start time but the measure is still 300.
  tracer_.Iniciar("a");
  relogio_.AdvanceSeconds(-3600);
  tempo_.agora += 300;
  tracer_.Finalizar("a");
  EXPECT_EQ(Item(0).Tempo(), 300);
  EXPECT_LT(Item(0).Fim(), Item(0).Inicio());
}

// One case of the report's time line: milliseconds measured, separator in force and expected text.
struct CasoTempo {
  std::int64_t ms;
  const char* separador;
  const char* esperado;
};

class TracerTempo : public TracerTest, public ::testing::WithParamInterface<CasoTempo> {};

// Index 4 is the time line of a single step: start line, dash line, name, count, time. For
// example, 61234 ms with "," gives 61,2340.
TEST_P(TracerTempo, ReportsSecondsWithFourDecimals) {
  separador_ = GetParam().separador;
  tracer_.Iniciar("a");
  Avancar(GetParam().ms);
  tracer_.Finalizar("a");
  EXPECT_EQ(tracer_.Relatorio().at(4), std::string("Tempo execução: ") + GetParam().esperado);
}

INSTANTIATE_TEST_SUITE_P(
    Tempos, TracerTempo,
    ::testing::Values(CasoTempo{0, ".", "0.0000"}, CasoTempo{1, ".", "0.0010"},
                      CasoTempo{999, ".", "0.9990"}, CasoTempo{1000, ".", "1.0000"},
                      CasoTempo{1500, ".", "1.5000"}, CasoTempo{1500, ",", "1,5000"},
                      CasoTempo{61234, ",", "61,2340"}, CasoTempo{3600000, ".", "3600.0000"}));

// The separator is taken when the report is built, not when the step ends.
TEST_F(TracerTest, UsesTheDecimalSeparatorInForceWhenReporting) {
  tracer_.Iniciar("a");
  Avancar(1500);
  tracer_.Finalizar("a");
  EXPECT_EQ(tracer_.Relatorio().at(4), "Tempo execução: 1.5000");
  separador_ = ",";
  EXPECT_EQ(tracer_.Relatorio().at(4), "Tempo execução: 1,5000");
}

TEST(SeparadorDecimal, FollowsTheProcessNumericLocale) {
  // Test programs run in the "C" locale.
  EXPECT_EQ(SeparadorDecimalDoLocale(), ".");
}

// Report files, in a private folder and a known code page.
class TracerArquivoTest : public TracerTest {
 protected:
  // The folder name carries the process id and the test name so that concurrent runs and tests
  // never share a folder; remove_all first clears anything left by an earlier run.
  void SetUp() override {
    if (const char* atual = std::getenv("ORVALIS_CODEPAGE")) {
      codePageAnterior_ = atual;
    }
    setenv("ORVALIS_CODEPAGE", "CP1252", 1);
    pasta_ = fs::temp_directory_path() /
             ("vx_trace_" + std::to_string(getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(pasta_);
    fs::create_directories(pasta_);
  }
  // Restores the previous code page value, or unsets the variable when there was none before.
  void TearDown() override {
    fs::remove_all(pasta_);
    if (codePageAnterior_) {
      setenv("ORVALIS_CODEPAGE", codePageAnterior_->c_str(), 1);
    } else {
      unsetenv("ORVALIS_CODEPAGE");
    }
  }
  // Reads in binary so the CR LF line ends reach the comparison byte for byte.
  static std::string Bytes(const fs::path& arquivo) {
    std::ifstream entrada(arquivo, std::ios::binary);
    return {std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>()};
  }
  static void Gravar(const fs::path& arquivo, const std::string& bytes) {
    std::ofstream(arquivo, std::ios::binary) << bytes;
  }

  fs::path pasta_;
  std::optional<std::string> codePageAnterior_;
};

TEST_F(TracerArquivoTest, WritesTheReportInTheCodePageWithCrLf) {
  tracer_.Iniciar("passo");
  Avancar(1500);
  tracer_.Finalizar("passo");
  const fs::path arquivo = pasta_ / "LoginTrace.log";
  tracer_.GerarRelatorio(arquivo);
  // The literal is split after the accented bytes because a following "es" would otherwise be read
  // as more hex digits of the escape; the accented letters are single code-page bytes, not
  // multi-byte sequences.
  EXPECT_EQ(Bytes(arquivo),
            "****** INICIO DO ARQUIVO *******\r\n"
            "--------------------------------\r\n"
            "--> PASSO\r\n"
            "Qtde execu\xE7\xF5"
            "es: 1\r\n"
            "Tempo execu\xE7\xE3o: 1.5000\r\n"
            "--------------------------------\r\n"
            "******** FIM DO ARQUIVO ********\r\n");
}

// The old 5000-byte content is longer than the new report, so exact equality shows that the file
// is truncated and not partly overwritten.
TEST_F(TracerArquivoTest, ReplacesAnExistingFile) {
  const fs::path arquivo = pasta_ / "LoginTrace.log";
  Gravar(arquivo, std::string(5000, 'x') + "\r\n");
  tracer_.GerarRelatorio(arquivo);
  EXPECT_EQ(Bytes(arquivo), kInicio + "\r\n" + kFim + "\r\n");
}

// When the replaced file begins with the three-byte mark, the new file keeps that mark, and
// reading it back gives exactly the report's lines.
TEST_F(TracerArquivoTest, KeepsTheByteOrderMarkOfTheReplacedFile) {
  const fs::path arquivo = pasta_ / "LoginTrace.log";
  Gravar(arquivo, "\xEF\xBB\xBFold\r\n");
  tracer_.Iniciar("a");
  tracer_.Finalizar("a");
  tracer_.GerarRelatorio(arquivo);
  const std::string bytes = Bytes(arquivo);
  EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(bytes.find("Qtde execuções: 1\r\n"), std::string::npos);
  EXPECT_EQ(ReadTextFile(arquivo).lines, tracer_.Relatorio());
}

// The steps of tracer_ never reach the file; it is written by falha, whose only step has a count
// of 1.
TEST_F(TracerArquivoTest, SavesTheLinesBuiltSoFarWhenTheReportFails) {
  tracer_.Iniciar("a");
  tracer_.Finalizar("a");
  const fs::path arquivo = pasta_ / "LoginTrace.log";
  // The separator callback throws, so building the time line fails; the lines built before it are
  // still saved, and the exception reaches the caller.
  TTracer falha(relogio_, tempo_, []() -> std::string { throw std::runtime_error("sem locale"); });
  falha.Iniciar("a");
  EXPECT_THROW(falha.GerarRelatorio(arquivo), std::runtime_error);
  EXPECT_EQ(ReadTextFile(arquivo).lines,
            (std::vector<std::string>{kInicio, kTraco, "--> A", "Qtde execuções: 1"}));
}

// A missing parent folder is not created; the call throws instead.
TEST_F(TracerArquivoTest, ReportsAFolderThatDoesNotExist) {
  EXPECT_THROW(tracer_.GerarRelatorio(pasta_ / "nao_existe" / "LoginTrace.log"),
               std::runtime_error);
}

}  // namespace
}  // namespace vx::framework
