// TVXFerramentas: the branch parameter cache.

#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"
#include "vxframework/db/SqliteFuncoes.h"
#include "vxframework/platform/Text.h"
#include "vxframework/services/VXFormatacao.h"
#include "vxframework/services/VXLinguas.h"
#include "vxframework/toolkit/VXFerramentas.h"
#include "vxframework/toolkit/VXFerramentasInterno.h"
#include "vxframework/toolkit/VXFerramentasSql.h"

#include <charconv>
#include <stdexcept>

namespace vx::framework {
namespace ferramentas_sql {

// Builds the call to the PARAMFILIAL package function for the parameter's type, with :PARAMETRO
// and :FILIAL as binds. Only Logico takes :VERDADEIRO and :FALSO, and only when comTextosLogicos
// is set. For example, Numero gives "PARAMFILIAL.OBTERCOMONUMBER(:PARAMETRO, :FILIAL)". On SQLite
// the text goes through db::SqlChamadaPacote before it is returned; other dialects get it as
// built.
std::string FuncaoParametro(const db::Dialect& dialect, TTipoParametro tipo,
                            bool comTextosLogicos) {
  std::string funcao;
  switch (tipo) {
    case TTipoParametro::Logico:
      funcao = "PARAMFILIAL.OBTERCOMOBOOLEAN(:PARAMETRO, :FILIAL";
      if (comTextosLogicos) {
        funcao += ", :VERDADEIRO, :FALSO";
      }
      break;
    case TTipoParametro::Numero:
      funcao = "PARAMFILIAL.OBTERCOMONUMBER(:PARAMETRO, :FILIAL";
      break;
    case TTipoParametro::Data:
      funcao = "PARAMFILIAL.OBTERCOMODATE(:PARAMETRO, :FILIAL";
      break;
    case TTipoParametro::Texto:
      funcao = "PARAMFILIAL.OBTERCOMOVARCHAR2(:PARAMETRO, :FILIAL";
      break;
  }
  // Every case leaves the argument list open, so this one closing parenthesis ends it after the
  // optional logical texts.
  funcao += ")";
  return dialect.IsSqlite() ? db::SqlChamadaPacote(funcao) : funcao;
}

// Quotes each name for a SQL IN list, doubling any single quote inside it and separating items
// with commas: {"A", "O'B"} gives 'A','O''B'. An empty vector gives an empty string.
std::string NomesEntreAspas(const std::vector<std::string>& nomes) {
  std::string lista;
  for (const std::string& nome : nomes) {
    if (!lista.empty()) {
      lista += ",";
    }
    lista += "'";
    for (const char c : nome) {
      lista += c;
      if (c == '\'') {
        lista += '\'';
      }
    }
    lista += "'";
  }
  return lista;
}

namespace {

// Column list shared by ParametroTodos and ParametroListados. CarregarParametros reads these
// columns back by name, so renaming or dropping one here breaks its FieldByName calls.
const Linhas kColunasParametro = {"SELECT DISTINCT VXPARAMFILIAL.NOME                      ",
                                  "     , VXPARAMFILIAL.VALOR                              ",
                                  "     , VXPARAMFILIAL.CODFILIAL                          ",
                                  "     , VXMETAPARAMFILIAL.ID                             ",
                                  "     , VXMETAPARAMFILIAL.TITULO                         ",
                                  "     , VXMETAPARAMFILIAL.PORFILIAL                      ",
                                  "     , VXMETAPARAMFILIAL.TEXTOAJUDA                     "};

}  // namespace

// Selects rows of the named parameters that belong either to branch '99' or to the branch bound as
// :CODFILIAL, joined to their metadata by NOME. The caller must bind CODFILIAL before opening.
Linhas ParametroTodos(const std::vector<std::string>& nomes) {
  Linhas linhas = kColunasParametro;
  linhas.insert(linhas.end(), {"  FROM VXPARAMFILIAL                                    ",
                               "     , VXMETAPARAMFILIAL                                ",
                               " WHERE VXPARAMFILIAL.NOME IN (" + NomesEntreAspas(nomes) + ") ",
                               "   AND ((VXPARAMFILIAL.CODFILIAL = '99')              ",
                               "    OR  (VXPARAMFILIAL.CODFILIAL = :CODFILIAL))         ",
                               "   AND VXPARAMFILIAL.NOME = VXMETAPARAMFILIAL.NOME      "});
  return linhas;
}

// Same columns and join as ParametroTodos but with no branch condition, so rows of every branch
// come back and no bind is needed.
Linhas ParametroListados(const std::vector<std::string>& nomes) {
  Linhas linhas = kColunasParametro;
  linhas.insert(linhas.end(), {"FROM VXMETAPARAMFILIAL                                  ",
                               "     , VXPARAMFILIAL                                    ",
                               " WHERE VXPARAMFILIAL.NOME = VXMETAPARAMFILIAL.NOME      ",
                               "   AND VXPARAMFILIAL.NOME IN (" + NomesEntreAspas(nomes) + ") "});
  return linhas;
}

}  // namespace ferramentas_sql

namespace {

// An empty branch becomes "99", so a lookup with "" and one with "99" share the same cache key.
std::string FilialOuTodas(std::string_view filial) {
  return filial.empty() ? std::string("99") : std::string(filial);
}

// The date and time in the process's regional form: the short date, then
// the time of day when it is not midnight.
std::string TextoDataHora(const DateTime& data) {
  std::string texto = FormatarDataCurta(data);
  // Midnight values keep only the date, which LerDataHora then reads back with a zero time.
  if (data.hour != 0 || data.minute != 0 || data.second != 0) {
    texto += " " + data.ToTimeOfDay();
  }
  return texto;
}

// Reads the two characters at inicio as a decimal number: "08" gives 8. It returns -1 when fewer
// than two characters remain, or when std::from_chars rejects them, because a failed conversion
// leaves valor unchanged.
int DoisDigitos(std::string_view texto, std::size_t inicio) {
  int valor = -1;
  if (inicio + 2 <= texto.size()) {
    std::from_chars(texto.data() + inicio, texto.data() + inicio + 2, valor);
  }
  return valor;
}

// Reads the text that TextoDataHora writes. The part before the first space goes to LerDataCurta,
// and any part after it must be HH:MM or HH:MM:SS; a time of "08:30" sets hour 8, minute 30 and
// second 0. An unreadable date, a bad separator or a field out of range throws
// std::invalid_argument.
DateTime LerDataHora(const std::string& texto) {
  const std::size_t espaco = texto.find(' ');
  const std::optional<DateTime> data = LerDataCurta(texto.substr(0, espaco));
  if (!data) {
    throw std::invalid_argument("'" + texto + "' is not a valid date and time");
  }
  DateTime resultado = *data;
  // Without a space, the time fields keep whatever LerDataCurta returned.
  if (espaco != std::string::npos) {
    const std::string hora = texto.substr(espaco + 1);
    resultado.hour = DoisDigitos(hora, 0);
    resultado.minute = DoisDigitos(hora, 3);
    // Seconds are optional: a time text of exactly five characters gets second 0.
    resultado.second = hora.size() > 5 ? DoisDigitos(hora, 6) : 0;
    // The size test comes first, so hora[2] and hora[5] are only read when they exist. The -1 that
    // DoisDigitos returns for a missing or unreadable pair fails the range tests.
    if (hora.size() < 5 || hora[2] != ':' || (hora.size() > 5 && hora[5] != ':') ||
        resultado.hour < 0 || resultado.hour > 23 || resultado.minute < 0 ||
        resultado.minute > 59 || resultado.second < 0 || resultado.second > 59) {
      throw std::invalid_argument("'" + texto + "' is not a valid date and time");
    }
  }
  return resultado;
}

// The database's answer as the text the cache keeps.
std::optional<std::string> TextoDaResposta(const db::Value& resposta, TTipoParametro tipo) {
  // A SQL null (monostate) is kept as nullopt, distinct from an empty text.
  if (std::holds_alternative<std::monostate>(resposta)) {
    return std::nullopt;
  }
  const std::string nome = "VALOR";
  // The answer is wrapped in a string-typed field only to reuse its AsString and AsDateTime
  // conversions.
  const db::Field campo(nome, db::FieldType::String, resposta);
  // Date answers are stored in the form TextoDataHora writes, which is what ObterParametroData
  // later hands to LerDataHora. An answer whose text is empty is stored as an empty string.
  if (tipo == TTipoParametro::Data) {
    if (campo.AsString().empty()) {
      return std::string();
    }
    return TextoDataHora(campo.AsDateTime());
  }
  // Numbers that arrive as double are formatted with db::FormatFloat; every other answer is stored
  // as the field's AsString text.
  if (const double* numero = std::get_if<double>(&resposta)) {
    return db::FormatFloat(*numero);
  }
  return campo.AsString();
}

}  // namespace

// Looks in the cache only and never queries the database; returns a pointer to the cached entry or
// nullptr. The type is part of the key, so an entry cached as Texto is not found when asked for as
// Numero.
const TParametroCache* TVXFerramentas::ParametroEmCache(std::string_view psParametro,
                                                        std::string_view psFilial,
                                                        TTipoParametro tipo) const {
  const auto entrada =
      fParametros.find(ChaveParametro{std::string(psParametro), FilialOuTodas(psFilial), tipo});
  return entrada == fParametros.end() ? nullptr : &entrada->second;
}

// Returns the cached entry for name, branch and type. On a miss it evaluates the package function
// through ConsultarDual on the second session and caches the answer, null included, so a key
// already present is never queried again here. The true and false texts are not part of the key: a
// later Logico call for the same name and branch gets the entry cached by the first call, whatever
// texts it passes.
const TParametroCache& TVXFerramentas::ObterParametro(
    std::string_view psParametro, std::string_view psFilial, TTipoParametro tipo,
    const std::vector<std::string>& textosLogicos) {
  const std::string filial = FilialOuTodas(psFilial);
  ChaveParametro chave{std::string(psParametro), filial, tipo};
  if (const auto entrada = fParametros.find(chave); entrada != fParametros.end()) {
    return entrada->second;
  }
  db::Session& sessao = GetSegundaSessao();
  detail::Nomes nomes = {{"PARAMETRO", std::string(psParametro)}, {"FILIAL", filial}};
  // Only a list of exactly two texts is bound, and the same size test decides below whether
  // FuncaoParametro adds the matching :VERDADEIRO and :FALSO binds. Any other size is ignored.
  if (textosLogicos.size() == 2) {
    nomes.push_back({"VERDADEIRO", textosLogicos[0]});
    nomes.push_back({"FALSO", textosLogicos[1]});
  }
  const db::Value resposta = ConsultarDual(
      ferramentas_sql::FuncaoParametro(sessao.dialect(), tipo, textosLogicos.size() == 2), nomes);
  // This path leaves Id, Titulo, PorFilial and TextoAjuda at their defaults; CarregarParametros
  // fills them for the entries it creates.
  TParametroCache entrada;
  entrada.Parametro = std::string(psParametro);
  entrada.Filial = filial;
  entrada.Valor = TextoDaResposta(resposta, tipo);
  entrada.Tipo = tipo;
  // emplace cannot meet an existing key here, since the lookup above returned on a hit. The
  // returned reference points into fParametros.
  return fParametros.emplace(std::move(chave), std::move(entrada)).first->second;
}

std::string TVXFerramentas::ObterParametroString(std::string_view psParametro,
                                                 std::string_view psFilial) {
  // A null value and an empty one both come back as "".
  return ObterParametro(psParametro, psFilial, TTipoParametro::Texto, {}).Valor.value_or("");
}

std::string TVXFerramentas::ObterParametroStringNVL(std::string_view psParametro,
                                                    std::string_view psDefault,
                                                    std::string_view psFilial) {
  // The default replaces both a null value and an empty one.
  const std::string valor = ObterParametroString(psParametro, psFilial);
  return valor.empty() ? std::string(psDefault) : valor;
}

// Returns the text that the logical package function answered, not a C++ bool.
std::string TVXFerramentas::ObterParametroBoolean(std::string_view psParametro,
                                                  std::string_view psFilial) {
  return ObterParametro(psParametro, psFilial, TTipoParametro::Logico, {}).Valor.value_or("");
}

std::string TVXFerramentas::ObterParametroBoolean(std::string_view psParametro,
                                                  std::string_view psFilial,
                                                  std::string_view psValorVerdadeiro,
                                                  std::string_view psValorFalso) {
  return ObterParametro(psParametro, psFilial, TTipoParametro::Logico,
                        {std::string(psValorVerdadeiro), std::string(psValorFalso)})
      .Valor.value_or("");
}

// A null or empty value gives 0. Otherwise the stored text, written by db::FormatFloat when the
// answer was a double, is converted back through a string field's AsFloat.
double TVXFerramentas::ObterParametroDouble(std::string_view psParametro,
                                            std::string_view psFilial) {
  const TParametroCache& entrada =
      ObterParametro(psParametro, psFilial, TTipoParametro::Numero, {});
  if (!entrada.Valor || entrada.Valor->empty()) {
    return 0;
  }
  const std::string nome = "VALOR";
  const db::Value texto = *entrada.Valor;
  return db::Field(nome, db::FieldType::String, texto).AsFloat();
}

// A null or empty value gives a default DateTime. Any other text goes through LerDataHora, which
// throws std::invalid_argument when it cannot read it.
DateTime TVXFerramentas::ObterParametroData(std::string_view psParametro,
                                            std::string_view psFilial) {
  const TParametroCache& entrada = ObterParametro(psParametro, psFilial, TTipoParametro::Data, {});
  if (!entrada.Valor || entrada.Valor->empty()) {
    return DateTime{};
  }
  return LerDataHora(*entrada.Valor);
}

// Preloads many parameters in one query. With a branch it loads that branch's rows and branch
// '99''s rows; without one it loads rows of every branch. Rows are cached under the Texto type and
// the row's own CODFILIAL, so they serve later ObterParametroString calls but not Numero, Data or
// Logico lookups. An empty name list returns before any SQL is built.
void TVXFerramentas::CarregarParametros(const std::vector<std::string>& nomes,
                                        const std::optional<std::string>& filial) {
  if (nomes.empty()) {
    return;
  }
  db::Query query(GetSegundaSessao());
  if (filial) {
    detail::Preparar(query, ferramentas_sql::ParametroTodos(nomes));
    query.ParamByName("CODFILIAL").SetAsString(*filial);
  } else {
    detail::Preparar(query, ferramentas_sql::ParametroListados(nomes));
  }
  detail::Abrir(query);
  for (query.First(); !query.Eof(); query.Next()) {
    const db::Field valor = query.FieldByName("VALOR");
    // A null VALOR is cached as nullopt, the same way ObterParametro does it.
    const std::optional<std::string> texto =
        valor.IsNull() ? std::nullopt : std::optional(valor.AsString());
    ChaveParametro chave{query.FieldByName("NOME").AsString(),
                         query.FieldByName("CODFILIAL").AsString(), TTipoParametro::Texto};
    // An existing entry, including one made by ObterParametro without metadata, keeps its
    // metadata; only its value is refreshed.
    if (const auto existente = fParametros.find(chave); existente != fParametros.end()) {
      if (existente->second.Valor != texto) {
        existente->second.Valor = texto;
      }
      continue;
    }
    // New entries also take the metadata columns, which ObterParametro never fills.
    TParametroCache entrada;
    entrada.Parametro = std::get<0>(chave);
    entrada.Filial = std::get<1>(chave);
    entrada.Valor = texto;
    entrada.Tipo = TTipoParametro::Texto;
    entrada.Id = static_cast<int>(query.FieldByName("ID").AsInteger());
    entrada.Titulo = query.FieldByName("TITULO").AsString();
    entrada.PorFilial = query.FieldByName("PORFILIAL").AsString();
    entrada.TextoAjuda = query.FieldByName("TEXTOAJUDA").AsString();
    fParametros.emplace(std::move(chave), std::move(entrada));
  }
  query.Close();
}

void TVXFerramentas::ObterParametroTodos(const std::vector<std::string>& pvListaParametro,
                                         std::string_view psCodFilial) {
  CarregarParametros(pvListaParametro, std::string(psCodFilial));
}

void TVXFerramentas::ObterParametroListados(const std::vector<std::string>& pvListaParametro) {
  CarregarParametros(pvListaParametro, std::nullopt);
}

// Calls LimparPermissao before LimparParametros, and shows the localized success message only when
// pbExibirMsg is set.
void TVXFerramentas::LimparParametrosEPermissao(bool pbExibirMsg) {
  LimparPermissao();
  LimparParametros();
  if (pbExibirMsg) {
    VXLinguas().Informar("Recarga concluída com sucesso!");
  }
}

}  // namespace vx::framework
