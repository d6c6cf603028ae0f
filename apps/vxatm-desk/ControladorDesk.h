#pragma once

// The averbação desk without its windows: what each screen shows and what
// each of its buttons does, over the integration's repositories on the
// routine's main session. The windows only call this class; the tests drive
// it without a display.
//
// Screens: the configuration row (AT&M address, user, password, interval),
// the branches' AT&M codes, the saved filter, the transaction log with the
// re-sending of a refused document, the queue, and the insurance back-fill
// of one transaction. Writes need the routine's controls: 1 "Alterar
// configuração e filtro" (configuration, branches, filter) and 2 "Reenviar
// documentos" (re-send, back-fill); without them every screen is read-only
// and the writes are refused here too.

#include "vxframework/db/MemTable.h"
#include "vxframework/platform/DateTime.h"
#include "vxframework/platform/MensagemTraduzivel.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vx::db {
class Session;
}

namespace vx::framework {
class TContextoRotina;
class TVXFerramentas;
class TVXLinguas;
}  // namespace vx::framework

namespace vx::desk {

// A write the desk refuses: no permission, a value that cannot be stored, a
// document that is not to be sent again. The message is for the user,
// already translated; nothing was written.
class ERecusa : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The database failed during an operation: the message is the operation's
// text followed by the database's error as the framework translates it for
// users. Nothing of the operation was kept.
class EErroBanco : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The routine's access controls.
enum class TControle { AlterarConfiguracao = 1, ReenviarDocumentos = 2 };

// The configuration screen. The password is never handed to the screen: a
// stored one shows as kSenhaMascarada, and saving that same text keeps the
// stored password.
struct TConfiguracaoTela {
  bool existe = false;  // the row is stored
  std::string endereco;
  std::string usuario;
  std::string senha;
  std::string intervalo;  // minutes, as typed
  DateTime ultimoSincronismo;
};

struct TFilialAtem {
  std::string codFilial;
  std::string codAtem;
  bool operator==(const TFilialAtem&) const = default;
};

// The saved filter's screen. Code lists are written "1,2,5" (empty: every
// code); numbers as typed.
struct TFiltroTela {
  bool existe = false;  // the row is stored
  std::string filiais;
  std::string veiculos;
  std::string cfops;
  bool nfe = true;
  bool cte = true;
  bool canceladas = false;
  bool simplesRemessa = false;
  bool freteCif = true;
  bool freteFob = true;
  bool freteTerceiros = true;
  bool freteRemetente = true;
  bool freteDestinatario = true;
  bool freteSemTransporte = true;
  std::string notaInicial = "0";
  std::string notaFinal = "9999999999";
  std::string carInicial = "0";
  std::string carFinal = "9999999999";
  std::string numTransVenda = "0";
};

// The log browser's filter: whole days from `inicio` to `fim`, branch codes
// "1,2" (empty: every branch), and which rows.
struct TFiltroLog {
  enum class Linhas { Todas = 0, Averbadas = 1, Recusadas = 2 };
  DateTime inicio;
  DateTime fim;
  std::string filiais;
  Linhas linhas = Linhas::Todas;
};

// What a re-send did.
enum class TReenvio { Enfileirado, JaNaFila };

// What a back-fill did.
enum class TPreenchimento { Preenchido, JaPreenchido, NadaAPreencher };

// The invoice header's insurance columns, as the back-fill left them.
struct TSeguroNota {
  double numNota = 0;
  std::string especie;
  std::string codFilial;
  std::string numeroAverbacao;  // empty: none
  std::string numeroApolice;
  std::string cnpjSeguradora;
  std::string nomeSeguradora;
  std::string valorAverbado;  // as stored, empty when NULL
};

class TControladorDesk {
 public:
  static constexpr int kRotinaPadrao = 5914;
  static constexpr std::string_view kSenhaMascarada = "********";
  // The log browser's default period: this many days up to today.
  static constexpr int kDiasDoLog = 7;

  // Works on the context's main session (connected) and a toolkit of its
  // own set up from the context; the routine is the context's code, or
  // kRotinaPadrao when it has none. The context must outlive the desk.
  explicit TControladorDesk(framework::TContextoRotina& contexto);
  ~TControladorDesk();
  TControladorDesk(const TControladorDesk&) = delete;
  TControladorDesk& operator=(const TControladorDesk&) = delete;

  int CodRotina() const { return fcodRotina; }
  // The routine's context: its session and translation, for the screens'
  // search fields.
  framework::TContextoRotina& Contexto() { return fcontexto; }

  // The first thing the desk does: registers the routine's two controls
  // where they are not registered yet, and reads the user's grants. Answers
  // the warnings for the user (a control that could not be registered); the
  // desk still opens, read-only where the grants say so.
  std::vector<std::string> Iniciar();
  bool PodeAlterar() const { return fpodeAlterar; }
  bool PodeReenviar() const { return fpodeReenviar; }

  // Every text of the desk goes through the routine's translation.
  std::string Texto(std::string_view texto);
  std::string Texto(std::string_view texto, const std::vector<std::string>& parametros);
  // A failure's Portuguese model, translated, with its parameters.
  std::string Texto(const TMensagemTraduzivel& mensagem);

  // ---- configuration ----
  TConfiguracaoTela Configuracao();
  // Checks every value first, then inserts or updates the row in one
  // transaction.
  void SalvarConfiguracao(const TConfiguracaoTela& tela);

  // ---- branches' AT&M codes ----
  // Sorted by branch code.
  std::vector<TFilialAtem> Filiais();
  // The grid as a whole replaces the stored codes, in one transaction. Rows
  // whose two cells are blank are left out; a branch given twice, a code
  // that is not a branch code or an empty AT&M code is refused.
  void SalvarFiliais(const std::vector<TFilialAtem>& filiais);

  // ---- saved filter ----
  // The stored filter, or the defaults (existe false) when there is none.
  TFiltroTela Filtro();
  // Stored through the enqueue service's SalvarFiltros, in one transaction.
  // A code list that does not fit its column is refused, never cut.
  void SalvarFiltro(const TFiltroTela& tela);

  // ---- transaction log ----
  // The last kDiasDoLog days up to the database's today, every branch.
  TFiltroLog FiltroLogPadrao();
  // The log rows with their invoice number (columns DTLOG, CODFILIAL,
  // NUMTRANSVENDA, NUMNOTA, TIPOENVIO, CODERROATEM, DESCRICAOERROATEM,
  // XMLRETORNO), latest first.
  std::unique_ptr<db::MemTable> Log(const TFiltroLog& filtro);
  // The raw answer AT&M gave, of the row at `linha` of a Log() table.
  static std::string RespostaBruta(db::MemTable& log, std::size_t linha);
  // Queues the document of a refused row again with the row's kind. Refused
  // when the document has no refused row of that kind, or is endorsed with
  // it; left alone when it is queued already.
  TReenvio Reenviar(double numTransVenda, const std::string& tipoEnvio);

  // ---- report of the period's endorsements ----
  // The endorsements the log accepted in the filter's period and branches
  // (the filter's choice of rows is not read: refused rows never show),
  // oldest first, each with the insurer's data as the write-back reads it
  // from the row's answer. Columns DTLOG, CODFILIAL, NUMTRANSVENDA, NUMNOTA,
  // TIPOENVIO, NUMEROAVERBACAO, NOMESEGURADORA, CNPJSEGURADORA, VLRAVERBACAO
  // (a number), PERIODO (the period as the report's header shows it) and
  // OBSERVACAO. An answer that does not read, or carries no insurer's data,
  // leaves its row's insurer columns NULL and says why in OBSERVACAO; the
  // other rows are read all the same.
  std::unique_ptr<db::MemTable> Averbacoes(const TFiltroLog& filtro);
  // The toolkit the desk works with (logged user, routine, permissions):
  // the report functions read the user's name and the server's clock here.
  framework::TVXFerramentas& Ferramentas() { return *fferramentas; }

  // ---- queue ----
  // Columns NUMTRANSVENDA, TIPOENVIO, DTINCLUSAO; oldest first.
  std::unique_ptr<db::MemTable> Fila();

  // ---- insurance back-fill ----
  // Fills the invoice header's five insurance columns of the transaction
  // from its accepted answers in the log, only while its endorsement number
  // is empty. `depois` gets the columns as they are afterwards.
  TPreenchimento PreencherSeguro(double numTransVenda, TSeguroNota* depois = nullptr);

 private:
  // Runs a database operation: a refusal passes as it is; any other failure
  // becomes EErroBanco with `operacao` (translated) and the translated cause.
  template <class F>
  auto Banco(std::string_view operacao, F&& f) -> decltype(f());
  void ExigirPermissao(TControle controle) const;
  std::unique_ptr<TSeguroNota> Seguro(double numTransVenda);

  framework::TContextoRotina& fcontexto;
  db::Session& fsessao;
  std::unique_ptr<framework::TVXFerramentas> fferramentas;
  int fcodRotina;
  bool fpodeAlterar = false;
  bool fpodeReenviar = false;
};

// The user's text of a database failure: the one place where the desk turns
// a database error into words (the framework's translation of database
// errors).
std::string MensagemErroBanco(const std::exception& erro);

// What the desk shows when it cannot start (the routine's database cannot be
// connected, the command line cannot be read, the first reads fail), in the
// routine's language: a connection failure in its own words with the
// database's message below, any other failure as the framework translates
// database errors.
std::string MensagemDeInicio(const std::exception& erro, framework::TVXLinguas& linguas);

}  // namespace vx::desk
