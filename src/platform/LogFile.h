#pragma once

#include "vxframework/platform/Clock.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// One line-per-message text log: "HH:MM:SS" + ":" + message, CR LF after
// every line. The file reads afterwards exactly as if it had been read whole,
// the line added and the whole written back (the message's own line breaks
// become CR LF line ends, a last line without a line break gets one, the
// file's byte-order mark and encoding are kept, a new file is in the ANSI
// code page), but only the new line is appended.
//
// Writers are serialised within the process (one mutex per path) and across
// processes (an advisory lock on the file). No folder is created: a missing
// folder, like any failure to write, throws std::runtime_error naming the
// path to the caller.
class LogFile {
 public:
  // The file is chosen at each write, from the time of that write.
  using PathFor = std::function<std::filesystem::path(const DateTime& now)>;

  // A line kept for a later write: the moment it was produced and its text.
  struct Line {
    DateTime time;
    std::string message;
  };

  LogFile(PathFor pathFor, const Clock& clock = Clock::System());

  void Write(std::string_view message) const;
  // Writes the lines in their order, each with its own time and into the
  // file its time chooses: the files read exactly as if Write had been
  // called for each line at that time, but the lines of one file go in one
  // append. When a line cannot be written, the lines before it stay written,
  // it and those after it are not, and its failure is thrown as Write throws
  // it.
  void Write(const std::vector<Line>& lines) const;
  std::filesystem::path CurrentPath() const;
  const Clock& clock() const { return clock_; }

 private:
  PathFor pathFor_;
  const Clock& clock_;
};

// The files of the spool folder.
class Spool {
 public:
  explicit Spool(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // --spool DIR, else ORVALIS_SPOOL, else /var/spool/orvalis/.
  static std::filesystem::path DefaultFolder();

  const std::filesystem::path& Folder() const { return folder_; }
  // "VXSRV5914_Service_" + YYYYMMDD + ".log"
  std::filesystem::path DailyLog(const DateTime& day) const;
  // "5914_log.txt"
  std::filesystem::path EnqueueTrace() const;
  // "VXSRV5914_Service_Arquivo_Dados_Banco.ini"
  std::filesystem::path SettingsFile() const;
  // "ATEM"
  std::filesystem::path ExchangeFolder() const;

 private:
  std::filesystem::path folder_;
};

}  // namespace vx
