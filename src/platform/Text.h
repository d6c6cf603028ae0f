#pragma once

#include <string>
#include <string_view>

namespace vx {

// Small text helpers for names, keys and protocol tokens (ASCII letters only;
// other bytes, UTF-8 included, pass unchanged).
std::string AsciiLower(std::string_view text);
std::string AsciiUpper(std::string_view text);
bool SameIgnoringCase(std::string_view a, std::string_view b);
// Without the blanks, tabs, CRs and LFs at both ends.
std::string_view TrimBlanks(std::string_view text);

}  // namespace vx
