#pragma once

#include <string>
#include <string_view>

namespace vx {

// Priorities of the lines the service also writes to standard error, as
// syslog numbers them.
enum class JournalPriority { Error = 3, Warning = 4 };

// True when `fd` is the stream systemd connected to the journal for this
// process: JOURNAL_STREAM holds its "device:inode", compared with fstat's.
// A process whose standard error was redirected (a shell, cron, a test)
// keeps the variable but not the stream, and gets false.
bool IsJournalStream(int fd);

// The text for standard error: each line of the message (a CR, LF or CR LF
// ends one) on a line of its own, beginning with "<3>" or "<4>" for the
// journal, which reads the priority there, or else with `tag` + ": ".
std::string FormatForStderr(JournalPriority priority, std::string_view message, bool journal,
                            std::string_view tag);

// Writes FormatForStderr(...) to standard error in one write, with the
// prefix when standard error is the journal. Never throws.
void WriteToStderr(JournalPriority priority, std::string_view message, std::string_view tag);

}  // namespace vx
