#include "vxframework/platform/LogFile.h"

#include "vxframework/platform/TextFile.h"

#include "PlatformTestSupport.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <latch>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vx {
namespace {

using namespace std::string_literals;
using test::Be;
using test::Le;
using test::ReadBytes;
using test::ScopedEnv;
using test::TempDir;
using test::Utf16;
using test::Visible;
using test::WriteBytes;

// "HH:MM:SS:" at the start of a line.
bool IsTimed(const std::string& line) {
  if (line.size() < 9) {
    return false;
  }
  for (std::size_t i = 0; i < 9; ++i) {
    const bool separator = i % 3 == 2;
    if (separator ? line[i] != ':' : (line[i] < '0' || line[i] > '9')) {
      return false;
    }
  }
  return true;
}

// The old way of adding a line: read the whole file splitting at CR LF, CR
// and LF, add the line, write every line back followed by CR LF in the file's
// encoding with its mark (a new or unmarked file in the ANSI code page).
std::string RewriteWhole(const std::optional<std::string>& existing, const std::string& line) {
  TextEncoding encoding = TextEncoding::Ansi;
  std::vector<std::string> lines;
  if (existing) {
    lines = SplitLines(DecodeText(*existing, &encoding));
  }
  lines.push_back(line);
  std::string text;
  for (const auto& l : lines) {
    text += l + "\r\n";  // as given: a line break inside the message stays raw
  }
  return EncodeText(text, encoding, true);
}

// How that file reads from then on: the next rewrite splits a message's own
// line breaks into lines of their own, each ended by CR LF.
std::string Settled(const std::string& bytes) {
  TextEncoding encoding = TextEncoding::Ansi;
  const auto lines = SplitLines(DecodeText(bytes, &encoding));
  return EncodeText(JoinLines(lines), encoding, true);
}

class LogFileTest : public ::testing::Test {
 protected:
  LogFile LogAt(const std::filesystem::path& path) {
    return LogFile([path](const DateTime&) { return path; }, clock_);
  }

  TempDir dir_;
  ScopedEnv codePage_{"ORVALIS_CODEPAGE", "CP1252"};
  ManualClock clock_{DateTime{2024, 3, 15, 12, 34, 56, 0}};
};

// ---------------------------------------------------------------- append equals rewrite

struct StartingFile {
  std::string name;
  std::optional<std::string> bytes;  // nullopt: no file yet
};

// Starting files whose lines already end in CR LF (or whose only odd part is
// the last line): appending must give exactly the rewritten bytes. Text
// without a mark is given in the code page in use.
std::vector<StartingFile> StartingFiles(const std::string& codePage) {
  const std::string acao = codePage == "UTF-8" ? "a\xC3\xA7\xC3\xA3o" : "a\xE7\xE3o";
  return {
      {"none", std::nullopt},
      {"empty", ""},
      {"ansi", "10:00:00:antes " + acao + "\r\n10:00:01:mais\r\n"},
      {"ansi without last break", "10:00:00:sem quebra " + acao},
      {"ansi ending in lone CR", "10:00:00:x\r"},
      {"ansi with empty line", "10:00:00:a\r\n\r\n"},
      {"utf-8 mark only", "\xEF\xBB\xBF"},
      {"utf-8",
       "\xEF\xBB\xBF"
       "10:00:00:\xC3\xA7\r\n"},
      {"utf-8 without last break",
       "\xEF\xBB\xBF"
       "10:00:00:\xC3\xA7"},
      {"utf-16le mark only", "\xFF\xFE"},
      {"utf-16le", Le(u"10:00:00:ç\r\n")},
      {"utf-16le without last break", Le(u"10:00:00:ç")},
      {"utf-16le ending in lone CR", Le(u"10:00:00:ç\r")},
      {"utf-16le ending in U+0A0D", Le(u"10:00:00:\u0A0D")},
      {"utf-16be", Be(u"10:00:00:ç\r\n")},
      {"utf-16be without last break", Be(u"10:00:00:€")},
      {"utf-16be ending in U+0D0A", Be(u"10:00:00:\u0D0A")},
  };
}

const std::vector<std::string>& Messages() {
  static const std::vector<std::string> messages = {
      "ServiceStart",
      "",
      "Buscando confirações do banco de dados",
      "Mensagem para o usuário: Erro ao tentar conectar no banco de dados.\r"
      "Mensagem para o desenvolvedor: ORA-12154",
      "a\nb",
      "a\r\nb",
      "ends in a break\n",
      "\r",
      "a\n\rb",
      "chinês \xE4\xB8\xAD fora do CP1252",
  };
  return messages;
}

TEST_F(LogFileTest, AppendLeavesTheBytesOfAWholeRewrite) {
  const auto path = dir_ / "5914_log.txt";
  const LogFile log = LogAt(path);
  for (const std::string codePage : {"CP1252", "UTF-8"}) {
    ScopedEnv env("ORVALIS_CODEPAGE", codePage);
    for (const auto& start : StartingFiles(codePage)) {
      for (const auto& message : Messages()) {
        std::filesystem::remove(path);
        if (start.bytes) {
          WriteBytes(path, *start.bytes);
        }
        log.Write(message);
        const std::string expected = Settled(RewriteWhole(start.bytes, "12:34:56:" + message));
        EXPECT_EQ(Visible(ReadBytes(path)), Visible(expected))
            << codePage << " / " << start.name << " / " << Visible(message);
      }
    }
  }
}

TEST_F(LogFileTest, SeveralAppendsEqualSeveralRewrites) {
  const auto path = dir_ / "5914_log.txt";
  const LogFile log = LogAt(path);
  for (const auto& start : StartingFiles("CP1252")) {
    std::filesystem::remove(path);
    if (start.bytes) {
      WriteBytes(path, *start.bytes);
    }
    std::optional<std::string> expected = start.bytes;
    for (const auto& message : Messages()) {
      log.Write(message);
      expected = Settled(RewriteWhole(expected, clock_.Now().ToTimeOfDay() + ":" + message));
      clock_.AdvanceSeconds(1);
    }
    EXPECT_EQ(Visible(ReadBytes(path)), Visible(*expected)) << start.name;
  }
}

// Lines ended by a lone CR or LF are left as they are (nothing before the
// end is rewritten), but the file reads as the same lines in the same
// encoding as after a whole rewrite.
TEST_F(LogFileTest, OddLineBreaksOfOlderLinesReadTheSame) {
  const std::vector<StartingFile> files = {
      {"ansi LF", "a\nb\n"},
      {"ansi CR", "a\rb"},
      {"ansi mixed", "a\r\nb\n\nc\r"},
      {"utf-8 LF",
       "\xEF\xBB\xBF"
       "a\n\xC3\xA7\n"},
      {"utf-16le LF", Le(u"a\nb\n")},
      {"utf-16be CR", Be(u"a\rb")},
  };
  const auto path = dir_ / "5914_log.txt";
  const LogFile log = LogAt(path);
  for (const auto& start : files) {
    WriteBytes(path, *start.bytes);
    log.Write("novo\rfim");
    const std::string after = ReadBytes(path);
    EXPECT_EQ(Visible(after.substr(0, start.bytes->size())), Visible(*start.bytes)) << start.name;
    TextEncoding expectedEncoding = TextEncoding::Ansi;
    const auto expectedLines =
        SplitLines(DecodeText(RewriteWhole(start.bytes, "12:34:56:novo\rfim"), &expectedEncoding));
    const TextFileContent content = ReadTextFile(path);
    EXPECT_EQ(content.encoding, expectedEncoding) << start.name;
    EXPECT_EQ(content.lines, expectedLines) << start.name;
  }
}

// ---------------------------------------------------------------- explicit bytes

struct BytesCase {
  std::string name;
  std::optional<std::string> codePage;  // ORVALIS_CODEPAGE
  std::optional<std::string> lcAll;
  std::optional<std::string> start;
  std::string message;
  std::string expected;
};

TEST_F(LogFileTest, WritesTheExpectedBytes) {
  const std::vector<BytesCase> cases = {
      {"new file, CP1252", "CP1252", "C", std::nullopt, "ç", "12:34:56:\xE7\r\n"},
      {"new file, UTF-8 code page", "UTF-8", "C", std::nullopt, "ç", "12:34:56:\xC3\xA7\r\n"},
      {"new file, C locale", std::nullopt, "C", std::nullopt, "Não", "12:34:56:N\xC3\xA3o\r\n"},
      {"empty file is ANSI", "CP1252", "C", "", "ç", "12:34:56:\xE7\r\n"},
      {"utf-8 mark stays", "CP1252", "C",
       "\xEF\xBB\xBF"
       "a\r\n",
       "ç",
       "\xEF\xBB\xBF"
       "a\r\n12:34:56:\xC3\xA7\r\n"},
      {"utf-16le stays", "CP1252", "C", Le(u"a\r\n"), "ç", Le(u"a\r\n12:34:56:ç\r\n")},
      {"utf-16be stays", "CP1252", "C", Be(u"a\r\n"), "ç", Be(u"a\r\n12:34:56:ç\r\n")},
      {"empty message", "CP1252", "C", std::nullopt, "", "12:34:56:\r\n"},
      {"lone CR", "CP1252", "C", std::nullopt, "a\rb", "12:34:56:a\r\nb\r\n"},
      {"lone LF", "CP1252", "C", std::nullopt, "a\nb", "12:34:56:a\r\nb\r\n"},
      {"CR LF", "CP1252", "C", std::nullopt, "a\r\nb", "12:34:56:a\r\nb\r\n"},
      {"no last break", "CP1252", "C", "a", "b", "a\r\n12:34:56:b\r\n"},
      {"lone CR at end", "CP1252", "C", "a\r", "b", "a\r\n12:34:56:b\r\n"},
      {"lone LF at end", "CP1252", "C", "a\n", "b", "a\n12:34:56:b\r\n"},
      {"older bytes are never rewritten", "CP1252", "C",
       "a\x81"
       "b\n",
       "c",
       "a\x81"
       "b\n12:34:56:c\r\n"},
      {"missing character", "CP1252", "C", std::nullopt, "\xE4\xB8\xAD", "12:34:56:?\r\n"},
      // A torn last UTF-16 unit is completed so the new line stays aligned.
      {"utf-16le torn", "CP1252", "C", Le(u"a") + "b", "c",
       Le(u"a") + "b\0"s + Utf16(u"\r\n12:34:56:c\r\n", false)},
  };
  const auto path = dir_ / "VXSRV5914_Service_20240315.log";
  const LogFile log = LogAt(path);
  for (const auto& c : cases) {
    ScopedEnv codePage("ORVALIS_CODEPAGE", c.codePage);
    ScopedEnv lcAll("LC_ALL", c.lcAll);
    std::filesystem::remove(path);
    if (c.start) {
      WriteBytes(path, *c.start);
    }
    log.Write(c.message);
    EXPECT_EQ(Visible(ReadBytes(path)), Visible(c.expected)) << c.name;
  }
}

TEST_F(LogFileTest, UnconvertibleLineBecomesTheErrorLine) {
  ScopedEnv codePage("ORVALIS_CODEPAGE", "NO-SUCH-CODEPAGE");
  const auto path = dir_ / "5914_log.txt";
  WriteBytes(path, "a\r\n");
  ASSERT_NO_THROW(LogAt(path).Write("ç"));
  const std::string bytes = ReadBytes(path);
  EXPECT_TRUE(bytes.starts_with("a\r\n12:34:56: Erro ")) << Visible(bytes);
  EXPECT_NE(bytes.find("NO-SUCH-CODEPAGE"), std::string::npos) << Visible(bytes);
  EXPECT_TRUE(bytes.ends_with("\r\n")) << Visible(bytes);
  EXPECT_EQ(SplitLines(bytes).size(), 2u) << Visible(bytes);

  // A file with a mark does not need the code page at all.
  WriteBytes(path, "\xEF\xBB\xBF");
  LogAt(path).Write("ç");
  EXPECT_EQ(ReadBytes(path),
            "\xEF\xBB\xBF"
            "12:34:56:\xC3\xA7\r\n");
}

// ---------------------------------------------------------------- daily file

TEST_F(LogFileTest, MidnightStartsTheNextDaysFile) {
  const Spool spool(dir_.Path());
  const LogFile log([&spool](const DateTime& now) { return spool.DailyLog(now); }, clock_);
  clock_.Set(DateTime{2024, 3, 15, 23, 59, 59, 0});
  EXPECT_EQ(log.CurrentPath(), dir_ / "VXSRV5914_Service_20240315.log");
  log.Write("ServiceStop");
  clock_.AdvanceSeconds(2);
  EXPECT_EQ(log.CurrentPath(), dir_ / "VXSRV5914_Service_20240316.log");
  log.Write("ServiceContinue");

  EXPECT_EQ(ReadBytes(dir_ / "VXSRV5914_Service_20240315.log"), "23:59:59:ServiceStop\r\n");
  EXPECT_EQ(ReadBytes(dir_ / "VXSRV5914_Service_20240316.log"), "00:00:01:ServiceContinue\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()),
                          std::filesystem::directory_iterator()),
            2);
}

// ---------------------------------------------------------------- failures

TEST_F(LogFileTest, MissingFolderThrowsNamingThePathAndCreatesNothing) {
  const Spool spool(dir_ / "spool");
  const std::vector<std::filesystem::path> paths = {spool.DailyLog(clock_.Now()),
                                                    spool.EnqueueTrace()};
  for (const auto& path : paths) {
    try {
      LogAt(path).Write("ServiceStart");
      ADD_FAILURE() << "no error for " << path;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "spool"));
  EXPECT_TRUE(std::filesystem::is_empty(dir_.Path()));
}

TEST_F(LogFileTest, AFolderInPlaceOfTheFileThrows) {
  const auto path = dir_ / "5914_log.txt";
  std::filesystem::create_directory(path);
  EXPECT_THROW(LogAt(path).Write("x"), std::runtime_error);
}

// A write cut short (here by a file-size limit, as by a full disk) throws and
// leaves no piece of the line behind. Run in a child so the limit stays there.
TEST_F(LogFileTest, FailedWriteLeavesNoTornLine) {
  const auto path = dir_ / "5914_log.txt";
  const std::string before = "10:00:00:antes\r\n";
  WriteBytes(path, before);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = before.size() + 10;
    setrlimit(RLIMIT_FSIZE, &limit);
    int code = 3;
    try {
      LogAt(path).Write(std::string(100, 'x'));
      code = 1;  // no error
    } catch (const std::runtime_error& e) {
      code = std::string(e.what()).find(path.string()) == std::string::npos ? 2 : 0;
    }
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error, 2: path not named";
  EXPECT_EQ(ReadBytes(path), before);
}

// ---------------------------------------------------------------- lines written later

// Lines written together, each with its own time, leave exactly the bytes
// that writing each at its time would have left, whatever the file held.
TEST_F(LogFileTest, LinesWrittenTogetherEqualOneWriteEach) {
  const auto together = dir_ / "together.txt";
  const auto oneByOne = dir_ / "one_by_one.txt";
  for (const std::string codePage : {"CP1252", "UTF-8"}) {
    ScopedEnv env("ORVALIS_CODEPAGE", codePage);
    for (const auto& start : StartingFiles(codePage)) {
      for (const auto& path : {together, oneByOne}) {
        std::filesystem::remove(path);
        if (start.bytes) {
          WriteBytes(path, *start.bytes);
        }
      }
      std::vector<LogFile::Line> lines;
      clock_.Set(DateTime{2024, 3, 15, 9, 0, 0, 0});
      for (const auto& message : Messages()) {
        LogAt(oneByOne).Write(message);
        lines.push_back({clock_.Now(), message});
        clock_.AdvanceSeconds(37);
      }
      LogAt(together).Write(lines);
      EXPECT_EQ(Visible(ReadBytes(together)), Visible(ReadBytes(oneByOne)))
          << codePage << " / " << start.name;
    }
  }
}

// Each line goes to the file its own time chooses: a batch that spans
// midnight ends in the next day's file.
TEST_F(LogFileTest, LinesWrittenTogetherGoToTheFileOfTheirTime) {
  const Spool spool(dir_.Path());
  const LogFile log([&spool](const DateTime& now) { return spool.DailyLog(now); }, clock_);
  log.Write({{DateTime{2024, 3, 15, 23, 59, 58, 0}, "a"},
             {DateTime{2024, 3, 15, 23, 59, 59, 0}, "b"},
             {DateTime{2024, 3, 16, 0, 0, 1, 0}, "c"}});
  EXPECT_EQ(ReadBytes(dir_ / "VXSRV5914_Service_20240315.log"), "23:59:58:a\r\n23:59:59:b\r\n");
  EXPECT_EQ(ReadBytes(dir_ / "VXSRV5914_Service_20240316.log"), "00:00:01:c\r\n");
  log.Write(std::vector<LogFile::Line>{});
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()),
                          std::filesystem::directory_iterator()),
            2);
}

// A file that takes only part of the lines (a full disk, here a file-size
// limit) keeps the lines before the one that does not fit, whole, and the
// failure is thrown naming the file. Run in a child so the limit stays there.
TEST_F(LogFileTest, LinesThatDoNotAllFitKeepTheOnesBeforeTheFailingOne) {
  const auto path = dir_ / "5914_log.txt";
  const std::string before = "10:00:00:antes\r\n";
  const std::string first = "12:00:00:" + std::string(20, 'a') + "\r\n";
  const std::string second = "12:00:01:" + std::string(20, 'b') + "\r\n";
  WriteBytes(path, before);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = before.size() + first.size() + second.size() + 10;
    setrlimit(RLIMIT_FSIZE, &limit);
    int code = 3;
    try {
      LogAt(path).Write({{DateTime{2024, 3, 15, 12, 0, 0, 0}, std::string(20, 'a')},
                         {DateTime{2024, 3, 15, 12, 0, 1, 0}, std::string(20, 'b')},
                         {DateTime{2024, 3, 15, 12, 0, 2, 0}, std::string(20, 'c')},
                         {DateTime{2024, 3, 15, 12, 0, 3, 0}, "d"}});
      code = 1;  // no error
    } catch (const std::runtime_error& e) {
      code = std::string(e.what()).find(path.string()) == std::string::npos ? 2 : 0;
    }
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error, 2: path not named";
  EXPECT_EQ(ReadBytes(path), before + first + second);
}

// ---------------------------------------------------------------- concurrency

// Threads of this process and a child process start writing to one file at
// the same moment, many times over. The file is UTF-16 and its last line has
// no line break: a writer that saw a stale end would add a second break, or
// no break at all, or misalign the code units.
class ConcurrentWritersTest : public LogFileTest {
 protected:
  static constexpr int kThreads = 3;
  static constexpr int kLines = 40;
  static constexpr int kRounds = 15;

  static std::string ChildMessage(int i) {
    return "processo filho linha " + std::to_string(i) + " ação";
  }
  static std::string ThreadMessage(int t, int i) {
    return "thread " + std::to_string(t) + " linha " + std::to_string(i);
  }

  // Writes from kThreads threads and one child process, all let go at once.
  static void RunRound(const std::filesystem::path& path) {
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(gate[1]);
      char go = 0;
      int code = read(gate[0], &go, 1) == 1 ? 0 : 2;
      try {
        const LogFile log([path](const DateTime&) { return path; });
        for (int i = 0; i < kLines; ++i) {
          log.Write(ChildMessage(i));
        }
      } catch (...) {
        code = 1;
      }
      _exit(code);
    }
    close(gate[0]);
    std::latch start(kThreads + 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&path, &start, t] {
        const LogFile log([path](const DateTime&) { return path; });
        start.arrive_and_wait();
        for (int i = 0; i < kLines; ++i) {
          log.Write(ThreadMessage(t, i) + "\rsegunda");
        }
      });
    }
    start.count_down();
    EXPECT_EQ(write(gate[1], "g", 1), 1);
    close(gate[1]);
    for (auto& thread : threads) {
      thread.join();
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
  }

  static void CheckFile(const std::filesystem::path& path) {
    const TextFileContent content = ReadTextFile(path);
    EXPECT_EQ(content.encoding, TextEncoding::Utf16LeBom);
    ASSERT_FALSE(content.lines.empty());
    EXPECT_EQ(content.lines[0], "10:00:00:início");
    std::multiset<std::string> seen;
    for (std::size_t i = 1; i < content.lines.size(); ++i) {
      ASSERT_TRUE(IsTimed(content.lines[i])) << "line " << i << ": " << content.lines[i];
      const std::string message = content.lines[i].substr(9);
      if (message.starts_with("thread")) {
        ASSERT_LT(i + 1, content.lines.size());
        EXPECT_EQ(content.lines[++i], "segunda") << "after " << message;
      }
      seen.insert(message);
    }
    std::multiset<std::string> expected;
    for (int i = 0; i < kLines; ++i) {
      expected.insert(ChildMessage(i));
      for (int t = 0; t < kThreads; ++t) {
        expected.insert(ThreadMessage(t, i));
      }
    }
    EXPECT_TRUE(seen == expected) << seen.size() << " lines instead of " << expected.size();
    EXPECT_TRUE(ReadBytes(path).ends_with(Utf16(u"\r\n", false)));
  }
};

TEST_F(ConcurrentWritersTest, ThreadsAndAnotherProcessLoseAndTearNoLine) {
  for (int round = 0; round < kRounds; ++round) {
    const auto path = dir_ / ("round_" + std::to_string(round) + ".log");
    WriteBytes(path, Le(u"10:00:00:início"));
    RunRound(path);
    CheckFile(path);
    if (HasFatalFailure() || HasNonfatalFailure()) {
      ADD_FAILURE() << "in round " << round;
      return;
    }
  }
}

// ---------------------------------------------------------------- spool

TEST(SpoolTest, FileNamesInsideTheFolder) {
  const Spool spool("/srv/spool");
  EXPECT_EQ(spool.Folder(), "/srv/spool");
  EXPECT_EQ(spool.DailyLog(DateTime{2024, 3, 15, 23, 59, 59, 0}),
            "/srv/spool/VXSRV5914_Service_20240315.log");
  EXPECT_EQ(spool.DailyLog(DateTime{2025, 1, 2}), "/srv/spool/VXSRV5914_Service_20250102.log");
  EXPECT_EQ(spool.EnqueueTrace(), "/srv/spool/5914_log.txt");
  EXPECT_EQ(spool.SettingsFile(), "/srv/spool/VXSRV5914_Service_Arquivo_Dados_Banco.ini");
  EXPECT_EQ(spool.ExchangeFolder(), "/srv/spool/ATEM");
  // A folder given with a trailing slash gives the same files.
  EXPECT_EQ(Spool("/srv/spool/").EnqueueTrace(), "/srv/spool/5914_log.txt");
}

TEST(SpoolTest, DefaultFolderComesFromTheEnvironment) {
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {std::nullopt, "/var/spool/orvalis/"},
      {"", "/var/spool/orvalis/"},
      {"/tmp/outra spool/", "/tmp/outra spool/"},
  };
  for (const auto& [env, expected] : cases) {
    ScopedEnv spool("ORVALIS_SPOOL", env);
    EXPECT_EQ(Spool::DefaultFolder(), expected) << env.value_or("(unset)");
  }
}

}  // namespace
}  // namespace vx
