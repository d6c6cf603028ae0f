#include "vxframework/db/Query.h"

#include "vxframework/db/DatabaseError.h"
#include "vxframework/db/Session.h"
#include "vxframework/db/SqlParams.h"

#include <soci/soci.h>

#include <stdexcept>

namespace vx::db {
namespace {

std::string TrimEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

// The engine's own text of a SOCI error: without SOCI's lead-in ("Cannot
// prepare statement. Fatal error. ", "sqlite3_statement_backend::prepare: "),
// and with PostgreSQL's "$1" given back the name the caller wrote (":NAME").
std::string EngineMessage(std::string message, const detail::ParsedSql& parsed,
                          bool dollarPlaceholders) {
  message = TrimEnd(std::move(message));
  if (message.starts_with("Cannot ")) {
    constexpr std::string_view kFatal = "Fatal error. ";
    if (const auto pos = message.find(kFatal); pos != std::string::npos) {
      message.erase(0, pos + kFatal.size());
    }
  } else if (message.starts_with("sqlite3_statement_backend::")) {
    if (const auto pos = message.find(": "); pos != std::string::npos) {
      message.erase(0, pos + 2);
    }
  }
  if (dollarPlaceholders) {
    // Highest numbers first, so that "$1" does not eat the start of "$12".
    for (std::size_t k = parsed.occurrences.size(); k > 0; --k) {
      const std::string placeholder = "$" + std::to_string(k);
      const std::string name = ":" + parsed.names[parsed.occurrences[k - 1]];
      std::size_t pos = 0;
      while ((pos = message.find(placeholder, pos)) != std::string::npos) {
        const std::size_t end = pos + placeholder.size();
        if (end < message.size() && message[end] >= '0' && message[end] <= '9') {
          pos = end;
          continue;
        }
        message.replace(pos, placeholder.size(), name);
        pos += name.size();
      }
    }
  }
  return message;
}

// How the placeholders go to the backend. PostgreSQL and ODBC get them
// named (":p1", ":p2" ...), which their SOCI backends number ("$1", "?")
// and remember: SOCI names the parameters of a failed statement from that
// list. SQLite takes "?" as it is; Oracle names them itself.
detail::PlaceholderStyle StyleFor(const Session& session) {
  if (session.dialect().IsSqlite()) {
    return detail::PlaceholderStyle::Question;
  }
  return detail::PlaceholderStyle::Colon;
}

}  // namespace

std::string SqlText::Text() const {
  std::string text;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i > 0) {
      text += '\n';
    }
    text += lines_[i];
  }
  return text;
}

void Param::SetAsString(std::string v) {
  if (v.empty()) {
    value_ = std::monostate{};
  } else {
    value_ = std::move(v);
  }
}

Query::Query(Session& session) : session_(session) {}

Query::~Query() = default;

void Query::SyncParams() {
  const std::string text = sql_.Text();
  if (parsed_ && text == parsedText_) {
    return;
  }
  const detail::ParsedSql parsed = detail::ParseSql(text);
  std::vector<Param> params;
  params.reserve(parsed.names.size());
  for (const auto& name : parsed.names) {
    Param param(name);
    for (const auto& old : params_) {
      if (SameName(old.Name(), name)) {
        param = old;  // a value set before the text changed is kept
        break;
      }
    }
    params.push_back(std::move(param));
  }
  params_ = std::move(params);
  parsedText_ = text;
  parsed_ = std::make_unique<detail::ParsedSql>(parsed);
}

Param& Query::ParamByName(std::string_view name) {
  SyncParams();
  for (auto& param : params_) {
    if (SameName(param.Name(), name)) {
      return param;
    }
  }
  throw std::runtime_error("Parameter '" + std::string(name) + "' not found");
}

void Query::Close() {
  result_ = MemTable();
  active_ = false;
}

void Query::Open() {
  Close();
  rowsAffected_ = -1;
  Run(true);
  active_ = true;
}

void Query::ExecSQL() {
  Close();
  rowsAffected_ = Run(false);
}

std::int64_t Query::Run(bool fetchRows) {
  SyncParams();
  const detail::ParsedSql& parsed = *parsed_;
  const std::string text = detail::RenderSql(parsed, StyleFor(session_));
  std::vector<const Value*> values;
  values.reserve(parsed.occurrences.size());
  for (const std::size_t index : parsed.occurrences) {
    values.push_back(&params_[index].AsValue());
  }
  MemTable table;
  std::int64_t affected = -1;
  // The observer is told the text as written here, its placeholders named.
  const std::string shown = session_.Observer() != nullptr ? sql_.Text() : std::string();
  try {
    affected = session_.Execute(text, values, fetchRows ? &table : nullptr, shown);
  } catch (const DatabaseError& e) {
    DatabaseError error(session_.Scrub(EngineMessage(e.get_error_message(), parsed,
                                                     session_.dialect().IsPostgreSql())),
                        e.EngineCode(), e.OracleNumber());
    session_.Notify(StatementEvent::Error, error.get_error_message());
    throw error;
  } catch (const soci::soci_error& e) {
    std::runtime_error error(session_.Scrub(
        EngineMessage(e.get_error_message(), parsed, session_.dialect().IsPostgreSql())));
    session_.Notify(StatementEvent::Error, error.what());
    throw error;
  } catch (const std::exception& e) {
    std::runtime_error error(session_.Scrub(TrimEnd(e.what())));
    session_.Notify(StatementEvent::Error, error.what());
    throw error;
  }
  if (fetchRows) {
    result_ = std::move(table);
    result_.First();
  }
  return affected;
}

std::unique_ptr<MemTable> Query::ToMemTable() const {
  auto copy = std::make_unique<MemTable>(result_);
  copy->First();
  return copy;
}

}  // namespace vx::db
