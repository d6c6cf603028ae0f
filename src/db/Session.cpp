#include "db/Session.h"

#include "db/ConnectTarget.h"

#include <soci/soci.h>

#include <stdexcept>

namespace vx::db {
namespace {

constexpr const char* kSavepoint = "vx_statement";

std::string TrimEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

}  // namespace

Session::Session() = default;

Session::~Session() {
  try {
    Disconnect();
  } catch (...) {
    // Closing is best effort when the session is destroyed.
  }
}

void Session::Connect(const std::string& server, const std::string& user,
                      const std::string& password) {
  Disconnect();
  server_ = server;
  user_ = user;
  password_ = password;
  secretForms_ = {password};
  dialect_ = Dialect::FromServer(server);

  const detail::ConnectTarget target = [&] {
    try {
      return detail::MakeConnectTarget(server, user, password);
    } catch (const std::exception& e) {
      throw std::runtime_error(Scrub(e.what()));
    }
  }();
  secretForms_ = target.secretForms;

  std::unique_ptr<soci::connection_parameters> params;
  try {
    params = std::make_unique<soci::connection_parameters>(target.backend, target.connectString);
  } catch (const std::exception& e) {
    throw std::runtime_error("The database backend '" + target.backend + "' cannot be loaded (" +
                             Scrub(TrimEnd(e.what())) +
                             "): " + detail::MissingBackendHint(target.engine));
  }
  if (target.engine == detail::Engine::Odbc) {
    params->set_option("odbc.driver_complete", "0");  // SQL_DRIVER_NOPROMPT: never a dialog
  }

  try {
    auto native = std::make_unique<soci::session>(*params);
    if (target.engine == detail::Engine::Sqlite) {
      *native << "PRAGMA busy_timeout = 5000";
      *native << "PRAGMA foreign_keys = OFF";
    }
    native_ = std::move(native);
  } catch (const soci::soci_error& e) {
    throw std::runtime_error(Scrub(TrimEnd(e.get_error_message())));
  } catch (const std::exception& e) {
    throw std::runtime_error(Scrub(TrimEnd(e.what())));
  }
  // SOCI's oracle backend leaves every statement in an open transaction.
  commitEachStatement_ = target.engine == detail::Engine::Oracle;
  inTransaction_ = false;
  savepointOpen_ = false;
}

void Session::Disconnect() {
  if (!native_) {
    return;
  }
  std::unique_ptr<soci::session> native = std::move(native_);
  const bool wasInTransaction = inTransaction_;
  inTransaction_ = false;
  savepointOpen_ = false;
  if (wasInTransaction) {
    try {
      native->rollback();  // uncommitted work is never kept by a disconnect
    } catch (...) {
      // The connection goes away anyway, and with it the transaction.
    }
  }
  native->close();
}

bool Session::Connected() const {
  return native_ != nullptr;
}

void Session::StartTransaction() {
  soci::session& native = Native();
  if (inTransaction_) {
    throw std::runtime_error("A transaction is already active on this session");
  }
  try {
    if (commitEachStatement_) {
      native.commit();  // nothing pending may join the new transaction
    } else {
      native.begin();
    }
  } catch (const soci::soci_error& e) {
    throw std::runtime_error(Scrub(TrimEnd(e.get_error_message())));
  }
  inTransaction_ = true;
  savepointOpen_ = false;
}

void Session::Commit() {
  if (!inTransaction_) {
    return;
  }
  inTransaction_ = false;
  savepointOpen_ = false;
  try {
    Native().commit();
  } catch (const soci::soci_error& e) {
    throw std::runtime_error(Scrub(TrimEnd(e.get_error_message())));
  }
}

void Session::Rollback() {
  if (!inTransaction_) {
    return;
  }
  inTransaction_ = false;
  savepointOpen_ = false;
  try {
    Native().rollback();
  } catch (const soci::soci_error& e) {
    throw std::runtime_error(Scrub(TrimEnd(e.get_error_message())));
  }
}

std::unique_ptr<Session> Session::OpenSibling() const {
  if (server_.empty()) {
    throw std::runtime_error("Not connected to the database");
  }
  auto sibling = std::make_unique<Session>();
  sibling->Connect(server_, user_, password_);
  return sibling;
}

soci::session& Session::Native() {
  if (!native_) {
    throw std::runtime_error("Not connected to the database");
  }
  return *native_;
}

void Session::BeforeStatement() {
  if (inTransaction_ && dialect_.IsPostgreSql() && !savepointOpen_) {
    Native() << "SAVEPOINT " << kSavepoint;
    savepointOpen_ = true;
  }
}

void Session::AfterStatement() {
  if (savepointOpen_) {
    savepointOpen_ = false;
    Native() << "RELEASE SAVEPOINT " << kSavepoint;
  }
  if (!inTransaction_ && commitEachStatement_ && native_) {
    native_->commit();
  }
}

void Session::StatementFailed() {
  if (!native_) {
    return;
  }
  try {
    if (savepointOpen_) {
      savepointOpen_ = false;
      *native_ << "ROLLBACK TO SAVEPOINT " << kSavepoint;
    } else if (!inTransaction_ && commitEachStatement_) {
      native_->rollback();
    }
  } catch (...) {
    // The statement's own error is what the caller gets.
  }
}

std::string Session::Scrub(std::string message) const {
  return detail::ScrubSecrets(std::move(message), secretForms_);
}

}  // namespace vx::db
