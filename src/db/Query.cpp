#include "db/Query.h"

#include "db/ConnectTarget.h"
#include "db/ResultReader.h"
#include "db/Session.h"
#include "db/SqlParams.h"

#include <soci/soci.h>

#include <deque>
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

detail::PlaceholderStyle StyleFor(const Session& session) {
  const std::string& server = session.Server();
  if (session.dialect().IsPostgreSql()) {
    return detail::PlaceholderStyle::Dollar;
  }
  if (session.dialect().IsSqlite() || detail::EngineOf(server) == detail::Engine::Odbc) {
    return detail::PlaceholderStyle::Question;
  }
  return detail::PlaceholderStyle::Colon;
}

// One bound value per placeholder, kept alive (and at a fixed address) for
// as long as the statement uses it.
struct Bound {
  std::string text;
  double number = 0;
  long long integer = 0;
  std::tm date{};
  soci::indicator indicator = soci::i_ok;
};

class Binder {
 public:
  Binder(soci::statement& st, const Dialect& dialect) : st_(st), dialect_(dialect) {}

  void Bind(const Value& value) {
    Bound& b = values_.emplace_back();
    if (std::holds_alternative<std::monostate>(value)) {
      b.indicator = soci::i_null;
      st_.exchange(soci::use(b.text, b.indicator));
    } else if (const auto* s = std::get_if<std::string>(&value)) {
      b.text = *s;
      b.indicator = s->empty() ? soci::i_null : soci::i_ok;  // Oracle: '' is NULL
      st_.exchange(soci::use(b.text, b.indicator));
    } else if (const auto* d = std::get_if<double>(&value)) {
      if (dialect_.IsPostgreSql()) {
        // PostgreSQL gets parameters as text: the shortest exact form.
        b.text = FormatFloat(*d);
        st_.exchange(soci::use(b.text, b.indicator));
      } else {
        b.number = *d;
        st_.exchange(soci::use(b.number, b.indicator));
      }
    } else if (const auto* i = std::get_if<std::int64_t>(&value)) {
      b.integer = *i;
      st_.exchange(soci::use(b.integer, b.indicator));
    } else if (const auto* dt = std::get_if<DateTime>(&value)) {
      if (dialect_.IsOracle()) {
        b.date = dt->ToTm();
        st_.exchange(soci::use(b.date, b.indicator));
      } else {
        b.text = dt->ToIso();  // SQLite keeps dates as this text
        st_.exchange(soci::use(b.text, b.indicator));
      }
    }
  }

 private:
  soci::statement& st_;
  const Dialect& dialect_;
  std::deque<Bound> values_;
};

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
  if (text == parsedText_) {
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
  const detail::ParsedSql parsed = detail::ParseSql(parsedText_);
  const detail::PlaceholderStyle style = StyleFor(session_);
  const std::string text = detail::RenderSql(parsed, style);
  MemTable table;
  std::int64_t affected = -1;
  try {
    soci::session& native = session_.Native();
    session_.BeforeStatement();
    {
      soci::statement st(native);
      Binder binder(st, session_.dialect());
      for (const std::size_t index : parsed.occurrences) {
        binder.Bind(params_[index].AsValue());
      }
      if (fetchRows) {
        st.exchange(soci::details::into_type_ptr(
            new detail::ResultReader(table, !session_.dialect().IsOracle())));
      }
      st.alloc();
      // Straight to the backend: SOCI's own prepare would wrap every later
      // error with the statement and its values, looking the placeholder
      // names up in a list the backend never fills for "$1" or "?".
      st.get_backend()->prepare(text, soci::details::st_repeatable_query);
      st.define_and_bind();
      if (st.execute(true) && fetchRows) {
        while (st.fetch()) {
        }
      }
      if (!fetchRows) {
        affected = st.get_affected_rows();
      }
    }
    session_.AfterStatement();
  } catch (const soci::soci_error& e) {
    session_.StatementFailed();
    throw std::runtime_error(session_.Scrub(
        EngineMessage(e.get_error_message(), parsed, style == detail::PlaceholderStyle::Dollar)));
  } catch (const std::exception& e) {
    session_.StatementFailed();
    throw std::runtime_error(session_.Scrub(TrimEnd(e.what())));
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
