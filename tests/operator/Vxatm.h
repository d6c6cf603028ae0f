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

// "--spool DIR" followed by the arguments.
std::vector<std::string> WithSpool(const std::filesystem::path& spool,
                                   std::vector<std::string> arguments);

}  // namespace vx::test
