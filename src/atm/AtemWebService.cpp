#include "atm/AtemWebService.h"

#include "atm/ATMWebSvrPortType.h"
#include "atm/AtemLogModel.h"
#include "atm/AtemLogRepository.h"
#include "atm/AtemSeguraRepository.h"
#include "atm/AtemSeguroModel.h"
#include "atm/AtemWebServiceParametros.h"
#include "atm/DocumentoEletronicoModel.h"
#include "atm/DocumentoEletronicoRepository.h"
#include "atm/NotaFiscalDeSaidaModel.h"
#include "atm/NotaFiscalDeSaidaRepository.h"
#include "queue/AtemAverbacaoFiltroModel.h"
#include "queue/AtemFilaRepository.h"
#include "schema/AtemConfiguracaoFilialModel.h"
#include "schema/AtemConfiguracaoFilialRepository.h"
#include "schema/AtemConfiguracaoModel.h"
#include "schema/AtemConfiguracaoRepository.h"
#include "vxframework/db/Dialect.h"
#include "vxframework/db/MemTable.h"
#include "vxframework/db/Query.h"
#include "vxframework/db/Savepoint.h"
#include "vxframework/db/Session.h"
#include "vxframework/db/Transaction.h"
#include "vxframework/platform/Evolucao.h"
#include "vxframework/platform/Text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <deque>
#include <exception>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>
#include <utility>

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

// What came of one queue item.
enum class TAtemWebService::TSituacao {
  Mantido,  // outside the load-number range: stays queued
  SemCabecalho,
  SemCodigoAtem,
  SemDocumento,
  JaAverbado,
  TipoDesconhecido,
  SemResultado,
  RecusadoNosso,
  RecusadoAtem,
  Averbado,
};

// What the pass does with one queue item once its reads are done.
struct TAtemWebService::TItem {
  enum class Acao { Manter, Remover, Chamar };
  Acao acao = Acao::Manter;
  // Why an item is removed without a call.
  TSituacao motivo = TSituacao::Mantido;
  double numTransVenda = 0;
  std::string tipoEnvio;
  std::unique_ptr<TNotaFiscalDeSaidaModel> nfsModel;  // with Chamar
};

// What an item's writes recorded.
struct TAtemWebService::TGravacao {
  TSituacao situacao = TSituacao::Mantido;
  bool removido = false;
  std::optional<std::string> erro;  // a write-back that could not be made
};

// What came of a call for its document.
struct TAtemWebService::TDesfecho {
  std::unique_ptr<Retorno> retorno;  // AT&M's answer; null: no result record
  std::string xmlRetorno;            // the answer's text as logged (password masked)
  // A refusal of ours (code and text) in place of AT&M's answer.
  std::string codErro;
  std::string descricaoErro;
  // Where the answer is kept until its writes are committed (empty: not
  // kept).
  std::filesystem::path guardada;
};

// One queue item on its way through the pass: read, its call in flight or
// its outcome already known, to be finished in queue order.
struct TAtemWebService::TPendente {
  TItem item;
  std::optional<THTTPRIO::TChamada> chamada;
  // When the call started, and when the pass first saw its answer in.
  std::chrono::steady_clock::time_point inicio;
  std::optional<std::chrono::steady_clock::time_point> fim;
  TDesfecho desfecho;  // an outcome known without a call, or the call's answer once read
  // The call's answer was read (and kept) before its turn came; or reading
  // it failed, to be raised in its turn.
  bool respondida = false;
  std::exception_ptr falhaDaChamada;
};

void TAtemWebService::Processar(const TAtemAverbacaoFiltroModel& pFiltro) {
  fresultado = TResultado{};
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
    fguardadasNaoRegistradas = RegistrarGuardadas(objetos);
    const double numCarFinal = pFiltro.NumCarFinal() > 0 ? pFiltro.NumCarFinal() : kNumCarMaximo;
    const std::unique_ptr<db::MemTable> fila = objetos.filaRepository.Listar();
    if (!fila) {
      return;
    }
    fresultado.filaLida = true;
    fresultado.itensNaFila = fila->RecordCount();
    if (fila->IsEmpty()) {
      return;
    }
    if (fevolucao != nullptr) {
      fevolucao->SetMin(0);
      fevolucao->SetMax(static_cast<int>(fila->RecordCount()));
      fevolucao->SetPosition(0);
    }
    Percorrer(objetos, *fila, pFiltro.NumCarInicial(), numCarFinal);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("proc.Processar; >> ") + e.what());
  }
}

// Items are read and their calls started in queue order, with up to
// ChamadasSimultaneas calls in flight; outcomes are written in queue order
// too, so the rows, files and log lines are those of one call at a time. A
// transaction number has one item at a time on its way: its earlier outcomes
// are written before it is read again. A failure that ends the pass starts
// no new call, but the answers of the calls already made are still awaited
// and recorded before the pass ends with it.
void TAtemWebService::Percorrer(TObjetos& objetos, db::MemTable& fila, double numCarInicial,
                                double numCarFinal) {
  THTTPRIO& rio = fdmPrincipal.HTTPRIO1();
  const std::size_t simultaneas =
      static_cast<std::size_t>(std::max(1, rio.Settings.ChamadasSimultaneas));
  std::deque<TPendente> pendentes;
  std::exception_ptr falha;
  // Set when the failure came from an item being finished: what is still on
  // its way comes after it in the queue, and only its calls are recorded.
  bool falhaNaFila = false;

  const auto emVoo = [&] {
    return static_cast<std::size_t>(std::count_if(pendentes.begin(), pendentes.end(),
                                                  [](const TPendente& p) { return p.chamada; }));
  };
  // The answers already in are timed, read and kept now, not when their
  // turn comes: an answer is kept as soon as possible. A failure to read one
  // is raised in its turn.
  const auto anotarRespostas = [&] {
    const auto agora = std::chrono::steady_clock::now();
    for (TPendente& p : pendentes) {
      bool terminada = false;
      try {
        terminada = p.chamada && rio.Terminada(*p.chamada);
      } catch (const std::exception&) {
        // The call's own Concluir reports what is wrong with it.
      }
      if (!terminada) {
        continue;
      }
      p.fim = p.fim.value_or(agora);
      try {
        p.desfecho = Concluir(objetos, p);
      } catch (...) {
        p.falhaDaChamada = std::current_exception();
      }
      p.respondida = true;
    }
  };
  const auto terminarPrimeiro = [&] {
    TPendente pendente = std::move(pendentes.front());
    pendentes.pop_front();
    if (falhaNaFila && !pendente.chamada && !pendente.respondida) {
      return;  // not begun: it stays queued
    }
    try {
      Terminar(objetos, pendente);
    } catch (...) {
      ++fresultado.falhas;
      if (!falha) {
        falha = std::current_exception();
        falhaNaFila = true;
      }
    }
    anotarRespostas();
  };
  const auto pendenteDoNumero = [&](double numTransVenda) {
    return std::any_of(pendentes.begin(), pendentes.end(),
                       [&](const TPendente& p) { return p.item.numTransVenda == numTransVenda; });
  };

  for (fila.First(); !fila.Eof() && !falha; fila.Next()) {
    const double numTransVenda = fila.FieldByName("NUMTRANSVENDA").AsFloat();
    const std::string tipoEnvio = fila.FieldByName("TIPOENVIO").AsString();
    if (std::find(fguardadasNaoRegistradas.begin(), fguardadasNaoRegistradas.end(),
                  std::make_pair(numTransVenda, tipoEnvio)) != fguardadasNaoRegistradas.end()) {
      continue;  // its answer is kept, not yet recorded: never asked for again
    }
    while (!falha && pendenteDoNumero(numTransVenda)) {
      terminarPrimeiro();
    }
    if (falha) {
      break;
    }
    try {
      TPendente pendente;
      pendente.item = Preparar(objetos, numTransVenda, tipoEnvio, numCarInicial, numCarFinal);
      if (pendente.item.acao == TItem::Acao::Chamar) {
        Iniciar(objetos, pendente);
      }
      pendentes.push_back(std::move(pendente));
    } catch (...) {
      ++fresultado.falhas;
      falha = std::current_exception();
      break;
    }
    // The oldest first: every one whose outcome is known, and more while
    // too many calls are in flight.
    anotarRespostas();
    while (!falha && !pendentes.empty() && (!pendentes.front().chamada || emVoo() >= simultaneas)) {
      terminarPrimeiro();
    }
  }
  while (!pendentes.empty()) {
    terminarPrimeiro();
  }
  if (falha) {
    std::rethrow_exception(falha);
  }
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
    item.motivo = TSituacao::SemCabecalho;
    return item;
  }
  const std::unique_ptr<TAtemConfiguracaoFilialModel> configFilialModel =
      objetos.configFilialRepository.Buscar(item.nfsModel->CodFilial());
  if (!configFilialModel) {
    item.motivo = TSituacao::SemCodigoAtem;
    return item;
  }
  const std::unique_ptr<TDocumentoEletronicoModel> docModel =
      objetos.docRepository.Buscar(item.nfsModel->NumTransVenda());
  if (!docModel) {
    item.motivo = TSituacao::SemDocumento;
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
    item.motivo = TSituacao::JaAverbado;
    return item;  // endorsed before and never refused
  }
  if (EhNfe(tipoEnvio) || EhCte(tipoEnvio)) {
    item.acao = TItem::Acao::Chamar;
  } else {
    item.motivo = TSituacao::TipoDesconhecido;
  }
  return item;
}

void TAtemWebService::Iniciar(TObjetos& objetos, TPendente& pendente) {
  const TAtemWebServiceParametros& p = objetos.webServiceParam;
  const bool nfe = EhNfe(pendente.item.tipoEnvio);
  const std::string operacao = nfe ? "averbaNFe" : "averbaCTe";
  std::string requisicao;
  try {
    requisicao = ATMSoapRequest(operacao, {{"usuario", p.Usuario()},
                                           {"senha", p.Senha()},
                                           {"codatm", p.CodAtem()},
                                           {nfe ? "xmlNFe" : "xmlCTe", p.Xml()}});
  } catch (const EATMRequisicaoInvalida& e) {
    pendente.desfecho.codErro = kCodErroRecusaLocal;
    pendente.desfecho.descricaoErro = std::string("Documento recusado antes do envio: ") + e.what();
    return;
  }
  try {
    // The client is bound to the address for each call; it keeps the service
    // description it loaded for the address, so only the call goes out.
    GetATMWebSvrPortType(true, objetos.configModel->EnderecoWebService(), &fdmPrincipal.HTTPRIO1());
    fdmPrincipal.SetNumTransVenda(TextoDoNumero(pendente.item.numTransVenda));
    pendente.inicio = std::chrono::steady_clock::now();
    pendente.chamada = fdmPrincipal.HTTPRIO1().Iniciar(operacao, requisicao);
  } catch (const std::exception& e) {
    throw std::runtime_error(Mascarar(
        objetos, std::string("Erro de conexão com WebService. Mensagem retornada: ") + e.what()));
  }
}

void TAtemWebService::Terminar(TObjetos& objetos, TPendente& pendente) {
  if (pendente.falhaDaChamada) {
    std::rethrow_exception(pendente.falhaDaChamada);
  }
  if (pendente.item.acao == TItem::Acao::Manter) {
    // stays queued
  } else if (pendente.chamada) {
    const TDesfecho desfecho = Concluir(objetos, pendente);
    Aplicar(objetos, pendente.item, desfecho);
  } else {
    Aplicar(objetos, pendente.item, pendente.desfecho);
  }
  if (fevolucao != nullptr) {
    fevolucao->StepBy(1);
  }
}

TAtemWebService::TDesfecho TAtemWebService::LerResposta(std::string_view texto,
                                                        std::string armazenado) {
  TDesfecho desfecho;
  try {
    desfecho.retorno = ATMLerRetorno(texto);
  } catch (const ESOAPFault& e) {
    desfecho.codErro = kCodErroFalhaSoap;
    desfecho.descricaoErro = std::string("Falha SOAP do AT&M: ") + e.what();
  } catch (const EATMRespostaComDoctype& e) {
    desfecho.codErro = kCodErroRespostaComDoctype;
    desfecho.descricaoErro = e.what();
  }
  desfecho.xmlRetorno = std::move(armazenado);
  if (desfecho.retorno && desfecho.retorno->Erros().empty() &&
      desfecho.retorno->Averbado() == nullptr) {
    desfecho.codErro = kCodErroSemResultado;
    desfecho.descricaoErro = "Resposta do AT&M sem Erros nem Averbado";
  }
  return desfecho;
}

TAtemWebService::TDesfecho TAtemWebService::Concluir(TObjetos& objetos, TPendente& pendente) {
  const THTTPRIO::TChamada chamada = *pendente.chamada;
  pendente.chamada.reset();
  // The answer's file is named by its own number, whatever came in between.
  fdmPrincipal.SetNumTransVenda(TextoDoNumero(pendente.item.numTransVenda));
  fdmPrincipal.LimparXml();
  TDesfecho desfecho;
  // The call is timed to its answer, or to its failure.
  const auto cronometrar = [&] {
    const auto fim = pendente.fim.value_or(std::chrono::steady_clock::now());
    fresultado.duracoesDasChamadas.push_back(
        std::chrono::duration<double>(fim - pendente.inicio).count());
  };
  try {
    std::string resposta;
    try {
      resposta = fdmPrincipal.HTTPRIO1().Concluir(chamada);
    } catch (...) {
      cronometrar();
      throw;
    }
    cronometrar();
    desfecho = LerResposta(resposta, fdmPrincipal.XmlText());
  } catch (const std::exception& e) {
    throw std::runtime_error(Mascarar(
        objetos, std::string("Erro de conexão com WebService. Mensagem retornada: ") + e.what()));
  }
  // Kept before anything of it is written to the database. Without a kept
  // copy the answer is still recorded; only a failure of ours between now
  // and the commit could lose it then.
  try {
    TRespostasGuardadas guardadas(fdmPrincipal.PastaRespostasGuardadas());
    desfecho.guardada = guardadas.Guardar(
        pendente.item.numTransVenda, pendente.item.tipoEnvio,
        pendente.item.nfsModel ? pendente.item.nfsModel->CodFilial() : "", desfecho.xmlRetorno);
  } catch (const std::exception& e) {
    RegistrarErro(std::string("Erro ao guardar a resposta do AT&M da transação ") +
                  TextoDoNumero(pendente.item.numTransVenda) + ". Motivo: " + e.what());
  }
  return desfecho;
}

std::vector<std::pair<double, std::string>> TAtemWebService::RegistrarGuardadas(TObjetos& objetos) {
  const TRespostasGuardadas guardadas(fdmPrincipal.PastaRespostasGuardadas());
  TRespostasGuardadas::TLeitura leitura = guardadas.Listar();
  std::vector<std::pair<double, std::string>> naoRegistradas;
  std::vector<std::string> erros = std::move(leitura.erros);
  for (TRespostasGuardadas::TResposta& resposta : leitura.respostas) {
    try {
      if (objetos.logRepository.RetornoRegistrado(resposta.numTransVenda, resposta.tipoEnvio,
                                                  resposta.texto)) {
        // Committed before the file could be removed.
        TRespostasGuardadas::Remover(resposta.arquivo);
        continue;
      }
      TItem item;
      item.acao = TItem::Acao::Chamar;
      item.numTransVenda = resposta.numTransVenda;
      item.tipoEnvio = resposta.tipoEnvio;
      item.nfsModel = objetos.nfsRepository.Buscar(resposta.numTransVenda);
      if (!item.nfsModel) {
        // The invoice is gone: the answer is logged all the same.
        item.nfsModel = std::make_unique<TNotaFiscalDeSaidaModel>();
        item.nfsModel->SetNumTransVenda(resposta.numTransVenda);
        item.nfsModel->SetCodFilial(resposta.codFilial);
      }
      TDesfecho desfecho = LerResposta(resposta.texto, resposta.texto);
      desfecho.guardada = resposta.arquivo;
      Aplicar(objetos, item, desfecho, true);
      ++fresultado.guardadasRegistradas;
    } catch (const std::exception& e) {
      naoRegistradas.emplace_back(resposta.numTransVenda, resposta.tipoEnvio);
      erros.push_back(resposta.arquivo.string() + ": " + Mascarar(objetos, e.what()));
    }
  }
  fresultado.guardadasPendentes = erros.size();
  if (!erros.empty()) {
    RegistrarErro("Respostas do AT&M guardadas em " + guardadas.Pasta().string() +
                  " e ainda não registradas: " + std::to_string(erros.size()) +
                  " (os documentos não são enviados de novo). Motivo: " + erros.front());
  }
  return naoRegistradas;
}

void TAtemWebService::RegistrarErro(const std::string& mensagem) {
  if (fregistroDeErro) {
    fregistroDeErro(mensagem);
  }
}

void TAtemWebService::Aplicar(TObjetos& objetos, const TItem& item, const TDesfecho& desfecho,
                              bool guardada) {
  for (int tentativa = 1;; ++tentativa) {
    try {
      db::Transaction transacao(fdblogin);
      const TGravacao gravacao = Gravar(objetos, item, desfecho);
      transacao.Commit();
      // Counted and written once the item is on record, not once per try.
      Contar(gravacao.situacao, gravacao.removido && !guardada);
      if (gravacao.erro) {
        RegistrarErro(*gravacao.erro);
      }
      if (!desfecho.guardada.empty()) {
        try {
          TRespostasGuardadas::Remover(desfecho.guardada);
        } catch (const std::exception& e) {
          // The next pass finds the answer on record and removes the file.
          RegistrarErro(std::string("Erro ao remover a resposta guardada do AT&M. Motivo: ") +
                        e.what());
        }
      }
      return;
    } catch (const std::exception& e) {
      if (tentativa >= kTentativasComBancoBloqueado || !EhBancoBloqueado(fdblogin, e.what())) {
        throw;
      }
    }
  }
}

void TAtemWebService::Contar(TSituacao situacao, bool removido) {
  TResultado& r = fresultado;
  switch (situacao) {
    case TSituacao::Mantido:
      break;
    case TSituacao::SemCabecalho:
      ++r.semCabecalho;
      break;
    case TSituacao::SemCodigoAtem:
      ++r.semCodigoAtem;
      break;
    case TSituacao::SemDocumento:
      ++r.semDocumento;
      break;
    case TSituacao::JaAverbado:
      ++r.jaAverbados;
      break;
    case TSituacao::TipoDesconhecido:
      ++r.tipoDesconhecido;
      break;
    case TSituacao::SemResultado:
      ++r.semResultado;
      break;
    case TSituacao::RecusadoNosso:
      ++r.recusadosNossos;
      break;
    case TSituacao::RecusadoAtem:
      ++r.recusadosAtem;
      break;
    case TSituacao::Averbado:
      ++r.averbados;
      break;
  }
  if (removido) {
    ++r.removidos;
  }
}

TAtemWebService::TGravacao TAtemWebService::Gravar(TObjetos& objetos, const TItem& item,
                                                   const TDesfecho& desfecho) {
  TGravacao gravacao;
  const auto remover = [&] {
    ComPrefixo("Erro na exclusão da fila. Mensagem do erro: ",
               [&] { return objetos.filaRepository.Excluir(item.numTransVenda, item.tipoEnvio); });
  };
  const Retorno* retorno = desfecho.retorno.get();
  if (item.acao != TItem::Acao::Chamar || (retorno == nullptr && desfecho.codErro.empty())) {
    remover();  // nothing to send, or no result record in the answer
    gravacao.situacao = item.acao == TItem::Acao::Chamar ? TSituacao::SemResultado : item.motivo;
    gravacao.removido = true;
    return gravacao;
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
    gravacao.situacao = TSituacao::RecusadoNosso;
    gravacao.removido = true;
    return gravacao;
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
    gravacao.situacao = TSituacao::RecusadoAtem;
    gravacao.removido = true;
    return gravacao;
  }

  salvarLog();
  gravacao.situacao = TSituacao::Averbado;
  // Accepted without insurance data: the item stays; the next pass finds the
  // log entry and removes it.
  const std::optional<TAtemSeguroModel> seguro = DadosDoSeguro(*retorno);
  if (!seguro) {
    return gravacao;
  }
  // Under a savepoint: a write-back that fails undoes only itself, and the
  // item's transaction goes on to record what AT&M answered.
  db::Savepoint escritaDoSeguro(fdblogin);
  try {
    objetos.seguroRepository.Atualizar(nfsModel.NumTransVenda(), *seguro);
    escritaDoSeguro.Release();
  } catch (const std::exception& e) {
    // None of the five columns is written.
    gravacao.erro =
        Mascarar(objetos, std::string("Erro ao salvar o Seguro. Mensagem do erro: ") + e.what());
    escritaDoSeguro.Rollback();
  }
  remover();
  gravacao.removido = true;
  return gravacao;
}

std::optional<TAtemSeguroModel> TAtemWebService::DadosDoSeguro(const Retorno& retorno) {
  const SuccessProcesso* averbado = retorno.Averbado();
  if (averbado == nullptr || averbado->DadosSeguro().empty()) {
    return std::nullopt;
  }
  const DadosSeguro& dados = *averbado->DadosSeguro().front();
  TAtemSeguroModel seguro;
  seguro.SetNumeroAverbacao(dados.NumeroAverbacao());
  seguro.SetNumApolice(dados.NumApolice());
  seguro.SetCNPJSeguradora(dados.CNPJSeguradora());
  seguro.SetNomeSeguradora(dados.NomeSeguradora());
  seguro.SetValorAverbado(LerValorAverbado(dados.ValorAverbado()));
  return seguro;
}

std::string TAtemWebService::Mascarar(const TObjetos& objetos, std::string texto) const {
  if (!objetos.configModel) {
    return texto;
  }
  return ATMMascararSenha(texto, objetos.configModel->SenhaWebService());
}

}  // namespace vx
