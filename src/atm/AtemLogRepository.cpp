/*
 * Reads and writes the AT&M log table through the session and its engine dialect. Each public
 * operation builds its statement with a static Montar* method on a fresh query, then opens or
 * executes it, and wraps any std::exception in std::runtime_error prefixed with the operation's
 * name. Salvar checks column widths itself only on SQLite, and before executing, so a refused row
 * is never written. All three Buscar overloads go through BuscarPor. Both Listar overloads hand
 * their query to TClientDataSetOraQuery::Copiar for an in-memory table.
 */
#include "atm/AtemLogRepository.h"

#include "schema/TabelasIntegracao.h"
#include "vxframework/db/ClientDataSetOraQuery.h"
#include "vxframework/db/Dialect.h"
#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"
#include "vxframework/platform/Text.h"

#include <cmath>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace vx {
namespace {

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx). For example, "ção" is five
// bytes but counts 3.
std::size_t CharacterCount(std::string_view utf8) {
  std::size_t count = 0;
  for (const char c : utf8) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++count;
    }
  }
  return count;
}

// A code that is empty after TrimControls counts as no error. MontarSalvar and VerificarColunas
// both decide with this, so the columns inserted and the columns checked are the same set.
bool ComErro(const TAtemLogModel& log) {
  return !TrimControls(log.CodErroAtem()).empty();
}

// Measures in characters, not bytes, so a three-character code with accents passes a limit of 3
// though it takes more bytes.
void VerificarTamanho(const char* coluna, const std::string& valor, std::size_t maximo) {
  const std::size_t tamanho = CharacterCount(valor);
  if (tamanho > maximo) {
    throw std::runtime_error("value too long for column " + std::string(coluna) + " (" +
                             std::to_string(tamanho) + " characters, at most " +
                             std::to_string(maximo) + ")");
  }
}

// SQLite does not hold a text or a number to its declared width; the other
// engines refuse such a value themselves. Refused the same way here, so that
// nothing is kept shortened or wider than its column on any engine.
void VerificarColunas(const TAtemLogModel& log) {
  VerificarTamanho("TIPOENVIO", log.TipoEnvio(), 50);
  // The error columns are measured only when they will be inserted; otherwise they are left out of
  // the statement and their lengths do not matter.
  if (ComErro(log)) {
    VerificarTamanho("CODERROATEM", log.CodErroAtem(), 3);
    VerificarTamanho("DESCRICAOERROATEM", log.DescricaoErroAtem(), 256);
  }
  // Rounding first matches a column of ten integer digits: 9999999999.4 rounds to 9999999999 and
  // passes, while 9999999999.5 rounds to 1e10 and is refused. The negated test also refuses NaN
  // and infinity, for which < is false.
  if (!(std::fabs(std::round(log.NumTransVenda())) < 1e10)) {
    throw std::runtime_error("value " + db::FormatFloat(log.NumTransVenda()) +
                             " larger than the precision of column NUMTRANSVENDA (10 digits)");
  }
  VerificarTamanho("CODFILIAL", log.CodFilial(), 2);
}

// Returns the engine's own expression for the current date and time. It is pasted into the
// statement text, so DTLOG takes the server's clock and the model's DtLog is never written.
std::string HoraDoBanco(const db::Dialect& dialect) {
  return dialect.CurrentDateTime();
}

}  // namespace

TAtemLogRepository::TAtemLogRepository(db::Session& dblogin) : fdblogin(dblogin) {
  // Only std::exception is caught; anything else thrown while creating the table still leaves the
  // constructor.
  try {
    CriarTabelaLog(fdblogin);
  } catch (const std::exception&) {
    // Creation is best effort: a missing table shows in the statements.
  }
}

// The column list and the VALUES list are built in the same order under the same comErro test, so
// a new column must go at the same position in both and be bound below. Parameters are bound only
// after the whole text is set, and each only in the case where its name appears.
void TAtemLogRepository::MontarSalvar(db::Query& query, const db::Dialect& dialect,
                                      const TAtemLogModel& log) {
  const bool comErro = ComErro(log);
  auto& sql = query.SQL();
  sql.Clear();
  sql.Add("INSERT INTO VXINTEGRACAOATEMLOG(DTLOG");
  sql.Add("   ,TIPOENVIO ");
  sql.Add("   ,XMLRETORNO ");
  if (comErro) {
    sql.Add("   ,CODERROATEM ");
    sql.Add("   ,DESCRICAOERROATEM ");
  }
  sql.Add("   ,NUMTRANSVENDA ");
  sql.Add("   ,CODFILIAL ");
  sql.Add(") ");
  // DTLOG has no parameter: the dialect's expression stands first, matching DTLOG's place in the
  // column list.
  sql.Add("VALUES(" + HoraDoBanco(dialect) + " ");
  sql.Add("   ,:TIPOENVIO ");
  sql.Add("   ,:XMLRETORNO ");
  if (comErro) {
    sql.Add("   ,:CODERROATEM ");
    sql.Add("   ,:DESCRICAOERROATEM ");
  }
  sql.Add("   ,:NUMTRANSVENDA ");
  sql.Add("   ,:CODFILIAL ");
  sql.Add("   )");

  query.ParamByName("TIPOENVIO").SetAsString(log.TipoEnvio());
  query.ParamByName("XMLRETORNO").SetAsString(log.XmlRetorno());
  if (comErro) {
    query.ParamByName("CODERROATEM").SetAsString(log.CodErroAtem());
    query.ParamByName("DESCRICAOERROATEM").SetAsString(log.DescricaoErroAtem());
  }
  query.ParamByName("NUMTRANSVENDA").SetAsFloat(log.NumTransVenda());
  query.ParamByName("CODFILIAL").SetAsString(log.CodFilial());
}

// Builds the statement before the width check, so a building failure is reported ahead of a
// too-long value. The check runs only on SQLite and always before ExecSQL. Both layers catch
// std::exception, which is why the cause gets two prefixes. Returns null even on success.
std::unique_ptr<TAtemLogModel> TAtemLogRepository::Salvar(const TAtemLogModel& log) {
  try {
    try {
      db::Query query(fdblogin);
      MontarSalvar(query, fdblogin.dialect(), log);
      if (fdblogin.dialect().IsSqlite()) {
        VerificarColunas(log);
      }
      query.ExecSQL();
    } catch (const std::exception& e) {
      throw std::runtime_error(std::string("Método TAtemLogRepository.Salvar >>> ") + e.what());
    }
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("TAtemLogRepository.Salvar >> ") + e.what());
  }
  return nullptr;
}

// Without a kind, a null CODERROATEM is read as the text 'NULL' (NVL on Oracle, COALESCE
// elsewhere), which sets an accepted call apart from an empty code. With a kind, the column is
// read as stored. codErroNulo applies only together with a kind: true adds IS NULL, false adds IS
// NOT NULL, and absent adds neither.
void TAtemLogRepository::MontarBuscar(db::Query& query, const db::Dialect& dialect,
                                      double numTransVenda,
                                      const std::optional<std::string>& tipoEnvio,
                                      std::optional<bool> codErroNulo) {
  auto& sql = query.SQL();
  sql.Clear();
  sql.Add("SELECT DTLOG");
  sql.Add("      ,CODFILIAL ");
  sql.Add("      ,NUMTRANSVENDA ");
  if (tipoEnvio) {
    sql.Add("      ,CODERROATEM ");
  } else {
    sql.Add(dialect.IsOracle() ? "      ,NVL(CODERROATEM,'NULL') AS CODERROATEM"
                               : "      ,COALESCE(CODERROATEM,'NULL') AS CODERROATEM");
  }
  sql.Add("      ,DESCRICAOERROATEM ");
  sql.Add("      ,TIPOENVIO ");
  sql.Add("      ,XMLRETORNO ");
  sql.Add("  FROM VXINTEGRACAOATEMLOG");
  // There is no ORDER BY, so when several rows share the number, the row BuscarPor reads first is
  // left to the engine.
  sql.Add(" WHERE NUMTRANSVENDA = :NUMTRANSVENDA");
  if (tipoEnvio) {
    sql.Add("   AND TIPOENVIO = :TIPOENVIO");
    if (codErroNulo) {
      sql.Add(*codErroNulo ? "   AND CODERROATEM IS NULL " : "   AND CODERROATEM IS NOT NULL ");
    }
  }
  query.ParamByName("NUMTRANSVENDA").SetAsFloat(numTransVenda);
  if (tipoEnvio) {
    query.ParamByName("TIPOENVIO").SetAsString(*tipoEnvio);
  }
}

// Opens the query and maps only its first row, field by field, into a new model; an empty result
// yields null rather than a model with defaults. DtLog then holds the stored DTLOG in place of the
// constructor's date.
std::unique_ptr<TAtemLogModel> TAtemLogRepository::BuscarPor(
    double numTransVenda, const std::optional<std::string>& tipoEnvio,
    std::optional<bool> codErroNulo) {
  try {
    db::Query query(fdblogin);
    MontarBuscar(query, fdblogin.dialect(), numTransVenda, tipoEnvio, codErroNulo);
    query.Open();
    if (query.IsEmpty()) {
      return nullptr;
    }
    query.First();
    auto log = std::make_unique<TAtemLogModel>();
    log->SetDtLog(query.FieldByName("DTLOG").AsDateTime());
    log->SetCodFilial(query.FieldByName("CODFILIAL").AsString());
    log->SetTipoEnvio(query.FieldByName("TIPOENVIO").AsString());
    log->SetCodErroAtem(query.FieldByName("CODERROATEM").AsString());
    log->SetXmlRetorno(query.FieldByName("XMLRETORNO").AsString());
    log->SetDescricaoErroAtem(query.FieldByName("DESCRICAOERROATEM").AsString());
    log->SetNumTransVenda(query.FieldByName("NUMTRANSVENDA").AsFloat());
    return log;
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("Método TAtemLogRepository.Buscar >>> ") + e.what());
  }
}

std::unique_ptr<TAtemLogModel> TAtemLogRepository::Buscar(double numTransVenda) {
  return BuscarPor(numTransVenda, std::nullopt, std::nullopt);
}

std::unique_ptr<TAtemLogModel> TAtemLogRepository::Buscar(double numTransVenda,
                                                          const std::string& tipoEnvio) {
  return BuscarPor(numTransVenda, tipoEnvio, std::nullopt);
}

std::unique_ptr<TAtemLogModel> TAtemLogRepository::Buscar(double numTransVenda,
                                                          const std::string& tipoEnvio,
                                                          bool codErroNulo) {
  return BuscarPor(numTransVenda, tipoEnvio, codErroNulo);
}

// Binds nothing; WHERE 1=1 keeps every row.
void TAtemLogRepository::MontarListar(db::Query& query) {
  auto& sql = query.SQL();
  sql.Clear();
  sql.Add("SELECT DTLOG");
  sql.Add("      ,TIPOENVIO ");
  sql.Add("      ,XMLRETORNO ");
  sql.Add("      ,CODERROATEM ");
  sql.Add("      ,DESCRICAOERROATEM ");
  sql.Add("      ,NUMTRANSVENDA ");
  sql.Add("      ,CODFILIAL ");
  sql.Add("  FROM VXINTEGRACAOATEMLOG");
  sql.Add(" WHERE 1=1");
}

// The comma join is an inner join with VXNFSAID on branch and transaction. A log row with no
// matching invoice row is never listed, and a log row matching several invoice rows is listed once
// per match. Each condition is added to the text first, and its parameters are bound afterwards
// under the same flag.
void TAtemLogRepository::MontarListar(db::Query& query, const TAtemLogFiltrosModel& filtros) {
  auto& sql = query.SQL();
  sql.Clear();
  sql.Add("SELECT L.DTLOG");
  sql.Add("      ,L.CODFILIAL ");
  sql.Add("      ,L.NUMTRANSVENDA ");
  sql.Add("      ,L.CODERROATEM ");
  sql.Add("      ,L.DESCRICAOERROATEM ");
  sql.Add("      ,L.TIPOENVIO ");
  sql.Add("      ,L.XMLRETORNO ");
  sql.Add("      ,S.NUMNOTA ");
  sql.Add("  FROM VXINTEGRACAOATEMLOG L, VXNFSAID S");
  sql.Add(" WHERE L.CODFILIAL = S.CODFILIAL AND L.NUMTRANSVENDA = S.NUMTRANSVENDA");

  // Each branch code is a parameter of its own: a code never becomes SQL.
  std::vector<std::string> filiais;
  // An empty code or "99" adds no branch condition. Otherwise the text is split at every comma
  // with no trimming: "01,02" becomes IN(:CODFILIAL1,:CODFILIAL2) bound to "01" and "02", "01, 02"
  // binds " 02" with its blank, and "01," binds "01" and "".
  if (!filtros.CodFilial().empty() && filtros.CodFilial() != "99") {
    std::string_view resto = filtros.CodFilial();
    std::string lista;
    while (true) {
      const std::size_t virgula = resto.find(',');
      filiais.emplace_back(resto.substr(0, virgula));
      // Parameter names are numbered from 1 by the running count, so the binding loop must use i +
      // 1 for the same piece.
      lista += (filiais.size() > 1 ? ",:CODFILIAL" : ":CODFILIAL") + std::to_string(filiais.size());
      if (virgula == std::string_view::npos) {
        break;
      }
      resto.remove_prefix(virgula + 1);
    }
    sql.Add("  AND L.CODFILIAL IN(" + lista + ")");
  }
  // Either bound above 0 turns the range on, and both bounds are then bound as they stand.
  const bool porTransacao = filtros.NumTransVenda() > 0 || filtros.NumTransVendafim() > 0;
  if (porTransacao) {
    sql.Add("  AND L.NUMTRANSVENDA BETWEEN :NUMTRANSVENDA AND :NUMTRANSVENDAFIM ");
  }
  const bool porCarga = filtros.NumCarIni() >= 0 || filtros.NumCarFim() > 0;
  if (porCarga) {
    sql.Add("  AND S.NUMCAR BETWEEN :NUMCAR1 AND :NUMCAR2 ");
  }
  const bool porNota = filtros.NumNotaIni() > 0 || filtros.NumNotaFim() > 0;
  if (porNota) {
    sql.Add("  AND S.NUMNOTA BETWEEN :NUMNOTA1 AND :NUMNOTA2 ");
  }
  // Both days are cut to midnight, so a time of day in the filter never narrows the range. The
  // date condition is skipped when either date has a serial of 0 or less, or when the first day is
  // after the last.
  const DateTime diaInicial = filtros.DtLogInicial().StartOfDay();
  const DateTime diaFinal = filtros.DtLogFinal().StartOfDay();
  const bool porDia = filtros.DtLogInicial().ToSerial() > 0 &&
                      filtros.DtLogFinal().ToSerial() > 0 && diaInicial <= diaFinal;
  if (porDia) {
    sql.Add("  AND L.DTLOG BETWEEN :DTLOGINICIAL AND :DTLOGFINAL ");
  }
  // Any TipoLog other than 1 or 2 adds no error condition.
  if (filtros.TipoLog() == 1) {
    sql.Add("  AND L.CODERROATEM IS NULL");
  } else if (filtros.TipoLog() == 2) {
    sql.Add("  AND L.CODERROATEM IS NOT NULL");
  }

  for (std::size_t i = 0; i < filiais.size(); ++i) {
    query.ParamByName("CODFILIAL" + std::to_string(i + 1)).SetAsString(filiais[i]);
  }
  if (porTransacao) {
    query.ParamByName("NUMTRANSVENDA").SetAsFloat(filtros.NumTransVenda());
    query.ParamByName("NUMTRANSVENDAFIM").SetAsFloat(filtros.NumTransVendafim());
  }
  if (porCarga) {
    query.ParamByName("NUMCAR1").SetAsFloat(filtros.NumCarIni());
    query.ParamByName("NUMCAR2").SetAsFloat(filtros.NumCarFim());
  }
  if (porNota) {
    query.ParamByName("NUMNOTA1").SetAsFloat(filtros.NumNotaIni());
    query.ParamByName("NUMNOTA2").SetAsFloat(filtros.NumNotaFim());
  }
  if (porDia) {
    // From the first second of the first day to the last second of the last.
    query.ParamByName("DTLOGINICIAL").SetAsDateTime(diaInicial);
    query.ParamByName("DTLOGFINAL").SetAsDateTime(diaFinal.AddSeconds(24 * 60 * 60 - 1));
  }
}

// Selects every stored answer of the number and kind for RetornoRegistrado to compare.
void TAtemLogRepository::MontarRetornos(db::Query& query, double numTransVenda,
                                        const std::string& tipoEnvio) {
  auto& sql = query.SQL();
  sql.Clear();
  sql.Add("SELECT XMLRETORNO ");
  sql.Add("  FROM VXINTEGRACAOATEMLOG ");
  sql.Add(" WHERE NUMTRANSVENDA = :NUMTRANSVENDA ");
  sql.Add("   AND TIPOENVIO = :TIPOENVIO ");
  query.ParamByName("NUMTRANSVENDA").SetAsFloat(numTransVenda);
  query.ParamByName("TIPOENVIO").SetAsString(tipoEnvio);
}

// Compares the whole text here, row by row, and stops at the first equal one. The match is byte
// for byte, so a difference in blanks or line ends counts as a different answer. No rows gives
// false.
bool TAtemLogRepository::RetornoRegistrado(double numTransVenda, const std::string& tipoEnvio,
                                           const std::string& xmlRetorno) {
  try {
    db::Query query(fdblogin);
    MontarRetornos(query, numTransVenda, tipoEnvio);
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) {
      if (query.FieldByName("XMLRETORNO").AsString() == xmlRetorno) {
        return true;
      }
    }
    return false;
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("TAtemLogRepository.RetornoRegistrado >> ") + e.what());
  }
}

// The query goes to TClientDataSetOraQuery::Copiar unopened, and the table it returns is handed to
// the caller.
std::unique_ptr<db::MemTable> TAtemLogRepository::Listar() {
  try {
    db::Query query(fdblogin);
    MontarListar(query);
    return TClientDataSetOraQuery::Copiar(query);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("TAtemLogRepository.Listar >> ") + e.what());
  }
}

// Errors carry the same prefix as the unfiltered Listar, so the message does not tell the two
// overloads apart.
std::unique_ptr<db::MemTable> TAtemLogRepository::Listar(const TAtemLogFiltrosModel& filtros) {
  try {
    db::Query query(fdblogin);
    MontarListar(query, filtros);
    return TClientDataSetOraQuery::Copiar(query);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("TAtemLogRepository.Listar >> ") + e.what());
  }
}

}  // namespace vx
