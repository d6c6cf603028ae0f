// The toolkit's statements as Oracle receives them, line for line (values
// the ERP pasted between quotes are bound here), and what PostgreSQL and
// SQLite get where the Oracle text cannot run.

#include "vxframework/db/Dialect.h"
#include "vxframework/db/SqliteFuncoes.h"
#include "vxframework/toolkit/VXFerramentasSql.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

namespace vx::framework::ferramentas_sql {
namespace {

// One dialect value per engine, shared by every test that compares generated text.
const db::Dialect kOracle(db::Dialect::Kind::Oracle);
const db::Dialect kPostgreSql(db::Dialect::Kind::PostgreSql);
const db::Dialect kSqlite(db::Dialect::Kind::Sqlite);

TEST(TextosFerramentas, SecondSessionLabels) {
  // The third field (58) appears in every label. The fourth (4) appears only in the client info,
  // as "4:58".
  const TIdentificacao id{"VXROT1402", "3.2.1.9", 58, 4};
  // Oracle gets the date format, the numeric characters and the module label, each line keeping
  // its trailing blanks.
  EXPECT_EQ(
      ComandosNovaSessao(kOracle, id, false),
      (Linhas{"ALTER SESSION SET NLS_DATE_FORMAT='DD/MM/YYYY'  ",
              "ALTER SESSION SET NLS_NUMERIC_CHARACTERS = '.,'  ",
              "begin dbms_application_info.set_module('[VXROT1402 - 3.2.1.9]', '58'); end;"}));
  // Passing true adds the client info as a fourth statement.
  EXPECT_EQ(ComandosNovaSessao(kOracle, id, true).back(),
            "begin DBMS_APPLICATION_INFO.set_client_info('4:58'); end;");
  EXPECT_EQ(ComandosNovaSessao(kOracle, id, true).size(), 4u);
  // PostgreSQL has a single application_name, so the second SET repeats the label with the client
  // info appended and overwrites the first.
  EXPECT_EQ(ComandosNovaSessao(kPostgreSql, id, true),
            (Linhas{"SET application_name = '[VXROT1402 - 3.2.1.9] 58'",
                    "SET application_name = '[VXROT1402 - 3.2.1.9] 58 4:58'"}));
  // An apostrophe in the title is doubled inside the literal. An empty version and a zero number
  // still give the brackets and the 0.
  EXPECT_EQ(ComandosNovaSessao(kPostgreSql, TIdentificacao{"it's", "", 0, 0}, false),
            (Linhas{"SET application_name = '[it''s - ] 0'"}));
  // SQLite receives no session statements.
  EXPECT_TRUE(ComandosNovaSessao(kSqlite, id, true).empty());
  // A title with an apostrophe stays inside its literal.
  EXPECT_EQ(ComandosNovaSessao(kOracle, TIdentificacao{"Pedido d'Água", "1.0", 7, 0}, false)[2],
            "begin dbms_application_info.set_module('[Pedido d''Água - 1.0]', '7'); end;");
}

TEST(TextosFerramentas, Allocation) {
  // An empty filter adds no WHERE, and a NULL next number reads as 1. The caller binds
  // :INCREMENTO, so the update adds the increment to the value the select returned.
  EXPECT_EQ(ProximoSelect(kOracle, "PROXNUMPED", "VXCONSUM", ""),
            Linhas{"SELECT NVL(PROXNUMPED,1) PROXNUMPED FROM VXCONSUM FOR UPDATE"});
  EXPECT_EQ(ProximoUpdate(kOracle, "PROXNUMPED", "VXCONSUM", ""),
            Linhas{"UPDATE VXCONSUM SET PROXNUMPED = NVL(PROXNUMPED,1) + :INCREMENTO"});
  // A filter without WHERE gets " WHERE " put in front of it.
  EXPECT_EQ(ProximoSelect(kOracle, "PROXNUMPED", "VXCONSUM", "CODFILIAL = '1'"),
            Linhas{"SELECT NVL(PROXNUMPED,1) PROXNUMPED FROM VXCONSUM WHERE CODFILIAL = '1' FOR "
                   "UPDATE"});
  EXPECT_EQ(ProximoUpdate(kOracle, "PROXNUMPED", "VXCONSUM", " WHERE CODFILIAL = '1'"),
            Linhas{"UPDATE VXCONSUM SET PROXNUMPED = NVL(PROXNUMPED,1) + :INCREMENTO WHERE "
                   "CODFILIAL = '1'"});
  // "WHERE" is looked for in upper case only.
  EXPECT_EQ(FiltroProximo("x = 1 where y = 2"), " WHERE x = 1 where y = 2");
  // WHERE is searched anywhere in the filter, so a subquery's WHERE counts as the filter's own,
  // and the text only gets a leading space.
  EXPECT_EQ(FiltroProximo("EXISTS (SELECT 1 FROM T WHERE T.A = 1)"),
            " EXISTS (SELECT 1 FROM T WHERE T.A = 1)");
  // A filter that brings its own WHERE is kept apart from the table's name.
  EXPECT_EQ(ProximoSelect(kOracle, "PROXNUMPED", "VXCONSUM", "WHERE CODFILIAL = '1'"),
            Linhas{"SELECT NVL(PROXNUMPED,1) PROXNUMPED FROM VXCONSUM WHERE CODFILIAL = '1' FOR "
                   "UPDATE"});
  EXPECT_EQ(ProximoUpdate(kOracle, "PROXNUMPED", "VXCONSUM", "WHERE CODFILIAL = '1'"),
            Linhas{"UPDATE VXCONSUM SET PROXNUMPED = NVL(PROXNUMPED,1) + :INCREMENTO WHERE "
                   "CODFILIAL = '1'"});
  // PostgreSQL spells NVL as COALESCE and keeps FOR UPDATE. SQLite drops the lock clause, since it
  // has no row locks.
  EXPECT_EQ(ProximoSelect(kPostgreSql, "PROXNUMPED", "VXCONSUM", ""),
            Linhas{"SELECT COALESCE(PROXNUMPED,1) PROXNUMPED FROM VXCONSUM FOR UPDATE"});
  EXPECT_EQ(ProximoSelect(kSqlite, "PROXNUMPED", "VXCONSUM", ""),
            Linhas{"SELECT COALESCE(PROXNUMPED,1) PROXNUMPED FROM VXCONSUM"});
  EXPECT_EQ(ProximoUpdate(kSqlite, "PROXNUMPED", "VXCONSUM", ""),
            Linhas{"UPDATE VXCONSUM SET PROXNUMPED = COALESCE(PROXNUMPED,1) + :INCREMENTO"});
}

TEST(TextosFerramentas, OneValueQueriesLocksAndSequences) {
  // Consulta emits one line per clause and leaves out the WHERE line when the filter is empty.
  EXPECT_EQ(Consulta(kOracle, "CLIENTE", "VXCLIENT", "CODCLI = 1"),
            (Linhas{"SELECT CLIENTE", "  FROM VXCLIENT", " WHERE CODCLI = 1"}));
  EXPECT_EQ(Consulta(kOracle, "SYSDATE", "DUAL", ""), (Linhas{"SELECT SYSDATE", "  FROM DUAL"}));
  // On PostgreSQL and SQLite the DUAL line is dropped whatever its case, leaving a bare SELECT.
  EXPECT_EQ(Consulta(kPostgreSql, "1", "dual", ""), Linhas{"SELECT 1"});
  EXPECT_EQ(Consulta(kSqlite, "1", "DUAL", ""), Linhas{"SELECT 1"});
  // Oracle gets a NOWAIT lock, so a row held elsewhere fails at once instead of waiting. A filter
  // of blanks counts as empty, and SQLite gets the same select without the lock line.
  EXPECT_EQ(BloquearRegistro(kOracle, "VXFILIAL", "CODIGO = '1'"),
            (Linhas{"SELECT 1", "  FROM VXFILIAL", " WHERE CODIGO = '1'", "   FOR UPDATE NOWAIT"}));
  EXPECT_EQ(BloquearRegistro(kOracle, "VXFILIAL", "  "),
            (Linhas{"SELECT 1", "  FROM VXFILIAL", "   FOR UPDATE NOWAIT"}));
  EXPECT_EQ(BloquearRegistro(kSqlite, "VXFILIAL", "CODIGO = '1'"),
            (Linhas{"SELECT 1", "  FROM VXFILIAL", " WHERE CODIGO = '1'"}));
  // true gives NEXTVAL and false gives CURRVAL. PostgreSQL binds the sequence name through
  // :SEQUENCE_NAME cast to regclass instead of pasting it into the text.
  EXPECT_EQ(ValorSequence(kOracle, "SEQ_PEDIDO", true),
            (Linhas{"SELECT SEQ_PEDIDO.NEXTVAL", "  FROM DUAL"}));
  EXPECT_EQ(ValorSequence(kOracle, "SEQ_PEDIDO", false),
            (Linhas{"SELECT SEQ_PEDIDO.CURRVAL", "  FROM DUAL"}));
  EXPECT_EQ(ValorSequence(kPostgreSql, "SEQ_PEDIDO", true),
            Linhas{"SELECT nextval(CAST(:SEQUENCE_NAME AS regclass))"});
}

TEST(TextosFerramentas, ParameterFunctions) {
  // The parameter's type picks the OBTERCOMO function. The flag adds :VERDADEIRO and :FALSO to the
  // boolean form.
  EXPECT_EQ(FuncaoParametro(kOracle, TTipoParametro::Texto, false),
            "PARAMFILIAL.OBTERCOMOVARCHAR2(:PARAMETRO, :FILIAL)");
  EXPECT_EQ(FuncaoParametro(kOracle, TTipoParametro::Logico, false),
            "PARAMFILIAL.OBTERCOMOBOOLEAN(:PARAMETRO, :FILIAL)");
  EXPECT_EQ(FuncaoParametro(kOracle, TTipoParametro::Logico, true),
            "PARAMFILIAL.OBTERCOMOBOOLEAN(:PARAMETRO, :FILIAL, :VERDADEIRO, :FALSO)");
  EXPECT_EQ(FuncaoParametro(kOracle, TTipoParametro::Numero, false),
            "PARAMFILIAL.OBTERCOMONUMBER(:PARAMETRO, :FILIAL)");
  EXPECT_EQ(FuncaoParametro(kOracle, TTipoParametro::Data, false),
            "PARAMFILIAL.OBTERCOMODATE(:PARAMETRO, :FILIAL)");
  // PostgreSQL keeps the dotted Oracle name. SQLite calls a single function whose name joins the
  // two parts with an underscore.
  EXPECT_EQ(FuncaoParametro(kPostgreSql, TTipoParametro::Data, false),
            "PARAMFILIAL.OBTERCOMODATE(:PARAMETRO, :FILIAL)");
  EXPECT_EQ(FuncaoParametro(kSqlite, TTipoParametro::Data, false),
            "PARAMFILIAL_OBTERCOMODATE(:PARAMETRO, :FILIAL)");
}

TEST(TextosFerramentas, SqliteSpellingOfPackageCalls) {
  // The rewrite ignores case and leaves text inside quotes alone.
  EXPECT_EQ(db::SqlChamadaPacote("SELECT paramfilial.obtercomodate(:A, 'PARAMFILIAL.X') FROM T"),
            "SELECT paramfilial_obtercomodate(:A, 'PARAMFILIAL.X') FROM T");
  // Only PARAMFILIAL standing as a whole name before a dot is rewritten. XPARAMFILIAL.A and a bare
  // PARAMFILIAL are untouched.
  EXPECT_EQ(db::SqlChamadaPacote("SELECT XPARAMFILIAL.A, PARAMFILIAL FROM T"),
            "SELECT XPARAMFILIAL.A, PARAMFILIAL FROM T");
}

TEST(TextosFerramentas, BulkParameterLoads) {
  // The seven selected columns both bulk loads share, padding included.
  const Linhas colunas = {"SELECT DISTINCT VXPARAMFILIAL.NOME                      ",
                          "     , VXPARAMFILIAL.VALOR                              ",
                          "     , VXPARAMFILIAL.CODFILIAL                          ",
                          "     , VXMETAPARAMFILIAL.ID                             ",
                          "     , VXMETAPARAMFILIAL.TITULO                         ",
                          "     , VXMETAPARAMFILIAL.PORFILIAL                      ",
                          "     , VXMETAPARAMFILIAL.TEXTOAJUDA                     "};
  Linhas todos = colunas;
  todos.insert(todos.end(), {"  FROM VXPARAMFILIAL                                    ",
                             "     , VXMETAPARAMFILIAL                                ",
                             " WHERE VXPARAMFILIAL.NOME IN ('CON_A','O''BRIEN') ",
                             "   AND ((VXPARAMFILIAL.CODFILIAL = '99')              ",
                             "    OR  (VXPARAMFILIAL.CODFILIAL = :CODFILIAL))         ",
                             "   AND VXPARAMFILIAL.NOME = VXMETAPARAMFILIAL.NOME      "});
  // The names are pasted between quotes, with the apostrophe of O'BRIEN doubled. Each name's row
  // is taken for branch 99 or for the bound :CODFILIAL.
  EXPECT_EQ(ParametroTodos({"CON_A", "O'BRIEN"}), todos);
  Linhas listados = colunas;
  listados.insert(listados.end(), {"FROM VXMETAPARAMFILIAL                                  ",
                                   "     , VXPARAMFILIAL                                    ",
                                   " WHERE VXPARAMFILIAL.NOME = VXMETAPARAMFILIAL.NOME      ",
                                   "   AND VXPARAMFILIAL.NOME IN ('CON_A') "});
  // The listed load has no branch condition, so it brings the named parameters for every branch,
  // with the two tables in the other order.
  EXPECT_EQ(ParametroListados({"CON_A"}), listados);
}

TEST(TextosFerramentas, ObjectTests) {
  struct Caso {
    TObjeto objeto;
    const char* texto;
  };
  // Each object kind maps to a query on an Oracle USER_ dictionary view that binds each name and
  // ends with one blank.
  const Caso casos[] = {
      {TObjeto::Tabela, "SELECT 1 FROM USER_TABLES WHERE TABLE_NAME = :TABLE_NAME "},
      {TObjeto::View, "SELECT 1 FROM USER_VIEWS WHERE VIEW_NAME = :VIEW_NAME "},
      {TObjeto::Campo,
       "SELECT 1 FROM USER_TAB_COLUMNS WHERE TABLE_NAME = :TABLE_NAME AND COLUMN_NAME = "
       ":COLUMN_NAME "},
      {TObjeto::ConstraintDaTabela,
       "SELECT 1 FROM USER_CONSTRAINTS WHERE TABLE_NAME = :TABLE_NAME AND CONSTRAINT_NAME = "
       ":CONSTRAINT_NAME "},
      {TObjeto::Constraint,
       "SELECT 1 FROM USER_CONSTRAINTS WHERE CONSTRAINT_NAME = :CONSTRAINT_NAME "},
      {TObjeto::PrimaryKey,
       "SELECT 1 FROM USER_CONSTRAINTS WHERE TABLE_NAME = :TABLE_NAME AND CONSTRAINT_TYPE = 'P' "},
      {TObjeto::IndiceDaTabela,
       "SELECT 1 FROM USER_INDEXES WHERE INDEX_NAME = :INDEX_NAME AND TABLE_NAME = :TABLE_NAME "},
      {TObjeto::Indice, "SELECT 1 FROM USER_INDEXES WHERE INDEX_NAME = :INDEX_NAME "},
      {TObjeto::Package,
       "SELECT 1 FROM USER_OBJECTS WHERE OBJECT_TYPE IN ('PACKAGE', 'PACKAGE BODY') AND "
       "OBJECT_NAME = :OBJECT_NAME "},
      {TObjeto::Procedure,
       "SELECT 1 FROM USER_OBJECTS WHERE OBJECT_TYPE = 'PROCEDURE' AND OBJECT_NAME = "
       ":OBJECT_NAME "},
      {TObjeto::Function,
       "SELECT 1 FROM USER_OBJECTS WHERE OBJECT_TYPE = 'FUNCTION' AND OBJECT_NAME = :OBJECT_NAME "},
      {TObjeto::Sequence, "SELECT 1 FROM USER_SEQUENCES WHERE SEQUENCE_NAME = :SEQUENCE_NAME "},
  };
  for (const Caso& caso : casos) {
    EXPECT_EQ(ExisteObjeto(kOracle, caso.objeto), caso.texto);
  }
  // The filter is pasted after a first condition, so it must begin with AND. Oracle stops at the
  // first row with ROWNUM = 1; PostgreSQL uses a neutral 1 = 1 and LIMIT 1.
  EXPECT_EQ(ExisteRegistro(kOracle, "VXLIB", " AND CODFUNC = 1"),
            "SELECT 1 CONTA FROM VXLIB WHERE ROWNUM = 1  AND CODFUNC = 1");
  EXPECT_EQ(ExisteRegistro(kPostgreSql, "VXLIB", " AND CODFUNC = 1"),
            "SELECT 1 CONTA FROM VXLIB WHERE 1 = 1  AND CODFUNC = 1 LIMIT 1");
}

TEST(TextosFerramentas, ClockAndSequences) {
  // Data is today with the time cut off; DataHora keeps the time.
  EXPECT_EQ(ExpressaoRelogio(kOracle, TRelogio::Data), "TRUNC(SYSDATE)");
  EXPECT_EQ(ExpressaoRelogio(kOracle, TRelogio::DataHora), "SYSDATE");
  EXPECT_EQ(ExpressaoParteData(kOracle, "hh24"), "TO_NUMBER(TO_CHAR(SYSDATE,'hh24'))");
  // SQLite reads the part through strftime in local time, with mi mapped to %M. A part it does not
  // know, such as q, raises std::invalid_argument.
  EXPECT_EQ(ExpressaoParteData(kSqlite, "mi"), "CAST(strftime('%M','now','localtime') AS INTEGER)");
  EXPECT_THROW(ExpressaoParteData(kSqlite, "q"), std::invalid_argument);
  // Only the third line, the start value, varies. The rest is fixed, including NOCACHE and ORDER.
  EXPECT_EQ(
      CriarSequence(kOracle, "SEQ_PEDIDO", 501),
      (Linhas{
          "CREATE SEQUENCE SEQ_PEDIDO", "  INCREMENT BY 1                        ",
          "  START WITH 501", "  MINVALUE 1                            ",
          "  MAXVALUE 999999999999999999999999999  ", "  NOCYCLE                               ",
          "  ORDER                                 ", "  NOCACHE                               "}));
  EXPECT_EQ(DropSequence(kOracle, "SEQ_PEDIDO"), Linhas{"DROP SEQUENCE  SEQ_PEDIDO"});
  EXPECT_EQ(CriarSequence(kOracle, "SEQ_PEDIDO", 100000)[2], "  START WITH 100000");
  // 1e6 arrives as a double and is written as 1000000, not in exponent form.
  EXPECT_EQ(CriarSequence(kPostgreSql, "SEQ_PEDIDO", 1e6)[2], "  START WITH 1000000");
  // The current time, not the transaction's start (PostgreSQL's
  // LOCALTIMESTAMP), to the second.
  EXPECT_EQ(ExpressaoRelogio(kPostgreSql, TRelogio::DataHora),
            "date_trunc('second', clock_timestamp()::timestamp)");
  EXPECT_EQ(ExpressaoParteData(kPostgreSql, "hh24"),
            "CAST(TO_CHAR(date_trunc('second', clock_timestamp()::timestamp),'hh24') AS INTEGER)");
}

TEST(TextosFerramentas, NumbersInDdlAreWholeDecimalText) {
  const std::pair<double, const char*> casos[] = {
      {1, "1"},
      {9, "9"},
      {10, "10"},
      {99999, "99999"},
      {100000, "100000"},
      {100001, "100001"},
      {999999, "999999"},
      {1000000, "1000000"},
      {1e15, "1000000000000000"},
      {123456789012, "123456789012"},
      {-100000, "-100000"},
      {0.5, "0.5"},
  };
  for (const auto& [valor, texto] : casos) {
    SCOPED_TRACE(texto);
    // Whole values get no exponent and no ".0": 1e15 becomes sixteen digits and -100000 keeps its
    // sign. A fraction such as 0.5 keeps its decimals.
    EXPECT_EQ(NumeroDdl(valor), texto);
  }
}

TEST(TextosFerramentas, GrantQueries) {
  Linhas esperado = {"  SELECT VXCONTROI.CODROTINA                           ",
                     "       , VXCONTROI.CODCONTROLE                         ",
                     "       , VXROTINAI.DESCRICAO                           ",
                     "       , NVL(VXCONTROI.ACESSO,'N') ACESSO            ",
                     "       , VXCONTROI.CODUSUARIO ",
                     "    FROM VXCONTROI                                     ",
                     "       , VXROTINAI                                     ",
                     "   WHERE VXCONTROI.CODROTINA   = :CODROTINA            ",
                     "     AND VXCONTROI.CODUSUARIO  = :MATRICULA            ",
                     "     AND VXCONTROI.CODROTINA   = VXROTINAI.CODROTINA   ",
                     "     AND VXCONTROI.CODCONTROLE = VXROTINAI.CODCONTROLE ",
                     "   ORDER                                               ",
                     "      BY VXCONTROI.CODROTINA                           ",
                     "       , VXCONTROI.CODCONTROLE                         "};
  // Joins one user's grants for a routine to their descriptions, reads a NULL access as 'N', and
  // orders by routine, then control.
  EXPECT_EQ(ConsultarPermissao(kOracle, false), esperado);
  // With the flag set, the control condition goes in as the twelfth line, just before ORDER.
  esperado.insert(esperado.begin() + 11, "     AND VXROTINAI.CODCONTROLE = :CODCONTROLE          ");
  EXPECT_EQ(ConsultarPermissao(kOracle, true), esperado);
  EXPECT_EQ(ConsultarPermissao(kSqlite, false)[3],
            "       , COALESCE(VXCONTROI.ACESSO,'N') ACESSO       ");

  // The user comes first and the kind second, and the all code is compared as the text '9999'.
  EXPECT_EQ(FiltroPermissaoTotal(58, 4),
            " AND CODFUNC   = 58 AND CODTABELA = 4 AND CODIGOA   = '9999'                ");
  // Branch 99 and deleted branches never appear. A user sees the branches listed for it under kind
  // 1, or all of them when it holds '99'. LPAD to two characters with 0 turns "2" into "02", so it
  // sorts before "10".
  EXPECT_EQ(
      FiliaisPermitidas(kOracle),
      (Linhas{"SELECT VXFILIAL.CODIGO ", "  FROM VXFILIAL ", " WHERE VXFILIAL.CODIGO <> '99' ",
              "   AND VXFILIAL.DTEXCLUSAO IS NULL ", "   AND (   VXFILIAL.CODIGO IN ( ",
              "                        SELECT VXLIB.CODIGOA ",
              "                          FROM VXLIB ",
              "                        WHERE CODTABELA = 1 ",
              "                           AND CODFUNC = :CODFUNC) ", "        OR EXISTS ( ",
              "              SELECT VXLIB.CODIGOA ", "                FROM VXLIB ",
              "               WHERE CODTABELA = 1 ", "                 AND CODFUNC = :CODFUNC ",
              "                 AND VXLIB.CODIGOA = '99')) ",
              "ORDER BY  LPAD(VXFILIAL.CODIGO, 2, 0)       "}));
}

TEST(TextosFerramentas, DataPermissionScripts) {
  const std::string numerico =
      "--Script para retornar apenas registros com permissão rotina 131  \r"
      " EXISTS( SELECT 1                                                 \r"
      "           FROM VXLIB                                             \r"
      "          WHERE CODTABELA = TO_CHAR(4)                           \r"
      "            AND (CODIGON = NVL(M.CODBANCO, CODIGON) OR CODIGON = 9999 )     \r"
      "            AND CODFUNC   = 58                                    \r"
      "            AND VXLIB.CODIGOA IS NOT NULL)                        ";
  // For a kind with numeric codes the column is matched against CODIGON, and a NULL column matches
  // any row through NVL. A user holding 9999 passes every row.
  EXPECT_EQ(ScriptPermissao131(kOracle, TTabelaPermissao::Banco, "M.CODBANCO", 58), numerico);
  const std::string texto =
      "--Script para retornar apenas registros com permissão rotina 131  \r"
      " EXISTS( SELECT 1                                                 \r"
      "           FROM VXLIB                                             \r"
      "          WHERE CODTABELA = TO_CHAR(1)                           \r"
      "            AND (CODIGOA  = NVL(N.CODFILIAL, CODIGOA) OR CODIGOA = '99') \r"
      "            AND CODFUNC   = 58                                    \r"
      "            AND VXLIB.CODIGOA IS NOT NULL)                        ";
  // Branches use the text column CODIGOA and the all code '99'.
  EXPECT_EQ(ScriptPermissao131(kOracle, TTabelaPermissao::Filial, "N.CODFILIAL", 58), texto);

  // Each kind: its number, its code column and its "all" code.
  struct Tipo {
    TTabelaPermissao tabela;
    const char* linha4;
    const char* linha5;
  };
  // Each kind has its own number and all code. Numeric kinds compare CODIGON with a bare number;
  // text kinds compare CODIGOA with a quoted code. The all code's width differs from kind to kind.
  const Tipo tipos[] = {
      {TTabelaPermissao::Departamento, "TO_CHAR(2)", "CODIGON = 9999 )"},
      {TTabelaPermissao::Fornecedor, "TO_CHAR(3)", "CODIGON = 999999 )"},
      {TTabelaPermissao::Moeda, "TO_CHAR(5)", "CODIGOA = '9999')"},
      {TTabelaPermissao::GrupoContas, "TO_CHAR(6)", "CODIGON = 9999 )"},
      {TTabelaPermissao::Supervisor, "TO_CHAR(7)", "CODIGON = 9999 )"},
      {TTabelaPermissao::Cobranca, "TO_CHAR(8)", "CODIGOA = '9999')"},
      {TTabelaPermissao::Diretorio, "TO_CHAR(9)", "CODIGON = 99 )"},
      {TTabelaPermissao::CentroCusto, "TO_CHAR(10)", "CODIGOA = '999999')"},
  };
  for (const Tipo& tipo : tipos) {
    const std::string script = ScriptPermissao131(kOracle, tipo.tabela, "X", 1);
    EXPECT_NE(script.find(tipo.linha4), std::string::npos) << script;
    EXPECT_NE(script.find(tipo.linha5), std::string::npos) << script;
  }
  // PostgreSQL compares CODTABELA with the plain number, without TO_CHAR.
  EXPECT_NE(
      ScriptPermissao131(kPostgreSql, TTabelaPermissao::Banco, "X", 1).find("WHERE CODTABELA = 4 "),
      std::string::npos);
}

TEST(TextosFerramentas, RegisteringControls) {
  // Oracle gets one anonymous block that updates the description and inserts the control when
  // SQL%ROWCOUNT shows no row changed.
  EXPECT_EQ(
      CriarPermissao(kOracle),
      (std::vector<Linhas>{
          {"BEGIN                                  ", "  UPDATE VXROTINAI                     ",
           "     SET DESCRICAO   = :DESCRICAO      ", "   WHERE CODCONTROLE = :CODCONTROLE    ",
           "     AND CODROTINA   = :CODROTINA;     ", "                                       ",
           "  IF SQL%ROWCOUNT = 0 THEN             ", "    INSERT INTO VXROTINAI( CODROTINA   ",
           "                         , CODCONTROLE ", "                         , DESCRICAO)  ",
           "         VALUES( :CODROTINA            ", "               , :CODCONTROLE          ",
           "               , :DESCRICAO);          ", "  END IF;                              ",
           "END;                                   "}}));
  // Both deletes run in one block, grants before controls.
  EXPECT_EQ(RemoverPermissao(kOracle),
            (std::vector<Linhas>{{"BEGIN                                                  ",
                                  "   DELETE FROM VXCONTROI WHERE CODROTINA = :CODROTINA; ",
                                  "   DELETE FROM VXROTINAI WHERE CODROTINA = :CODROTINA; ",
                                  "END;                                                   "}}));
  // PostgreSQL splits the registration into two statements, and SQLite splits the removal into
  // two.
  EXPECT_EQ(CriarPermissao(kPostgreSql).size(), 2u);
  EXPECT_EQ(RemoverPermissao(kSqlite).size(), 2u);
}

}  // namespace
}  // namespace vx::framework::ferramentas_sql
