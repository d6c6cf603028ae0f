#include "vxframework/db/ConnectTarget.h"

#include <algorithm>
#include <stdexcept>

namespace vx::db::detail {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) {
    return false;
  }
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
    if (c != prefix[i]) {
      return false;
    }
  }
  return true;
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  std::size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
  return text;
}

// libpq's single-quoted value syntax: backslash escapes quote and backslash.
std::string LibpqEscaped(const std::string& value) {
  return ReplaceAll(ReplaceAll(value, "\\", "\\\\"), "'", "\\'");
}

// ODBC attribute values in braces: a closing brace is doubled.
std::string OdbcBraced(const std::string& value) {
  return "{" + ReplaceAll(value, "}", "}}") + "}";
}

// SOCI's own connect-string parser (sqlite3, oracle) reads key=value pairs
// split at blanks, or key="value" with no way to escape a double quote.
std::string SociQuoted(const std::string& value, std::string_view what) {
  if (value.find('"') != std::string::npos) {
    throw std::runtime_error("The " + std::string(what) +
                             " cannot contain a double quote (\") with this database backend");
  }
  return "\"" + value + "\"";
}

void AddForm(std::vector<std::string>& forms, std::string form) {
  if (!form.empty() && std::find(forms.begin(), forms.end(), form) == forms.end()) {
    forms.push_back(std::move(form));
  }
}

// The scheme of a server value written as a URI ("mysql" of "mysql://h/db"),
// empty when the value does not start with one.
std::string UriScheme(std::string_view server) {
  const std::size_t end = server.find("://");
  if (end == std::string_view::npos || end == 0) {
    return {};
  }
  const std::string_view scheme = server.substr(0, end);
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (!letter(scheme.front())) {
    return {};
  }
  for (const char c : scheme) {
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') {
      return {};
    }
  }
  return std::string(scheme);
}

}  // namespace

const char* const kAcceptedServerForms =
    "postgresql://... ou postgres://... (PostgreSQL), sqlite:<arquivo> (SQLite), "
    "odbc:<cadeia de conexão> (ODBC), ou um identificador de conexão Oracle (nome TNS, "
    "host:porta/serviço, //host:porta/serviço, tcp://... ou tcps://..., (DESCRIPTION=...))";

Engine EngineOf(std::string_view server) {
  if (StartsWithNoCase(server, "sqlite:")) {
    return Engine::Sqlite;
  }
  if (StartsWithNoCase(server, "postgresql://") || StartsWithNoCase(server, "postgres://")) {
    return Engine::PostgreSql;
  }
  if (StartsWithNoCase(server, "odbc:")) {
    return Engine::Odbc;
  }
  return Engine::Oracle;
}

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

ConnectTarget MakeConnectTarget(const std::string& server, const std::string& user,
                                const std::string& password) {
  ConnectTarget target;
  target.engine = EngineOf(server);
  AddForm(target.secretForms, password);
  AddForm(target.secretForms, LibpqEscaped(password));
  AddForm(target.secretForms, PercentEncode(password));
  AddForm(target.secretForms, ReplaceAll(password, "}", "}}"));
  AddForm(target.secretForms, ReplaceAll(password, "'", "''"));

  switch (target.engine) {
    case Engine::Sqlite: {
      // The file path; user and password mean nothing to SQLite.
      target.backend = "sqlite3";
      const std::string path = server.substr(std::string_view("sqlite:").size());
      if (path.empty()) {
        throw std::runtime_error("No SQLite database file in the server value '" + server + "'");
      }
      target.connectString = "db=" + SociQuoted(path, "SQLite file path");
      target.file = path;
      break;
    }
    case Engine::PostgreSql: {
      // libpq takes a URI as the whole connect string. SOCI's postgresql
      // backend re-splits that string at blanks and at the first "=" and drops
      // double quotes before libpq sees it, so quoted key='value' pairs with
      // blanks do not survive, but a URI does: user and password go in as
      // percent-encoded query parameters (they override any in the URI), and
      // application_name makes sure there is an "=" to split at.
      target.backend = "postgresql";
      if (server.find_first_of(" \t\r\n\"") != std::string::npos) {
        throw std::runtime_error(
            "A PostgreSQL server value cannot contain blanks or double quotes: percent-encode "
            "them in the URI");
      }
      std::string uri = server;
      uri += uri.find('?') == std::string::npos ? '?' : '&';
      uri += "application_name=vxsrv5914";
      if (!user.empty()) {
        uri += "&user=" + PercentEncode(user);
      }
      if (!password.empty()) {
        uri += "&password=" + PercentEncode(password);
      }
      target.connectString = uri;
      break;
    }
    case Engine::Odbc: {
      target.backend = "odbc";
      std::string cs = server.substr(std::string_view("odbc:").size());
      if (!cs.empty() && cs.back() != ';') {
        cs += ';';
      }
      if (!user.empty()) {
        cs += "UID=" + OdbcBraced(user) + ";";
      }
      if (!password.empty()) {
        cs += "PWD=" + OdbcBraced(password) + ";";
      }
      target.connectString = cs;
      break;
    }
    case Engine::Oracle: {
      // Oracle's easy connect takes the protocols tcp:// and tcps://; no
      // connect identifier starts with another scheme, which would only end
      // in a confusing refusal from the Oracle client (or its absence).
      const std::string scheme = UriScheme(server);
      const auto is = [&](std::string_view name) {
        return scheme.size() == name.size() && StartsWithNoCase(scheme, name);
      };
      if (!scheme.empty() && !is("tcp") && !is("tcps")) {
        throw std::runtime_error("Esquema desconhecido no servidor do banco de dados: \"" + scheme +
                                 "://\". Formas aceitas: " + kAcceptedServerForms);
      }
      // charset 873 is AL32UTF8: text in memory is UTF-8 whatever NLS_LANG says.
      target.backend = "oracle";
      target.connectString = "service=" + SociQuoted(server, "Oracle server value") +
                             " user=" + SociQuoted(user, "user name") +
                             " password=" + SociQuoted(password, "password") +
                             " charset=873 ncharset=873";
      break;
    }
  }
  return target;
}

std::string MissingBackendHint(Engine engine) {
  switch (engine) {
    case Engine::Sqlite:
      return "install the package libsoci-sqlite3-4.0";
    case Engine::PostgreSql:
      return "install the package libsoci-postgresql4.0";
    case Engine::Odbc:
      return "install the package libsoci-odbc4.0 and the ODBC driver of the database";
    case Engine::Oracle:
      break;
  }
  return "install SOCI's oracle backend, libsoci_oracle.so.4.0, built against the Oracle client";
}

std::string ScrubSecrets(std::string message, const std::vector<std::string>& secrets) {
  std::vector<std::string> sorted = secrets;
  std::sort(sorted.begin(), sorted.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const auto& secret : sorted) {
    if (!secret.empty()) {
      message = ReplaceAll(std::move(message), secret, "***");
    }
  }
  return message;
}

}  // namespace vx::db::detail
