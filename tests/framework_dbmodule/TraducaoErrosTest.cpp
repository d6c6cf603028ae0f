// The user's messages for database errors: the Oracle number of a text,
// the two conversions of the platform, the table, and the db layer's errors
// by their number; the debugger test; the statements' Oracle texts.

#include "vxframework/db/DatabaseError.h"
#include "vxframework/db/Dialect.h"
#include "vxframework/dbmodule/DmLogin.h"
#include "vxframework/dbmodule/TraducaoErros.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vx::framework {
namespace {

// The same separator the translated messages use between the table text and the original message.
const std::string kOriginal = "\r\rMensagem do original do banco de dados: \r    ";
// The tail appended to the messages for 904 and 942, which both point the user to the update
// routines.
const std::string kRotinas =
    "(9800) \rrotina de atualização de procedimentos (9801, 9802, 9803, etc.)";

struct CasoNumero {
  std::string mensagem;
  int numero;
};

// The number is the digits right after the first "ORA-", in any letter case. It is 0 when no digit
// follows at once, when the text is empty, or when the digits overflow int. 2147483647 still fits.
TEST(NumeroErroOracle, DigitsAfterTheFirstOra) {
  const std::vector<CasoNumero> casos = {
      {"ORA-00054: resource busy and acquire with NOWAIT specified", 54},
      {"erro ORA-00942", 942},  // ends right after the digits
      {"ora-01400: cannot insert NULL", 1400},
      {"Ora-12899 value too large", 12899},
      {"ORA-00001 then ORA-00054", 1},  // the first one counts
      {"ORA-: nothing", 0},
      {"ORA-x00054", 0},
      {"no number here", 0},
      {"", 0},
      {"ORA-99999999999999999999", 0},  // more than a number holds
      {"ORA-2147483647", 2147483647},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(NumeroErroOracle(caso.mensagem), caso.numero) << caso.mensagem;
  }
}

// An input text and the translation TraduzirErro must give for it.
struct CasoTraducao {
  std::string erro;
  std::string esperado;
};

// A table number gives the table text, then kOriginal, then the input unchanged; several numbers
// share a text (933/936, 1438/12899, 1722/1858). Numbers outside the table (1, 12571) and texts
// without one come back as they are. The two platform messages are replaced whole and without
// kOriginal: the floating-point one only in exact case, keeping its quoted value and field; "Value
// out of bounds." only exactly, so a trailing space leaves it unmatched.
TEST(TraduzirErro, TextRuleAndTable) {
  const std::string bloqueio = "ORA-00054: resource busy and acquire with NOWAIT specified";
  const std::vector<CasoTraducao> casos = {
      {bloqueio,
       "Registro bloqueado! O registro selecionado encontra-se em modo de edição, \ralteração não "
       "será permitida!." +
           kOriginal + bloqueio},
      {"ORA-00028: your session has been killed",
       "Perda da conexão com o banco de dados, feche o aplicativo e tente conectar "
       "novamente,\rcaso "
       "o erro persista entre em contato o administrador da rede." +
           kOriginal + "ORA-00028: your session has been killed"},
      {"ORA-00904: \"X\": invalid identifier",
       "Campo não existe na tabela. Execute rotina de atualização do banco de dados " + kRotinas +
           kOriginal + "ORA-00904: \"X\": invalid identifier"},
      {"ORA-00923", "Claúsula FROM não informada. Script inválido." + kOriginal + "ORA-00923"},
      {"ORA-00933", "Script inválido." + kOriginal + "ORA-00933"},
      {"ORA-00936", "Script inválido." + kOriginal + "ORA-00936"},
      {"tabela: ORA-00942",
       "A Tabela ou view não existe. Execute rotina de atualização do banco de dados " + kRotinas +
           kOriginal + "tabela: ORA-00942"},
      {"ORA-01400", "Valor não informado para o campo obrigatório." + kOriginal + "ORA-01400"},
      {"ORA-01438",
       "Valor maior que a definição especificada para esse campo." + kOriginal + "ORA-01438"},
      {"ORA-12899",
       "Valor maior que a definição especificada para esse campo." + kOriginal + "ORA-12899"},
      {"ORA-01722", "Valor inválido para o campo." + kOriginal + "ORA-01722"},
      {"ORA-01858", "Valor inválido para o campo." + kOriginal + "ORA-01858"},
      {"ORA-03113", "A conexão com o banco de dados foi perdida." + kOriginal + "ORA-03113"},
      // Not in the table, or no number: unchanged.
      {"ORA-00001: unique constraint violated", "ORA-00001: unique constraint violated"},
      {"ORA-12571", "ORA-12571"},
      {"something else failed", "something else failed"},
      {"", ""},
      // The platform's two texts.
      {"'1,x' is not a valid floating point value for field 'VALOR'",
       "'1,x' não é um valor numérico válido para o campo 'VALOR'"},
      {"'a' IS NOT A VALID FLOATING POINT VALUE FOR FIELD 'B'",
       "'a' IS NOT A VALID FLOATING POINT VALUE FOR FIELD 'B'"},  // found, but no exact case
      {"Translate Error. Value out of bounds.",
       "Valor maior que a definição especificada para esse campo."},
      {"Translate Error. Value out of bounds. ", "Translate Error. Value out of bounds. "},
  };
  // Streaming the input names the failing case.
  for (const auto& caso : casos) {
    EXPECT_EQ(TdmLogin::TraduzirErro(caso.erro), caso.esperado) << caso.erro;
  }
}

// A DatabaseError is translated by OracleNumber(), not by its text. This PostgreSQL lock message
// has no "ORA-" in it, yet it gets 54's text.
TEST(TraduzirErro, DatabaseErrorGoesByItsOracleNumber) {
  const db::DatabaseError travado("could not obtain lock on row in relation \"t\"", "55P03", 54);
  EXPECT_EQ(TdmLogin::TraduzirErro(travado),
            "Registro bloqueado! O registro selecionado encontra-se em modo de edição, "
            "\ralteração não será permitida!." +
                kOriginal + "could not obtain lock on row in relation \"t\"");
  // The same through the general form, which finds the type.
  const std::exception& geral = travado;
  // Passed as std::exception it gives the same result, so the general form tells DatabaseError
  // apart by its dynamic type.
  EXPECT_EQ(TdmLogin::TraduzirErro(geral), TdmLogin::TraduzirErro(travado));

  // A number outside the table, or none: the text rule.
  const db::DatabaseError duplicado("duplicate key value", "23505", 1);
  // Number 1 is outside the table and the text holds no ORA- number, so the message comes back
  // unchanged.
  EXPECT_EQ(TdmLogin::TraduzirErro(duplicado), "duplicate key value");
  // With number 0 the text rule applies and finds 942 in the message.
  const db::DatabaseError semNumero("ORA-00942: table or view does not exist", "", 0);
  EXPECT_EQ(TdmLogin::TraduzirErro(semNumero),
            "A Tabela ou view não existe. Execute rotina de atualização do banco de dados " +
                kRotinas + kOriginal + "ORA-00942: table or view does not exist");
  // Any other error by its message.
  EXPECT_EQ(TdmLogin::TraduzirErro(std::runtime_error("ORA-01400")),
            "Valor não informado para o campo obrigatório." + kOriginal + "ORA-01400");
}

// For Oracle and PostgreSQL the session-id query differs but the four lock lines are the same.
// SQLite has no session query and loses the "FOR UPDATE NOWAIT" line. ClonarSelect keys on :CHAVE,
// and ClonarInsert binds each column to a parameter of the same name.
TEST(DmLoginTextos, StatementsLineForLine) {
  const db::Dialect oracle(db::Dialect::Kind::Oracle);
  const db::Dialect postgre(db::Dialect::Kind::PostgreSql);
  const db::Dialect sqlite(db::Dialect::Kind::Sqlite);
  EXPECT_EQ(dmlogin_sql::SessaoAtual(oracle),
            (dmlogin_sql::Linhas{"select SYS_CONTEXT('USERENV','SESSIONID') as numero from dual"}));
  EXPECT_EQ(dmlogin_sql::SessaoAtual(postgre),
            (dmlogin_sql::Linhas{"select pg_backend_pid() as numero"}));
  EXPECT_TRUE(dmlogin_sql::SessaoAtual(sqlite).empty());

  const dmlogin_sql::Linhas travar = {"SELECT CODPROD", "  FROM VXPRODUT", " WHERE CODPROD = 7",
                                      "   FOR UPDATE NOWAIT"};
  EXPECT_EQ(dmlogin_sql::TravarRegistros(oracle, "CODPROD", "VXPRODUT", "CODPROD = 7"), travar);
  EXPECT_EQ(dmlogin_sql::TravarRegistros(postgre, "CODPROD", "VXPRODUT", "CODPROD = 7"), travar);
  // travar.end() - 1 drops the last line, the NOWAIT clause.
  EXPECT_EQ(dmlogin_sql::TravarRegistros(sqlite, "CODPROD", "VXPRODUT", "CODPROD = 7"),
            dmlogin_sql::Linhas(travar.begin(), travar.end() - 1));

  EXPECT_EQ(dmlogin_sql::ClonarSelect("VXPRODUT", "CODPROD"),
            (dmlogin_sql::Linhas{"SELECT * ", "  FROM VXPRODUT", " WHERE CODPROD = :CHAVE"}));
  // The spacing "PRECO )" and "( :CODPROD" must match character for character.
  EXPECT_EQ(dmlogin_sql::ClonarInsert("VXPRODUT", {"CODPROD", "DESCRICAO", "PRECO"}),
            (dmlogin_sql::Linhas{"INSERT INTO VXPRODUT (CODPROD,DESCRICAO,PRECO ) VALUES ( "
                                 ":CODPROD,:DESCRICAO,:PRECO)"}));
}

// Letters, digits, '_' and '$' are accepted, and "1A" shows a leading digit is not. Empty names,
// spaces, quotes, dots, punctuation and non-ASCII letters such as "Ç" are rejected.
TEST(DmLoginTextos, PlainNames) {
  for (const char* nome : {"VXPRODUT", "_X", "a1", "COL$2"}) {
    EXPECT_TRUE(db::Dialect::IsPlainName(nome)) << nome;
  }
  for (const char* nome : {"", "1A", "A B", "A'B", "A;DROP", "OWNER.T", "A-B", "\"A\"", "Ção"}) {
    EXPECT_FALSE(db::Dialect::IsPlainName(nome)) << nome;
  }
}

// Parses text laid out like Linux /proc/<pid>/status. A nonzero TracerPid means traced; a zero,
// missing field or empty text means not.
TEST(IsDebug, TracerPidOfTheStatusText) {
  struct Caso {
    std::string status;
    bool depurando;
  };
  const std::vector<Caso> casos = {
      {"Name:\tx\nTracerPid:\t0\nUid:\t0\n", false},
      {"Name:\tx\nTracerPid:\t4711\nUid:\t0\n", true},
      {"TracerPid:\t12", true},
      {"Name:\tx\n", false},
      {"", false},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(TdmLogin::DepuradorNoStatus(caso.status), caso.depurando) << caso.status;
  }
}

// The child asks IsDebug, makes its parent its tracer with PTRACE_TRACEME, then asks again. Its
// exit code packs the answers as 2 for before plus 1 for after, so 1 is expected; 9 means ptrace
// was refused.
TEST(IsDebug, SeesATracerAttachedToTheProcess) {
  // A child asks before and after its parent becomes its tracer.
  const pid_t filho = ::fork();
  ASSERT_GE(filho, 0);
  // The child leaves through _exit, so it runs none of the atexit handlers or buffer flushes it
  // inherited from the test process.
  if (filho == 0) {
    const bool antes = TdmLogin::IsDebug();
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
      ::_exit(9);  // tracing is not allowed here
    }
    const bool depois = TdmLogin::IsDebug();
    ::_exit((antes ? 2 : 0) + (depois ? 1 : 0));
  }
  int estado = 0;
  // Waits for the child to finish. An end by signal instead of exit fails the WIFEXITED check.
  ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
  ASSERT_TRUE(WIFEXITED(estado));
  // A refused ptrace is an environment limit, not a wrong answer, so the test is skipped rather
  // than failed.
  if (WEXITSTATUS(estado) == 9) {
    GTEST_SKIP() << "ptrace is not permitted in this environment";
  }
  EXPECT_EQ(WEXITSTATUS(estado), 1) << "not traced before, traced after";
}

}  // namespace
}  // namespace vx::framework
