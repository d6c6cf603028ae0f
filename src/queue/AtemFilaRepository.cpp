/*
 * Runs each queue operation as its own query on the shared session. Statement text comes from the
 * static Sql* builders, parameters are bound by name, and results come back as a model or as a
 * copied in-memory table. Insert text depends on the session's dialect: the current time is
 * SYSDATE on Oracle and comes from the dialect elsewhere. Salvar, both Inserir overloads, Listar
 * and Excluir run through ComTextos, which wraps a failure in two layers, while both Buscar
 * overloads add only the outer prefix. Salvar calls Buscar inside its wrapper, so a failed reread
 * carries Salvar's two layers around Buscar's prefix.
 */
#include "queue/AtemFilaRepository.h"

#include "schema/TabelasIntegracao.h"
#include "vxframework/db/ClientDataSetOraQuery.h"
#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"

#include <exception>
#include <stdexcept>

namespace vx {
namespace {

// The carriage return that separates the three parts of the inner text.
const char* const kSeparador = "\r";

// The three-part text a failed statement is wrapped in; the cause follows
// it directly.
std::string TextoInterno(const std::string& operacao, const std::string& mensagemUsuario) {
  // Example: for ("Listar", kUsuarioListar) this yields "Erro ocorrido no método
  // TAtemFilaRepository.Listar", a carriage return, "Mensagem para o usuário: erro ao buscar
  // registros na tabela VXINTEGRACAOATEMFILA", another carriage return, then "Mensagem para o
  // desenvolvedor: ".
  return "Erro ocorrido no método TAtemFilaRepository." + operacao + kSeparador +
         "Mensagem para o usuário: " + mensagemUsuario + kSeparador +
         "Mensagem para o desenvolvedor: ";
}

std::string PrefixoExterno(const std::string& operacao) {
  return "TAtemFilaRepository." + operacao + " >> ";
}

const char* const kUsuarioExcluir = "erro ao excluir um registro na tabela VXINTEGRACAOATEMFILA";
const char* const kUsuarioListar = "erro ao buscar registros na tabela VXINTEGRACAOATEMFILA";
const char* const kUsuarioSalvar = "erro ao inserir um registro na tabela VXINTEGRACAOATEMFILA";

// Runs the work; its failure is wrapped first in the inner text, then in the
// outer prefix of the operation.
template <typename Trabalho>
auto ComTextos(const std::string& operacao, const char* mensagemUsuario, Trabalho trabalho) {
  // The inner catch builds the three-part text and throws it. The outer catch then catches that
  // new runtime_error and adds the prefix, so a std::exception leaves with both layers. Exceptions
  // not derived from std::exception pass through unwrapped.
  try {
    try {
      // The return type is deduced from trabalho(), so the same helper serves work that returns
      // nothing, a model pointer or a table.
      return trabalho();
    } catch (const std::exception& e) {
      throw std::runtime_error(TextoInterno(operacao, mensagemUsuario) + e.what());
    }
  } catch (const std::exception& e) {
    throw std::runtime_error(PrefixoExterno(operacao) + e.what());
  }
}

void AdicionarLinhas(db::Query& query, const std::vector<std::string>& lines) {
  for (const auto& line : lines) {
    query.SQL().Add(line);
  }
}

}  // namespace

TAtemFilaRepository::TAtemFilaRepository(db::Session& dblogin) : fdblogin(dblogin) {
  CriarTabela();
}

void TAtemFilaRepository::CriarTabela() {
  try {
    CriarTabelaFila(fdblogin);
  } catch (const std::exception&) {
    // Creation never fails the construction: a missing table shows up in the
    // first statement that uses it.
  }
}

// Without porTipoEnvio, several rows of one number can match; the one-argument Buscar then reads
// only the first row returned.
std::vector<std::string> TAtemFilaRepository::SqlBuscar(bool porTipoEnvio) {
  std::vector<std::string> lines = {
      "SELECT NUMTRANSVENDA",
      "      ,TIPOENVIO",
      "      ,DTINCLUSAO",
      "  FROM VXINTEGRACAOATEMFILA",
      " WHERE NUMTRANSVENDA = :NUMTRANSVENDA",
  };
  if (porTipoEnvio) {
    lines.emplace_back("   AND TIPOENVIO = :TIPOENVIO");
  }
  return lines;
}

// The current-time expression is spliced into the text rather than bound, so DTINCLUSAO is set by
// the database when the statement runs.
std::vector<std::string> TAtemFilaRepository::SqlSalvar(const db::Dialect& dialect) {
  std::string agora;
  switch (dialect.kind()) {
    case db::Dialect::Kind::Oracle:
      agora = "SYSDATE";
      break;
    case db::Dialect::Kind::PostgreSql:
    case db::Dialect::Kind::Sqlite:
      agora = dialect.CurrentDateTime();
      break;
  }
  return {
      "INSERT INTO VXINTEGRACAOATEMFILA(NUMTRANSVENDA",
      "   ,TIPOENVIO",
      "   ,DTINCLUSAO",
      "   ) ",
      "VALUES(:NUMTRANSVENDA",
      "   ,:TIPOENVIO",
      "   ," + agora,
      "   )",
  };
}

// Example for itens = 2 outside Oracle: the INSERT INTO line, then "VALUES(:NUMTRANSVENDA0,
// :TIPOENVIO0, now)", then "     ,(:NUMTRANSVENDA1, :TIPOENVIO1, now)". The first row opens with
// VALUES and each later row with a leading comma.
std::vector<std::string> TAtemFilaRepository::SqlSalvarLote(const db::Dialect& dialect,
                                                            std::size_t itens) {
  std::vector<std::string> lines;
  if (dialect.kind() == db::Dialect::Kind::Oracle) {
    lines.emplace_back("INSERT ALL");
    for (std::size_t i = 0; i < itens; ++i) {
      const std::string n = std::to_string(i);
      lines.push_back("  INTO VXINTEGRACAOATEMFILA(NUMTRANSVENDA, TIPOENVIO, DTINCLUSAO)");
      lines.push_back("  VALUES(:NUMTRANSVENDA" + n + ", :TIPOENVIO" + n + ", SYSDATE)");
    }
    // INSERT ALL needs a query to drive it; one row from DUAL makes each INTO clause run once.
    lines.emplace_back("SELECT 1 FROM DUAL");
    return lines;
  }
  const std::string agora = dialect.CurrentDateTime();
  lines.emplace_back("INSERT INTO VXINTEGRACAOATEMFILA(NUMTRANSVENDA, TIPOENVIO, DTINCLUSAO)");
  for (std::size_t i = 0; i < itens; ++i) {
    const std::string n = std::to_string(i);
    lines.push_back((i == 0 ? "VALUES(:NUMTRANSVENDA" : "     ,(:NUMTRANSVENDA") + n +
                    ", :TIPOENVIO" + n + ", " + agora + ")");
  }
  return lines;
}

std::vector<std::string> TAtemFilaRepository::SqlListar() {
  return {
      "SELECT NUMTRANSVENDA",
      "      ,TIPOENVIO",
      "      ,DTINCLUSAO",
      "FROM VXINTEGRACAOATEMFILA",
  };
}

std::vector<std::string> TAtemFilaRepository::SqlExcluir(bool porTipoEnvio) {
  std::vector<std::string> lines = {
      "DELETE FROM VXINTEGRACAOATEMFILA",
      " WHERE NUMTRANSVENDA = :NUMTRANSVENDA",
  };
  if (porTipoEnvio) {
    lines.emplace_back("   AND TIPOENVIO = :TIPOENVIO");
  }
  return lines;
}

// Only the number is bound. The returned item takes the argument as its NumTransVenda, while the
// two-argument overload reads that value from the column.
std::unique_ptr<TAtemFilaModel> TAtemFilaRepository::Buscar(double numTransVenda) {
  try {
    db::Query query(fdblogin);
    AdicionarLinhas(query, SqlBuscar(false));
    query.ParamByName("NUMTRANSVENDA").SetAsFloat(numTransVenda);
    query.Open();
    if (query.IsEmpty()) {
      return nullptr;
    }
    query.First();
    return std::make_unique<TAtemFilaModel>(query.FieldByName("DTINCLUSAO").AsDateTime(),
                                            numTransVenda,
                                            query.FieldByName("TIPOENVIO").AsString());
  } catch (const std::exception& e) {
    // Adds only the outer prefix. When Salvar calls this, the text becomes the cause inside
    // Salvar's two layers.
    throw std::runtime_error(PrefixoExterno("Buscar") + e.what());
  }
}

std::unique_ptr<TAtemFilaModel> TAtemFilaRepository::Buscar(double numTransVenda,
                                                            const std::string& tipoEnvio) {
  try {
    db::Query query(fdblogin);
    AdicionarLinhas(query, SqlBuscar(true));
    query.ParamByName("NUMTRANSVENDA").SetAsFloat(numTransVenda);
    query.ParamByName("TIPOENVIO").SetAsString(tipoEnvio);
    query.Open();
    if (query.IsEmpty()) {
      return nullptr;
    }
    query.First();
    return std::make_unique<TAtemFilaModel>(query.FieldByName("DTINCLUSAO").AsDateTime(),
                                            query.FieldByName("NUMTRANSVENDA").AsFloat(),
                                            query.FieldByName("TIPOENVIO").AsString());
  } catch (const std::exception& e) {
    throw std::runtime_error(PrefixoExterno("Buscar") + e.what());
  }
}

// Has no wrapping of its own. Salvar and the single-item Inserir each wrap it, so its failure gets
// exactly one set of Salvar texts.
void TAtemFilaRepository::ExecutarSalvar(const TAtemFilaModel& item) {
  db::Query query(fdblogin);
  AdicionarLinhas(query, SqlSalvar(fdblogin.dialect()));
  query.ParamByName("NUMTRANSVENDA").SetAsFloat(item.NumTransVenda());
  query.ParamByName("TIPOENVIO").SetAsString(item.TipoEnvio());
  query.ExecSQL();
}

std::unique_ptr<TAtemFilaModel> TAtemFilaRepository::Salvar(const TAtemFilaModel& item) {
  return ComTextos("Salvar", kUsuarioSalvar, [&] {
    ExecutarSalvar(item);
    return Buscar(item.NumTransVenda());
  });
}

void TAtemFilaRepository::Inserir(const TAtemFilaModel& item) {
  ComTextos("Salvar", kUsuarioSalvar, [&] { ExecutarSalvar(item); });
}

void TAtemFilaRepository::Inserir(const std::vector<TAtemFilaModel>& itens) {
  // An empty list returns before any statement is built or sent.
  if (itens.empty()) {
    return;
  }
  // This check runs outside ComTextos, so an oversized list throws logic_error with this plain
  // text, not Salvar's wrapped texts. For example, 201 items throw, while 200 go in one statement.
  if (itens.size() > kItensPorLote) {
    throw std::logic_error("TAtemFilaRepository.Inserir: mais itens que um lote comporta");
  }
  ComTextos("Salvar", kUsuarioSalvar, [&] {
    db::Query query(fdblogin);
    AdicionarLinhas(query, SqlSalvarLote(fdblogin.dialect(), itens.size()));
    for (std::size_t i = 0; i < itens.size(); ++i) {
      const std::string n = std::to_string(i);
      // Item i binds :NUMTRANSVENDAi and :TIPOENVIOi, the same index suffixes SqlSalvarLote wrote
      // into the text.
      query.ParamByName("NUMTRANSVENDA" + n).SetAsFloat(itens[i].NumTransVenda());
      query.ParamByName("TIPOENVIO" + n).SetAsString(itens[i].TipoEnvio());
    }
    query.ExecSQL();
  });
}

std::unique_ptr<db::MemTable> TAtemFilaRepository::Listar() {
  return ComTextos("Listar", kUsuarioListar, [&] {
    db::Query query(fdblogin);
    AdicionarLinhas(query, SqlListar());
    // Opened here so that a failing statement reads as this operation's
    // error; the copy then takes the rows over into memory.
    query.Open();
    return TClientDataSetOraQuery::Copiar(query);
  });
}

// A null tipoEnvio deletes by number alone. A non-null one adds both the kind condition and its
// parameter, keeping statement and bindings in step.
void TAtemFilaRepository::ExecutarExcluir(double numTransVenda, const std::string* tipoEnvio) {
  ComTextos("Excluir", kUsuarioExcluir, [&] {
    db::Query query(fdblogin);
    AdicionarLinhas(query, SqlExcluir(tipoEnvio != nullptr));
    query.ParamByName("NUMTRANSVENDA").SetAsFloat(numTransVenda);
    if (tipoEnvio != nullptr) {
      query.ParamByName("TIPOENVIO").SetAsString(*tipoEnvio);
    }
    query.ExecSQL();
  });
}

bool TAtemFilaRepository::Excluir(double numTransVenda, const std::string& tipoEnvio) {
  ExecutarExcluir(numTransVenda, &tipoEnvio);
  // Always true once the statement ran: failures leave as exceptions, and deleting zero rows is
  // not told apart.
  return true;
}

bool TAtemFilaRepository::Excluir(double numTransVenda) {
  ExecutarExcluir(numTransVenda, nullptr);
  return true;
}

std::unique_ptr<TAtemFilaModel> TAtemFilaRepository::Excluir(const TAtemFilaModel& item) {
  ExecutarExcluir(item.NumTransVenda(), nullptr);
  // Returns a copy of the argument rather than a reread, since the matching rows have just been
  // deleted.
  return std::make_unique<TAtemFilaModel>(item);
}

}  // namespace vx
