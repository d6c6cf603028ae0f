/*
 * Builds and runs the listing of documents still to be sent. Converter turns the saved filter into
 * a TAtemAverbacaoEnvioModel. Montador then writes up to four selects as SQL lines plus named
 * parameters, with separate Oracle and PostgreSQL forms and a third form that uses SQLite date
 * functions. Aplicar puts those lines and values into a db::Query. Listar runs these steps in that
 * order, copies the rows into a MemTable and closes the query.
 */
#include "queue/AtemAverbacaoEnvioRepository.h"

#include "vxframework/db/ClientDataSetOraQuery.h"
#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"
#include "vxframework/platform/Text.h"

#include <charconv>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <variant>

namespace vx {
namespace {

// When a filter id has this value, several items were picked, and their codes are read from the
// description as a comma list.
const char* const kMultiplos = "MULTIPLOS";
// A branch code of "99", like an empty one, writes no CODFILIAL condition.
const char* const kTodasFiliais = "99";

// Splits at every comma and trims nothing. "" gives one empty item, "1,,2" gives "1", "" and "2",
// and a trailing comma gives an empty last item.
std::vector<std::string> Separar(const std::string& lista) {
  std::vector<std::string> itens;
  std::size_t inicio = 0;
  while (true) {
    const std::size_t virgula = lista.find(',', inicio);
    if (virgula == std::string::npos) {
      itens.push_back(lista.substr(inicio));
      return itens;
    }
    itens.push_back(lista.substr(inicio, virgula - inicio));
    inicio = virgula + 1;
  }
}

// 'C','F': every gathered code in quotes, joined by ",".
std::string EntreAspas(const std::vector<std::string>& codigos) {
  // An empty list gives "", which Montador treats as no freight or kind condition.
  std::string texto;
  for (const auto& codigo : codigos) {
    if (!texto.empty()) {
      texto += ",";
    }
    texto += "'" + codigo + "'";
  }
  return texto;
}

// A vehicle code: a whole number, blanks around it allowed.
double CodigoNumerico(const std::string& item, const char* oque) {
  const std::string codigo(TrimControls(item));
  constexpr std::size_t kMaximoDigitos = 15;  // exact as a double
  // An empty item, as from "1,,2", is refused here.
  bool valido = !codigo.empty() && codigo.size() <= kMaximoDigitos;
  for (const char c : codigo) {
    valido = valido && c >= '0' && c <= '9';
  }
  if (!valido) {
    throw std::runtime_error(std::string("Filtro de averbação com código de ") + oque +
                             " inválido: '" + item +
                             "'. Informe códigos numéricos separados por vírgula.");
  }
  // Only digits reach this call, so the locale's decimal point plays no part.
  return std::stod(codigo);
}

// A CFOP code: any plain decimal number ("5102", "5.102", "-1", "1e3"),
// blanks around it allowed, bound as the number it reads. The point is
// always the decimal point, whatever the locale. A number that does not fit
// a double is refused like a text that is not a number.
double CfopNumerico(const std::string& item) {
  // Trace: " 5.102 " trims to "5.102". There is no sign, one digit, the point, then three digits,
  // so mantissa is 4 and i stops at the end; from_chars then reads 5.102.
  const std::string codigo(TrimControls(item));
  std::size_t i = 0;
  const auto digitos = [&codigo, &i] {
    const std::size_t inicio = i;
    while (i < codigo.size() && codigo[i] >= '0' && codigo[i] <= '9') {
      ++i;
    }
    return i - inicio;
  };
  // from_chars accepts a leading '-' but not '+', so a '+' is skipped again before the conversion.
  if (i < codigo.size() && (codigo[i] == '+' || codigo[i] == '-')) {
    ++i;
  }
  std::size_t mantissa = digitos();
  if (i < codigo.size() && codigo[i] == '.') {
    ++i;
    mantissa += digitos();
  }
  // A lone ".", a lone "+" or an empty text has no mantissa digit and is refused.
  bool valido = mantissa > 0;
  if (valido && i < codigo.size() && (codigo[i] == 'e' || codigo[i] == 'E')) {
    ++i;
    if (i < codigo.size() && (codigo[i] == '+' || codigo[i] == '-')) {
      ++i;
    }
    // An exponent needs at least one digit, so "1e" and "1e+" are refused.
    valido = digitos() > 0;
  }
  double valor = 0;
  // Anything left over, such as "5102a" or a blank inside the number, fails this end check. codigo
  // cannot be empty here because mantissa > 0.
  if (valido && i == codigo.size()) {
    const char* inicio = codigo.data() + (codigo.front() == '+' ? 1 : 0);
    const char* fim = codigo.data() + codigo.size();
    const auto [resto, erro] = std::from_chars(inicio, fim, valor);
    // A value too large for a double, such as "1e400", reports result_out_of_range and is refused.
    valido = erro == std::errc() && resto == fim;
  } else {
    valido = false;
  }
  if (!valido) {
    throw std::runtime_error("Filtro de averbação com código de CFOP inválido: '" + item +
                             "'. Informe códigos numéricos separados por vírgula.");
  }
  return valor;
}

// The freight list is written into the statement, so it must be what
// Converter makes of it: quoted upper-case letter codes joined by ",".
void ConferirListaDeCodigos(const std::string& lista) {
  // Trace: "'C','F'" splits into "'C'" and "'F'", and both pass. "'c'", "C" and "''" all fail. A
  // run of capitals such as "'CF'" is accepted.
  for (const auto& item : Separar(lista)) {
    const std::string codigo(TrimControls(item));
    bool valido = codigo.size() >= 3 && codigo.front() == '\'' && codigo.back() == '\'';
    for (std::size_t i = 1; valido && i + 1 < codigo.size(); ++i) {
      valido = codigo[i] >= 'A' && codigo[i] <= 'Z';
    }
    if (!valido) {
      throw std::runtime_error("Filtro de averbação com modalidade de frete inválida: " + lista);
    }
  }
}

std::string DataOracle(const DateTime& data) {
  char texto[32];
  // The zero-padded day/month/year text matches the 'DD/MM/YYYY' mask passed to TO_DATE.
  std::snprintf(texto, sizeof texto, "%02d/%02d/%04d", data.day, data.month, data.year);
  return texto;
}

using Comando = TAtemAverbacaoEnvioRepository::Comando;

// Builds the four selects of the listing, line by line, for one engine.
class Montador {
 public:
  // Keeps a reference to the model, so the Montador must not outlive it.
  Montador(const TAtemAverbacaoEnvioModel& modelo, const db::Dialect& dialect)
      : m(modelo), oracle(dialect.IsOracle()), postgres(dialect.IsPostgreSql()) {}

  // Preparar runs first because it fills the lists and throws on a bad code before any line is
  // written. Select 2 repeats select 1 without the CFOP and simple-remittance conditions.
  Comando Montar() {
    Preparar();
    // Select 1, issued documents.
    Cabecalho(false);
    Emitidas();
    Filial(false);
    Veiculo(false);
    Cfop(false);
    Numeros();
    SimplesRemessa();
    Frete(false);
    Tipo();
    // A line of dashes starts with "--", so SQL reads it as a comment and it only separates the
    // selects.
    Linha(std::string(53, '-'));
    Linha("UNION");
    Linha(std::string(53, '-'));
    // Select 2, issued documents.
    Cabecalho(false);
    Emitidas();
    Filial(false);
    Veiculo(false);
    Numeros();
    Frete(false);
    Tipo();
    // The two emission selects are always written. The cancellation selects are added only when a
    // cancellation start date is given or in sync mode.
    if (TAtemAverbacaoEnvioModel::DataInformada(m.DataCancelamentoInicial()) || m.Sincronizado()) {
      Linha(std::string(51, '-'));
      Linha("UNION ALL ");
      Linha(std::string(51, '-'));
      // Select 3, cancelled documents.
      Cabecalho(true);
      Canceladas();
      Filial(false);
      Veiculo(false);
      Cfop(true);
      Numeros();
      SimplesRemessa();
      Frete(false);
      Tipo();
      Linha(std::string(51, '-'));
      Linha("UNION");
      Linha(std::string(51, '-'));
      // Select 4, cancelled documents.
      Cabecalho(true);
      Canceladas();
      Filial(true);
      Veiculo(true);
      Numeros();
      Frete(true);
      Tipo();
    }
    // The command is moved out, so each Montador builds only once; MontarListar makes a new one
    // per call.
    return std::move(c);
  }

 private:
  void Linha(std::string texto) { c.linhas.push_back(std::move(texto)); }

  // The same names recur in each select with the same values, for example NUMNOTAINICIAL. If a
  // name is already bound, the first value is kept.
  void Parametro(const std::string& nome, db::Value valor) {
    for (const auto& p : c.parametros) {
      if (p.nome == nome) {
        return;  // bound once, by name, for every select that names it
      }
    }
    c.parametros.push_back({nome, std::move(valor)});
  }

  // Placeholders ":NOME1,:NOME2,..." bound to the values.
  std::string Lista(const std::string& nome, const std::vector<db::Value>& valores) {
    std::string texto;
    for (std::size_t i = 0; i < valores.size(); ++i) {
      const std::string parametro = nome + std::to_string(i + 1);
      texto += (i == 0 ? ":" : ",:") + parametro;
      Parametro(parametro, valores[i]);
    }
    return texto;
  }

  void Preparar() {
    const std::string& filial = m.CodFilial();
    // Branch codes are bound as strings untrimmed. Vehicle and CFOP codes are bound as numbers.
    if (!filial.empty() && filial != kTodasFiliais) {
      for (auto& item : Separar(filial)) {
        filiais.emplace_back(std::move(item));
      }
    }
    if (!m.CodVeiculo().empty()) {
      for (const auto& item : Separar(m.CodVeiculo())) {
        veiculos.emplace_back(CodigoNumerico(item, "veículo"));
      }
    }
    if (!m.Cfop().empty()) {
      for (const auto& item : Separar(m.Cfop())) {
        cfops.emplace_back(CfopNumerico(item));
      }
    }
    frete = std::string(TrimControls(m.FreteDespacho()));
    if (!frete.empty()) {
      ConferirListaDeCodigos(frete);
    }
    const std::string tipo(TrimControls(m.TipoAvervacao()));
    // The comparisons below use the untrimmed text. Converter yields "'NF'", "'CO'", "'NF','CO'"
    // or "". Both kinds, or any other text that is not empty, take the last branch, which allows
    // both.
    if (tipo.empty()) {
      linhaTipo.clear();
    } else if (m.TipoAvervacao() == "'NF'") {
      linhaTipo = "   AND (S.ESPECIE = 'NF' AND S.NUMCAR > 0) ";
    } else if (m.TipoAvervacao() == "'CO'") {
      linhaTipo = "   AND S.ESPECIE = 'CO' ";
    } else {
      linhaTipo = "   AND (S.ESPECIE = 'CO' OR (S.ESPECIE = 'NF' AND S.NUMCAR > 0)) ";
    }
  }

  void Cabecalho(bool cancelada) {
    Linha("SELECT DISTINCT S.CODFILIAL");
    Linha("      ,S.DTSAIDA");
    Linha("      ,S.DTCANCEL");
    // The CANCELADA column marks rows from selects 3 and 4 with 'S'.
    Linha(cancelada ? "      ,'S' AS CANCELADA" : "      ,'N' AS CANCELADA");
    Linha("      ,C.CODVEICULO");
    Linha("      ,S.NUMNOTA");
    Linha("      ,S.NUMCAR");
    Linha("      ,S.NUMTRANSVENDA");
    Linha(oracle ? "      ,NVL(S.FRETEDESPACHO,'C') AS FRETEDESPACHO"
                 : "      ,COALESCE(S.FRETEDESPACHO,'C') AS FRETEDESPACHO");
    Linha("      ,S.ESPECIE");
    Linha("      ,S.SITUACAONFE");
    Linha("      ,S.SITUACAOCTE");
    Linha("  FROM VXNFSAID S");
    // The Oracle "(+)" outer join keeps documents without a loading, as the LEFT JOIN does. "WHERE
    // 1 = 1" lets every later condition begin with AND.
    if (oracle) {
      Linha("      ,VXCARREG C");
      // No condition written here uses T; the DISTINCT in each select folds the copies that
      // several T rows would produce.
      Linha("      ,VXINTEGRACAOATEMCONFIG T");
      Linha(" WHERE C.NUMCAR(+) = S.NUMCAR");
    } else {
      Linha("  LEFT JOIN VXCARREG C ON C.NUMCAR = S.NUMCAR");
      Linha(" CROSS JOIN VXINTEGRACAOATEMCONFIG T");
      Linha(" WHERE 1 = 1");
    }
  }

  // The log is looked up per document (NOT EXISTS on its NUMTRANSVENDA
  // indexes), on Oracle too: NOT IN would list nothing at all once an
  // accepted log row had a NULL NUMTRANSVENDA.
  void Emitidas() {
    // A log row with no CODERROATEM counts as a successful send, which excludes the document.
    Linha("   AND S.DTCANCEL IS NULL");
    Linha(
        "   AND NOT EXISTS (SELECT 1 FROM VXINTEGRACAOATEMLOG L WHERE L.NUMTRANSVENDA = "
        "S.NUMTRANSVENDA AND L.CODERROATEM IS NULL)");
    DataEmissao();
  }

  void Canceladas() {
    // For a cancelled document, only a successful log row of a cancellation send kind excludes it.
    Linha("   AND S.DTCANCEL IS NOT NULL");
    Linha(
        "   AND NOT EXISTS (SELECT 1 FROM VXINTEGRACAOATEMLOG L WHERE L.NUMTRANSVENDA = "
        "S.NUMTRANSVENDA AND L.CODERROATEM IS NULL AND L.TIPOENVIO IN ('AVERBARNFECANCELADA', "
        "'AVERBARCTECANCELADO'))");
    DataCancelamento();
  }

  // From yesterday 00:00 to today 00:00, both included, by the database's
  // clock.
  std::string Janela(const char* coluna) const {
    std::string inicio;
    std::string fim;
    if (oracle) {
      inicio = "TRUNC(SYSDATE -1)";
      fim = "TRUNC(SYSDATE)";
    } else if (postgres) {
      inicio = "CAST(CURRENT_DATE - 1 AS TIMESTAMP)";
      fim = "CAST(CURRENT_DATE AS TIMESTAMP)";
    } else {
      inicio = "datetime('now','localtime','start of day','-1 day')";
      fim = "datetime('now','localtime','start of day')";
    }
    // Example for Oracle: "   AND S.DTSAIDA BETWEEN TRUNC(SYSDATE -1) AND TRUNC(SYSDATE) ".
    return std::string("   AND ") + coluna + " BETWEEN " + inicio + " AND " + fim + " ";
  }

  void DataEmissao() {
    // Sync mode replaces any typed dates with the fixed window.
    if (m.Sincronizado()) {
      Linha(Janela("S.DTSAIDA"));
      return;
    }
    // Without both emission dates, no emission date condition is written.
    if (!TAtemAverbacaoEnvioModel::DataInformada(m.DataEmissaoInicial()) ||
        !TAtemAverbacaoEnvioModel::DataInformada(m.DataEmissaoFinal())) {
      return;
    }
    if (oracle) {
      // On Oracle the dates go into the text as literals and are not bound. TO_DATE gives
      // midnight, so the final day counts only at 00:00.
      Linha("   AND S.DTSAIDA BETWEEN TO_DATE('" + DataOracle(m.DataEmissaoInicial()) +
            "','DD/MM/YYYY') AND TO_DATE('" + DataOracle(m.DataEmissaoFinal()) +
            "','DD/MM/YYYY') ");
      return;
    }
    Linha("   AND S.DTSAIDA BETWEEN :DATAEMISSAOINICIAL AND :DATAEMISSAOFINAL ");
    // Both ends are the start of their days, so a DTSAIDA later than midnight on the final day
    // falls outside the range.
    Parametro("DATAEMISSAOINICIAL", m.DataEmissaoInicial().StartOfDay());
    Parametro("DATAEMISSAOFINAL", m.DataEmissaoFinal().StartOfDay());
  }

  void DataCancelamento() {
    if (m.Sincronizado()) {
      Linha(Janela("S.DTCANCEL"));
      return;
    }
    // Here DTCANCEL is cut to its day, so the whole final day counts, unlike the emission range.
    if (oracle) {
      Linha("   AND TRUNC(S.DTCANCEL) BETWEEN TO_DATE('" + DataOracle(m.DataCancelamentoInicial()) +
            "','DD/MM/YYYY') AND TO_DATE('" + DataOracle(m.DataCancelamentoFinal()) +
            "','DD/MM/YYYY') ");
      return;
    }
    if (postgres) {
      Linha(
          "   AND CAST(S.DTCANCEL AS DATE) BETWEEN CAST(:DATACANCELAMENTOINICIAL AS DATE) AND "
          "CAST(:DATACANCELAMENTOFINAL AS DATE) ");
    } else {
      Linha(
          "   AND date(S.DTCANCEL) BETWEEN date(:DATACANCELAMENTOINICIAL) AND "
          "date(:DATACANCELAMENTOFINAL) ");
    }
    Parametro("DATACANCELAMENTOINICIAL", m.DataCancelamentoInicial().StartOfDay());
    Parametro("DATACANCELAMENTOFINAL", m.DataCancelamentoFinal().StartOfDay());
  }

  // espaco only writes "IN (" instead of "IN(", as select 4 does.
  void Filial(bool espaco) {
    if (!filiais.empty()) {
      Linha(std::string("   AND S.CODFILIAL IN") + (espaco ? " (" : "(") +
            Lista("CODFILIAL", filiais) + ")");
    }
  }

  void Veiculo(bool espaco) {
    if (!veiculos.empty()) {
      Linha(std::string("   AND C.CODVEICULO IN") + (espaco ? " (" : "(") +
            Lista("CODVEICULO", veiculos) + ")");
    }
  }

  void Cfop(bool cancelada) {
    if (cfops.empty()) {
      return;
    }
    const std::string lista = Lista("CFOP", cfops);
    if (cancelada) {
      Linha("   AND S.NUMTRANSVENDA IN(SELECT M.NUMTRANSVENDA FROM VXMOV M WHERE M.CODFISCAL IN(" +
            lista + "))");
    } else {
      // In the emission select, an NF document passes whatever its CFOP. The CFOP list only
      // narrows the other kinds.
      Linha(
          "   AND ((S.NUMTRANSVENDA IN(SELECT M.NUMTRANSVENDA FROM VXMOV M WHERE M.CODFISCAL IN(" +
          lista + "))) OR S.ESPECIE = 'NF' )");
    }
  }

  void Numeros() {
    if (m.NumNotaInicial() > 0 && m.NumNotaFinal() > 0) {
      Linha("   AND S.NUMNOTA >= :NUMNOTAINICIAL AND S.NUMNOTA <= :NUMNOTAFINAL");
      Parametro("NUMNOTAINICIAL", m.NumNotaInicial());
      Parametro("NUMNOTAFINAL", m.NumNotaFinal());
    }
    // In sync mode Converter sets the note and loading ranges to 0 to kNumeroMaximo. The note
    // range then writes nothing because its start must be > 0. The loading range is written
    // because its start only needs to be >= 0.
    if (m.NumCarInicial() >= 0 && m.NumCarFinal() > 0) {
      Linha("   AND S.NUMCAR >= :NUMCARINICIAL AND S.NUMCAR <= :NUMCARFINAL");
      Parametro("NUMCARINICIAL", m.NumCarInicial());
      Parametro("NUMCARFINAL", m.NumCarFinal());
    }
    if (m.NumTransVenda() > 0) {
      Linha("   AND S.NUMTRANSVENDA = :NUMTRANSVENDA");
      Parametro("NUMTRANSVENDA", m.NumTransVenda());
    }
  }

  void SimplesRemessa() {
    // Without simple remittance, a document stays only if it has some VXMOV row whose CODOPER is
    // not 'SR'.
    if (!m.EnviarSimplesRemessa()) {
      Linha(
          "   AND S.NUMTRANSVENDA IN(SELECT M.NUMTRANSVENDA FROM VXMOV M WHERE M.CODOPER NOT "
          "IN('SR'))");
    }
  }

  void Frete(bool espaco) {
    if (!frete.empty()) {
      // The freight list goes straight into the text. Preparar has already checked its form
      // through ConferirListaDeCodigos.
      Linha(std::string("   AND ") +
            (oracle ? "NVL(S.FRETEDESPACHO,'C')" : "COALESCE(S.FRETEDESPACHO,'C')") + " IN" +
            (espaco ? " (" : "(") + frete + ")");
    }
  }

  void Tipo() {
    if (!linhaTipo.empty()) {
      Linha(linhaTipo);
    }
  }

  const TAtemAverbacaoEnvioModel& m;
  const bool oracle;
  const bool postgres;
  std::vector<db::Value> filiais;
  std::vector<db::Value> veiculos;
  std::vector<db::Value> cfops;
  std::string frete;
  std::string linhaTipo;
  Comando c;
};

}  // namespace

TAtemAverbacaoEnvioRepository::TAtemAverbacaoEnvioRepository(
    db::Session& dblogin, const TAtemAverbacaoFiltroModel& filtros)
    : fdblogin(dblogin), ffiltros(filtros) {}

// Cancellation dates are copied only when cancelled documents are to be sent. Otherwise they stay
// at the zero date, and the cancellation selects appear only in sync mode.
std::unique_ptr<TAtemAverbacaoEnvioModel> TAtemAverbacaoEnvioRepository::Converter(
    const TAtemAverbacaoFiltroModel& filtros) {
  auto modelo = std::make_unique<TAtemAverbacaoEnvioModel>();
  const auto sim = TAtemAverbacaoFiltroModel::Sim;

  modelo->SetCodFilial(filtros.FilialId() == kMultiplos ? filtros.FilialDescricao()
                                                        : filtros.FilialId());
  modelo->SetCodVeiculo(filtros.VeiculoId() == kMultiplos ? filtros.VeiculoDescricao()
                                                          : filtros.VeiculoId());
  modelo->SetCfop(filtros.CfopId() == kMultiplos ? filtros.CfopDescricao() : filtros.CfopId());
  modelo->SetEnviarSimplesRemessa(sim(filtros.EnviarSimplesRemessa()));
  if (sim(filtros.EnviarNotasCanceladas())) {
    modelo->SetDataCancelamentoInicial(filtros.DataInicial());
    modelo->SetDataCancelamentoFinal(filtros.DataFinal());
  }
  modelo->SetDataEmissaoInicial(filtros.DataInicial());
  modelo->SetDataEmissaoFinal(filtros.DataFinal());

  std::vector<std::string> fretes;
  if (sim(filtros.FreteDespachoCif())) {
    fretes.emplace_back("C");
  }
  if (sim(filtros.FreteDespachoFob())) {
    fretes.emplace_back("F");
  }
  if (sim(filtros.FreteDespachoTerceiros())) {
    fretes.emplace_back("T");
  }
  if (sim(filtros.FreteDespachoRemetente())) {
    fretes.emplace_back("R");
  }
  if (sim(filtros.FreteDespachoDestinatario())) {
    fretes.emplace_back("D");
  }
  if (sim(filtros.FreteDespachoSemTransporte())) {
    // Example: CIF with no transport gives the list "'C','G','S','N'".
    fretes.insert(fretes.end(), {"G", "S", "N"});
  }
  modelo->SetFreteDespacho(EntreAspas(fretes));

  std::vector<std::string> tipos;
  if (sim(filtros.TipoAverbacaoNfe())) {
    tipos.emplace_back("NF");
  }
  if (sim(filtros.TipoAverbacaoCte())) {
    tipos.emplace_back("CO");
  }
  modelo->SetTipoAvervacao(EntreAspas(tipos));

  // Sync mode ignores the typed numbers and keeps these full ranges and a zero sale transaction.
  modelo->SetSincronizado(filtros.Sincronizar());
  modelo->SetNumNotaInicial(0);
  modelo->SetNumNotaFinal(TAtemAverbacaoFiltroModel::kNumeroMaximo);
  modelo->SetNumCarInicial(0);
  modelo->SetNumCarFinal(TAtemAverbacaoFiltroModel::kNumeroMaximo);
  modelo->SetNumTransVenda(0);
  if (!filtros.Sincronizar()) {
    modelo->SetNumNotaInicial(filtros.NumNotaInicial());
    modelo->SetNumNotaFinal(filtros.NumNotaFinal());
    modelo->SetNumCarInicial(filtros.NumCarInicial());
    modelo->SetNumCarFinal(filtros.NumCarFinal());
    modelo->SetNumTransVenda(filtros.NumTransVenda());
  }
  return modelo;
}

TAtemAverbacaoEnvioRepository::Comando TAtemAverbacaoEnvioRepository::MontarListar(
    const TAtemAverbacaoEnvioModel& modelo, const db::Dialect& dialect) {
  return Montador(modelo, dialect).Montar();
}

std::vector<std::string> TAtemAverbacaoEnvioRepository::SqlListar(
    const TAtemAverbacaoEnvioModel& modelo, const db::Dialect& dialect) {
  return MontarListar(modelo, dialect).linhas;
}

// Lines are added to the query's SQL in order, then each parameter is found by name.
void TAtemAverbacaoEnvioRepository::Aplicar(const Comando& comando, db::Query& query) {
  for (const auto& linha : comando.linhas) {
    query.SQL().Add(linha);
  }
  for (const auto& parametro : comando.parametros) {
    db::Param& param = query.ParamByName(parametro.nome);
    std::visit(
        [&param](const auto& valor) {
          using T = std::decay_t<decltype(valor)>;
          if constexpr (std::is_same_v<T, std::monostate>) {
            param.Clear();
          } else if constexpr (std::is_same_v<T, std::string>) {
            param.SetAsString(valor);
          } else if constexpr (std::is_same_v<T, double>) {
            param.SetAsFloat(valor);
          } else if constexpr (std::is_same_v<T, std::int64_t>) {
            param.SetAsInteger(valor);
          } else {
            // Any variant alternative not handled above is set as a date and time.
            param.SetAsDateTime(valor);
          }
        },
        parametro.valor);
  }
}

// Bad codes from Converter or MontarListar propagate unchanged. Failures while copying rows or
// closing the query are rethrown with the underlying message appended.
std::unique_ptr<db::MemTable> TAtemAverbacaoEnvioRepository::Listar() {
  const std::unique_ptr<TAtemAverbacaoEnvioModel> modelo = Converter(ffiltros);
  const Comando comando = MontarListar(*modelo, fdblogin.dialect());

  db::Query vQuery(fdblogin);
  Aplicar(comando, vQuery);

  std::unique_ptr<db::MemTable> resultado;
  try {
    resultado = TClientDataSetOraQuery::Copiar(vQuery);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("Não foi possível criar o ClientDataSet (Result := "
                                         "TClientDataSetoraquery.Create(vQuery).ClientDataSet).") +
                             e.what());
  }
  try {
    vQuery.Close();
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("vQuery.Close; ") + e.what());
  }
  return resultado;
}

}  // namespace vx
