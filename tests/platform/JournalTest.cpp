// Lines for standard error: with the journal's priority prefix when standard
// error is the journal's stream, with the program's name otherwise.
#include "vxframework/platform/Journal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {
namespace {

// The journal flag picks between the "<N>" priority prefix and the program-name prefix for every
// output line.
struct FormatCase {
  const char* title;
  JournalPriority priority;
  const char* message;
  bool journal;
  const char* expected;
};

TEST(Journal, EachLineOfTheMessageGetsThePrefix) {
  // Error maps to "<3>" and Warning to "<4>". A lone CR splits lines as LF does, CR LF counts
  // once, a trailing break adds no empty line, and an empty line inside the message keeps its
  // prefix.
  const FormatCase cases[] = {
      {"error for the journal", JournalPriority::Error, "Erro ao processar fila. Motivo: x", true,
       "<3>Erro ao processar fila. Motivo: x\n"},
      {"warning for the journal", JournalPriority::Warning, "Aviso: y", true, "<4>Aviso: y\n"},
      {"without the journal", JournalPriority::Error, "Erro z", false, "vxsrv5914: Erro z\n"},
      {"a CR splits (the connection refusal)", JournalPriority::Error,
       "Mensagem para o usuário: Erro.\rMensagem para o desenvolvedor: recusada", true,
       "<3>Mensagem para o usuário: Erro.\n<3>Mensagem para o desenvolvedor: recusada\n"},
      {"CR LF is one break, a trailing one adds nothing", JournalPriority::Warning, "a\r\nb\n",
       true, "<4>a\n<4>b\n"},
      {"an empty line inside stays", JournalPriority::Error, "a\n\nb", false,
       "vxsrv5914: a\nvxsrv5914: \nvxsrv5914: b\n"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(FormatForStderr(c.priority, c.message, c.journal, "vxsrv5914"), c.expected)
        << c.title;
  }
}

// JOURNAL_STREAM names the journal's stream by device and inode; a stream
// redirected elsewhere keeps the variable but is not that stream.
class JournalStream : public ::testing::Test {
 protected:
  void SetUp() override {
    // The environment is shared by the whole process, so the previous value is kept for TearDown
    // to put back.
    if (const char* old = std::getenv("JOURNAL_STREAM")) {
      saved_ = old;
    }
    // The process id in the name keeps parallel test processes from sharing the file.
    path_ = std::filesystem::temp_directory_path() /
            ("vx-journal-" + std::to_string(::getpid()) + ".txt");
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd_, 0);
    struct stat info {};
    ASSERT_EQ(::fstat(fd_, &info), 0);
    // own_ takes the "device:inode" form the variable is compared against, e.g. "2049:131075".
    own_ = std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
  }
  void TearDown() override {
    ::close(fd_);
    std::filesystem::remove(path_);
    if (saved_) {
      ::setenv("JOURNAL_STREAM", saved_->c_str(), 1);
    } else {
      ::unsetenv("JOURNAL_STREAM");
    }
  }
  std::optional<std::string> saved_;
  std::filesystem::path path_;
  int fd_ = -1;
  std::string own_;
};

TEST_F(JournalStream, OnlyTheStreamTheVariableNames) {
  // Only the exact "device:inode" of the descriptor is accepted. An extra digit, a leading field,
  // an empty value, the device alone, non-numeric parts and a trailing colon must all be rejected.
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {std::nullopt, false}, {own_, true},        {own_ + "1", false},
      {"1:" + own_, false},  {"", false},         {own_.substr(0, own_.find(':')), false},
      {"abc:def", false},    {own_ + ":", false},
  };
  for (const auto& [value, journal] : cases) {
    if (value) {
      ::setenv("JOURNAL_STREAM", value->c_str(), 1);
    } else {
      ::unsetenv("JOURNAL_STREAM");
    }
    // The descriptor checked is the temporary file's, not the real standard error, so the result
    // depends only on the variable and fd_.
    EXPECT_EQ(IsJournalStream(fd_), journal) << (value ? *value : "(unset)");
  }
  ::setenv("JOURNAL_STREAM", own_.c_str(), 1);
  // Even with the variable naming a real stream, -1 must be rejected.
  EXPECT_FALSE(IsJournalStream(-1)) << "a closed descriptor is no stream";
}

}  // namespace
}  // namespace vx
