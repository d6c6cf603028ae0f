#pragma once

#include "atm/AtemSeguroModel.h"
#include "atm/HTTPRIO.h"
#include "atm/RespostasGuardadas.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx::db {
class Dialect;
class MemTable;
class Session;
}  // namespace vx::db

namespace vx {

class TAtemAverbacaoFiltroModel;
class TEvolucao;
class Retorno;

// What a queue pass needs of the shared data module: its SOAP client, the
// transaction number that names the exchange files of the next call, and the
// text of the latest answer. The service's data module implements it.
class TModuloDeDadosAtem {
 public:
  virtual ~TModuloDeDadosAtem() = default;
  virtual THTTPRIO& HTTPRIO1() = 0;
  virtual void SetNumTransVenda(const std::string& Value) = 0;
  // The latest answer as one text (each line followed by CR LF).
  virtual std::string XmlText() const = 0;
  // Forgets the latest answer (before a call).
  virtual void LimparXml() = 0;
  // The AT&M password, masked in everything written of the exchanges.
  virtual void SetSenhaWebService(const std::string& Value) = 0;
  // Where the answers whose writes are not committed yet are kept
  // (TRespostasGuardadas); its parent exists once a call has been made.
  virtual std::filesystem::path PastaRespostasGuardadas() const = 0;

 protected:
  TModuloDeDadosAtem() = default;
  TModuloDeDadosAtem(const TModuloDeDadosAtem&) = default;
  TModuloDeDadosAtem& operator=(const TModuloDeDadosAtem&) = default;
};

// Works the averbação queue against AT&M: for each queued item (transaction
// number and kind) it checks the load number, finds the invoice header, the
// branch's AT&M code and the document XML, skips documents already endorsed,
// calls averbaNFe or averbaCTe, logs the answer, writes the insurer's data
// back into the invoice header and removes the item.
//
// An item is read, then sent, then its outcome (log row, write-back, queue
// deletion) is written in a transaction of its own and committed at once, so
// an endorsement AT&M has made is never undone by a later item's failure.
// Up to the client's Settings.ChamadasSimultaneas calls are in flight at
// once, on this thread; items are still read and their outcomes written in
// queue order, so what is recorded is what one call at a time records.
//
// Only a failure that would hit every item ends the pass: AT&M unreachable,
// a transport or HTTP failure, the database. The item in progress then stays
// queued. A failure that belongs to one document is that document's outcome:
// a log row with one of the error codes of ours below (three characters
// beginning with a letter, which AT&M's numeric codes never use), the item
// leaves the queue, and the pass goes on; the next cycle queues the document
// again while it is inside the listing's window, as after AT&M's refusal.
//
// An answer AT&M has given is never lost, nor asked for again, because of a
// failure of ours: it is kept in the folder of TRespostasGuardadas as soon as
// it is read, before the item's writes, and removed once they are
// committed. A pass first records every answer still kept there, as if it
// had just arrived, before any new call; an item whose kept answer cannot be
// recorded stays queued and is not sent again (one error line per pass).
class TAtemWebService {
 public:
  // Column widths of the log's error code and description (characters).
  static constexpr std::size_t kTamanhoCodErroAtem = 3;
  static constexpr std::size_t kTamanhoDescricaoErroAtem = 256;
  // Stored for a refusal whose first error has no code.
  static constexpr std::string_view kCodErroSemCodigo = "???";
  // The document was refused before sending: its XML cannot travel in a
  // request (not UTF-8, or a character XML 1.0 cannot carry).
  static constexpr std::string_view kCodErroRecusaLocal = "L01";
  // AT&M answered with neither Erros nor Averbado: nothing says the document
  // was endorsed.
  static constexpr std::string_view kCodErroSemResultado = "L02";
  // AT&M answered this document's call with a SOAP fault.
  static constexpr std::string_view kCodErroFalhaSoap = "L03";
  // AT&M's answer carried a document type declaration: refused whole,
  // nothing of it written back.
  static constexpr std::string_view kCodErroRespostaComDoctype = "L04";

  // None of the arguments is owned; all must outlive the object. httpRio is
  // the host's SOAP client (the calls go through dmPrincipal.HTTPRIO1());
  // evolucao may be null.
  TAtemWebService(db::Session& dblogin, THTTPRIO* httpRio, TEvolucao* evolucao,
                  TModuloDeDadosAtem& dmPrincipal);
  ~TAtemWebService();
  TAtemWebService(const TAtemWebService&) = delete;
  TAtemWebService& operator=(const TAtemWebService&) = delete;

  // Where the pass writes the error of an item that does not end the pass
  // (the insurer's data that cannot be written); none: not written.
  using TRegistroDeErro = std::function<void(const std::string& mensagem)>;
  void SetRegistroDeErro(TRegistroDeErro registro) { fregistroDeErro = std::move(registro); }

  // What a pass did, counted as it went: each item once its outcome is
  // committed, so the counts are what the database holds after the pass,
  // also when a failure ended it.
  struct TResultado {
    // Rows of the queue's snapshot; false: the pass never read the queue
    // (no configuration row, or a failure before).
    bool filaLida = false;
    std::size_t itensNaFila = 0;
    std::size_t averbados = 0;        // log row without error code
    std::size_t recusadosAtem = 0;    // AT&M's own error code (or kCodErroSemCodigo)
    std::size_t recusadosNossos = 0;  // L01, L02, L03, L04
    std::size_t semResultado = 0;     // answered with no result record: removed, no log row
    // Removed from the queue without a call, by reason.
    std::size_t semCabecalho = 0;      // no invoice header
    std::size_t semCodigoAtem = 0;     // the branch has no AT&M code
    std::size_t semDocumento = 0;      // no electronic document row
    std::size_t jaAverbados = 0;       // endorsed before and never refused
    std::size_t tipoDesconhecido = 0;  // a kind that is none of the four
    std::size_t removidos = 0;         // items that left the queue, whatever the reason
    // Items whose work a failure that ends the pass stopped (the call or
    // the database failed): they stay queued.
    std::size_t falhas = 0;
    // Seconds from the start of each AT&M call to its answer (or failure).
    std::vector<double> duracoesDasChamadas;
    // Answers kept by an earlier pass and recorded by this one (counted
    // above by outcome too), and those still kept after it.
    std::size_t guardadasRegistradas = 0;
    std::size_t guardadasPendentes = 0;

    std::size_t RemovidosSemEnvio() const {
      return semCabecalho + semCodigoAtem + semDocumento + jaAverbados + tipoDesconhecido;
    }
    // Items of the snapshot still queued after the pass.
    std::size_t NaFila() const { return itensNaFila > removidos ? itensNaFila - removidos : 0; }
  };

  // One pass over the whole queue, with the filter's load-number range
  // (NumCarInicial to NumCarFinal; a final number of 0 or less means up to
  // 9999999999). Nothing happens without a configuration row or with an
  // empty queue. Each item commits its own writes, so the pass refuses to
  // start inside a transaction the caller opened. Throws std::runtime_error
  // "proc.Processar; >> " + the cause.
  void Processar(const TAtemAverbacaoFiltroModel& pFiltro);
  // What the latest Processar did (also after it threw).
  const TResultado& Resultado() const { return fresultado; }

  // The load-number check's statement, line by line, for an engine.
  static std::vector<std::string> SqlCarregamento(const db::Dialect& dialect);
  // An endorsed value as AT&M writes it: a decimal number with a point (a
  // comma is taken too), read the same whatever the process's locale;
  // 0 when the text is no number.
  static double LerValorAverbado(std::string_view texto);
  // The insurer's data of an accepted answer as the write-back takes it:
  // the first DadosSeguro of Averbado, its value read by LerValorAverbado.
  // None when the answer has no Averbado or Averbado no DadosSeguro.
  static std::optional<TAtemSeguroModel> DadosDoSeguro(const Retorno& retorno);
  // A transaction number as plain decimal text ("123", never "1e+09").
  static std::string TextoDoNumero(double numero);

 private:
  struct TObjetos;
  struct TItem;
  struct TDesfecho;
  struct TPendente;
  enum class TSituacao;

  // True when the invoice has no VXNFSAID row with its load number (NULL
  // counts as 0) between pNumCar1 and pNumCar2: the item is skipped.
  bool GetCarregamento(double pNumTransacao, double pNumCar1, double pNumCar2);
  void Percorrer(TObjetos& objetos, db::MemTable& fila, double numCarInicial, double numCarFinal);
  // Records the answers an earlier pass kept; returns the items whose kept
  // answer could not be recorded.
  std::vector<std::pair<double, std::string>> RegistrarGuardadas(TObjetos& objetos);
  // The item's reads: what is to be done with it.
  TItem Preparar(TObjetos& objetos, double numTransVenda, const std::string& tipoEnvio,
                 double numCarInicial, double numCarFinal);
  // Starts the item's call, or knows its outcome without one.
  void Iniciar(TObjetos& objetos, TPendente& pendente);
  // Waits for the item's answer, reads what came of it and keeps it.
  TDesfecho Concluir(TObjetos& objetos, TPendente& pendente);
  // What an answer says: `texto` read, `armazenado` the text the log keeps.
  static TDesfecho LerResposta(std::string_view texto, std::string armazenado);
  // The item's answer (when it has a call) and its writes.
  void Terminar(TObjetos& objetos, TPendente& pendente);
  // The item's writes, in one transaction committed at once; then its kept
  // answer is removed. `guardada`: an answer kept by an earlier pass (its
  // item was never in this pass's snapshot).
  void Aplicar(TObjetos& objetos, const TItem& item, const TDesfecho& desfecho,
               bool guardada = false);
  // The item's writes; returns what came of the item and the error of a
  // write-back that could not be made (the rest is written all the same).
  struct TGravacao;
  TGravacao Gravar(TObjetos& objetos, const TItem& item, const TDesfecho& desfecho);
  // Counts a committed outcome.
  void Contar(TSituacao situacao, bool removido);
  void RegistrarErro(const std::string& mensagem);
  std::string Mascarar(const TObjetos& objetos, std::string texto) const;

  db::Session& fdblogin;
  THTTPRIO* fhttpRio;
  TEvolucao* fevolucao;
  TModuloDeDadosAtem& fdmPrincipal;
  TRegistroDeErro fregistroDeErro;
  TResultado fresultado;
  // This pass's items whose kept answer could not be recorded.
  std::vector<std::pair<double, std::string>> fguardadasNaoRegistradas;
};

}  // namespace vx
