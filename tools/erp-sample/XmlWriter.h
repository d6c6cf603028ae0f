#pragma once

// Writes an XML document element by element into a string, escaping text and
// attribute values. Elements are closed in the reverse order of opening.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx::sample {

class XmlWriter {
 public:
  using Attributes = std::vector<std::pair<std::string_view, std::string>>;

  XmlWriter();
  void Open(std::string_view name, const Attributes& attributes = {});
  // <name>text</name>
  void Leaf(std::string_view name, std::string_view text);
  void Close();
  // The document; throws std::logic_error when an element is still open.
  std::string Take();

 private:
  std::string text_;
  std::vector<std::string> open_;
};

}  // namespace vx::sample
