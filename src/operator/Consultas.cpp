#include "operator/Consultas.h"

#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"

#include <stdexcept>

namespace vx::operador {

namespace {

void Adicionar(db::Query& q, const std::vector<std::string>& linhas) {
  for (const auto& linha : linhas) {
    q.SQL().Add(linha);
  }
}

}  // namespace

std::vector<std::string> TConsultas::SqlAgora(const db::Dialect& dialect) {
  if (dialect.IsOracle()) {
    return {"SELECT SYSDATE AS AGORA", "  FROM DUAL"};
  }
  return {"SELECT " + dialect.CurrentDateTime() + " AS AGORA"};
}

std::vector<std::string> TConsultas::SqlContarLog() {
  return {
      "SELECT COUNT(*) AS TOTAL",
      "      ,SUM(CASE WHEN CODERROATEM IS NULL THEN 1 ELSE 0 END) AS AVERBADOS",
      "  FROM VXINTEGRACAOATEMLOG",
      " WHERE DTLOG >= :INICIO",
      "   AND DTLOG < :FIM",
  };
}

std::vector<std::string> TConsultas::SqlUltimaRecusa() {
  return {
      "SELECT DTLOG",
      "      ,NUMTRANSVENDA",
      "      ,CODFILIAL",
      "      ,TIPOENVIO",
      "      ,CODERROATEM",
      "      ,DESCRICAOERROATEM",
      "  FROM VXINTEGRACAOATEMLOG",
      " WHERE CODERROATEM IS NOT NULL",
      "   AND DTLOG = (SELECT MAX(DTLOG) FROM VXINTEGRACAOATEMLOG WHERE CODERROATEM IS NOT NULL)",
  };
}

std::vector<std::string> TConsultas::SqlLogDaTransacao() {
  return {
      "SELECT DTLOG",         "      ,CODFILIAL",           "      ,NUMTRANSVENDA",
      "      ,TIPOENVIO",     "      ,CODERROATEM",         "      ,DESCRICAOERROATEM",
      "      ,XMLRETORNO",    "  FROM VXINTEGRACAOATEMLOG", " WHERE NUMTRANSVENDA = :NUMTRANSVENDA",
      " ORDER BY DTLOG DESC",
  };
}

std::vector<std::string> TConsultas::SqlSeguro() {
  return {
      "SELECT NUMTRANSVENDA",
      "      ,NUMNOTA",
      "      ,ESPECIE",
      "      ,CODFILIAL",
      "      ,NUMEROAVERBACAO",
      "      ,NUMEROAPOLICE",
      "      ,CNPJSEGURADORA",
      "      ,VLRAVERBACAO",
      "      ,NOMESEGURADORA",
      "  FROM VXNFSAID",
      " WHERE NUMTRANSVENDA = :NUMTRANSVENDA",
  };
}

DateTime TConsultas::Agora() {
  db::Query q(fsessao);
  Adicionar(q, SqlAgora(fsessao.dialect()));
  q.Open();
  if (q.IsEmpty()) {
    throw std::runtime_error("the database gave no current time");
  }
  return q.FieldByName("AGORA").AsDateTime();
}

TConsultas::Contagem TConsultas::ContarLog(const DateTime& inicio, const DateTime& fim) {
  db::Query q(fsessao);
  Adicionar(q, SqlContarLog());
  q.ParamByName("INICIO").SetAsDateTime(inicio);
  q.ParamByName("FIM").SetAsDateTime(fim);
  q.Open();
  Contagem contagem;
  if (!q.IsEmpty()) {
    contagem.total = q.FieldByName("TOTAL").AsInteger();
    contagem.averbados = q.FieldByName("AVERBADOS").AsInteger();
  }
  return contagem;
}

std::unique_ptr<db::MemTable> TConsultas::UltimaRecusa() {
  db::Query q(fsessao);
  Adicionar(q, SqlUltimaRecusa());
  q.Open();
  return q.ToMemTable();
}

std::unique_ptr<db::MemTable> TConsultas::LogDaTransacao(double numTransVenda) {
  db::Query q(fsessao);
  Adicionar(q, SqlLogDaTransacao());
  q.ParamByName("NUMTRANSVENDA").SetAsFloat(numTransVenda);
  q.Open();
  return q.ToMemTable();
}

std::unique_ptr<db::MemTable> TConsultas::Seguro(double numTransVenda) {
  db::Query q(fsessao);
  Adicionar(q, SqlSeguro());
  q.ParamByName("NUMTRANSVENDA").SetAsFloat(numTransVenda);
  q.Open();
  return q.ToMemTable();
}

}  // namespace vx::operador
