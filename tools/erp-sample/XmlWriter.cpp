/*
 * Builds an XML document as one growing string that starts with the XML declaration. Open appends
 * a start tag and pushes its name on the open_ stack, Close pops that stack to write the matching
 * end tag, and Take hands the text over only when the stack is empty. Leaf writes a complete
 * element and pushes nothing.
 */
#include "erp-sample/XmlWriter.h"

#include "vxframework/platform/Text.h"

#include <stdexcept>

namespace vx::sample {

XmlWriter::XmlWriter() : text_("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") {}

void XmlWriter::Open(std::string_view name, const Attributes& attributes) {
  text_ += '<';
  text_ += name;
  for (const auto& [key, value] : attributes) {
    text_ += ' ';
    text_ += key;
    text_ += "=\"";
    text_ += XmlEscaped(value);
    text_ += '"';
  }
  text_ += '>';
  open_.emplace_back(name);
}

void XmlWriter::Leaf(std::string_view name, std::string_view text) {
  text_ += '<';
  text_ += name;
  text_ += '>';
  text_ += XmlEscaped(text);
  text_ += "</";
  text_ += name;
  text_ += '>';
}

void XmlWriter::Close() {
  if (open_.empty()) {
    throw std::logic_error("XmlWriter::Close without an open element");
  }
  text_ += "</";
  text_ += open_.back();
  text_ += '>';
  open_.pop_back();
}

std::string XmlWriter::Take() {
  if (!open_.empty()) {
    throw std::logic_error("XmlWriter::Take with <" + open_.back() + "> still open");
  }
  // Moving out leaves text_ valid but unspecified, so the writer is not meant to be used again
  // after Take.
  return std::move(text_);
}

}  // namespace vx::sample
