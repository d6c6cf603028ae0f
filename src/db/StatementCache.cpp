/*
 * Runs SQL statements through SOCI and keeps prepared ones for reuse in a least-recently-used
 * list, keyed by text, placeholder kinds and whether rows are read. Run works out each value's
 * BindKind with KindOf and builds the key with KeyOf. It then either reruns a kept
 * PreparedStatement or prepares a new one, keeping it only when its execution finished and its
 * text does not change the schema. A PreparedStatement binds its placeholders once to buffers, and
 * each Execute copies the values into them through Assign. Statements leave through Take and
 * LetGo, which either destroy them, counting traffic_.dropped, or hold them in setAside_ until
 * ReleaseSetAside or Clear.
 */
#include "vxframework/db/StatementCache.h"

#include "vxframework/db/EngineErrors.h"
#include "vxframework/db/MemTable.h"
#include "vxframework/db/ResultReader.h"

#include <array>
#include <utility>

namespace vx::db::detail {
namespace {

// ASCII-only uppercase: bytes outside 'a'..'z' come back unchanged, so only plain-letter verbs can
// match in ChangesSchema.
char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The key of a statement: its text, the kind of each placeholder, and
// whether its rows are read.
std::string KeyOf(const std::string& text, const std::vector<BindKind>& kinds, bool fetchRows) {
  std::string key;
  key.reserve(text.size() + kinds.size() + 2);
  // Layout is the fetch flag, one char per kind, a '\0', then the text. For example, "SELECT ?
  // FROM t" with {Text}, read for rows, gives "Rt", '\0', then the text. The '\0' keeps the kinds
  // from running into the text.
  key += fetchRows ? 'R' : 'X';
  for (const BindKind kind : kinds) {
    key += static_cast<char>(kind);
  }
  key += '\0';
  key += text;
  return key;
}

}  // namespace

BindKind KindOf(const Value& value, const Dialect& dialect) {
  // Every value, numbers and NULL included, is bound as text here, so on PostgreSQL the kinds part
  // of a key depends only on the number of values.
  if (dialect.IsPostgreSql()) {
    return BindKind::Text;
  }
  if (std::holds_alternative<double>(value)) {
    return BindKind::Float;
  }
  if (std::holds_alternative<std::int64_t>(value)) {
    return BindKind::Integer;
  }
  // A DateTime outside Oracle falls through to Text, and Assign binds it as its ISO text.
  if (std::holds_alternative<DateTime>(value) && dialect.IsOracle()) {
    return BindKind::Date;
  }
  return BindKind::Text;  // text, NULL, and dates where they are kept as text
}

bool ChangesSchema(std::string_view text) {
  // Skips leading blanks and opening parentheses, then reads the first run of letters. "  (drop
  // table t" yields DROP and returns true. Empty text, or text starting with a digit, yields an
  // empty word and false.
  std::size_t begin = 0;
  while (begin < text.size() && (text[begin] == ' ' || text[begin] == '\t' || text[begin] == '\r' ||
                                 text[begin] == '\n' || text[begin] == '(')) {
    ++begin;
  }
  std::string word;
  while (begin < text.size() && ((text[begin] >= 'A' && text[begin] <= 'Z') ||
                                 (text[begin] >= 'a' && text[begin] <= 'z'))) {
    word += Upper(text[begin++]);
  }
  static const std::array<std::string_view, 8> kVerbs = {"CREATE", "ALTER",   "DROP",  "TRUNCATE",
                                                         "RENAME", "COMMENT", "GRANT", "REVOKE"};
  for (const std::string_view verb : kVerbs) {
    if (word == verb) {
      return true;
    }
  }
  return false;
}

PreparedStatement::PreparedStatement(soci::session& native, const Dialect& dialect,
                                     const std::string& text, std::vector<BindKind> kinds,
                                     bool fetchRows)
    : dialect_(dialect), kinds_(std::move(kinds)), fetchRows_(fetchRows), st_(native) {
  // Placeholders are bound in order, one buffer per kind. A deque's emplace_back never moves
  // earlier Bound entries, whose addresses SOCI already holds.
  for (const BindKind kind : kinds_) {
    Bound& b = bound_.emplace_back();
    switch (kind) {
      case BindKind::Text:
        st_.exchange(soci::use(b.text, b.indicator));
        break;
      case BindKind::Float:
        st_.exchange(soci::use(b.number, b.indicator));
        break;
      case BindKind::Integer:
        st_.exchange(soci::use(b.integer, b.indicator));
        break;
      case BindKind::Date:
        st_.exchange(soci::use(b.date, b.indicator));
        break;
    }
  }
  // Rows are read through a ResultReader registered as the statement's into element; Execute
  // points it at each call's table.
  if (fetchRows_) {
    reader_ = new ResultReader(!dialect_.IsOracle());
    st_.exchange(soci::details::into_type_ptr(reader_));
  }
  // Preparing comes only after every use and into element is registered; a failure here throws
  // soci::soci_error out of the constructor.
  st_.alloc();
  st_.prepare(text);
  st_.define_and_bind();
}

PreparedStatement::~PreparedStatement() = default;

void PreparedStatement::Assign(Bound& b, BindKind kind, const Value& value) const {
  // The indicator is reset on every call, so a NULL from the previous execution does not carry
  // over to this one.
  b.indicator = soci::i_ok;
  if (std::holds_alternative<std::monostate>(value)) {
    b.indicator = soci::i_null;
  } else if (const auto* s = std::get_if<std::string>(&value)) {
    b.text = *s;
    if (s->empty()) {
      b.indicator = soci::i_null;  // as on Oracle, '' is NULL
    }
  } else if (const auto* d = std::get_if<double>(&value)) {
    if (kind == BindKind::Text) {
      b.text = FormatFloat(*d);  // PostgreSQL: the shortest exact form
    } else {
      b.number = *d;
    }
  } else if (const auto* i = std::get_if<std::int64_t>(&value)) {
    if (kind == BindKind::Text) {
      b.text = std::to_string(*i);
    } else {
      b.integer = *i;
    }
  } else if (const auto* dt = std::get_if<DateTime>(&value)) {
    if (kind == BindKind::Date) {
      b.date = dt->ToTm();
    } else {
      b.text = dt->ToIso();  // SQLite keeps dates as this text
    }
  }
}

std::int64_t PreparedStatement::Execute(const std::vector<const Value*>& values, MemTable* rows) {
  // values must hold at least one pointer per bound placeholder; they are copied into the buffers
  // before the statement runs.
  for (std::size_t k = 0; k < bound_.size(); ++k) {
    Assign(bound_[k], kinds_[k], *values[k]);
  }
  finished_ = false;
  // The reader never keeps a table past the execution it was given for.
  struct Untarget {
    ResultReader* reader;
    ~Untarget() {
      if (reader != nullptr) {
        reader->Target(nullptr);
      }
    }
  } untarget{reader_};
  if (reader_ != nullptr) {
    reader_->Target(rows);
  }
  // When fetching, the loop pulls every remaining row, so finished_ always ends true on that path.
  const bool gotData = st_.execute(true);
  if (fetchRows_) {
    if (gotData) {
      while (st_.fetch()) {
      }
    }
    finished_ = true;
    return -1;
  }
  const std::int64_t affected = st_.get_affected_rows();
  // A row nobody reads leaves SQLite's statement open, holding its lock.
  finished_ = !gotData;
  return affected;
}

StatementCache::StatementCache(std::size_t capacity, Session::Traffic& traffic)
    : capacity_(capacity), traffic_(traffic) {}

StatementCache::~StatementCache() {
  Clear();
}

std::int64_t StatementCache::Run(soci::session& native, const Dialect& dialect,
                                 const std::string& text, const std::vector<const Value*>& values,
                                 MemTable* rows, bool setAside, StatementObserver* observer,
                                 std::string_view shown) {
  const std::string_view traced = shown.empty() ? std::string_view(text) : shown;
  const auto notify = [observer, traced](StatementEvent kind) {
    if (observer != nullptr) {
      observer->OnStatement(kind, traced);
    }
  };
  // The engine's code is read before the statement goes: on SQLite it is
  // the connection's last error.
  const auto engineError = [&](const soci::soci_error& e) {
    return ToDatabaseError(e, &native, dialect, e.get_error_message());
  };

  // Kinds are worked out per call, so outside PostgreSQL the same text run once with an integer
  // and once with a text gets two keys and two prepared statements.
  std::vector<BindKind> kinds;
  kinds.reserve(values.size());
  for (const Value* value : values) {
    kinds.push_back(KindOf(*value, dialect));
  }
  const std::string key = KeyOf(text, kinds, rows != nullptr);

  if (const auto found = index_.find(key); found != index_.end()) {
    order_.splice(order_.begin(), order_, found->second);  // now the most recent
    PreparedStatement& kept = *found->second->second;
    ++traffic_.executed;
    ++traffic_.reused;
    try {
      notify(StatementEvent::Execute);
      const std::int64_t affected = kept.Execute(values, rows);
      // A kept statement whose last execution left data unread is removed from the cache and
      // destroyed at once rather than kept open.
      if (!kept.Finished()) {
        LetGo(Take(key), false);
      }
      if (rows != nullptr) {
        notify(StatementEvent::Fetch);
      }
      return affected;
    } catch (const soci::soci_error& e) {
      DatabaseError error = engineError(e);
      // Its state after a failure is not worth trusting; a new one is
      // prepared next time.
      LetGo(Take(key), setAside);
      throw error;
    } catch (...) {
      LetGo(Take(key), setAside);
      throw;
    }
  }

  const bool changesSchema = ChangesSchema(text);
  // A schema-changing text empties the cache first, letting every kept statement go with the same
  // setAside choice as this run.
  if (changesSchema) {
    while (!order_.empty()) {
      std::unique_ptr<PreparedStatement> statement = std::move(order_.front().second);
      order_.pop_front();
      LetGo(std::move(statement), setAside);
    }
    index_.clear();
  }
  ++traffic_.prepared;
  notify(StatementEvent::Prepare);
  std::unique_ptr<PreparedStatement> statement;
  try {
    statement = std::make_unique<PreparedStatement>(native, dialect, text, std::move(kinds),
                                                    rows != nullptr);
  } catch (const soci::soci_error& e) {
    // A failed prepare leaves nothing to let go, since no statement object was made.
    throw engineError(e);
  }
  ++traffic_.executed;
  std::int64_t affected = -1;
  try {
    notify(StatementEvent::Execute);
    affected = statement->Execute(values, rows);
  } catch (const soci::soci_error& e) {
    DatabaseError error = engineError(e);
    LetGo(std::move(statement), setAside);
    throw error;
  } catch (...) {
    LetGo(std::move(statement), setAside);
    throw;
  }
  if (rows != nullptr) {
    notify(StatementEvent::Fetch);
  }
  // Statements left open, or that change the schema, are dropped right after running; only
  // finished ones are cached.
  if (changesSchema || !statement->Finished()) {
    LetGo(std::move(statement), false);
    return affected;
  }
  // The new entry goes to the front and its list iterator is indexed. std::list iterators stay
  // valid through splices and through the erasure of other entries.
  order_.emplace_front(key, std::move(statement));
  index_[key] = order_.begin();
  // Eviction is from the back, the least recently used. With capacity 0, the statement just added
  // is dropped at once.
  while (order_.size() > capacity_) {
    std::unique_ptr<PreparedStatement> oldest = std::move(order_.back().second);
    index_.erase(order_.back().first);
    order_.pop_back();
    LetGo(std::move(oldest), false);
  }
  return affected;
}

// Removes the entry from both the list and the index and hands back ownership; an unknown key
// gives nullptr, which LetGo ignores.
std::unique_ptr<PreparedStatement> StatementCache::Take(const std::string& key) {
  const auto found = index_.find(key);
  if (found == index_.end()) {
    return nullptr;
  }
  std::unique_ptr<PreparedStatement> statement = std::move(found->second->second);
  order_.erase(found->second);
  index_.erase(found);
  return statement;
}

void StatementCache::LetGo(std::unique_ptr<PreparedStatement> statement, bool setAside) {
  if (!statement) {
    return;
  }
  // Set-aside statements stay alive, and are not counted as dropped, until ReleaseSetAside or
  // Clear lets them go.
  if (setAside) {
    setAside_.push_back(std::move(statement));
    return;
  }
  ++traffic_.dropped;
  statement.reset();  // SOCI swallows a failure to DEALLOCATE
}

void StatementCache::ReleaseSetAside() {
  // The vector is moved out first, so LetGo works through a local list; with setAside false, none
  // is pushed back into setAside_.
  std::vector<std::unique_ptr<PreparedStatement>> statements = std::move(setAside_);
  setAside_.clear();
  for (auto& statement : statements) {
    LetGo(std::move(statement), false);
  }
}

void StatementCache::Clear() {
  // Set-aside statements go first. The index is then cleared before the list its iterators point
  // into is emptied.
  ReleaseSetAside();
  index_.clear();
  while (!order_.empty()) {
    std::unique_ptr<PreparedStatement> statement = std::move(order_.front().second);
    order_.pop_front();
    LetGo(std::move(statement), false);
  }
}

}  // namespace vx::db::detail
