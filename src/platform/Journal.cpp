/*
 * Decides whether standard error is the systemd journal and writes diagnostic messages with a
 * priority prefix on each line there, or with a tag prefix otherwise. WriteToStderr formats the
 * whole text after a single check of the descriptor. It then writes in a loop that resumes after
 * partial writes and interrupted calls.
 */
#include "vxframework/platform/Journal.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace vx {

bool IsJournalStream(int fd) {
  const char* stream = std::getenv("JOURNAL_STREAM");
  if (stream == nullptr) {
    return false;
  }
  const std::string_view text(stream);
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    return false;
  }
  unsigned long long device = 0;
  unsigned long long inode = 0;
  const char* end = text.data() + text.size();
  // Each number must parse completely, with from_chars stopping exactly at the colon or at the
  // end, so "12:34x" or ":34" yields false.
  const auto [deviceEnd, deviceError] = std::from_chars(text.data(), text.data() + colon, device);
  const auto [inodeEnd, inodeError] = std::from_chars(text.data() + colon + 1, end, inode);
  if (deviceError != std::errc() || deviceEnd != text.data() + colon || inodeError != std::errc() ||
      inodeEnd != end) {
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    return false;
  }
  return static_cast<unsigned long long>(info.st_dev) == device &&
         static_cast<unsigned long long>(info.st_ino) == inode;
}

std::string FormatForStderr(JournalPriority priority, std::string_view message, bool journal,
                            std::string_view tag) {
  const std::string prefix =
      journal ? "<" + std::to_string(static_cast<int>(priority)) + ">" : std::string(tag) + ": ";
  std::string text;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = message.find_first_of("\r\n", start);
    text += prefix;
    // When end is npos, substr takes the rest of the message.
    text += message.substr(start, end == std::string_view::npos ? end : end - start);
    text += '\n';
    if (end == std::string_view::npos) {
      break;
    }
    start = end + 1;
    // A CR followed at once by LF is one line break, so a message with a CR LF between two words
    // gives two lines, not three.
    if (message[end] == '\r' && start < message.size() && message[start] == '\n') {
      ++start;
    }
    // A break at the very end adds no empty line, so "a" followed by LF gives one prefixed line.
    // An empty message still gives one prefix line.
    if (start >= message.size()) {
      break;
    }
  }
  return text;
}

void WriteToStderr(JournalPriority priority, std::string_view message, std::string_view tag) {
  const std::string text = FormatForStderr(priority, message, IsJournalStream(STDERR_FILENO), tag);
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n < 0) {
      // A write interrupted by a signal is retried from where it stopped.
      if (errno == EINTR) {
        continue;
      }
      return;  // nowhere left to say it
    }
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace vx
