#include "CatalogoTeste.h"

#include "vxframework/db/Query.h"

#include <algorithm>
#include <cctype>

namespace vx::test {
namespace {

// Works on its own copy of the text. Each char goes through unsigned char so that bytes above 127
// reach std::toupper as non-negative values, which its contract requires.
std::string Maiusculas(std::string texto) {
  std::transform(texto.begin(), texto.end(), texto.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return texto;
}

}  // namespace

// Nothing is read back, and any error raised by ExecSQL reaches the caller.
void Executar(db::Session& session, const std::string& sql) {
  db::Query query(session);
  query.SQL().Add(sql);
  query.ExecSQL();
}

// Looks up the first column by the name Columns() reports, so callers can pass any SELECT without
// agreeing on an alias. An empty result gives an empty vector.
std::vector<std::string> Textos(db::Session& session, const std::string& sql) {
  db::Query query(session);
  query.SQL().Add(sql);
  query.Open();
  std::vector<std::string> textos;
  for (query.First(); !query.Eof(); query.Next()) {
    textos.push_back(query.Result().FieldByName(query.Result().Columns().at(0).name).AsString());
  }
  return textos;
}

// PostgreSQL reports unquoted names in lower case, while SQLite keeps them as written.
// Upper-casing before the sort gives both engines the same list, e.g. vxintegracaoatemlog becomes
// VXINTEGRACAOATEMLOG.
std::vector<std::string> Tabelas(db::Session& session) {
  std::vector<std::string> nomes =
      session.dialect().IsPostgreSql()
          ? Textos(session,
                   "SELECT table_name FROM information_schema.tables WHERE table_schema = "
                   "current_schema() AND table_type = 'BASE TABLE'")
          : Textos(session,
                   "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                   "'sqlite_%'");
  for (auto& nome : nomes) {
    nome = Maiusculas(nome);
  }
  std::sort(nomes.begin(), nomes.end());
  return nomes;
}

std::map<std::string, std::string> Indices(db::Session& session) {
  std::map<std::string, std::string> indices;
  db::Query query(session);
  if (session.dialect().IsPostgreSql()) {
    query.SQL().Add(
        "SELECT indexname, tablename, indexdef FROM pg_indexes WHERE schemaname = "
        "current_schema()");
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) {
      const std::string def = query.FieldByName("indexdef").AsString();
      // pg_indexes only gives the CREATE INDEX text, so the column list is cut from between the
      // last '(' and the last ')' and its spaces are removed. For example, "CREATE UNIQUE INDEX
      // x_pk ON s.x USING btree (id, b)" yields "id,b", which becomes "X(ID,B) UNIQUE".
      const auto abre = def.rfind('(');
      std::string colunas = def.substr(abre + 1, def.rfind(')') - abre - 1);
      colunas.erase(std::remove(colunas.begin(), colunas.end(), ' '), colunas.end());
      std::string descricao =
          Maiusculas(query.FieldByName("tablename").AsString() + "(" + colunas + ")");
      // rfind with position 0 is a prefix test: it returns 0 only when def starts with the text.
      if (def.rfind("CREATE UNIQUE INDEX", 0) == 0) {
        descricao += " UNIQUE";
      }
      indices[Maiusculas(query.FieldByName("indexname").AsString())] = descricao;
    }
    return indices;
  }
  query.SQL().Add(
      "SELECT m.name AS nome, m.tbl_name AS tabela, l.\"unique\" AS unico FROM sqlite_master m "
      "JOIN pragma_index_list(m.tbl_name) l ON l.name = m.name WHERE m.type = 'index'");
  query.Open();
  for (query.First(); !query.Eof(); query.Next()) {
    const std::string nome = query.FieldByName("nome").AsString();
    // One extra query per index reads its columns in key order (seqno). The separator is added
    // only after the first name, so three columns give "A,B,C".
    db::Query colunas(session);
    colunas.SQL().Add("SELECT name FROM pragma_index_info(:NOME) ORDER BY seqno");
    colunas.ParamByName("NOME").SetAsString(nome);
    colunas.Open();
    std::string lista;
    for (colunas.First(); !colunas.Eof(); colunas.Next()) {
      lista += (lista.empty() ? "" : ",") + colunas.FieldByName("name").AsString();
    }
    std::string descricao = Maiusculas(query.FieldByName("tabela").AsString() + "(" + lista + ")");
    if (query.FieldByName("unico").AsInteger() == 1) {
      descricao += " UNIQUE";
    }
    indices[Maiusculas(nome)] = descricao;
  }
  return indices;
}

std::vector<std::string> ChavesPrimarias(db::Session& session, const std::string& tabela) {
  // SQLite has no named primary-key constraints in its catalog, so the result there is always
  // empty.
  if (!session.dialect().IsPostgreSql()) {
    return {};
  }
  db::Query query(session);
  query.SQL().Add(
      "SELECT c.conname FROM pg_catalog.pg_constraint c JOIN pg_catalog.pg_class t ON t.oid = "
      "c.conrelid JOIN pg_catalog.pg_namespace n ON n.oid = t.relnamespace WHERE n.nspname = "
      "current_schema() AND c.contype = 'p' AND t.relname = LOWER(:TABELA)");
  query.ParamByName("TABELA").SetAsString(tabela);
  query.Open();
  std::vector<std::string> nomes;
  for (query.First(); !query.Eof(); query.Next()) {
    nomes.push_back(Maiusculas(query.FieldByName("conname").AsString()));
  }
  return nomes;
}

// attnum > 0 skips system columns, and attisdropped skips columns removed by DROP COLUMN, which
// stay in pg_attribute. Ordering by attnum or cid keeps declaration order, so layouts compare
// position by position.
std::vector<ColunaCatalogo> Colunas(db::Session& session, const std::string& tabela) {
  db::Query query(session);
  if (session.dialect().IsPostgreSql()) {
    query.SQL().Add(
        "SELECT a.attname AS nome, format_type(a.atttypid, a.atttypmod) AS tipo, "
        "CASE WHEN a.attnotnull THEN 1 ELSE 0 END AS naonulo FROM pg_catalog.pg_attribute a "
        "JOIN pg_catalog.pg_class t ON t.oid = a.attrelid JOIN pg_catalog.pg_namespace n ON "
        "n.oid = t.relnamespace WHERE n.nspname = current_schema() AND t.relname = "
        "LOWER(:TABELA) AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum");
  } else {
    query.SQL().Add(
        "SELECT name AS nome, type AS tipo, \"notnull\" AS naonulo FROM pragma_table_info(:TABELA) "
        "ORDER BY cid");
  }
  query.ParamByName("TABELA").SetAsString(tabela);
  query.Open();
  std::vector<ColunaCatalogo> colunas;
  for (query.First(); !query.Eof(); query.Next()) {
    // The PostgreSQL type is kept as format_type writes it, e.g. "character varying(100)"; the
    // SQLite declared type is upper-cased.
    colunas.push_back({Maiusculas(query.FieldByName("nome").AsString()),
                       session.dialect().IsPostgreSql()
                           ? query.FieldByName("tipo").AsString()
                           : Maiusculas(query.FieldByName("tipo").AsString()),
                       query.FieldByName("naonulo").AsInteger() == 1});
  }
  return colunas;
}

std::string Retrato(db::Session& session) {
  std::string retrato;
  // An identity changes when an object is recreated: a PostgreSQL relation gets a new oid, and a
  // SQLite object gets a new rootpage or sql text. COALESCE stops a NULL sql value from turning
  // the whole concatenated line into NULL.
  const auto identidades =
      session.dialect().IsPostgreSql()
          ? Textos(session,
                   "SELECT c.relname || ':' || c.relkind::text || ':' || c.oid::text FROM "
                   "pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = "
                   "c.relnamespace WHERE n.nspname = current_schema() ORDER BY c.relname")
          : Textos(session,
                   "SELECT name || ':' || type || ':' || rootpage || ':' || COALESCE(sql, '') "
                   "FROM sqlite_master ORDER BY name");
  for (const auto& identidade : identidades) {
    retrato += identidade + "\n";
  }
  // Order is fixed: identities sorted by name, then indexes in map order, then columns table by
  // table in sorted order. The same catalog therefore always yields the same text.
  for (const auto& [nome, descricao] : Indices(session)) {
    retrato += nome + "=" + descricao + "\n";
  }
  for (const auto& tabela : Tabelas(session)) {
    for (const auto& coluna : Colunas(session, tabela)) {
      retrato +=
          tabela + "." + coluna.nome + " " + coluna.tipo + (coluna.naoNulo ? " NN" : "") + "\n";
    }
  }
  return retrato;
}

}  // namespace vx::test
