/*
 * Runs the vxatm executable as a child process for the tests, in one of two ways. In the first,
 * standard input is read from a file holding the given text, and standard output and error go to
 * files. In the second, standard input and error are on a pseudo-terminal that the test drives,
 * and standard output goes to a file. Both build argv and envp through ChildCommand, start the
 * child with posix_spawn, and poll for its end with a 120-second limit. After that limit the child
 * is killed and a test failure is added. Both then read the output files back from a temporary
 * folder.
 */
#include "operator/Vxatm.h"

#include "support/ServiceProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vx::test {

namespace {

// The file is read whole in binary mode, so CRLF endings and any bytes reach the test unchanged; a
// file that cannot be opened gives an empty string.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// A parse failure does not throw: it adds a non-fatal failure that shows both streams, and returns
// null. Indexing into that null in the caller then fails the comparisons instead of aborting the
// test.
nlohmann::ordered_json VxatmResult::Json() const {
  try {
    return nlohmann::ordered_json::parse(out);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "vxatm's output is not JSON (" << e.what() << "):\n" << out << "\n" << err;
    return nullptr;
  }
}

// The spool option goes in front so that it comes before the command word; the tests' global
// options such as --json follow it.
std::vector<std::string> WithSpool(const std::filesystem::path& spool,
                                   std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"--spool", spool.string()});
  return arguments;
}

// Every run gets its own temporary folder, so the in, out and err files of one run can never be
// read by another.
VxatmResult RunVxatm(const std::vector<std::string>& arguments, const std::string& input,
                     const std::map<std::string, std::string>& environment) {
  TempFolder folder;
  const auto inPath = folder.Path() / "in";
  const auto outPath = folder.Path() / "out";
  const auto errPath = folder.Path() / "err";
  std::ofstream(inPath, std::ios::binary) << input;

  ChildCommand command(VXATM_EXE, arguments, environment, {"ORVALIS_SPOOL"});

  // These file actions run in the child before exec. Standard input is opened read-only from the
  // input file; standard output and error are truncated files with mode 0600, so an empty input
  // gives an immediately empty standard input.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, inPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const int failed =
      posix_spawn(&pid, VXATM_EXE, &actions, nullptr, command.Argv(), command.Envp());
  posix_spawn_file_actions_destroy(&actions);
  VxatmResult result;
  // posix_spawn returns an error number rather than setting errno, so any nonzero value means no
  // child exists; status then stays at -1.
  if (failed != 0) {
    ADD_FAILURE() << "cannot start " << VXATM_EXE;
    return result;
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (true) {
    // With WNOHANG the call returns 0 while the child still runs, so the loop sleeps 5 ms between
    // checks instead of blocking, and the deadline can still be enforced.
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      // A child ended by a signal also reports -1, so it cannot be told apart from the timeout
      // case by status alone.
      result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      // The blocking waitpid after SIGKILL reaps the child, so no zombie is left behind; status
      // keeps its -1.
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "vxatm did not end in time";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Both files are read even after a timeout, so a failure report can show what vxatm had written
  // by then.
  result.out = ReadAll(outPath);
  result.err = ReadAll(errPath);
  return result;
}

VxatmTerminalResult RunVxatmOnTerminal(const std::vector<std::string>& arguments,
                                       const std::string& prompt, const std::string& answer) {
  VxatmTerminalResult result;
  // O_NOCTTY keeps the test process from taking this terminal as its controlling terminal. grantpt
  // and unlockpt must succeed before the child can open the other side.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return result;
  }
  // ptsname returns a static buffer, so the name is copied at once.
  const std::string slave = ptsname(master);
  TempFolder folder;
  const auto outPath = folder.Path() / "out";

  ChildCommand command(VXATM_EXE, arguments);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, slave.c_str(), O_RDWR | O_NOCTTY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Standard error is a duplicate of standard input, so both are the same terminal, while standard
  // output stays a file; this is how a bar or prompt on stderr can be told apart from the output
  // on stdout.
  posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
  // The child closes its copy of the master, so only the test holds the terminal's other side.
  posix_spawn_file_actions_addclose(&actions, master);
  pid_t pid = -1;
  const int failed =
      posix_spawn(&pid, VXATM_EXE, &actions, nullptr, command.Argv(), command.Envp());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    close(master);
    ADD_FAILURE() << "cannot start " << VXATM_EXE;
    return result;
  }
  // With no prompt given there is nothing to type, so the run counts as already answered.
  bool answered = prompt.empty();
  int status = 0;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < deadline) {
    // The 20 ms poll timeout also paces the loop when the child writes nothing.
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 20) > 0 && (p.revents & POLLIN) != 0) {
      char buffer[4096];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) {
        result.terminal.append(buffer, static_cast<std::size_t>(n));
      }
    }
    // All terminal output is gathered in one string before the search, so a prompt split across
    // two reads is still found; the answer is typed once, and its newline ends the line.
    if (!answered && result.terminal.find(prompt) != std::string::npos) {
      // vxatm turns the echo off before it writes the prompt.
      const std::string typed = answer + "\n";
      EXPECT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
      answered = true;
    }
    if (!ended && waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The drain polls with a zero timeout and stops at the first poll with no data or the first
    // read that returns 0 or less.
    if (ended) {
      // What it wrote before it ended is all in the terminal by now: read it
      // to the end (a terminal without its other side reads as an error).
      char buffer[4096];
      pollfd rest{master, POLLIN, 0};
      ssize_t n = 0;
      while (poll(&rest, 1, 0) > 0 && (rest.revents & POLLIN) != 0 &&
             (n = read(master, buffer, sizeof buffer)) > 0) {
        result.terminal.append(buffer, static_cast<std::size_t>(n));
      }
      break;
    }
  }
  // A loop that reached the deadline without seeing the child end kills and reaps it, and the
  // failure message carries everything the terminal showed.
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ADD_FAILURE() << "vxatm did not end in time; the terminal showed:\n" << result.terminal;
  }
  close(master);
  result.out = ReadAll(outPath);
  return result;
}

}  // namespace vx::test
