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

std::string TAtemWebService::Recortar(std::string_view texto, std::size_t caracteres) {
  std::size_t contados = 0;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    // A byte that does not continue a character starts the next one.
    if ((static_cast<unsigned char>(texto[i]) & 0xC0) != 0x80) {
      if (contados == caracteres) {
        return std::string(texto.substr(0, i));
      }
      ++contados;
    }
  }
  return std::string(texto);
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

void TAtemWebService::Processar(const TAtemAverbacaoFiltroModel& pFiltro) {
  try {
    TObjetos objetos(fdblogin);
    objetos.configModel = objetos.configRepository.Buscar();
    if (!objetos.configModel) {
      return;
    }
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
  // The item's writes are made permanent together, as soon as it is done.
  if (!fdblogin.InTransaction()) {
    fdblogin.StartTransaction();
  }
  try {
    TratarItem(objetos, numTransVenda, tipoEnvio, numCarInicial, numCarFinal);
    fdblogin.Commit();
  } catch (...) {
    if (fdblogin.InTransaction()) {
      try {
        fdblogin.Rollback();
      } catch (const std::exception&) {
        // The item's own error is the one to report.
      }
    }
    throw;
  }
}

void TAtemWebService::TratarItem(TObjetos& objetos, double numTransVenda,
                                 const std::string& tipoEnvio, double numCarInicial,
                                 double numCarFinal) {
  if (GetCarregamento(numTransVenda, numCarInicial, numCarFinal)) {
    return;  // stays queued
  }
  const auto remover = [&] {
    ComPrefixo("Erro na exclusão da fila. Mensagem do erro: ",
               [&] { return objetos.filaRepository.Excluir(numTransVenda, tipoEnvio); });
  };

  const std::unique_ptr<TNotaFiscalDeSaidaModel> nfsModel =
      objetos.nfsRepository.Buscar(numTransVenda);
  fdmPrincipal.SetNumTransVenda(TextoDoNumero(numTransVenda));
  if (!nfsModel) {
    remover();
    return;
  }
  const std::unique_ptr<TAtemConfiguracaoFilialModel> configFilialModel =
      objetos.configFilialRepository.Buscar(nfsModel->CodFilial());
  if (!configFilialModel) {
    remover();
    return;
  }
  const std::unique_ptr<TDocumentoEletronicoModel> docModel =
      objetos.docRepository.Buscar(nfsModel->NumTransVenda());
  if (!docModel) {
    remover();
    return;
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
    remover();  // endorsed before and never refused
    return;
  }

  const std::unique_ptr<Retorno> retorno = Chamar(objetos, tipoEnvio);
  if (!retorno) {
    remover();
    return;
  }

  TAtemLogModel logModel;
  logModel.SetTipoEnvio(tipoEnvio);
  logModel.SetNumTransVenda(nfsModel->NumTransVenda());
  logModel.SetXmlRetorno(fdmPrincipal.XmlText());
  logModel.SetCodFilial(nfsModel->CodFilial());
  const auto salvarLog = [&] {
    ComPrefixo("Erro ao salvar o Log. Mensagem do erro: ",
               [&] { return objetos.logRepository.Salvar(logModel); });
  };

  if (!retorno->Erros().empty()) {
    // Cut to the log's columns: the raw answer keeps the whole text.
    const ErroProcesso& erro = *retorno->Erros().front();
    // A refusal must read as one: the log takes a row without error code for
    // an endorsement, so a blank code is stored as kCodErroSemCodigo.
    const bool semCodigo = TrimBlanks(erro.Codigo()).empty();
    logModel.SetCodErroAtem(semCodigo ? std::string(kCodErroSemCodigo)
                                      : Recortar(erro.Codigo(), kTamanhoCodErroAtem));
    logModel.SetDescricaoErroAtem(Recortar(erro.Descricao(), kTamanhoDescricaoErroAtem));
    salvarLog();
    remover();
    return;
  }

  salvarLog();
  // Accepted without insurance data (or without the endorsement record at
  // all): the item stays; the next pass finds the log entry and removes it.
  const SuccessProcesso* averbado = retorno->Averbado();
  if (averbado == nullptr || averbado->DadosSeguro().empty()) {
    return;
  }
  const DadosSeguro& dados = *averbado->DadosSeguro().front();
  TAtemSeguroModel seguro;
  seguro.SetNumeroAverbacao(dados.NumeroAverbacao());
  seguro.SetNumApolice(dados.NumApolice());
  seguro.SetCNPJSeguradora(dados.CNPJSeguradora());
  seguro.SetNomeSeguradora(dados.NomeSeguradora());
  seguro.SetValorAverbado(LerValorAverbado(dados.ValorAverbado()));
  ComPrefixo("Erro ao salvar o Seguro. Mensagem do erro: ",
             [&] { return objetos.seguroRepository.Atualizar(nfsModel->NumTransVenda(), seguro); });
  remover();
}

std::unique_ptr<Retorno> TAtemWebService::Chamar(TObjetos& objetos, const std::string& tipoEnvio) {
  if (!EhNfe(tipoEnvio) && !EhCte(tipoEnvio)) {
    return nullptr;
  }
  const TAtemWebServiceParametros& p = objetos.webServiceParam;
  return ComPrefixo("Erro de conexão com WebService. Mensagem retornada: ", [&] {
    // The port is bound anew for each call; the client keeps the service
    // description it loaded for the address, so only the call goes out.
    const std::unique_ptr<ATMWebSvrPortType> port = GetATMWebSvrPortType(
        true, objetos.configModel->EnderecoWebService(), &fdmPrincipal.HTTPRIO1());
    return EhNfe(tipoEnvio) ? port->averbaNFe(p.Usuario(), p.Senha(), p.CodAtem(), p.Xml())
                            : port->averbaCTe(p.Usuario(), p.Senha(), p.CodAtem(), p.Xml());
  });
}

}  // namespace vx
