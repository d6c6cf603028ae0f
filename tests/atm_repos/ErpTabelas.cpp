/*
 * Helpers that build the ERP tables VXNFSAID and VXDOCELETRONICO in a test database, write and
 * read an invoice's five insurance columns, and insert AT&M log rows directly. Each helper opens
 * its own db::Query on the fixture's session and runs one statement. Seguro uses std::optional so
 * NULL columns stay distinct from empty texts or zero. ErroDoBanco runs a statement outside any
 * repository to capture the engine's raw message, which tests compare with a repository's prefixed
 * error. CriarLog must run before InserirLog, because the log repository's constructor creates the
 * log table.
 */
#include "ErpTabelas.h"

#include "atm/AtemLogRepository.h"
#include "vxframework/db/Field.h"

#include <ostream>

namespace vx::test {
namespace {

// Quotes present text and prints NULL for an empty optional, so a failure shows "" and NULL
// differently.
std::ostream& Mostrar(std::ostream& out, const std::optional<std::string>& valor) {
  return valor ? out << '"' << *valor << '"' : out << "NULL";
}

}  // namespace

// Adds the lines in order. comLinhas chooses Open, for statements that return rows, or ExecSQL. If
// nothing is thrown, it records a non-fatal failure and returns an empty string, so a caller
// comparing messages also fails.
std::string ErroDoBanco(db::Session& session, const std::vector<std::string>& linhas,
                        bool comLinhas) {
  db::Query query(session);
  for (const auto& linha : linhas) {
    query.SQL().Add(linha);
  }
  try {
    if (comLinhas) {
      query.Open();
    } else {
      query.ExecSQL();
    }
  } catch (const std::exception& e) {
    return e.what();
  }
  ADD_FAILURE() << "the statement did not fail";
  return {};
}

// Used by gtest to print a Seguro when EXPECT_EQ fails, and by tests streaming a read value after
// a check.
std::ostream& operator<<(std::ostream& out, const Seguro& seguro) {
  out << "{";
  Mostrar(out, seguro.numeroAverbacao) << ", ";
  Mostrar(out, seguro.numeroApolice) << ", ";
  Mostrar(out, seguro.cnpjSeguradora) << ", ";
  if (seguro.vlrAverbacao) {
    out << *seguro.vlrAverbacao;
  } else {
    out << "NULL";
  }
  out << ", ";
  return Mostrar(out, seguro.nomeSeguradora) << "}";
}

void ErpTest::CriarNfsaid() {
  // SQLite does not hold an amount to NUMERIC(18,2) as the other engines
  // do; the check refuses what they refuse.
  const std::string limiteValor = IsSqlite() ? " CHECK (ABS(VLRAVERBACAO) < 1e16)" : "";
  // NUMERIC(18,2) leaves 18 − 2 = 16 integer digits, so only magnitudes below 1e16 fit. The 1e20
  // amounts in the tests break both the type and the SQLite CHECK.
  Exec(
      "CREATE TABLE VXNFSAID(CODFILIAL VARCHAR(2), DTSAIDA TIMESTAMP, DTCANCEL TIMESTAMP, "
      "NUMNOTA NUMERIC(10), NUMCAR NUMERIC(10), NUMTRANSVENDA NUMERIC(10), "
      "FRETEDESPACHO VARCHAR(1), ESPECIE VARCHAR(2), SITUACAONFE NUMERIC(4), "
      "SITUACAOCTE NUMERIC(4), NUMEROAVERBACAO VARCHAR(100), NUMEROAPOLICE VARCHAR(100), "
      "CNPJSEGURADORA VARCHAR(20), VLRAVERBACAO NUMERIC(18,2)" +
      limiteValor + ", NOMESEGURADORA VARCHAR(200))");
}

// The XML columns are TEXT so documents of hundreds of thousands of characters fit.
void ErpTest::CriarDocEletronico() {
  Exec(
      "CREATE TABLE VXDOCELETRONICO(NUMTRANSACAO NUMERIC(10), MOVIMENTO VARCHAR(1), "
      "XMLNFE TEXT, XMLNFECANCELAMENTO TEXT, XMLCTE TEXT, XMLCTECANCELAMENTO TEXT)");
}

// ESPECIE 'NF' and SITUACAONFE 100 are always set. The insurance columns are left NULL, so a new
// invoice reads as Seguro{}.
void ErpTest::InserirNota(const std::string& codFilial, double numTransVenda, double numNota,
                          double numCar) {
  db::Query query(*session);
  query.SQL().Add(
      "INSERT INTO VXNFSAID(CODFILIAL, NUMTRANSVENDA, NUMNOTA, NUMCAR, ESPECIE, SITUACAONFE) "
      "VALUES(:CODFILIAL, :NUMTRANSVENDA, :NUMNOTA, :NUMCAR, 'NF', 100)");
  query.ParamByName("CODFILIAL").SetAsString(codFilial);
  query.ParamByName("NUMTRANSVENDA").SetAsFloat(numTransVenda);
  query.ParamByName("NUMNOTA").SetAsFloat(numNota);
  query.ParamByName("NUMCAR").SetAsFloat(numCar);
  query.ExecSQL();
}

// Updates every row with this number and does nothing when there is none. An empty optional clears
// its parameter so the column is written as NULL.
void ErpTest::DefinirSeguro(double numTransVenda, const Seguro& seguro) {
  db::Query query(*session);
  query.SQL().Add(
      "UPDATE VXNFSAID SET NUMEROAVERBACAO = :A, NUMEROAPOLICE = :B, CNPJSEGURADORA = :C, "
      "VLRAVERBACAO = :D, NOMESEGURADORA = :E WHERE NUMTRANSVENDA = :N");
  const auto texto = [&](const char* nome, const std::optional<std::string>& valor) {
    if (valor) {
      query.ParamByName(nome).SetAsString(*valor);
    } else {
      query.ParamByName(nome).Clear();
    }
  };
  texto("A", seguro.numeroAverbacao);
  texto("B", seguro.numeroApolice);
  texto("C", seguro.cnpjSeguradora);
  if (seguro.vlrAverbacao) {
    query.ParamByName("D").SetAsFloat(*seguro.vlrAverbacao);
  } else {
    query.ParamByName("D").Clear();
  }
  texto("E", seguro.nomeSeguradora);
  query.ParamByName("N").SetAsFloat(numTransVenda);
  query.ExecSQL();
}

// Throws unless exactly one row matches, so a missing or duplicated invoice fails the test instead
// of reading as all NULL.
Seguro ErpTest::LerSeguro(double numTransVenda) {
  db::Query query(*session);
  query.SQL().Add(
      "SELECT NUMEROAVERBACAO, NUMEROAPOLICE, CNPJSEGURADORA, VLRAVERBACAO, NOMESEGURADORA "
      "FROM VXNFSAID WHERE NUMTRANSVENDA = :N");
  query.ParamByName("N").SetAsFloat(numTransVenda);
  query.Open();
  if (query.RecordCount() != 1) {
    throw std::runtime_error("invoice " + db::FormatFloat(numTransVenda) + " has " +
                             std::to_string(query.RecordCount()) + " header rows");
  }
  const auto texto = [&](const char* nome) -> std::optional<std::string> {
    const db::Field campo = query.FieldByName(nome);
    if (campo.IsNull()) {
      return std::nullopt;
    }
    return campo.AsString();
  };
  Seguro seguro;
  seguro.numeroAverbacao = texto("NUMEROAVERBACAO");
  seguro.numeroApolice = texto("NUMEROAPOLICE");
  seguro.cnpjSeguradora = texto("CNPJSEGURADORA");
  if (!query.FieldByName("VLRAVERBACAO").IsNull()) {
    seguro.vlrAverbacao = query.FieldByName("VLRAVERBACAO").AsFloat();
  }
  seguro.nomeSeguradora = texto("NOMESEGURADORA");
  return seguro;
}

// Only the constructor's side effect is wanted: it creates the log table. The object itself is
// discarded.
void ErpTest::CriarLog() {
  TAtemLogRepository repositorio(*session);
}

// With an error code, the row is a refused answer with CODERROATEM and a description "Erro
// <code>". Without one, both parameters are left unset.
void ErpTest::InserirLog(const std::string& dtLog, const std::string& codFilial,
                         double numTransVenda, const std::optional<std::string>& codErro,
                         const std::string& xmlRetorno, const std::string& tipoEnvio) {
  db::Query query(*session);
  query.SQL().Add(
      "INSERT INTO VXINTEGRACAOATEMLOG(DTLOG, CODFILIAL, NUMTRANSVENDA, CODERROATEM, "
      "DESCRICAOERROATEM, TIPOENVIO, XMLRETORNO) "
      "VALUES(:DTLOG, :CODFILIAL, :NUMTRANSVENDA, :CODERRO, :DESCRICAO, :TIPOENVIO, :XML)");
  query.ParamByName("DTLOG").SetAsDateTime(DateTime::ParseIso(dtLog));
  query.ParamByName("CODFILIAL").SetAsString(codFilial);
  query.ParamByName("NUMTRANSVENDA").SetAsFloat(numTransVenda);
  if (codErro) {
    query.ParamByName("CODERRO").SetAsString(*codErro);
    query.ParamByName("DESCRICAO").SetAsString("Erro " + *codErro);
  }
  query.ParamByName("TIPOENVIO").SetAsString(tipoEnvio);
  query.ParamByName("XML").SetAsString(xmlRetorno);
  query.ExecSQL();
}

// The table name is put straight into the SQL text, so only fixed table names are passed.
long long ErpTest::Contar(const std::string& tabela) {
  db::Query query(*session);
  query.SQL().Add("SELECT COUNT(*) AS N FROM " + tabela);
  query.Open();
  return query.FieldByName("N").AsInteger();
}

}  // namespace vx::test
