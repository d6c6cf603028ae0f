#include "vxframework/platform/LogFile.h"

#include "vxframework/platform/TextFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace vx {
namespace {

std::runtime_error WriteError(const std::filesystem::path& path, int error) {
  return std::runtime_error("Não foi possível gravar o arquivo " + path.string() + ": " +
                            std::generic_category().message(error));
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) {
      ::close(fd_);  // also releases the flock
    }
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// One mutex per file, for the threads of this process. The map only grows by
// one entry per distinct file (one per day for the daily log) and is never
// destroyed, so a write during static destruction still finds its mutex.
std::mutex& MutexFor(const std::filesystem::path& path) {
  static auto* guard = new std::mutex;
  static auto* mutexes = new std::map<std::string, std::unique_ptr<std::mutex>>;
  std::error_code ec;
  std::filesystem::path key = std::filesystem::absolute(path, ec);
  if (ec) {
    key = path;
  }
  std::lock_guard lock(*guard);
  auto& entry = (*mutexes)[key.lexically_normal().string()];
  if (!entry) {
    entry = std::make_unique<std::mutex>();
  }
  return *entry;
}

// Reads exactly `size` bytes at `offset`; false when the file is shorter.
bool ReadAt(int fd, char* buffer, std::size_t size, off_t offset,
            const std::filesystem::path& path) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, buffer + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw WriteError(path, errno);
    }
    if (n == 0) {
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// What has to come before the new line so that the file keeps one line per
// CR LF: nothing after a line break or in an empty file, LF after a lone CR
// (which makes it a CR LF), CR LF after a last line without a line break.
// `pad` receives raw bytes that realign a UTF-16 file whose last code unit
// is torn.
std::string SeparatorBefore(int fd, off_t size, std::size_t bomLength, TextEncoding encoding,
                            const std::filesystem::path& path, std::string& pad) {
  const off_t body = size - static_cast<off_t>(bomLength);
  if (body <= 0) {
    return "";
  }
  const bool utf16 = encoding == TextEncoding::Utf16LeBom || encoding == TextEncoding::Utf16BeBom;
  if (utf16 && body % 2 != 0) {
    pad.assign(1, '\0');
    return "\r\n";
  }
  char tail[2] = {0, 0};
  const std::size_t unit = utf16 ? 2 : 1;
  if (!ReadAt(fd, tail, unit, size - static_cast<off_t>(unit), path)) {
    return "\r\n";
  }
  char last = tail[0];
  if (utf16) {
    const char high = encoding == TextEncoding::Utf16LeBom ? tail[1] : tail[0];
    if (high != '\0') {
      return "\r\n";
    }
    last = encoding == TextEncoding::Utf16LeBom ? tail[0] : tail[1];
  }
  if (last == '\n') {
    return "";
  }
  return last == '\r' ? "\n" : "\r\n";
}

// Encodes the text of one line in the file's encoding. The code page of a
// file without a mark is looked up once per append (that takes loading the
// locale), each line is still converted on its own.
class LineEncoder {
 public:
  explicit LineEncoder(TextEncoding encoding)
      : encoding_(encoding), codePage_(encoding == TextEncoding::Ansi ? AnsiCodePage() : "") {}
  std::string operator()(const std::string& text) const {
    return encoding_ == TextEncoding::Ansi ? ToCodePage(text, codePage_)
                                           : EncodeText(text, encoding_, false);
  }

 private:
  TextEncoding encoding_;
  std::string codePage_;
};

// The bytes to append. When the line cannot be converted to the file's
// encoding (an ORVALIS_CODEPAGE that iconv does not know, for instance), the
// error line "HH:MM:SS: Erro " + reason is written in its place, so the
// failure is recorded where the missing line was expected instead of being
// lost. Should even that fail, its ASCII letters are written as they are
// (every 8-bit code page shares them) and the others as '?'.
std::string BuildBytes(const std::string& separator, const std::string& time,
                       std::string_view message, const LineEncoder& encode) {
  try {
    return encode(separator + NormalizeLineBreaks(time + ":" + std::string(message)) + "\r\n");
  } catch (const std::exception& e) {
    const std::string errorLine =
        separator + NormalizeLineBreaks(time + ": Erro " + e.what()) + "\r\n";
    try {
      return encode(errorLine);
    } catch (const std::exception&) {
      std::string ascii = errorLine;
      for (char& c : ascii) {
        if (static_cast<unsigned char>(c) >= 0x80) {
          c = '?';
        }
      }
      return ascii;
    }
  }
}

// A line as it goes into the file: its time of day and its message.
struct TimedLine {
  std::string time;
  std::string_view message;
};

// Appends the lines under an exclusive advisory lock, in one write. Only the
// mark at the start and the last code unit are read, never the whole file;
// the result is what reading the file whole, adding each line and writing
// every line back with CR LF would give (lines the file already had keep
// their bytes). A failure leaves the file as it was.
void AppendLines(const std::filesystem::path& path, const std::vector<TimedLine>& lines) {
  // A missing folder fails here and creates nothing. The file is opened for
  // reading too: one whose mark and last line cannot be read cannot be
  // appended to correctly, so that failure, like a failure to write, goes to
  // the caller and leaves the file as it was.
  FileDescriptor file(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  if (file.Get() < 0) {
    throw WriteError(path, errno);
  }
  while (::flock(file.Get(), LOCK_EX) != 0) {
    if (errno != EINTR) {
      throw WriteError(path, errno);
    }
  }
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) {
    throw WriteError(path, errno);
  }
  const off_t size = info.st_size;

  char head[3] = {0, 0, 0};
  const std::size_t headLength = static_cast<std::size_t>(std::min<off_t>(size, 3));
  if (!ReadAt(file.Get(), head, headLength, 0, path)) {
    throw WriteError(path, EIO);
  }
  std::size_t bomLength = 0;
  const TextEncoding encoding = DetectEncoding(std::string_view(head, headLength), &bomLength);

  std::string bytes;
  const std::string separator = SeparatorBefore(file.Get(), size, bomLength, encoding, path, bytes);
  const LineEncoder encode(encoding);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    bytes +=
        BuildBytes(i == 0 ? separator : std::string(), lines[i].time, lines[i].message, encode);
  }

  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(file.Get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      const int error = errno;
      // Disk full or similar: take back the part already written, so that no
      // torn line is left behind.
      if (::ftruncate(file.Get(), size) != 0) {
        // The original error is the one worth reporting.
      }
      throw WriteError(path, error);
    }
    done += static_cast<std::size_t>(n);
  }
}

// The lines of one file: in one append, or, when that fails (the file was
// left as it was), one by one, so that the lines before the one that cannot
// be written are written and its failure is the one thrown.
void AppendOrOneByOne(const std::filesystem::path& path, const std::vector<TimedLine>& lines) {
  try {
    AppendLines(path, lines);
    return;
  } catch (const std::exception&) {
    if (lines.size() == 1) {
      throw;
    }
  }
  for (const TimedLine& line : lines) {
    AppendLines(path, {line});
  }
}

}  // namespace

LogFile::LogFile(PathFor pathFor, const Clock& clock)
    : pathFor_(std::move(pathFor)), clock_(clock) {}

void LogFile::Write(std::string_view message) const {
  const DateTime now = clock_.Now();
  const std::filesystem::path path = pathFor_(now);
  std::lock_guard lock(MutexFor(path));
  AppendLines(path, {{now.ToTimeOfDay(), message}});
}

void LogFile::Write(const std::vector<Line>& lines) const {
  std::size_t first = 0;
  while (first < lines.size()) {
    // The run of consecutive lines that go to the same file.
    const std::filesystem::path path = pathFor_(lines[first].time);
    std::vector<TimedLine> run;
    std::size_t next = first;
    for (; next < lines.size(); ++next) {
      if (next > first && pathFor_(lines[next].time) != path) {
        break;
      }
      run.push_back({lines[next].time.ToTimeOfDay(), lines[next].message});
    }
    std::lock_guard lock(MutexFor(path));
    AppendOrOneByOne(path, run);
    first = next;
  }
}

std::filesystem::path LogFile::CurrentPath() const {
  return pathFor_(clock_.Now());
}

std::filesystem::path Spool::DefaultFolder() {
  if (const char* env = std::getenv("ORVALIS_SPOOL"); env != nullptr && *env != '\0') {
    return env;
  }
  return "/var/spool/orvalis/";
}

std::filesystem::path Spool::DailyLog(const DateTime& day) const {
  return folder_ / ("VXSRV5914_Service_" + day.ToYmd() + ".log");
}

std::filesystem::path Spool::EnqueueTrace() const {
  return folder_ / "5914_log.txt";
}

std::filesystem::path Spool::SettingsFile() const {
  return folder_ / "VXSRV5914_Service_Arquivo_Dados_Banco.ini";
}

std::filesystem::path Spool::ExchangeFolder() const {
  return folder_ / "ATEM";
}

}  // namespace vx
