/*
 * Splits a statement's text into the pieces around its ":NAME" parameters, then writes it back in
 * the placeholder form a backend takes. A Scanner walks the text once. It copies string literals,
 * quoted identifiers and dollar-quoted bodies unchanged, drops comments other than hints, and
 * closes a piece at each parameter. ParseSql returns the names, occurrences and pieces. RenderSql
 * puts the pieces back together with one placeholder between each pair.
 */
#include "vxframework/db/SqlParams.h"

#include "vxframework/db/Field.h"

namespace vx::db::detail {
namespace {

bool IsIdentStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsIdentChar(char c) {
  return IsIdentStart(c) || (c >= '0' && c <= '9') || c == '$' || c == '#' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Length of a PostgreSQL dollar-quote tag ("$$" or "$tag$") starting at i, or 0.
std::size_t DollarTag(std::string_view text, std::size_t i) {
  // A '$' right after an identifier character belongs to that name, so "V$SESSION" never opens a
  // quote.
  if (i > 0 && IsIdentChar(text[i - 1])) {
    return 0;  // part of an identifier such as V$SESSION
  }
  std::size_t j = i + 1;
  while (j < text.size() && IsIdentStart(text[j])) {
    ++j;
  }
  // At "$tag$x" the scan stops on the second '$' and gives 5; "$$" gives 2; "$1" gives 0, because
  // a digit does not start a tag.
  return j < text.size() && text[j] == '$' ? j - i + 1 : 0;
}

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  ParsedSql Run() {
    while (i_ < text_.size()) {
      const char c = text_[i_];
      const char next = i_ + 1 < text_.size() ? text_[i_ + 1] : '\0';
      if (c == '\'') {
        // A quote right after a lone E or e opens an escape string, where a backslash escapes the
        // next character; the check two characters back skips names that merely end in E.
        const bool escapes = i_ > 0 && (text_[i_ - 1] == 'E' || text_[i_ - 1] == 'e') &&
                             (i_ < 2 || !IsIdentChar(text_[i_ - 2]));
        CopyQuoted('\'', escapes);
      } else if (c == '"') {
        CopyQuoted('"', false);
      } else if (c == '-' && next == '-') {
        LineComment();
      } else if (c == '/' && next == '*') {
        BlockComment();
      } else if (c == '$' && DollarTag(text_, i_) > 0) {
        DollarQuoted(DollarTag(text_, i_));
      } else if (c == ':' && next == ':') {
        current_ += "::";
        i_ += 2;
      } else if (c == ':' && IsIdentStart(next)) {
        Parameter();
      } else {
        current_ += c;
        ++i_;
      }
    }
    // The text after the last parameter becomes the final piece, so there is always one more piece
    // than occurrences, even for empty text.
    parsed_.pieces.push_back(std::move(current_));
    return std::move(parsed_);
  }

 private:
  void CopyQuoted(char quote, bool backslashEscapes) {
    current_ += text_[i_++];
    while (i_ < text_.size()) {
      const char c = text_[i_];
      current_ += c;
      ++i_;
      // In an escape string a backslash and the character after it are copied together, so "\'"
      // does not close the literal.
      if (backslashEscapes && c == '\\' && i_ < text_.size()) {
        current_ += text_[i_++];
      } else if (c == quote) {
        // A doubled quote stays inside the literal; a literal with no closing quote runs to the
        // end of the text.
        if (i_ < text_.size() && text_[i_] == quote) {
          current_ += text_[i_++];  // doubled quote inside the literal
        } else {
          return;
        }
      }
    }
  }

  void DollarQuoted(std::size_t tagLength) {
    const std::string_view tag = text_.substr(i_, tagLength);
    // The body runs to the next copy of the same tag; with none, the rest of the text is copied as
    // is.
    const std::size_t end = text_.find(tag, i_ + tagLength);
    const std::size_t stop = end == std::string_view::npos ? text_.size() : end + tagLength;
    current_.append(text_.substr(i_, stop - i_));
    i_ = stop;
  }

  // Ends at a line feed or at a carriage return, as PostgreSQL's lexer ends
  // it: the ERP joins lines with carriage returns alone, and SQLite, which
  // ends a comment at a line feed only, never sees the comment.
  void LineComment() {
    std::size_t end = text_.find_first_of("\r\n", i_);
    if (end == std::string_view::npos) {
      end = text_.size();
    }
    // Only "--+" comments are kept; every other line comment is dropped.
    if (text_.substr(i_).starts_with("--+")) {
      current_.append(text_.substr(i_, end - i_));  // Oracle hint
    }
    i_ = end;  // the line break itself is kept
  }

  void BlockComment() {
    const std::size_t close = text_.find("*/", i_ + 2);
    const std::size_t end = close == std::string_view::npos ? text_.size() : close + 2;
    if (text_.substr(i_).starts_with("/*+")) {
      current_.append(text_.substr(i_, end - i_));  // Oracle hint
    } else {
      current_ += ' ';
    }
    i_ = end;
  }

  void Parameter() {
    std::size_t j = i_ + 1;
    // A name stops at the first non-ASCII byte, although IsIdentChar accepts such bytes elsewhere.
    while (j < text_.size() && IsIdentChar(text_[j]) &&
           static_cast<unsigned char>(text_[j]) < 0x80) {
      ++j;
    }
    const std::string_view name = text_.substr(i_ + 1, j - i_ - 1);
    std::size_t index = 0;
    // A repeated name reuses its index: ":A ... :a" gives names {"A"} and occurrences {0, 0}.
    while (index < parsed_.names.size() && !SameName(parsed_.names[index], name)) {
      ++index;
    }
    if (index == parsed_.names.size()) {
      parsed_.names.emplace_back(name);
    }
    parsed_.occurrences.push_back(index);
    // The text gathered so far closes one piece, and a fresh piece starts after the parameter.
    parsed_.pieces.push_back(std::move(current_));
    current_.clear();
    i_ = j;
  }

  std::string_view text_;
  std::size_t i_ = 0;
  std::string current_;
  ParsedSql parsed_;
};

}  // namespace

ParsedSql ParseSql(std::string_view text) {
  return Scanner(text).Run();
}

std::string RenderSql(const ParsedSql& parsed, PlaceholderStyle style) {
  // front() relies on there being at least one piece, which ParseSql always provides.
  std::string out = parsed.pieces.front();
  for (std::size_t k = 0; k < parsed.occurrences.size(); ++k) {
    switch (style) {
      case PlaceholderStyle::Question:
        out += '?';
        break;
      case PlaceholderStyle::Dollar:
        // Placeholders count occurrences, not names: ":A, :B, :A" renders as "$1, $2, $3", so the
        // caller binds one value per occurrence.
        out += '$' + std::to_string(k + 1);
        break;
      case PlaceholderStyle::Colon:
        out += ":p" + std::to_string(k + 1);
        break;
    }
    out += parsed.pieces[k + 1];
  }
  return out;
}

}  // namespace vx::db::detail
