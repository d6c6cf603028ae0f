#include "atm/AtemWebService.h"

#include "atm/AtemLogModel.h"
#include "atm/AtemLogRepository.h"
#include "atm/AtemSeguraRepository.h"
#include "atm/AtemSeguroModel.h"
#include "atm/AtemWebServiceParametros.h"
#include "atm/DocumentoEletronicoModel.h"
#include "atm/DocumentoEletronicoRepository.h"
#include "atm/NotaFiscalDeSaidaModel.h"
#include "atm/NotaFiscalDeSaidaRepository.h"
#include "atm/atem_web_service.h"
#include "db/Dialect.h"
#include "db/MemTable.h"
#include "db/Query.h"
#include "db/Session.h"
#include "db/Transaction.h"
#include "platform/Evolucao.h"
#include "platform/Text.h"
#include "queue/AtemAverbacaoFiltroModel.h"
#include "queue/AtemFilaRepository.h"
#include "schema/AtemConfiguracaoFilialModel.h"
#include "schema/AtemConfiguracaoFilialRepository.h"
#include "schema/AtemConfiguracaoModel.h"
#include "schema/AtemConfiguracaoRepository.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>

namespace vx {
namespace {

constexpr double kNumCarMaximo = 9999999999.0;

constexpr std::string_view kAverbarNfe = "AVERBARNFE";
constexpr std::string_view kAverbarNfeCancelada = "AVERBARNFECANCELADA";
constexpr std::string_view kAverbarCte = "AVERBARCTE";
constexpr std::string_view kAverbarCteCancelado = "AVERBARCTECANCELADO";

bool EhNfe(const std::string& tipoEnvio) {
  return tipoEnvio == kAverbarNfe || tipoEnvio == kAverbarNfeCancelada;
}

bool EhCte(const std::string& tipoEnvio) {
  return tipoEnvio == kAverbarCte || tipoEnvio == kAverbarCteCancelado;
}

// The document text sent for a kind (empty for an unknown kind, which is
// never sent).
std::string XmlDoTipo(const std::string& tipoEnvio, const TDocumentoEletronicoModel& doc) {
  if (tipoEnvio == kAverbarNfe) {
    return doc.XmlNfe();
  }
  if (tipoEnvio == kAverbarNfeCancelada) {
    return doc.XmlNfeCancelamento();
  }
  if (tipoEnvio == kAverbarCte) {
    return doc.XmlCte();
  }
  if (tipoEnvio == kAverbarCteCancelado) {
    return doc.XmlCteCancelamento();
  }
  return {};
}

// Runs `passo`; its error becomes prefixo + the error's message.
template <typename F>
auto ComPrefixo(const char* prefixo, F&& passo) {
  try {
    return passo();
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string(prefixo) + e.what());
  }
}

bool EhBranco(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// SQLite refuses a write while another connection holds the write lock for
// longer than the busy timeout.
bool EhBancoBloqueado(const db::Session& sessao, const std::string& mensagem) {
  return sessao.dialect().IsSqlite() && (mensagem.find("database is locked") != std::string::npos ||
                                         mensagem.find("database is busy") != std::string::npos);
}

// How often an item's writes are tried again while SQLite stays locked (each
// try waits the session's busy timeout): an answer AT&M has given is not
// given up for a lock that other writers hold for a while.
constexpr int kTentativasComBancoBloqueado = 12;

}  // namespace

// The working set of one pass: a repository of each kind on the pass's
// session and the call's parameters. Made at the start of a pass and
// released at its end, on every path.
struct TAtemWebService::TObjetos {
  explicit TObjetos(db::Session& dblogin)
      : configRepository(dblogin),
        filaRepository(dblogin),
        nfsRepository(dblogin),
        configFilialRepository(dblogin),
        docRepository(dblogin),
        logRepository(dblogin),
        seguroRepository(dblogin) {}

  TAtemConfiguracaoRepository configRepository;
  std::unique_ptr<TAtemConfiguracaoModel> configModel;
  TAtemFilaRepository filaRepository;
  TNotaFiscalDeSaidaRepository nfsRepository;
  TAtemConfiguracaoFilialRepository configFilialRepository;
  TDocumentoEletronicoRepository docRepository;
  TAtemLogRepository logRepository;
  TAtemWebServiceParametros webServiceParam;
  TAtemSeguraRepository seguroRepository;
};

TAtemWebService::TAtemWebService(db::Session& dblogin, THTTPRIO* httpRio, TEvolucao* evolucao,
                                 TModuloDeDadosAtem& dmPrincipal)
    : fdblogin(dblogin), fhttpRio(httpRio), fevolucao(evolucao), fdmPrincipal(dmPrincipal) {}

TAtemWebService::~TAtemWebService() = default;

std::vector<std::string> TAtemWebService::SqlCarregamento(const db::Dialect& dialect) {
  const std::string numCar = dialect.IsOracle() ? "NVL(NUMCAR,0)" : "COALESCE(NUMCAR,0)";
  return {
      "SELECT " + numCar + " NUMCAR ",
      "FROM VXNFSAID ",
      "WHERE NUMTRANSVENDA = :NUMTRANSVENDA ",
      "  AND " + numCar + " BETWEEN :NUMCAR1 AND :NUMCAR2 ",
  };
}

bool TAtemWebService::GetCarregamento(double pNumTransacao, double pNumCar1, double pNumCar2) {
  db::Query query(fdblogin);
  for (std::string& linha : SqlCarregamento(fdblogin.dialect())) {
    query.SQL().Add(std::move(linha));
  }
  query.ParamByName("NUMTRANSVENDA").SetAsFloat(pNumTransacao);
  query.ParamByName("NUMCAR1").SetAsFloat(pNumCar1);
  query.ParamByName("NUMCAR2").SetAsFloat(pNumCar2);
  query.Open();
  return query.IsEmpty();
}

double TAtemWebService::LerValorAverbado(std::string_view texto) {
  while (!texto.empty() && EhBranco(texto.front())) {
    texto.remove_prefix(1);
  }
  while (!texto.empty() && EhBranco(texto.back())) {
    texto.remove_suffix(1);
  }
  std::string numero(texto);
  std::replace(numero.begin(), numero.end(), ',', '.');
  if (numero.starts_with('+')) {
    numero.erase(0, 1);
  }
  if (numero.empty() || !std::all_of(numero.begin(), numero.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
      })) {
    return 0;
  }
  double valor = 0;
  const char* fim = numero.data() + numero.size();
  const auto [ptr, ec] = std::from_chars(numero.data(), fim, valor, std::chars_format::general);
  if (ec != std::errc() || ptr != fim || !std::isfinite(valor)) {
    return 0;
  }
  return valor;
}

std::string TAtemWebService::TextoDoNumero(double numero) {
  std::array<char, 400> buffer{};
  const auto [ptr, ec] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), numero, std::chars_format::fixed);
  if (ec != std::errc()) {
    throw std::runtime_error("Número de transação sem forma decimal");
  }
  return std::string(buffer.data(), ptr);
}

// What the pass does with one queue item once its reads are done.
struct TAtemWebService::TItem {
  enum class Acao { Manter, Remover, Chamar };
  Acao acao = Acao::Manter;
  double numTransVenda = 0;
  std::string tipoEnvio;
  std::unique_ptr<TNotaFiscalDeSaidaModel> nfsModel;  // with Chamar
};

// What came of a call for its document.
struct TAtemWebService::TDesfecho {
  std::unique_ptr<Retorno> retorno;  // AT&M's answer; null: no result record
  std::string xmlRetorno;            // the answer's text as logged (password masked)
  // A refusal of ours (code and text) in place of AT&M's answer.
  std::string codErro;
  std::string descricaoErro;
};

void TAtemWebService::Processar(const TAtemAverbacaoFiltroModel& pFiltro) {
  try {
    if (fdblogin.InTransaction()) {
      // Each item commits its own writes: inside the caller's transaction the
      // first item would commit the caller's work too.
      throw std::logic_error(
          "a fila não pode ser processada dentro de uma transação aberta: cada item grava e "
          "confirma o seu resultado na sua própria transação");
    }
    TObjetos objetos(fdblogin);
    objetos.configModel = objetos.configRepository.Buscar();
    if (!objetos.configModel) {
      return;
    }
    fdmPrincipal.SetSenhaWebService(objetos.configModel->SenhaWebService());
    const double numCarFinal = pFiltro.NumCarFinal() > 0 ? pFiltro.NumCarFinal() : kNumCarMaximo;
    const std::unique_ptr<db::MemTable> fila = objetos.filaRepository.Listar();
    if (!fila || fila->IsEmpty()) {
      return;
    }
    if (fevolucao != nullptr) {
      fevolucao->SetMin(0);
      fevolucao->SetMax(static_cast<int>(fila->RecordCount()));
      fevolucao->SetPosition(0);
    }
    for (fila->First(); !fila->Eof(); fila->Next()) {
      const double numTransVenda = fila->FieldByName("NUMTRANSVENDA").AsFloat();
      const std::string tipoEnvio = fila->FieldByName("TIPOENVIO").AsString();
      ProcessarItem(objetos, numTransVenda, tipoEnvio, pFiltro.NumCarInicial(), numCarFinal);
      if (fevolucao != nullptr) {
        fevolucao->StepBy(1);
      }
    }
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("proc.Processar; >> ") + e.what());
  }
}

void TAtemWebService::ProcessarItem(TObjetos& objetos, double numTransVenda,
                                    const std::string& tipoEnvio, double numCarInicial,
                                    double numCarFinal) {
  const TItem item = Preparar(objetos, numTransVenda, tipoEnvio, numCarInicial, numCarFinal);
  if (item.acao == TItem::Acao::Manter) {
    return;
  }
  TDesfecho desfecho;
  if (item.acao == TItem::Acao::Chamar) {
    desfecho = Chamar(objetos, item);
  }
  Aplicar(objetos, item, desfecho);
}

TAtemWebService::TItem TAtemWebService::Preparar(TObjetos& objetos, double numTransVenda,
                                                 const std::string& tipoEnvio, double numCarInicial,
                                                 double numCarFinal) {
  TItem item;
  item.numTransVenda = numTransVenda;
  item.tipoEnvio = tipoEnvio;
  if (GetCarregamento(numTransVenda, numCarInicial, numCarFinal)) {
    return item;  // stays queued
  }
  item.acao = TItem::Acao::Remover;
  item.nfsModel = objetos.nfsRepository.Buscar(numTransVenda);
  fdmPrincipal.SetNumTransVenda(TextoDoNumero(numTransVenda));
  if (!item.nfsModel) {
    return item;
  }
  const std::unique_ptr<TAtemConfiguracaoFilialModel> configFilialModel =
      objetos.configFilialRepository.Buscar(item.nfsModel->CodFilial());
  if (!configFilialModel) {
    return item;
  }
  const std::unique_ptr<TDocumentoEletronicoModel> docModel =
      objetos.docRepository.Buscar(item.nfsModel->NumTransVenda());
  if (!docModel) {
    return item;
  }

  TAtemWebServiceParametros& param = objetos.webServiceParam;
  param.SetUsuario(objetos.configModel->UsuarioWebService());
  param.SetSenha(objetos.configModel->SenhaWebService());
  param.SetCodAtem(configFilialModel->CodAtem());
  param.SetXml(XmlDoTipo(tipoEnvio, *docModel));

  const std::unique_ptr<TAtemLogModel> logModelSemCodigo =
      objetos.logRepository.Buscar(numTransVenda, tipoEnvio, true);
  const std::unique_ptr<TAtemLogModel> logModelComCodigo =
      objetos.logRepository.Buscar(numTransVenda, tipoEnvio, false);
  if (logModelSemCodigo && !logModelComCodigo) {
    return item;  // endorsed before and never refused
  }
  if (EhNfe(tipoEnvio) || EhCte(tipoEnvio)) {
    item.acao = TItem::Acao::Chamar;
  }
  return item;
}

TAtemWebService::TDesfecho TAtemWebService::Chamar(TObjetos& objetos, const TItem& item) {
  const TAtemWebServiceParametros& p = objetos.webServiceParam;
  TDesfecho desfecho;
  fdmPrincipal.LimparXml();
  try {
    // The port is bound anew for each call; the client keeps the service
    // description it loaded for the address, so only the call goes out.
    const std::unique_ptr<ATMWebSvrPortType> port = GetATMWebSvrPortType(
        true, objetos.configModel->EnderecoWebService(), &fdmPrincipal.HTTPRIO1());
    desfecho.retorno = EhNfe(item.tipoEnvio)
                           ? port->averbaNFe(p.Usuario(), p.Senha(), p.CodAtem(), p.Xml())
                           : port->averbaCTe(p.Usuario(), p.Senha(), p.CodAtem(), p.Xml());
  } catch (const EATMRequisicaoInvalida& e) {
    desfecho.codErro = kCodErroRecusaLocal;
    desfecho.descricaoErro = std::string("Documento recusado antes do envio: ") + e.what();
  } catch (const ESOAPFault& e) {
    desfecho.codErro = kCodErroFalhaSoap;
    desfecho.descricaoErro = std::string("Falha SOAP do AT&M: ") + e.what();
  } catch (const std::exception& e) {
    throw std::runtime_error(Mascarar(
        objetos, std::string("Erro de conexão com WebService. Mensagem retornada: ") + e.what()));
  }
  desfecho.xmlRetorno = fdmPrincipal.XmlText();
  if (desfecho.retorno && desfecho.retorno->Erros().empty() &&
      desfecho.retorno->Averbado() == nullptr) {
    desfecho.codErro = kCodErroSemResultado;
    desfecho.descricaoErro = "Resposta do AT&M sem Erros nem Averbado";
  }
  return desfecho;
}

void TAtemWebService::Aplicar(TObjetos& objetos, const TItem& item, const TDesfecho& desfecho) {
  for (int tentativa = 1;; ++tentativa) {
    try {
      db::Transaction transacao(fdblogin);
      Gravar(objetos, item, desfecho);
      transacao.Commit();
      return;
    } catch (const std::exception& e) {
      if (tentativa >= kTentativasComBancoBloqueado || !EhBancoBloqueado(fdblogin, e.what())) {
        throw;
      }
    }
  }
}

void TAtemWebService::Gravar(TObjetos& objetos, const TItem& item, const TDesfecho& desfecho) {
  const auto remover = [&] {
    ComPrefixo("Erro na exclusão da fila. Mensagem do erro: ",
               [&] { return objetos.filaRepository.Excluir(item.numTransVenda, item.tipoEnvio); });
  };
  const Retorno* retorno = desfecho.retorno.get();
  if (item.acao != TItem::Acao::Chamar || (retorno == nullptr && desfecho.codErro.empty())) {
    remover();  // nothing to send, or no result record in the answer
    return;
  }

  const TNotaFiscalDeSaidaModel& nfsModel = *item.nfsModel;
  TAtemLogModel logModel;
  logModel.SetTipoEnvio(item.tipoEnvio);
  logModel.SetNumTransVenda(nfsModel.NumTransVenda());
  logModel.SetXmlRetorno(desfecho.xmlRetorno);
  logModel.SetCodFilial(nfsModel.CodFilial());
  const auto salvarLog = [&] {
    ComPrefixo("Erro ao salvar o Log. Mensagem do erro: ",
               [&] { return objetos.logRepository.Salvar(logModel); });
  };

  if (!desfecho.codErro.empty()) {
    logModel.SetCodErroAtem(desfecho.codErro);
    logModel.SetDescricaoErroAtem(
        Utf8TruncateChars(Mascarar(objetos, desfecho.descricaoErro), kTamanhoDescricaoErroAtem));
    salvarLog();
    remover();
    return;
  }
  if (!retorno->Erros().empty()) {
    // Cut to the log's columns: the raw answer keeps the whole text.
    const ErroProcesso& erro = *retorno->Erros().front();
    // A refusal must read as one: the log takes a row without error code for
    // an endorsement, so a blank code is stored as kCodErroSemCodigo.
    const bool semCodigo = TrimBlanks(erro.Codigo()).empty();
    logModel.SetCodErroAtem(semCodigo ? std::string(kCodErroSemCodigo)
                                      : Utf8TruncateChars(erro.Codigo(), kTamanhoCodErroAtem));
    logModel.SetDescricaoErroAtem(
        Utf8TruncateChars(Mascarar(objetos, erro.Descricao()), kTamanhoDescricaoErroAtem));
    salvarLog();
    remover();
    return;
  }

  salvarLog();
  // Accepted without insurance data: the item stays; the next pass finds the
  // log entry and removes it.
  const SuccessProcesso* averbado = retorno->Averbado();
  if (averbado->DadosSeguro().empty()) {
    return;
  }
  const DadosSeguro& dados = *averbado->DadosSeguro().front();
  TAtemSeguroModel seguro;
  seguro.SetNumeroAverbacao(dados.NumeroAverbacao());
  seguro.SetNumApolice(dados.NumApolice());
  seguro.SetCNPJSeguradora(dados.CNPJSeguradora());
  seguro.SetNomeSeguradora(dados.NomeSeguradora());
  seguro.SetValorAverbado(LerValorAverbado(dados.ValorAverbado()));
  try {
    objetos.seguroRepository.Atualizar(nfsModel.NumTransVenda(), seguro);
  } catch (const std::exception& e) {
    // What AT&M answered is recorded all the same: the statement undid only
    // itself, so none of the five columns is written.
    if (fregistroDeErro) {
      fregistroDeErro(
          Mascarar(objetos, std::string("Erro ao salvar o Seguro. Mensagem do erro: ") + e.what()));
    }
  }
  remover();
}

std::string TAtemWebService::Mascarar(const TObjetos& objetos, std::string texto) const {
  if (!objetos.configModel) {
    return texto;
  }
  return ATMMascararSenha(texto, objetos.configModel->SenhaWebService());
}

}  // namespace vx
