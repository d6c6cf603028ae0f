// Opens a SQLite database through the framework's db layer, writes and reads
// back a row, and spells an amount: what a routine does with the framework.
//
//   consumer <database file> <amount>
//
// Prints "rows=<n>", "name=<text>" and "words=<amount in words>".

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include <vxframework/db/Query.h>
#include <vxframework/db/Session.h>
#include <vxframework/utils/Extenso.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: consumer <database file> <amount>\n";
    return 64;
  }
  try {
    vx::db::Session session;
    session.Connect(std::string("sqlite:") + argv[1], "", "",
                    vx::db::Session::SqliteFile::CreateIfMissing);
    vx::db::Query query(session);
    query.SQL().Add("CREATE TABLE ROTINA (CODIGO INTEGER, NOME VARCHAR(40))");
    query.ExecSQL();
    query.SQL().Clear();
    query.SQL().Add("INSERT INTO ROTINA (CODIGO, NOME) VALUES (:CODIGO, :NOME)");
    query.ParamByName("CODIGO").SetAsInteger(131);
    query.ParamByName("NOME").SetAsString("Permissões");
    query.ExecSQL();
    query.ParamByName("CODIGO").SetAsInteger(132);
    query.ParamByName("NOME").SetAsString("");
    query.ExecSQL();
    query.SQL().Clear();
    query.SQL().Add("SELECT COUNT(*) AS N, MAX(NOME) AS NOME FROM ROTINA");
    query.Open();
    std::cout << "rows=" << query.FieldByName("n").AsInteger() << "\n";
    std::cout << "name=" << query.FieldByName("nome").AsString() << "\n";
    std::cout << "words="
              << vx::framework::Extenso(std::strtod(argv[2], nullptr), "PT-BR", true, true) << "\n";
  } catch (const std::exception& e) {
    std::cerr << "consumer: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
