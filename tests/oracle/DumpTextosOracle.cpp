// Writes every statement the service, vxatm, the routine framework and
// erp-sample send to Oracle, built by their own builders with the Oracle
// dialect, one JSON object per line:
//   {"origem": "<builder>", "texto": "<the text as sent, comments removed>"}
// Builders that only ever serve the other engines are written as
//   {"origem": "<builder>", "naoOracle": true}
// so that the coverage check (verificar-cobertura.js) can tell a builder left
// out from one that has nothing for Oracle. Texts a caller pastes in are
// built with sample values: a number of at least 100000 and a title with an
// apostrophe.
//
// Usage: vx-textos-oracle [FILE]   (standard output without FILE)

#include "atm/AtemLogFiltrosModel.h"
#include "atm/AtemLogModel.h"
#include "atm/AtemLogRepository.h"
#include "atm/AtemSeguraRepository.h"
#include "atm/AtemWebService.h"
#include "atm/DocumentoEletronicoRepository.h"
#include "atm/NotaFiscalDeSaidaRepository.h"
#include "erp-sample/ErpSample.h"
#include "erp-sample/RoutineSchema.h"
#include "operator/Consultas.h"
#include "queue/AtemAverbacaoEnvioRepository.h"
#include "queue/AtemAverbacaoFiltroModel.h"
#include "queue/AtemAverbacaoFiltrosRepository.h"
#include "queue/AtemFilaRepository.h"
#include "schema/AtemConfiguracaoFilialRepository.h"
#include "schema/AtemConfiguracaoRepository.h"
#include "schema/TabelasIntegracao.h"
#include "service/TravaDoCiclo.h"
#include "service/VXSRV5914_Service_Atem.h"
#include "vxframework/db/ColumnWidths.h"
#include "vxframework/db/Dialect.h"
#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"
#include "vxframework/dbmodule/DmLogin.h"
#include "vxframework/search/Pesquisar.h"
#include "vxframework/services/ContextoRotina.h"
#include "vxframework/services/LogInformacoesEquipamento.h"
#include "vxframework/toolkit/VXFerramentasSql.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace vx {
namespace {

using Linhas = std::vector<std::string>;

const db::Dialect kOracle(db::Dialect::Kind::Oracle);

// Samples for the texts that callers paste into statements.
constexpr double kNumeroGrande = 100000;
const std::string kFiltroComAspas = "CODFILIAL = '99' AND PROXNUMPED >= 100000";
const std::string kTituloComApostrofo = "Emissão d'Água";

std::string Json(const std::string& texto) {
  std::string saida = "\"";
  // Reading each byte as unsigned char keeps bytes from 0x80 up out of the "c < 0x20" test; a
  // signed char would make them negative and wrongly escape them.
  for (const unsigned char c : texto) {
    switch (c) {
      case '"':
        saida += "\\\"";
        break;
      case '\\':
        saida += "\\\\";
        break;
      case '\n':
        saida += "\\n";
        break;
      case '\r':
        saida += "\\r";
        break;
      case '\t':
        saida += "\\t";
        break;
      default:
        if (c < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          saida += escape;
        } else {
          saida += static_cast<char>(c);
        }
    }
  }
  return saida + "\"";
}

// The text without its comments: "--" up to the end of its line (a line
// feed or a carriage return) and "/* ... */", outside quotes. Blanks at the
// ends of the text go too.
std::string SemComentarios(const std::string& texto) {
  std::string saida;
  char aspa = 0;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    const char c = texto[i];
    if (aspa != 0) {
      saida += c;
      // A doubled quote such as 'd''Agua' closes and at once reopens the literal, so the text
      // after it is still treated as quoted.
      if (c == aspa) {
        aspa = 0;
      }
    } else if (c == '\'' || c == '"') {
      aspa = c;
      saida += c;
    } else if (c == '-' && i + 1 < texto.size() && texto[i + 1] == '-') {
      // Skips up to, but not including, the line break, so the break stays and the next line is
      // not glued onto the code before the comment.
      while (i + 1 < texto.size() && texto[i + 1] != '\n' && texto[i + 1] != '\r') {
        ++i;
      }
    } else if (c == '/' && i + 1 < texto.size() && texto[i + 1] == '*') {
      const std::size_t fim = texto.find("*/", i + 2);
      i = fim == std::string::npos ? texto.size() : fim + 1;
      saida += ' ';
    } else {
      saida += c;
    }
  }
  // Trims blanks left by removed comments. For example, "  SELECT 1 -- x\n" becomes "  SELECT 1
  // \n" and then "SELECT 1". A text that is only comments or blanks yields an empty string.
  const std::size_t inicio = saida.find_first_not_of(" \t\r\n");
  if (inicio == std::string::npos) {
    return {};
  }
  return saida.substr(inicio, saida.find_last_not_of(" \t\r\n") - inicio + 1);
}

// Joins the lines with a single line feed between them and none at the end, so a "--" comment on
// one line stops at that line when SemComentarios runs.
std::string Juntar(const Linhas& linhas) {
  std::string texto;
  for (const std::string& linha : linhas) {
    if (!texto.empty()) {
      texto += '\n';
    }
    texto += linha;
  }
  return texto;
}

// Writes one JSON line per call to the given stream, which must outlive the Dump. Every Texto
// overload ends up in the string version, so comment removal and escaping happen in one place.
class Dump {
 public:
  explicit Dump(std::ostream& saida) : saida_(saida) {}

  void Texto(const std::string& origem, const std::string& texto) {
    saida_ << "{\"origem\":" << Json(origem) << ",\"texto\":" << Json(SemComentarios(texto))
           << "}\n";
  }
  // Line lists, such as those the repositories and the script builders return, are joined before
  // the comments are stripped.
  void Texto(const std::string& origem, const Linhas& linhas) { Texto(origem, Juntar(linhas)); }
  // The text a query holds, as the session sends it.
  void Texto(const std::string& origem, db::Query& query) { Texto(origem, query.SQL().Lines()); }
  // Marks a builder that has no Oracle text, so the coverage check still finds its name in the
  // output.
  void NaoOracle(const std::string& origem) {
    saida_ << "{\"origem\":" << Json(origem) << ",\"naoOracle\":true}\n";
  }

 private:
  std::ostream& saida_;
};

// ---- the service, its tables and vxatm ----

void Servico(Dump& d) {
  using TConfig = TAtemConfiguracaoRepository;
  // Each command enum value is paired with the name used in its label, so every command appears
  // under its own "origem".
  for (const auto& [comando, nome] : std::vector<std::pair<TConfig::Comando, std::string>>{
           {TConfig::Comando::Buscar, "Buscar"},
           {TConfig::Comando::Salvar, "Salvar"},
           {TConfig::Comando::Atualizar, "Atualizar"},
           {TConfig::Comando::Sincronizar, "Sincronizar"}}) {
    d.Texto("TAtemConfiguracaoRepository::Linhas(" + nome + ")", TConfig::Linhas(comando, kOracle));
  }
  using TFilial = TAtemConfiguracaoFilialRepository;
  for (const auto& [comando, nome] : std::vector<std::pair<TFilial::Comando, std::string>>{
           {TFilial::Comando::Buscar, "Buscar"},
           {TFilial::Comando::Listar, "Listar"},
           {TFilial::Comando::Salvar, "Salvar"},
           {TFilial::Comando::Atualizar, "Atualizar"},
           {TFilial::Comando::ExcluirTudo, "ExcluirTudo"}}) {
    // Unlike the configuration repository above, this builder takes no dialect, so its text is the
    // same for every engine.
    d.Texto("TAtemConfiguracaoFilialRepository::Linhas(" + nome + ")", TFilial::Linhas(comando));
  }

  // The integration tables: each step's existence test and creating statement.
  for (const auto& [nome, plano] : std::vector<std::pair<std::string, PlanoCriacao>>{
           {"PlanoTabelaConfiguracao", PlanoTabelaConfiguracao(kOracle)},
           {"PlanoTabelaConfiguracaoFilial", PlanoTabelaConfiguracaoFilial(kOracle)},
           {"PlanoTabelaLog", PlanoTabelaLog(kOracle)},
           {"PlanoTabelaFila", PlanoTabelaFila(kOracle)},
           {"PlanoTabelaFiltro", PlanoTabelaFiltro(kOracle)}}) {
    // Each creation step gives two records: the query that tests whether the object exists, and
    // the statement that creates it. Both carry the plan name and the step's object in their
    // label.
    for (const PassoCriacao& passo : plano.passos) {
      d.Texto("TesteExistencia " + nome + " " + passo.objeto,
              TesteExistencia(plano, passo, kOracle));
      d.Texto(nome + " " + passo.objeto, passo.comando);
    }
  }

  d.Texto("TAtemAverbacaoFiltrosRepository::SqlBuscar",
          TAtemAverbacaoFiltrosRepository::SqlBuscar());
  d.Texto("TAtemAverbacaoFiltrosRepository::SqlSalvar",
          TAtemAverbacaoFiltrosRepository::SqlSalvar());
  d.Texto("TAtemAverbacaoFiltrosRepository::SqlAtualizar",
          TAtemAverbacaoFiltrosRepository::SqlAtualizar());

  // The queue's lookup and delete texts are written both without and with the per-send-type
  // variant, and the label suffix tells them apart.
  for (const bool porTipo : {false, true}) {
    const std::string variante = porTipo ? "(porTipoEnvio)" : "";
    d.Texto("TAtemFilaRepository::SqlBuscar" + variante, TAtemFilaRepository::SqlBuscar(porTipo));
    d.Texto("TAtemFilaRepository::SqlExcluir" + variante, TAtemFilaRepository::SqlExcluir(porTipo));
  }
  d.Texto("TAtemFilaRepository::SqlSalvar", TAtemFilaRepository::SqlSalvar(kOracle));
  // One item and three items show both a single-row batch insert and a repeated-row one.
  for (const std::size_t itens : {1, 3}) {
    d.Texto("TAtemFilaRepository::SqlSalvarLote(" + std::to_string(itens) + ")",
            TAtemFilaRepository::SqlSalvarLote(kOracle, itens));
  }
  d.Texto("TAtemFilaRepository::SqlListar", TAtemFilaRepository::SqlListar());

  // The candidate listing: every filter set, and the cycle's own filter.
  TAtemAverbacaoFiltroModel completo;
  // This model fills every filter field with a value. The upper bounds use the large sample so
  // six-digit numbers appear in the text.
  completo.SetFilialId("MULTIPLOS");
  completo.SetFilialDescricao("1,3");
  completo.SetVeiculoId("101");
  completo.SetCfopId("MULTIPLOS");
  completo.SetCfopDescricao("5102,6102");
  completo.SetEnviarSimplesRemessa("S");
  completo.SetEnviarNotasCanceladas("S");
  completo.SetDataInicial({2024, 3, 1, 13, 45, 0});
  completo.SetDataFinal({2024, 11, 9});
  completo.SetNumNotaInicial(10);
  completo.SetNumNotaFinal(kNumeroGrande);
  completo.SetNumCarInicial(5);
  completo.SetNumCarFinal(kNumeroGrande);
  completo.SetNumTransVenda(kNumeroGrande);
  // The cycle filter sets only Sincronizar, and the third model adds the CT-e type "N" and
  // excluded cancelled notes on top of it.
  TAtemAverbacaoFiltroModel ciclo;
  ciclo.SetSincronizar(true);
  TAtemAverbacaoFiltroModel soNfe;
  soNfe.SetSincronizar(true);
  soNfe.SetTipoAverbacaoCte("N");
  soNfe.SetEnviarNotasCanceladas("N");
  for (const auto& [nome, filtro] : std::vector<std::pair<std::string, TAtemAverbacaoFiltroModel*>>{
           {"completo", &completo}, {"ciclo", &ciclo}, {"so NF-e", &soNfe}}) {
    // The filter model is converted first, and both the assembled lines and the SqlListar text
    // come from that converted model.
    const auto modelo = TAtemAverbacaoEnvioRepository::Converter(*filtro);
    d.Texto("TAtemAverbacaoEnvioRepository::MontarListar(" + nome + ")",
            TAtemAverbacaoEnvioRepository::MontarListar(*modelo, kOracle).linhas);
    d.Texto("TAtemAverbacaoEnvioRepository::SqlListar(" + nome + ")",
            TAtemAverbacaoEnvioRepository::SqlListar(*modelo, kOracle));
  }

  d.Texto("TNotaFiscalDeSaidaRepository::SqlBuscar",
          TNotaFiscalDeSaidaRepository::SqlBuscar(kOracle));
  d.Texto("TDocumentoEletronicoRepository::SqlBuscar", TDocumentoEletronicoRepository::SqlBuscar());
  d.Texto("TAtemWebService::SqlCarregamento", TAtemWebService::SqlCarregamento(kOracle));

  // The queries below are built against a session that is never opened. Nothing here runs them;
  // only their SQL text is read.
  db::Session semConexao;
  TAtemLogModel log;
  log.SetTipoEnvio("AVERBARNFE");
  log.SetXmlRetorno("<xml/>");
  log.SetNumTransVenda(kNumeroGrande);
  log.SetCodFilial("01");
  // The same log model is reused across both passes: first with an empty error code and
  // description, then with "E1" and "Recusado". Only those two fields change between the records.
  for (const std::string codigo : {"", "E1"}) {
    log.SetCodErroAtem(codigo);
    log.SetDescricaoErroAtem(codigo.empty() ? "" : "Recusado");
    // A fresh query is made in each pass, so each record holds only the text that MontarSalvar
    // built in that pass.
    db::Query query(semConexao);
    TAtemLogRepository::MontarSalvar(query, kOracle, log);
    d.Texto(std::string("TAtemLogRepository::MontarSalvar") + (codigo.empty() ? "" : "(erro)"),
            query);
  }
  // Four combinations of an optional send type and an optional null test: neither set, the type
  // alone, and the type with true and with false. The third element becomes the label suffix.
  for (const auto& [tipo, nulo, nome] :
       std::vector<std::tuple<std::optional<std::string>, std::optional<bool>, std::string>>{
           {std::nullopt, std::nullopt, ""},
           {"AVERBARCTE", std::nullopt, "(tipo)"},
           {"AVERBARCTE", true, "(tipo, sem erro)"},
           {"AVERBARCTE", false, "(tipo, com erro)"}}) {
    db::Query query(semConexao);
    TAtemLogRepository::MontarBuscar(query, kOracle, kNumeroGrande, tipo, nulo);
    d.Texto("TAtemLogRepository::MontarBuscar" + nome, query);
  }
  {
    db::Query query(semConexao);
    TAtemLogRepository::MontarRetornos(query, kNumeroGrande, "AVERBARNFE");
    d.Texto("TAtemLogRepository::MontarRetornos", query);
  }
  {
    db::Query query(semConexao);
    TAtemLogRepository::MontarListar(query);
    d.Texto("TAtemLogRepository::MontarListar", query);
  }
  // Log types 0, 1 and 2 are each written with every range filled, from 1 up to the large sample.
  for (const int tipoLog : {0, 1, 2}) {
    TAtemLogFiltrosModel filtros;
    filtros.SetCodFilial("01");
    filtros.SetTipoLog(tipoLog);
    filtros.SetNumTransVenda(1);
    filtros.SetNumTransVendafim(kNumeroGrande);
    filtros.SetNumNotaIni(1);
    filtros.SetNumNotaFim(kNumeroGrande);
    filtros.SetNumCarIni(1);
    filtros.SetNumCarFim(kNumeroGrande);
    db::Query query(semConexao);
    TAtemLogRepository::MontarListar(query, filtros);
    d.Texto("TAtemLogRepository::MontarListar(filtros, tipo " + std::to_string(tipoLog) + ")",
            query);
  }

  d.Texto("TAtemSeguraRepository::SqlAtualizar", TAtemSeguraRepository::SqlAtualizar());
  d.Texto("TAtemSeguraRepository::ScriptDadosSeguro", TAtemSeguraRepository::ScriptDadosSeguro());
  {
    db::Query query(semConexao);
    // Built with the large transaction number and an empty second argument.
    TAtemSeguraRepository::MontarScriptDadosSeguro(query, kNumeroGrande, {});
    d.Texto("TAtemSeguraRepository::MontarScriptDadosSeguro", query);
  }
  // These labels name builders that have nothing for Oracle, so only a marker is written for them.
  d.NaoOracle("TAtemSeguraRepository::SqlRespostasAceitas");

  d.Texto("TTravaDoCiclo::SqlTravarLinha", TTravaDoCiclo::SqlTravarLinha());
  d.NaoOracle("TTravaDoCiclo::SqlTentarConsultiva");
  d.NaoOracle("TTravaDoCiclo::SqlLiberarConsultiva");
  d.NaoOracle("TTravaDoCiclo::SqlDetentorConsultiva");
  d.NaoOracle("TTravaDoCiclo::SqlNomearSessao");
  d.NaoOracle("TTravaDoCiclo::SqlArquivoDoBanco");

  d.Texto("TConsultas::SqlAgora", operador::TConsultas::SqlAgora(kOracle));
  d.Texto("TConsultas::SqlContarLog", operador::TConsultas::SqlContarLog());
  d.Texto("TConsultas::SqlUltimaRecusa", operador::TConsultas::SqlUltimaRecusa());
  d.Texto("TConsultas::SqlLogDaTransacao", operador::TConsultas::SqlLogDaTransacao());
  d.Texto("TConsultas::SqlSeguro", operador::TConsultas::SqlSeguro());

  d.Texto("TVXSRV5914_Service_Atem::SqlIntervalo", TVXSRV5914_Service_Atem::SqlIntervalo(kOracle));
  d.Texto("Session::SqlEsquemaOracle", db::Session::SqlEsquemaOracle());
  d.Texto("Session::SqlDefinirEsquemaOracle", db::Session::SqlDefinirEsquemaOracle("ERP_PRODUCAO"));
  d.Texto("ColumnWidthsSql", db::ColumnWidthsSql(db::Dialect::Kind::Oracle));
}

// ---- the routine framework ----

void Framework(Dump& d) {
  namespace fs = framework::ferramentas_sql;
  // The new-session commands are written without and then with identification. The counter n lives
  // inside the loop, so numbering restarts in each pass. If each pass yields two commands, the
  // labels run 1, 2, 1, 2.
  for (const bool identificar : {false, true}) {
    fs::TIdentificacao id;
    id.NomeInterno = kTituloComApostrofo;
    id.Versao = "1.0.0.0";
    // The double 100000 converts to int 100000 exactly.
    id.CodMatricula = static_cast<int>(kNumeroGrande);
    id.CodPerfil = 7;
    int n = 0;
    for (const std::string& comando : fs::ComandosNovaSessao(kOracle, id, identificar)) {
      d.Texto("ferramentas_sql::ComandosNovaSessao " + std::to_string(++n), comando);
    }
  }
  d.Texto("ferramentas_sql::ProximoSelect",
          fs::ProximoSelect(kOracle, "PROXNUMPED", "VXCONSUM", kFiltroComAspas));
  d.Texto("ferramentas_sql::ProximoUpdate",
          fs::ProximoUpdate(kOracle, "PROXNUMPED", "VXCONSUM", kFiltroComAspas));
  // Unlike the call above, the filter here already starts with "WHERE", so the label records the
  // form that comes with its own keyword.
  d.Texto("ferramentas_sql::FiltroProximo",
          fs::ProximoSelect(kOracle, "PROXNUMPED", "VXCONSUM", "WHERE CODFILIAL = '99'"));
  d.Texto("ferramentas_sql::Consulta",
          fs::Consulta(kOracle, "PROXNUMPED", "VXCONSUM", kFiltroComAspas));
  d.Texto("ferramentas_sql::BloquearRegistro",
          fs::BloquearRegistro(kOracle, "VXCONSUM", kFiltroComAspas));
  for (const bool proximo : {true, false}) {
    d.Texto(std::string("ferramentas_sql::ValorSequence") + (proximo ? "(proximo)" : "(atual)"),
            fs::ValorSequence(kOracle, "SEQ_VXTESTE", proximo));
  }
  d.NaoOracle("ferramentas_sql::CriarTabelaSequenciasSqlite");
  d.NaoOracle("ferramentas_sql::AvancarSequenciaSqlite");
  d.NaoOracle("ferramentas_sql::LerSequenciaSqlite");

  for (const auto& [tipo, nome] : std::vector<std::pair<framework::TTipoParametro, std::string>>{
           {framework::TTipoParametro::Texto, "Texto"},
           {framework::TTipoParametro::Logico, "Logico"},
           {framework::TTipoParametro::Numero, "Numero"},
           {framework::TTipoParametro::Data, "Data"}}) {
    // The text-logical variant is written only for Logico. The four types therefore give five
    // records: Texto, Logico, Logico with texts, Numero and Data.
    for (const bool textosLogicos : {false, true}) {
      if (textosLogicos && tipo != framework::TTipoParametro::Logico) {
        continue;
      }
      d.Texto("ferramentas_sql::FuncaoParametro(" + nome + (textosLogicos ? ", textos" : "") + ")",
              fs::Consulta(kOracle, fs::FuncaoParametro(kOracle, tipo, textosLogicos), "DUAL", {}));
    }
  }
  // The second name carries an apostrophe, so the quoting done by these builders shows in the
  // text.
  const std::vector<std::string> nomes = {"CON_DIRORVALIS", "CON_D'AGUA"};
  d.Texto("ferramentas_sql::ParametroTodos", fs::ParametroTodos(nomes));
  d.Texto("ferramentas_sql::ParametroListados", fs::ParametroListados(nomes));
  // The quoted name list is embedded in an IN clause so that the record is a runnable statement
  // rather than a fragment.
  d.Texto("ferramentas_sql::NomesEntreAspas",
          "SELECT NOME FROM VXPARAMFILIAL WHERE NOME IN (" + fs::NomesEntreAspas(nomes) + ")");

  for (const auto& [objeto, nome] : std::vector<std::pair<fs::TObjeto, std::string>>{
           {fs::TObjeto::Tabela, "Tabela"},
           {fs::TObjeto::View, "View"},
           {fs::TObjeto::Campo, "Campo"},
           {fs::TObjeto::ConstraintDaTabela, "ConstraintDaTabela"},
           {fs::TObjeto::Constraint, "Constraint"},
           {fs::TObjeto::PrimaryKey, "PrimaryKey"},
           {fs::TObjeto::IndiceDaTabela, "IndiceDaTabela"},
           {fs::TObjeto::Indice, "Indice"},
           {fs::TObjeto::Package, "Package"},
           {fs::TObjeto::Procedure, "Procedure"},
           {fs::TObjeto::Function, "Function"},
           {fs::TObjeto::Sequence, "Sequence"}}) {
    // One existence query is written for each of the twelve object kinds listed above.
    d.Texto("ferramentas_sql::ExisteObjeto(" + nome + ")", fs::ExisteObjeto(kOracle, objeto));
  }
  d.Texto("ferramentas_sql::ExisteRegistro",
          fs::ExisteRegistro(kOracle, "VXCONSUM", "AND " + kFiltroComAspas));
  for (const auto& [relogio, nome] : std::vector<std::pair<fs::TRelogio, std::string>>{
           {fs::TRelogio::Data, "Data"}, {fs::TRelogio::DataHora, "DataHora"}}) {
    d.Texto("ferramentas_sql::ExpressaoRelogio(" + nome + ")",
            fs::Consulta(kOracle, fs::ExpressaoRelogio(kOracle, relogio), "DUAL", {}));
  }
  // Six format masks, from year down to seconds, each wrapped in a query against DUAL.
  for (const std::string formato : {"yyyy", "mm", "dd", "hh24", "mi", "ss"}) {
    d.Texto("ferramentas_sql::ExpressaoParteData(" + formato + ")",
            fs::Consulta(kOracle, fs::ExpressaoParteData(kOracle, formato), "DUAL", {}));
  }
  d.Texto("ferramentas_sql::CriarSequence",
          fs::CriarSequence(kOracle, "SEQ_VXTESTE", kNumeroGrande));
  d.Texto("ferramentas_sql::DropSequence", fs::DropSequence(kOracle, "SEQ_VXTESTE"));

  for (const bool comControle : {false, true}) {
    d.Texto(std::string("ferramentas_sql::ConsultarPermissao") + (comControle ? "(controle)" : ""),
            fs::ConsultarPermissao(kOracle, comControle));
  }
  d.Texto("ferramentas_sql::FiltroPermissaoTotal",
          fs::ExisteRegistro(kOracle, "VXLIB",
                             fs::FiltroPermissaoTotal(static_cast<int>(kNumeroGrande), 1)));
  d.Texto("ferramentas_sql::CondicaoPermissao131",
          "SELECT CODIGO FROM VXFILIAL WHERE 1 = 1 " +
              fs::CondicaoPermissao131(static_cast<int>(kNumeroGrande), 1, "VXFILIAL.CODIGO"));
  for (const auto& [tabela, nome, campo] :
       std::vector<std::tuple<framework::TTabelaPermissao, std::string, std::string>>{
           {framework::TTabelaPermissao::Filial, "Filial", "VXFILIAL.CODIGO"},
           {framework::TTabelaPermissao::Fornecedor, "Fornecedor", "VXFORNEC.CODFORNEC"}}) {
    const std::string script =
        fs::ScriptPermissao131(kOracle, tabela, campo, static_cast<int>(kNumeroGrande));
    d.Texto("ferramentas_sql::ScriptPermissao131(" + nome + ")",
            "SELECT 1 FROM " + campo.substr(0, campo.find('.')) + " WHERE 1 = 1 AND " + script);
  }
  d.Texto("ferramentas_sql::FiliaisPermitidas", fs::FiliaisPermitidas(kOracle));
  // Each command is a list of lines. All of them share one label, so the coverage check sees the
  // builder once per command.
  for (const Linhas& comando : fs::CriarPermissao(kOracle)) {
    d.Texto("ferramentas_sql::CriarPermissao", comando);
  }
  for (const Linhas& comando : fs::RemoverPermissao(kOracle)) {
    d.Texto("ferramentas_sql::RemoverPermissao", comando);
  }

  d.Texto("dmlogin_sql::SessaoAtual", framework::dmlogin_sql::SessaoAtual(kOracle));
  d.Texto("dmlogin_sql::TravarRegistros", framework::dmlogin_sql::TravarRegistros(
                                              kOracle, "PROXNUMPED", "VXCONSUM", kFiltroComAspas));
  d.Texto("dmlogin_sql::ClonarSelect",
          framework::dmlogin_sql::ClonarSelect("VXROTINA", "CODROTINA"));
  d.Texto("dmlogin_sql::ClonarInsert",
          framework::dmlogin_sql::ClonarInsert("VXROTINA", {"CODROTINA", "NOME"}));

  d.Texto("equipamento_sql::LerInfo", framework::equipamento_sql::LerInfo());
  d.Texto("equipamento_sql::GravarLog", framework::equipamento_sql::GravarLog(kOracle));
  d.Texto("equipamento_sql::GravarInfo", framework::equipamento_sql::GravarInfo(kOracle));

  d.Texto("TContextoRotina::ComandoProprietario",
          framework::TContextoRotina::ComandoProprietario(kOracle, "VXERP"));
  d.Texto("TContextoRotina::SqlIdiomaUsuario", framework::TContextoRotina::SqlIdiomaUsuario());
  // The constant is converted to std::string so that the string overload of Texto handles it.
  d.Texto("TPesquisar::kSqlPastaErp", std::string(framework::TPesquisar::kSqlPastaErp));
}

// ---- erp-sample's stand-in tables ----

void ErpSample(Dump& d) {
  // Numbers the statements of the split ERP script from 1 in order.
  int n = 0;
  for (const std::string& comando :
       sample::SplitSqlScript(sample::ErpSchemaScript(db::Dialect::Kind::Oracle))) {
    d.Texto("ErpSchemaScript " + std::to_string(++n), comando);
  }
  // The counter is reset so that the routine script's statements are also numbered from 1.
  n = 0;
  for (const std::string& comando :
       sample::SplitRoutineScript(sample::RoutineSchemaScript(db::Dialect::Kind::Oracle))) {
    d.Texto("RoutineSchemaScript " + std::to_string(++n), comando);
  }
}

}  // namespace
}  // namespace vx

int main(int argc, char** argv) {
  try {
    std::ofstream arquivo;
    // With a path argument, the output goes to that file, which is created or truncated. Otherwise
    // the unopened stream is left unused.
    if (argc > 1) {
      arquivo.open(argv[1]);
      // If the file cannot be opened, the program prints the message and exits with status 1
      // before writing anything.
      if (!arquivo) {
        std::cerr << "Não foi possível criar " << argv[1] << "\n";
        return 1;
      }
    }
    // From here on, all writing goes through this reference, whichever stream was chosen.
    std::ostream& saida = argc > 1 ? arquivo : std::cout;
    vx::Dump dump(saida);
    // The three sections are written in this order, each appending its lines to the same stream.
    vx::Servico(dump);
    vx::Framework(dump);
    vx::ErpSample(dump);
    saida.flush();
    // The exit status reflects the stream state after the flush, so a failed write anywhere gives
    // 1.
    return saida ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}
