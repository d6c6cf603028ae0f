// The statements as Oracle receives them, line for line, and what the other
// engines get in their place.

#include "atm/AtemLogRepository.h"
#include "atm/AtemSeguraRepository.h"
#include "atm/DocumentoEletronicoRepository.h"
#include "atm/NotaFiscalDeSaidaRepository.h"
#include "vxframework/db/Dialect.h"
#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vx {
namespace {

// Splits at each '\n' and keeps every piece, blanks included, so an expected text must match the
// generated lines character for character, trailing spaces too. The last piece is taken when find
// returns npos, since substr(inicio, npos - inicio) runs to the end: "a\nb" gives {"a","b"}, "a\n"
// gives {"a",""} and "" gives {""}.
std::vector<std::string> Linhas(const std::string& texto) {
  std::vector<std::string> linhas;
  std::size_t inicio = 0;
  while (true) {
    const std::size_t fim = texto.find('\n', inicio);
    linhas.push_back(texto.substr(inicio, fim - inicio));
    if (fim == std::string::npos) {
      return linhas;
    }
    inicio = fim + 1;
  }
}

// One dialect per engine, shared by every test below and passed to the repository methods that
// write engine-specific SQL.
const db::Dialect kOracle(db::Dialect::Kind::Oracle);
const db::Dialect kPostgreSql(db::Dialect::Kind::PostgreSql);
const db::Dialect kSqlite(db::Dialect::Kind::Sqlite);

// Statements are only built here; an unconnected session is enough.
class TextosTest : public ::testing::Test {
 protected:
  db::Session semConexao;

  // Reads the value bound to parameter nome and checks that it holds type T, naming the parameter
  // in any failure. On a wrong type it returns T{} instead of calling std::get, which would throw
  // bad_variant_access and end the test, so the caller's EXPECT_EQ still reports the mismatch.
  template <class T>
  T Valor(db::Query& query, const char* nome) {
    const db::Value& valor = query.ParamByName(nome).AsValue();
    EXPECT_TRUE(std::holds_alternative<T>(valor)) << nome;
    return std::holds_alternative<T>(valor) ? std::get<T>(valor) : T{};
  }
};

TEST_F(TextosTest, InvoiceHeaderLookup) {
  const auto oracle = Linhas(R"SQL(SELECT S.CODFILIAL
      ,S.DTSAIDA
      ,S.DTCANCEL
      ,S.NUMNOTA
      ,S.NUMCAR
      ,S.NUMTRANSVENDA
      ,NVL(S.FRETEDESPACHO,'C') FRETEDESPACHO
      ,S.ESPECIE
      ,S.SITUACAONFE
      ,S.SITUACAOCTE
  FROM VXNFSAID S
 WHERE S.NUMTRANSVENDA = :NUMTRANSVENDA)SQL");
  EXPECT_EQ(TNotaFiscalDeSaidaRepository::SqlBuscar(kOracle), oracle);
  // The other engines get the Oracle text with only index 6 replaced, the NVL line, since
  // PostgreSQL and SQLite write the same default with COALESCE.
  auto outro = oracle;
  outro[6] = "      ,COALESCE(S.FRETEDESPACHO,'C') FRETEDESPACHO";
  EXPECT_EQ(TNotaFiscalDeSaidaRepository::SqlBuscar(kPostgreSql), outro);
  EXPECT_EQ(TNotaFiscalDeSaidaRepository::SqlBuscar(kSqlite), outro);
}

TEST_F(TextosTest, ElectronicDocumentLookup) {
  // Takes no dialect: every engine receives this one text.
  EXPECT_EQ(TDocumentoEletronicoRepository::SqlBuscar(),
            Linhas(R"SQL(SELECT NUMTRANSACAO AS NUMTRANSVENDA
      ,XMLNFE
      ,XMLNFECANCELAMENTO
      ,XMLCTE
      ,XMLCTECANCELAMENTO
  FROM VXDOCELETRONICO
 WHERE MOVIMENTO = 'S'
   AND NUMTRANSACAO = :NUMTRANSACAO)SQL"));
}

TEST_F(TextosTest, LogInsertWithAndWithoutErrorCode) {
  // A code of only blanks counts as no error: with "  " the insert below lists neither CODERROATEM
  // nor DESCRICAOERROATEM, so the description "ignorada" is left out with it.
  TAtemLogModel log;
  log.SetTipoEnvio("AVERBARNFE");
  log.SetXmlRetorno("<xml/>");
  log.SetNumTransVenda(42);
  log.SetCodFilial("01");
  log.SetCodErroAtem("  ");
  log.SetDescricaoErroAtem("ignorada");
  db::Query aceito(semConexao);
  TAtemLogRepository::MontarSalvar(aceito, kOracle, log);
  EXPECT_EQ(aceito.SQL().Lines(), Linhas(R"SQL(INSERT INTO VXINTEGRACAOATEMLOG(DTLOG
   ,TIPOENVIO 
   ,XMLRETORNO 
   ,NUMTRANSVENDA 
   ,CODFILIAL 
) 
VALUES(SYSDATE 
   ,:TIPOENVIO 
   ,:XMLRETORNO 
   ,:NUMTRANSVENDA 
   ,:CODFILIAL 
   ))SQL"));
  // Numeric parameters come back as double, so the transaction number 42 is read with
  // Valor<double>.
  EXPECT_EQ(Valor<double>(aceito, "NUMTRANSVENDA"), 42);
  EXPECT_EQ(Valor<std::string>(aceito, "CODFILIAL"), "01");
  EXPECT_EQ(Valor<std::string>(aceito, "TIPOENVIO"), "AVERBARNFE");
  EXPECT_EQ(Valor<std::string>(aceito, "XMLRETORNO"), "<xml/>");

  // " E1" is not blank, so both error columns and their parameters join the insert, after
  // XMLRETORNO and before NUMTRANSVENDA.
  log.SetCodErroAtem(" E1");
  log.SetDescricaoErroAtem("Recusado");
  db::Query recusado(semConexao);
  TAtemLogRepository::MontarSalvar(recusado, kOracle, log);
  const auto comErro = Linhas(R"SQL(INSERT INTO VXINTEGRACAOATEMLOG(DTLOG
   ,TIPOENVIO 
   ,XMLRETORNO 
   ,CODERROATEM 
   ,DESCRICAOERROATEM 
   ,NUMTRANSVENDA 
   ,CODFILIAL 
) 
VALUES(SYSDATE 
   ,:TIPOENVIO 
   ,:XMLRETORNO 
   ,:CODERROATEM 
   ,:DESCRICAOERROATEM 
   ,:NUMTRANSVENDA 
   ,:CODFILIAL 
   ))SQL");
  EXPECT_EQ(recusado.SQL().Lines(), comErro);
  EXPECT_EQ(Valor<std::string>(recusado, "CODERROATEM"), " E1");  // untrimmed
  EXPECT_EQ(Valor<std::string>(recusado, "DESCRICAOERROATEM"), "Recusado");

  // Elsewhere only the database's clock differs.
  for (const db::Dialect& outro : {kPostgreSql, kSqlite}) {
    db::Query query(semConexao);
    TAtemLogRepository::MontarSalvar(query, outro, log);
    auto esperado = comErro;
    // Index 8 is "VALUES(SYSDATE ": the engine's CurrentDateTime takes SYSDATE's place there and
    // the trailing blank stays, e.g. "VALUES(LOCALTIMESTAMP(0) " on PostgreSQL.
    esperado[8] = "VALUES(" + outro.CurrentDateTime() + " ";
    EXPECT_EQ(query.SQL().Lines(), esperado) << outro.Name();
  }
}

TEST_F(TextosTest, LogLookups) {
  const auto porNumero = Linhas(R"SQL(SELECT DTLOG
      ,CODFILIAL 
      ,NUMTRANSVENDA 
      ,NVL(CODERROATEM,'NULL') AS CODERROATEM
      ,DESCRICAOERROATEM 
      ,TIPOENVIO 
      ,XMLRETORNO 
  FROM VXINTEGRACAOATEMLOG
 WHERE NUMTRANSVENDA = :NUMTRANSVENDA)SQL");
  db::Query numero(semConexao);
  // With only the transaction number, Oracle wraps the error code as NVL(CODERROATEM,'NULL'), so a
  // row without an error reads as the text 'NULL' rather than a database null.
  TAtemLogRepository::MontarBuscar(numero, kOracle, 77, std::nullopt, std::nullopt);
  EXPECT_EQ(numero.SQL().Lines(), porNumero);
  EXPECT_EQ(Valor<double>(numero, "NUMTRANSVENDA"), 77);

  // Passing a send type drops the NVL from index 3, leaving the bare column with a trailing blank,
  // and appends the TIPOENVIO condition as a last line.
  auto porTipo = porNumero;
  porTipo[3] = "      ,CODERROATEM ";
  porTipo.push_back("   AND TIPOENVIO = :TIPOENVIO");
  db::Query tipo(semConexao);
  TAtemLogRepository::MontarBuscar(tipo, kOracle, 77, "AVERBARCTE", std::nullopt);
  EXPECT_EQ(tipo.SQL().Lines(), porTipo);
  EXPECT_EQ(Valor<std::string>(tipo, "TIPOENVIO"), "AVERBARCTE");

  // The last argument adds one more line after the type condition: true asks for rows with no
  // error code, false for rows with one.
  for (const bool nulo : {true, false}) {
    auto esperado = porTipo;
    esperado.push_back(nulo ? "   AND CODERROATEM IS NULL " : "   AND CODERROATEM IS NOT NULL ");
    db::Query query(semConexao);
    TAtemLogRepository::MontarBuscar(query, kOracle, 77, "AVERBARCTE", nulo);
    EXPECT_EQ(query.SQL().Lines(), esperado);
  }

  // On PostgreSQL and SQLite only the NVL line differs, written with COALESCE; once a type is
  // given the bare column remains and the text equals Oracle's porTipo exactly.
  for (const db::Dialect& outro : {kPostgreSql, kSqlite}) {
    auto esperado = porNumero;
    esperado[3] = "      ,COALESCE(CODERROATEM,'NULL') AS CODERROATEM";
    db::Query query(semConexao);
    TAtemLogRepository::MontarBuscar(query, outro, 77, std::nullopt, std::nullopt);
    EXPECT_EQ(query.SQL().Lines(), esperado) << outro.Name();
    db::Query porTipoOutro(semConexao);
    TAtemLogRepository::MontarBuscar(porTipoOutro, outro, 77, "AVERBARCTE", std::nullopt);
    EXPECT_EQ(porTipoOutro.SQL().Lines(), porTipo) << outro.Name();
  }
}

TEST_F(TextosTest, LogListings) {
  db::Query todos(semConexao);
  TAtemLogRepository::MontarListar(todos);
  // Without filters the listing reads the log table alone and ends in WHERE 1=1, a condition every
  // row meets.
  EXPECT_EQ(todos.SQL().Lines(), Linhas(R"SQL(SELECT DTLOG
      ,TIPOENVIO 
      ,XMLRETORNO 
      ,CODERROATEM 
      ,DESCRICAOERROATEM 
      ,NUMTRANSVENDA 
      ,CODFILIAL 
  FROM VXINTEGRACAOATEMLOG
 WHERE 1=1)SQL"));

  // With a filter model the listing joins each log row to its invoice by branch and transaction
  // number and adds S.NUMNOTA; each case below expects this prefix followed by its own AND lines
  // in this order.
  const auto inicio = Linhas(R"SQL(SELECT L.DTLOG
      ,L.CODFILIAL 
      ,L.NUMTRANSVENDA 
      ,L.CODERROATEM 
      ,L.DESCRICAOERROATEM 
      ,L.TIPOENVIO 
      ,L.XMLRETORNO 
      ,S.NUMNOTA 
  FROM VXINTEGRACAOATEMLOG L, VXNFSAID S
 WHERE L.CODFILIAL = S.CODFILIAL AND L.NUMTRANSVENDA = S.NUMTRANSVENDA)SQL");

  struct Caso {
    const char* nome;
    TAtemLogFiltrosModel filtros;
    std::vector<std::string> acrescimos;
  };
  // The filter models read the current day from this fixed clock, 2024-03-15 12:00; for tudo,
  // which sets no final date, DTLOGFINAL ends up bound to 23:59:59 of that day.
  const ManualClock relogio(DateTime{2024, 3, 15, 12, 0, 0});
  // Untouched, the model still yields the car-number and log-date ranges, so those two clauses
  // apply from the start while the other filters add nothing.
  TAtemLogFiltrosModel novo(relogio);
  // None of these settings adds a clause: a negative initial car number, a final log date before
  // the clock's day, branch "99" and log type 7 leave the prefix as it is.
  TAtemLogFiltrosModel nada(relogio);
  nada.SetNumCarIni(-1);
  nada.SetDtLogFinal(DateTime{2024, 3, 14});
  nada.SetCodFilial("99");
  nada.SetTipoLog(7);
  TAtemLogFiltrosModel tudo(relogio);
  // The comma list becomes one IN parameter per item, CODFILIAL1 to CODFILIAL3, bound as text so
  // "03" keeps its leading zero.
  tudo.SetCodFilial("1,2,03");
  tudo.SetNumTransVenda(10);
  tudo.SetNumTransVendafim(20);
  tudo.SetNumCarIni(1);
  tudo.SetNumCarFim(2);
  tudo.SetNumNotaIni(3);
  tudo.SetNumNotaFim(4);
  tudo.SetDtLogInicial(DateTime{2024, 3, 1});
  // Log type 1 adds the no-error condition; type 2, in fins below, adds its opposite.
  tudo.SetTipoLog(1);
  // Only the ends of the ranges are set here, with the initial car number at -1, yet every BETWEEN
  // clause still appears.
  TAtemLogFiltrosModel fins(relogio);
  fins.SetNumCarIni(-1);
  fins.SetNumCarFim(5);
  fins.SetNumTransVendafim(20);
  fins.SetNumNotaFim(4);
  fins.SetTipoLog(2);
  const std::vector<Caso> casos = {
      {"fresh filter",
       novo,
       {"  AND S.NUMCAR BETWEEN :NUMCAR1 AND :NUMCAR2 ",
        "  AND L.DTLOG BETWEEN :DTLOGINICIAL AND :DTLOGFINAL "}},
      {"nothing applies", nada, {}},
      {"every clause",
       tudo,
       {"  AND L.CODFILIAL IN(:CODFILIAL1,:CODFILIAL2,:CODFILIAL3)",
        "  AND L.NUMTRANSVENDA BETWEEN :NUMTRANSVENDA AND :NUMTRANSVENDAFIM ",
        "  AND S.NUMCAR BETWEEN :NUMCAR1 AND :NUMCAR2 ",
        "  AND S.NUMNOTA BETWEEN :NUMNOTA1 AND :NUMNOTA2 ",
        "  AND L.DTLOG BETWEEN :DTLOGINICIAL AND :DTLOGFINAL ", "  AND L.CODERROATEM IS NULL"}},
      {"range ends alone",
       fins,
       {"  AND L.NUMTRANSVENDA BETWEEN :NUMTRANSVENDA AND :NUMTRANSVENDAFIM ",
        "  AND S.NUMCAR BETWEEN :NUMCAR1 AND :NUMCAR2 ",
        "  AND S.NUMNOTA BETWEEN :NUMNOTA1 AND :NUMNOTA2 ",
        "  AND L.DTLOG BETWEEN :DTLOGINICIAL AND :DTLOGFINAL ", "  AND L.CODERROATEM IS NOT NULL"}},
  };
  for (const auto& caso : casos) {
    db::Query query(semConexao);
    TAtemLogRepository::MontarListar(query, caso.filtros);
    // Copies the prefix for each case so that no case's lines reach the next.
    auto esperado = inicio;
    esperado.insert(esperado.end(), caso.acrescimos.begin(), caso.acrescimos.end());
    EXPECT_EQ(query.SQL().Lines(), esperado) << caso.nome;
  }

  db::Query query(semConexao);
  TAtemLogRepository::MontarListar(query, tudo);
  EXPECT_EQ(Valor<std::string>(query, "CODFILIAL1"), "1");
  EXPECT_EQ(Valor<std::string>(query, "CODFILIAL2"), "2");
  EXPECT_EQ(Valor<std::string>(query, "CODFILIAL3"), "03");
  EXPECT_EQ(Valor<double>(query, "NUMTRANSVENDA"), 10);
  EXPECT_EQ(Valor<double>(query, "NUMTRANSVENDAFIM"), 20);
  EXPECT_EQ(Valor<double>(query, "NUMCAR1"), 1);
  EXPECT_EQ(Valor<double>(query, "NUMCAR2"), 2);
  EXPECT_EQ(Valor<double>(query, "NUMNOTA1"), 3);
  EXPECT_EQ(Valor<double>(query, "NUMNOTA2"), 4);
  // The initial date, set without a time as 2024-03-01, is bound at 00:00:00.
  EXPECT_EQ(Valor<DateTime>(query, "DTLOGINICIAL"), (DateTime{2024, 3, 1, 0, 0, 0}));
  EXPECT_EQ(Valor<DateTime>(query, "DTLOGFINAL"), (DateTime{2024, 3, 15, 23, 59, 59}));
}

TEST_F(TextosTest, InsuranceUpdate) {
  // The same text goes to every engine, with a trailing blank after the table name on its first
  // line.
  EXPECT_EQ(TAtemSeguraRepository::SqlAtualizar(), Linhas(R"SQL(UPDATE VXNFSAID 
   SET NUMEROAVERBACAO = :NUMEROAVERBACAO
      ,NUMEROAPOLICE = :NUMEROAPOLICE
      ,CNPJSEGURADORA = :CNPJSEGURADORA
      ,VLRAVERBACAO = :VLRAVERBACAO
      ,NOMESEGURADORA = :NOMESEGURADORA
 WHERE NUMTRANSVENDA = :NUMTRANSVENDA)SQL"));
}

TEST_F(TextosTest, InsuranceBackFillBlock) {
  // Oracle-only block: for the invoice bound to :NUMTRANSVENDA that still has no NUMEROAVERBACAO,
  // it reads each error-free log row's XMLRETORNO and copies tag contents into the invoice. Each
  // value starts after its opening tag, whose length is the number added (17 for
  // <NumeroAverbacao>), and runs until the closing tag. Each text is cut first to a count of
  // characters, then with SUBSTRB to a count of bytes.
  EXPECT_EQ(TAtemSeguraRepository::ScriptDadosSeguro(), Linhas(R"SQL(BEGIN
FOR DADOS IN (
SELECT X.NUMTRANSVENDA,XMLRETORNO, X.NUMEROAVERBACAO,X.CNPJSeguradora,X.NomeSeguradora,X.NumApolice,X.VALORAVERBACAO, S.DTSAIDA, S.especie
FROM 
(
select  TO_CHAR(SUBSTR(X.xmlretorno, (INSTR(X.XMLRETORNO,'<NumeroAverbacao>') + 17) ,
    (INSTR(X.XMLRETORNO,'</NumeroAverbacao>')) - (INSTR(X.XMLRETORNO,'<NumeroAverbacao>') + 17))
      ) NUMEROAVERBACAO, 
       TO_CHAR(SUBSTR(X.xmlretorno, (INSTR(X.XMLRETORNO,'<CNPJSeguradora>') + 16) ,
    (INSTR(X.XMLRETORNO,'</CNPJSeguradora>')) - (INSTR(X.XMLRETORNO,'<CNPJSeguradora>') + 16))
      ) CNPJSeguradora,
          TO_CHAR(SUBSTR(X.xmlretorno, (INSTR(X.XMLRETORNO,'<NomeSeguradora>') + 16) ,
    (INSTR(X.XMLRETORNO,'</NomeSeguradora>')) - (INSTR(X.XMLRETORNO,'<NomeSeguradora>') + 16))
      ) NomeSeguradora,
          TO_CHAR(SUBSTR(X.xmlretorno, (INSTR(X.XMLRETORNO,'<NumApolice>') + 12) ,
    (INSTR(X.XMLRETORNO,'</NumApolice>')) - (INSTR(X.XMLRETORNO,'<NumApolice>') + 12))
      ) NumApolice,
           TO_NUMBER(SUBSTR(X.xmlretorno, (INSTR(X.XMLRETORNO,'<ValorAverbado>') + 15) ,
    (INSTR(X.XMLRETORNO,'</ValorAverbado>')) - (INSTR(X.XMLRETORNO,'<ValorAverbado>') + 15))
      ) VALORAVERBACAO,
      X.XMLRETORNO, X.numtransvenda from vxintegracaoatemlog  X where X.CODERROATEM is null) X
, VXNFSAID S
WHERE X.NUMTRANSVENDA= S.numtransvenda
AND S.NUMEROAVERBACAO IS NULL
AND S.NUMTRANSVENDA = :NUMTRANSVENDA) LOOP
        UPDATE VXNFSAID   
           SET NUMEROAVERBACAO = SUBSTRB(SUBSTR(DADOS.NUMEROAVERBACAO, 1, :CARACTERESAVERBACAO), 1, :BYTESAVERBACAO)
              ,NUMEROAPOLICE = SUBSTRB(SUBSTR(DADOS.NUMAPOLICE, 1, :CARACTERESAPOLICE), 1, :BYTESAPOLICE)
              ,CNPJSEGURADORA = SUBSTRB(SUBSTR(DADOS.CNPJSEGURADORA, 1, :CARACTERESCNPJ), 1, :BYTESCNPJ)
              ,VLRAVERBACAO = DADOS.VALORAVERBACAO
              ,NOMESEGURADORA = SUBSTRB(SUBSTR(DADOS.NOMESEGURADORA, 1, :CARACTERESNOME), 1, :BYTESNOME)
         WHERE NUMTRANSVENDA = DADOS.NUMTRANSVENDA;
END LOOP;
END;)SQL"));
}

TEST_F(TextosTest, InsuranceBackFillBindsTheInvoiceAndTheWidths) {
  using Unit = db::ColumnWidth::Unit;
  // A column counted in characters is cut to that many characters, one
  // counted in bytes to that many bytes; one without a width (here the CNPJ)
  // is not cut: 32767 is all a PL/SQL text holds.
  const db::ColumnWidths larguras = {{"NUMEROAVERBACAO", {100, Unit::Characters}},
                                     {"NUMEROAPOLICE", {60, Unit::Bytes}},
                                     {"NOMESEGURADORA", {200, Unit::Bytes}}};
  db::Query query(semConexao);
  // The script's text is exactly ScriptDadosSeguro's, with the invoice and eight widths bound as
  // its parameters.
  TAtemSeguraRepository::MontarScriptDadosSeguro(query, 123, larguras);
  EXPECT_EQ(query.SQL().Lines(), TAtemSeguraRepository::ScriptDadosSeguro());
  EXPECT_EQ(Valor<double>(query, "NUMTRANSVENDA"), 123);
  EXPECT_EQ(Valor<double>(query, "CARACTERESAVERBACAO"), 100);
  // NUMEROAVERBACAO counts characters, so its byte bound stays at 32767 and only the 100-character
  // cut applies.
  EXPECT_EQ(Valor<double>(query, "BYTESAVERBACAO"), 32767);
  EXPECT_EQ(Valor<double>(query, "CARACTERESAPOLICE"), 60);
  // A column counted in bytes binds its width to both bounds: 60 characters take at least 60
  // bytes, so the 60-byte cut is the one that decides.
  EXPECT_EQ(Valor<double>(query, "BYTESAPOLICE"), 60);
  EXPECT_EQ(Valor<double>(query, "CARACTERESCNPJ"), 32767);
  EXPECT_EQ(Valor<double>(query, "BYTESCNPJ"), 32767);
  EXPECT_EQ(Valor<double>(query, "CARACTERESNOME"), 200);
  EXPECT_EQ(Valor<double>(query, "BYTESNOME"), 200);
}

}  // namespace
}  // namespace vx
