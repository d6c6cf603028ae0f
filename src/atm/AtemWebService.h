#pragma once

#include "atm/HTTPRIO.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vx::db {
class Dialect;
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
// Each item's outcome (log row, write-back, queue deletion) is committed as
// soon as the item is done, so an endorsement AT&M has made is never undone
// by a later item's failure. A failure ends the pass and rolls back only the
// item in progress, which stays queued.
class TAtemWebService {
 public:
  // Column widths of the log's error code and description (characters).
  static constexpr std::size_t kTamanhoCodErroAtem = 3;
  static constexpr std::size_t kTamanhoDescricaoErroAtem = 256;
  // Stored for a refusal whose first error has no code.
  static constexpr std::string_view kCodErroSemCodigo = "???";

  // None of the arguments is owned; all must outlive the object. httpRio is
  // the host's SOAP client (the calls go through dmPrincipal.HTTPRIO1());
  // evolucao may be null.
  TAtemWebService(db::Session& dblogin, THTTPRIO* httpRio, TEvolucao* evolucao,
                  TModuloDeDadosAtem& dmPrincipal);
  ~TAtemWebService();
  TAtemWebService(const TAtemWebService&) = delete;
  TAtemWebService& operator=(const TAtemWebService&) = delete;

  // One pass over the whole queue, with the filter's load-number range
  // (NumCarInicial to NumCarFinal; a final number of 0 or less means up to
  // 9999999999). Nothing happens without a configuration row or with an
  // empty queue. Throws std::runtime_error "proc.Processar; >> " + the cause.
  void Processar(const TAtemAverbacaoFiltroModel& pFiltro);

  // The load-number check's statement, line by line, for an engine.
  static std::vector<std::string> SqlCarregamento(const db::Dialect& dialect);
  // An endorsed value as AT&M writes it: a decimal number with a point (a
  // comma is taken too), read the same whatever the process's locale;
  // 0 when the text is no number.
  static double LerValorAverbado(std::string_view texto);
  // The first `caracteres` characters of a UTF-8 text.
  static std::string Recortar(std::string_view texto, std::size_t caracteres);
  // A transaction number as plain decimal text ("123", never "1e+09").
  static std::string TextoDoNumero(double numero);

 private:
  struct TObjetos;

  // True when the invoice has no VXNFSAID row with its load number (NULL
  // counts as 0) between pNumCar1 and pNumCar2: the item is skipped.
  bool GetCarregamento(double pNumTransacao, double pNumCar1, double pNumCar2);
  void ProcessarItem(TObjetos& objetos, double numTransVenda, const std::string& tipoEnvio,
                     double numCarInicial, double numCarFinal);
  void TratarItem(TObjetos& objetos, double numTransVenda, const std::string& tipoEnvio,
                  double numCarInicial, double numCarFinal);
  std::unique_ptr<Retorno> Chamar(TObjetos& objetos, const std::string& tipoEnvio);

  db::Session& fdblogin;
  THTTPRIO* fhttpRio;
  TEvolucao* fevolucao;
  TModuloDeDadosAtem& fdmPrincipal;
};

}  // namespace vx
