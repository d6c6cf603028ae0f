#pragma once

// vxatm run as a child process, as an operator would: arguments, the
// environment, standard input from a text; standard output and error kept.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vx::test {

struct VxatmResult {
  int status = -1;  // exit status; -1 when killed after the time ran out
  std::string out;
  std::string err;

  // Standard output parsed as JSON; a test failure (and null) when it is not.
  nlohmann::ordered_json Json() const;
};

VxatmResult RunVxatm(const std::vector<std::string>& arguments, const std::string& input = {},
                     const std::map<std::string, std::string>& environment = {});

// vxatm with its standard input and error on a terminal (a pseudo-terminal
// whose other side the test holds) and standard output in a file. When
// `prompt` shows on the terminal, `answer` is typed. `terminal` is all the
// terminal showed (what vxatm wrote to standard error and the terminal's
// echo of what was typed).
struct VxatmTerminalResult {
  int status = -1;
  std::string out;
  std::string terminal;
};
VxatmTerminalResult RunVxatmOnTerminal(const std::vector<std::string>& arguments,
                                       const std::string& prompt = {},
                                       const std::string& answer = {});

// "--spool DIR" followed by the arguments.
std::vector<std::string> WithSpool(const std::filesystem::path& spool,
                                   std::vector<std::string> arguments);

}  // namespace vx::test
