// TVXFerramentas: sequential numbers, sequences, one-value queries and row
// locks, on the second session.

#include "vxframework/db/Query.h"
#include "vxframework/db/Savepoint.h"
#include "vxframework/db/Session.h"
#include "vxframework/platform/Text.h"
#include "vxframework/services/VXLinguas.h"
#include "vxframework/toolkit/VXFerramentas.h"
#include "vxframework/toolkit/VXFerramentasInterno.h"
#include "vxframework/toolkit/VXFerramentasSql.h"

#include <optional>
#include <stdexcept>

namespace vx::framework {
namespace ferramentas_sql {
namespace {

// Builds the expression that reads a NULL column as 1, with NVL on Oracle and COALESCE on other
// engines. For example, campo "PROXPED" gives "COALESCE(PROXPED,1)" on PostgreSQL.
std::string Nvl1(const db::Dialect& dialect, std::string_view campo) {
  return (dialect.IsOracle() ? "NVL(" : "COALESCE(") + std::string(campo) + ",1)";
}

// Matches the table name "DUAL" ignoring case and surrounding blanks, so that Consulta can drop
// the FROM line on engines other than Oracle.
bool EhDual(std::string_view tabela) {
  return SameIgnoringCase(TrimBlanks(tabela), "DUAL");
}

}  // namespace

// An empty filter adds nothing. A filter that already contains "WHERE" (searched case-sensitively)
// is kept as given, with a leading blank added if it has none. Any other filter is wrapped, so
// "CODEMP = 1" becomes " WHERE CODEMP = 1".
std::string FiltroProximo(std::string_view filtro) {
  if (filtro.empty()) {
    return {};
  }
  if (filtro.find("WHERE") != std::string_view::npos) {
    // The caller's own WHERE; a blank keeps it apart from the table's name
    // ("FROM VXCONSUMWHERE ..." is no statement).
    const bool separado = filtro.front() == ' ' || filtro.front() == '\t' ||
                          filtro.front() == '\n' || filtro.front() == '\r';
    return separado ? std::string(filtro) : " " + std::string(filtro);
  }
  return " WHERE " + std::string(filtro);
}

// The NVL expression is aliased with the column's own name. For example, PROXPED on VXCONSUM with
// no filter on PostgreSQL gives "SELECT COALESCE(PROXPED,1) PROXPED FROM VXCONSUM FOR UPDATE".
Linhas ProximoSelect(const db::Dialect& dialect, std::string_view campo, std::string_view tabela,
                     std::string_view filtro) {
  // SQLite has no row locks: its allocation holds the database's write lock.
  return {"SELECT " + Nvl1(dialect, campo) + " " + std::string(campo) + " FROM " +
          std::string(tabela) + FiltroProximo(filtro) + (dialect.IsSqlite() ? "" : " FOR UPDATE")};
}

// Uses the same filter as ProximoSelect, so the row it advances is the one that was read. NULL
// counts as 1: a NULL column that read as 1 becomes 1 + :INCREMENTO.
Linhas ProximoUpdate(const db::Dialect& dialect, std::string_view campo, std::string_view tabela,
                     std::string_view filtro) {
  return {"UPDATE " + std::string(tabela) + " SET " + std::string(campo) + " = " +
          Nvl1(dialect, campo) + " + :INCREMENTO" + FiltroProximo(filtro)};
}

// A filter is always prefixed with " WHERE " here, unlike FiltroProximo. Outside Oracle, a DUAL
// table leaves only "SELECT expression".
Linhas Consulta(const db::Dialect& dialect, std::string_view campo, std::string_view tabela,
                std::string_view filtro) {
  Linhas linhas = {"SELECT " + std::string(campo)};
  if (dialect.IsOracle() || !EhDual(tabela)) {
    linhas.push_back("  FROM " + std::string(tabela));
  }
  if (!filtro.empty()) {
    linhas.push_back(" WHERE " + std::string(filtro));
  }
  return linhas;
}

// NOWAIT makes a row held by another session fail at once instead of waiting. A blank where clause
// selects from the whole table. SQLite gets no lock clause.
Linhas BloquearRegistro(const db::Dialect& dialect, std::string_view tabela,
                        std::string_view where) {
  Linhas linhas = {"SELECT 1", "  FROM " + std::string(tabela)};
  if (!TrimBlanks(where).empty()) {
    linhas.push_back(" WHERE " + std::string(where));
  }
  if (!dialect.IsSqlite()) {
    linhas.push_back("   FOR UPDATE NOWAIT");
  }
  return linhas;
}

// On PostgreSQL the name is bound as :SEQUENCE_NAME and cast to regclass. On the other engines it
// is written into the text as name.NEXTVAL or name.CURRVAL and run from DUAL.
Linhas ValorSequence(const db::Dialect& dialect, std::string_view nome, bool proximo) {
  if (dialect.IsPostgreSql()) {
    return {std::string("SELECT ") + (proximo ? "nextval" : "currval") +
            "(CAST(:SEQUENCE_NAME AS regclass))"};
  }
  return Consulta(dialect, std::string(nome) + (proximo ? ".NEXTVAL" : ".CURRVAL"), "DUAL", {});
}

// Holds SQLite's sequences, one row per name with the last value handed out and the step. IF NOT
// EXISTS lets each allocation run it first.
std::string CriarTabelaSequenciasSqlite() {
  return "CREATE TABLE IF NOT EXISTS VXSEQUENCIAS (NOME VARCHAR(128) NOT NULL PRIMARY KEY, "
         "ULTIMOVALOR NUMERIC NOT NULL, INCREMENTO NUMERIC NOT NULL)";
}

// Advances by the row's own INCREMENTO. Zero rows affected means the name has no row.
Linhas AvancarSequenciaSqlite() {
  return {"UPDATE VXSEQUENCIAS", "   SET ULTIMOVALOR = ULTIMOVALOR + INCREMENTO",
          " WHERE NOME = :SEQUENCE_NAME"};
}

// Read after AvancarSequenciaSqlite in the same transaction, so the value returned is the one just
// reached.
Linhas LerSequenciaSqlite() {
  return {"SELECT ULTIMOVALOR", "  FROM VXSEQUENCIAS", " WHERE NOME = :SEQUENCE_NAME"};
}

}  // namespace ferramentas_sql

namespace {

const db::Value kNulo{};

// The first column of the first row, or NULL.
db::Value PrimeiroValor(const db::Query& query) {
  // Returns kNulo for an empty result or one without columns; otherwise it looks up the first
  // column by its name.
  if (query.IsEmpty() || query.Result().Columns().empty()) {
    return kNulo;
  }
  return query.FieldByName(query.Result().Columns().front().name).AsValue();
}

// Converts through a Float field, so db::Field's conversion rules decide how integers, text and
// NULL become a double.
double ComoNumero(const db::Value& valor) {
  const std::string nome = "VALOR";
  return db::Field(nome, db::FieldType::Float, valor).AsFloat();
}

}  // namespace

// Lists the suffix texts in the order VX_SUFIXOS_PROXIMO gives them, the same order that generates
// the ProximoXxx methods below. The list is built on the first call.
const std::vector<std::string>& SufixosProximo() {
  static const std::vector<std::string> sufixos = {
#define VX_TEXTO_SUFIXO(sufixo) #sufixo,
      VX_SUFIXOS_PROXIMO(VX_TEXTO_SUFIXO)
#undef VX_TEXTO_SUFIXO
  };
  return sufixos;
}

std::string TVXFerramentas::MensagemErroProximo(std::string_view tabela, std::string_view campo) {
  return "Não e possível gerar número sequencial para o campo: " + std::string(tabela) + "." +
         std::string(campo) + ".";
}

// Reads the current number under a row lock, writes number + increment, commits, and returns the
// number read. For example, a column holding 41 with increment 1 returns 41 and leaves 42. A zero
// increment is rejected, since it would hand out the same number twice.
double TVXFerramentas::Proximo(std::string_view psCampo, std::string_view psTabela,
                               double pdIncremeta, std::string_view psFiltro) {
  const std::string campo(TrimBlanks(psCampo));
  const std::string tabela(TrimBlanks(psTabela));
  if (campo.empty()) {
    throw std::runtime_error("Campo não informado!");
  }
  if (tabela.empty()) {
    throw std::runtime_error("Tabela não informada!");
  }
  if (pdIncremeta == 0) {
    throw std::runtime_error("Valor de incremento deve ser informado!");
  }
  // A second session that cannot connect fails with its own error.
  db::Session& sessao = GetSegundaSessao();
  // Every failure in here, including "no row", is replaced by the message naming tabela.campo. The
  // transaction's destructor has already rolled the session back by the time it is thrown.
  try {
    detail::TransacaoSegundaSessao transacao(sessao);
    db::Query leitura(sessao);
    detail::Preparar(leitura,
                     ferramentas_sql::ProximoSelect(sessao.dialect(), campo, tabela, psFiltro));
    leitura.Open();
    // No row matched the filter, so there is nothing to number.
    if (leitura.IsEmpty()) {
      throw std::runtime_error("no row");
    }
    const double numero = ComoNumero(PrimeiroValor(leitura));
    leitura.Close();
    db::Query gravacao(sessao);
    detail::Preparar(gravacao,
                     ferramentas_sql::ProximoUpdate(sessao.dialect(), campo, tabela, psFiltro));
    gravacao.ParamByName("INCREMENTO").SetAsFloat(pdIncremeta);
    gravacao.ExecSQL();
    // This commit ends the lock taken by the select, together with any locks BloquearRegistro left
    // open.
    transacao.Commit();
    return numero;
  } catch (const std::exception&) {
    throw std::runtime_error(MensagemErroProximo(tabela, campo));
  }
}

// Each suffix X defines ProximoX, which advances column PROXX of VXCONSUM with no filter.
#define VX_DEFINIR_PROXIMO(sufixo)                             \
  double TVXFerramentas::Proximo##sufixo(double pdIncremeta) { \
    return Proximo("PROX" #sufixo, "VXCONSUM", pdIncremeta);   \
  }
VX_SUFIXOS_PROXIMO(VX_DEFINIR_PROXIMO)
#undef VX_DEFINIR_PROXIMO

db::Value TVXFerramentas::SQLConsulta(std::string_view psCampo, std::string_view psTabela,
                                      std::string_view psFiltro) {
  // The filter is written into the text as given. NULL is returned when no row matches.
  db::Session& sessao = GetSegundaSessao();
  db::Query query(sessao);
  detail::Preparar(query, ferramentas_sql::Consulta(sessao.dialect(), psCampo, psTabela, psFiltro));
  detail::Abrir(query, sessao);
  return PrimeiroValor(query);
}

// Evaluates the expression without a table outside Oracle and FROM DUAL on Oracle, with the named
// texts bound.
db::Value TVXFerramentas::ConsultarDual(const std::string& expressao, const detail::Nomes& nomes) {
  db::Session& sessao = GetSegundaSessao();
  db::Query query(sessao);
  detail::Preparar(query, ferramentas_sql::Consulta(sessao.dialect(), expressao, "DUAL", {}),
                   nomes);
  detail::Abrir(query, sessao);
  return PrimeiroValor(query);
}

// The key is the trimmed, upper-cased name. The current value comes from fValoresSequencia, which
// only the last advance made through this object fills, not from the table.
db::Value TVXFerramentas::ValorSequenciaSqlite(std::string_view nome, bool proximo) {
  db::Session& sessao = GetSegundaSessao();
  const std::string chave = AsciiUpper(TrimBlanks(nome));
  if (!proximo) {
    const auto atual = fValoresSequencia.find(chave);
    if (atual == fValoresSequencia.end()) {
      throw std::runtime_error("A sequence " + chave + " ainda não foi lida nesta sessão");
    }
    return atual->second;
  }
  // The table is created first, so a name never created reaches the RowsAffected check instead of
  // failing on a missing table.
  ExecutarSQL(sessao, ferramentas_sql::CriarTabelaSequenciasSqlite());
  detail::TransacaoSegundaSessao transacao(sessao);
  db::Query avancar(sessao);
  detail::Preparar(avancar, ferramentas_sql::AvancarSequenciaSqlite(), {{"SEQUENCE_NAME", chave}});
  avancar.ExecSQL();
  // Throwing here leaves the transaction to the destructor, which rolls it back.
  if (avancar.RowsAffected() < 1) {
    throw std::runtime_error("A sequence " + chave + " não existe");
  }
  db::Query ler(sessao);
  detail::Preparar(ler, ferramentas_sql::LerSequenciaSqlite(), {{"SEQUENCE_NAME", chave}});
  ler.Open();
  const double valor = ComoNumero(PrimeiroValor(ler));
  transacao.Commit();
  // The cache is updated only after the commit has succeeded.
  fValoresSequencia[chave] = valor;
  return valor;
}

// SQLite goes through VXSEQUENCIAS. PostgreSQL binds the name, while Oracle has it written into
// the statement.
double TVXFerramentas::ProximoSequence(std::string_view psNomeSequence) {
  db::Session& sessao = GetSegundaSessao();
  if (sessao.dialect().IsSqlite()) {
    return ComoNumero(ValorSequenciaSqlite(psNomeSequence, true));
  }
  db::Query query(sessao);
  detail::Preparar(query, ferramentas_sql::ValorSequence(sessao.dialect(), psNomeSequence, true),
                   sessao.dialect().IsPostgreSql()
                       ? detail::Nomes{{"SEQUENCE_NAME", std::string(psNomeSequence)}}
                       : detail::Nomes{});
  detail::Abrir(query, sessao);
  return ComoNumero(PrimeiroValor(query));
}

// On SQLite this throws until ProximoSequence has advanced the same name through this object.
double TVXFerramentas::ValorAtualSequence(std::string_view psNomeSequence) {
  db::Session& sessao = GetSegundaSessao();
  if (sessao.dialect().IsSqlite()) {
    return ComoNumero(ValorSequenciaSqlite(psNomeSequence, false));
  }
  db::Query query(sessao);
  detail::Preparar(query, ferramentas_sql::ValorSequence(sessao.dialect(), psNomeSequence, false),
                   sessao.dialect().IsPostgreSql()
                       ? detail::Nomes{{"SEQUENCE_NAME", std::string(psNomeSequence)}}
                       : detail::Nomes{});
  detail::Abrir(query, sessao);
  return ComoNumero(PrimeiroValor(query));
}

// Returns true when a row matched; the row then stays locked until the second session's
// transaction ends. Returns false when no row matched or the lock failed, after warning the user.
// On SQLite it only tests that the row exists.
bool TVXFerramentas::BloquearRegistro(std::string_view pTabela, std::string_view pWhere) {
  db::Session& sessao = GetSegundaSessao();
  const bool travaLinhas = !sessao.dialect().IsSqlite();
  // The lock stays with the second session's transaction: one is started
  // when none is open, and kept while it holds a lock.
  const bool iniciada = travaLinhas && !sessao.InTransaction();
  try {
    if (iniciada) {
      sessao.StartTransaction();
    }
    // A failure undoes only itself: the locks taken before stay.
    std::optional<db::Savepoint> ponto;
    // The savepoint is taken only inside an already open transaction, so that a failure here need
    // not end the transaction holding earlier locks.
    if (travaLinhas && !iniciada) {
      ponto.emplace(sessao);
    }
    db::Query query(sessao);
    detail::Preparar(query, ferramentas_sql::BloquearRegistro(sessao.dialect(), pTabela, pWhere));
    query.Open();
    const bool encontrado = !query.IsEmpty();
    query.Close();
    if (ponto) {
      ponto->Release();
    }
    // A transaction started here that locked nothing is committed at once.
    if (iniciada && !encontrado) {
      sessao.Commit();  // nothing is locked: nothing to keep open
    }
    return encontrado;
  } catch (const std::exception&) {
    if (iniciada) {
      try {
        sessao.Rollback();
      } catch (...) {
        // The user is told about the lock; the session is rolled back anyway.
      }
    }
    VXLinguas().Atencao(
        "O registro da tabela [%s] encontra-se bloqueado.\rAguarde alguns instantes e tente "
        "novamente.",
        {std::string(pTabela)});
    return false;
  }
}

}  // namespace vx::framework
