#include "queue/AtemAverbacaoEnvioService.h"

#include "queue/AtemAverbacaoEnvioRepository.h"
#include "queue/AtemAverbacaoFiltrosRepository.h"
#include "queue/AtemFilaModel.h"
#include "queue/AtemFilaRepository.h"
#include "vxframework/db/MemTable.h"
#include "vxframework/db/Savepoint.h"
#include "vxframework/db/Session.h"
#include "vxframework/db/Transaction.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <exception>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace vx {
namespace {

// The endorsement kind of a candidate: the first row that matches wins.
struct RegraDeEnvio {
  const char* especie;
  int situacao;
  const char* cancelada;
  const char* tipoEnvio;
  const char* linhaLog;
};

constexpr RegraDeEnvio kRegras[] = {
    {"NF", 100, "N", TAtemFilaModel::kAverbarNfe, "Mudando o tido averbação: NF sit: 100"},
    {"NF", 101, "S", TAtemFilaModel::kAverbarNfeCancelada, "Mudando o tido averbação: NF sit: 101"},
    {"CO", 100, "N", TAtemFilaModel::kAverbarCte, "Mudando o tido averbação: CO sit: 100"},
    {"CO", 101, "S", TAtemFilaModel::kAverbarCteCancelado, "Mudando o tido averbação: CO sit: 101"},
};

// The transaction number as a plain whole number.
std::string NumeroInteiro(double numero) {
  char texto[64];
  std::snprintf(texto, sizeof texto, "%.0f", numero);
  return texto;
}

// The position of an endorsement kind in kRegras, or -1 for any other text.
int IndiceDoTipo(const std::string& tipoEnvio) {
  for (std::size_t i = 0; i < std::size(kRegras); ++i) {
    if (tipoEnvio == kRegras[i].tipoEnvio) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// A transaction number as a key in memory: only a whole number that a double
// holds exactly (below 2^53), for which equal in memory is equal in the
// database.
std::optional<std::int64_t> ChaveDoNumero(const db::Value& valor) {
  constexpr double kLimite = 9007199254740992.0;
  if (const auto* inteiro = std::get_if<std::int64_t>(&valor)) {
    const double numero = static_cast<double>(*inteiro);
    if (std::fabs(numero) < kLimite) {
      return *inteiro;
    }
  } else if (const auto* numero = std::get_if<double>(&valor)) {
    if (std::fabs(*numero) < kLimite && std::trunc(*numero) == *numero) {
      return static_cast<std::int64_t>(*numero);
    }
  }
  return std::nullopt;
}

// A failure to write the trace. It ends the run where writing each line at
// once would have ended it, so it is never answered by walking again.
class FalhaDoRastro : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The trace lines of one run, each with the time it was produced, kept in
// memory until they are written (a line is a fixed text and, for the
// look-up line, the number after it). Lines are written when asked, and,
// while `gravarAoEncher` holds, whenever kLimite of them are waiting.
//
// A run that walks its candidates again (see TAtemAverbacaoEnvioService::
// GravarFila) produces the same lines again: those already in the file are
// not written twice, and the others keep the time they were first produced.
class RastroDaRodada {
 public:
  explicit RastroDaRodada(const LogFile& arquivo) : arquivo_(arquivo) {}

  void SetGravarAoEncher(bool gravar) { gravarAoEncher_ = gravar; }

  void Escrever(const char* texto, std::optional<double> numero = std::nullopt) {
    const std::size_t indice = produzidas_++;
    if (indice < gravadas_) {
      return;  // in the file already
    }
    const std::size_t i = indice - gravadas_;
    if (i < linhas_.size()) {
      Linha& linha = linhas_[i];
      if (linha.texto != texto || linha.numero != numero) {
        linha = {arquivo_.clock().Now(), texto, numero};
      }
    } else {
      linhas_.push_back({arquivo_.clock().Now(), texto, numero});
    }
    if (gravarAoEncher_ && produzidas_ >= gravadas_ + kLimite) {
      Gravar();
    }
  }

  // Writes the lines produced and not written yet. Throws FalhaDoRastro:
  // the lines before the one that failed are written, no later one will be.
  void Gravar() {
    while (gravadas_ < produzidas_) {
      const std::size_t quantas = std::min(produzidas_ - gravadas_, kLimite);
      std::vector<LogFile::Line> bloco;
      bloco.reserve(quantas);
      for (std::size_t i = 0; i < quantas; ++i) {
        const Linha& linha = linhas_[i];
        bloco.push_back(
            {linha.hora, linha.numero ? linha.texto + NumeroInteiro(*linha.numero) : linha.texto});
      }
      try {
        arquivo_.Write(bloco);
      } catch (const std::exception& e) {
        linhas_.clear();
        produzidas_ = gravadas_;
        gravarAoEncher_ = false;
        throw FalhaDoRastro(e.what());
      }
      linhas_.erase(linhas_.begin(), linhas_.begin() + static_cast<std::ptrdiff_t>(quantas));
      gravadas_ += quantas;
    }
  }

  // The candidates are walked again from the first: the lines not written
  // yet are dropped, their times kept for when they come again.
  void Recomecar() { produzidas_ = 0; }

 private:
  static constexpr std::size_t kLimite = 512;

  struct Linha {
    DateTime hora;
    const char* texto;
    std::optional<double> numero;
  };

  const LogFile& arquivo_;
  std::deque<Linha> linhas_;    // from line gravadas_ of the walk on
  std::size_t produzidas_ = 0;  // by the current walk
  std::size_t gravadas_ = 0;    // in the file: the first lines of every walk
  bool gravarAoEncher_ = true;
};

// The queue as one run sees it. The table is checked (and created where
// missing) once, at the first document that needs an item. Its
// (NUMTRANSVENDA, TIPOENVIO) pairs are then read once, so that the look-up
// of a pair that was queued before the run, or is missing, costs no
// statement: memory gives the answer the table would, since the run holds
// its transaction (on SQLite the write lock) from before the read to its
// end. A pair the run inserted is looked up in the table again. Where memory
// could answer otherwise than the table (a row or a transaction number out
// of the ordinary, a read that failed), each pair is looked up in the table
// as before, from that document on.
//
// A missing pair is inserted with Salvar, which reads the item back; or,
// when the queue is opened without that read-back, by its insert alone,
// under a savepoint marked when the table has been checked: such items wait
// in a batch (a pair once) and go in kItensPorLote at a time, one statement
// and one round trip per batch. Then Conferir
// reads the queue once, at the end, to make sure every read-back left out
// would have succeeded; when anything fails, Desfazer rolls back to the
// savepoint and the queue goes on with the read-back.
class FilaDaRodada {
 public:
  FilaDaRodada(db::Session& dblogin, bool semLeituraDeVolta)
      : fdblogin_(dblogin), semLeituraDeVolta_(semLeituraDeVolta) {}

  bool Aberta() const { return repositorio_.has_value(); }

  // Makes the run's one queue repository, which checks the table.
  void Abrir() {
    repositorio_.emplace(fdblogin_);
    if (semLeituraDeVolta_) {
      try {
        inicio_.emplace(fdblogin_);
      } catch (const std::exception&) {
        semLeituraDeVolta_ = false;
      }
    }
  }

  // Inserts the item unless its pair is queued already.
  void Enfileirar(const TAtemFilaModel& item) {
    if (!leituraFeita_) {
      leituraFeita_ = true;
      pares_ = LerPares();
    }
    const std::optional<std::int64_t> chave = ChaveDoNumero(db::Value{item.NumTransVenda()});
    const int tipo = IndiceDoTipo(item.TipoEnvio());
    if (pares_ && chave && tipo >= 0) {
      const auto [par, novo] = pares_->try_emplace(Par{*chave, tipo}, Origem::DaRodada);
      if (novo) {
        Salvar(item, *chave);
        return;
      }
      if (par->second == Origem::DeAntes || lote_.contains(par->first)) {
        return;  // queued before, or waiting in the batch: no second item
      }
    } else {
      pares_.reset();
      // The table answers from here on: it must hold what waits.
      Descarregar();
    }
    if (!repositorio_->Buscar(item.NumTransVenda(), item.TipoEnvio())) {
      Salvar(item, chave);
    }
  }

  // Some item was inserted without its read-back.
  bool SemLeituras() const { return !semLeitura_.empty(); }
  // Items inserted since the table was opened (or since Desfazer).
  std::size_t Inseridos() const { return inseridos_; }

  // Every item inserted without its read-back could have been read back:
  // the queue reads whole, and each row of those numbers has a readable
  // inclusion date. Throws otherwise; then the savepoint is still there.
  void Conferir() {
    Descarregar();
    if (!semLeitura_.empty()) {
      const std::unique_ptr<db::MemTable> fila = repositorio_->Listar();
      for (fila->First(); !fila->Eof(); fila->Next()) {
        const db::Field numero = fila->FieldByName("NUMTRANSVENDA");
        const std::optional<std::int64_t> chave = ChaveDoNumero(numero.AsValue());
        if (!chave || semLeitura_.contains(*chave)) {
          fila->FieldByName("DTINCLUSAO").AsDateTime();
          fila->FieldByName("TIPOENVIO").AsString();
        }
      }
    }
    if (inicio_) {
      inicio_->Release();
      inicio_.reset();
    }
  }

  // Rolls back everything since the table was checked; from here on every
  // item is inserted with its read-back, and the pairs are read again.
  void Desfazer() {
    if (inicio_) {
      inicio_->Rollback();
      inicio_.reset();
    }
    semLeituraDeVolta_ = false;
    semLeitura_.clear();
    lote_.clear();
    itensDoLote_.clear();
    inseridos_ = 0;
    leituraFeita_ = false;
    pares_.reset();
  }

 private:
  using Par = std::pair<std::int64_t, int>;
  enum class Origem { DeAntes, DaRodada };

  void Salvar(const TAtemFilaModel& item, std::optional<std::int64_t> chave) {
    const int tipo = IndiceDoTipo(item.TipoEnvio());
    if (semLeituraDeVolta_ && chave && tipo >= 0) {
      // Into the batch, which goes in with one statement when full and
      // before the queue is read again (Conferir).
      if (lote_.insert(Par{*chave, tipo}).second) {
        itensDoLote_.push_back(item);
      }
      semLeitura_.insert(*chave);
      if (itensDoLote_.size() >= TAtemFilaRepository::kItensPorLote) {
        Descarregar();
      }
    } else {
      repositorio_->Salvar(item);
    }
    ++inseridos_;
  }

  void Descarregar() {
    if (itensDoLote_.empty()) {
      return;
    }
    repositorio_->Inserir(itensDoLote_);
    itensDoLote_.clear();
    lote_.clear();
  }

  // The pairs queued before the run, or nothing when they cannot stand in
  // for the table's own look-up: a read that fails (the look-up then fails,
  // or not, with its own message), a number that is not a whole number held
  // as a number, a kind that is not one of the four, an inclusion date the
  // look-up could not read. A row with no number or no kind is left out:
  // the look-up never binds NULL, so it never finds one.
  std::optional<std::map<Par, Origem>> LerPares() {
    std::map<Par, Origem> pares;
    try {
      // A read that fails must leave the transaction usable for the look-up.
      std::unique_ptr<db::MemTable> fila;
      {
        db::Savepoint leitura(fdblogin_);
        fila = repositorio_->Listar();
        leitura.Release();
      }
      for (fila->First(); !fila->Eof(); fila->Next()) {
        const db::Field numero = fila->FieldByName("NUMTRANSVENDA");
        const db::Field tipoEnvio = fila->FieldByName("TIPOENVIO");
        if (numero.IsNull() || tipoEnvio.IsNull()) {
          continue;
        }
        const std::optional<std::int64_t> chave = ChaveDoNumero(numero.AsValue());
        const auto* texto = std::get_if<std::string>(&tipoEnvio.AsValue());
        const int tipo = texto == nullptr ? -1 : IndiceDoTipo(*texto);
        if (!chave || tipo < 0) {
          return std::nullopt;
        }
        fila->FieldByName("DTINCLUSAO").AsDateTime();
        pares.try_emplace(Par{*chave, tipo}, Origem::DeAntes);
      }
    } catch (const std::exception&) {
      return std::nullopt;
    }
    return pares;
  }

  db::Session& fdblogin_;
  bool semLeituraDeVolta_;
  std::optional<TAtemFilaRepository> repositorio_;
  std::optional<db::Savepoint> inicio_;
  bool leituraFeita_ = false;
  std::optional<std::map<Par, Origem>> pares_;
  std::set<std::int64_t> semLeitura_;  // numbers inserted without the read-back
  // Items inserted without the read-back that wait for their statement, and
  // their pairs (a pair is in a batch once).
  std::vector<TAtemFilaModel> itensDoLote_;
  std::set<Par> lote_;
  std::size_t inseridos_ = 0;
};

// One walk over the candidates: the kind of each, its trace lines, its item.
// With `gravarAntesDoItem`, a candidate's lines are written before its item
// is looked up and saved.
void Percorrer(db::MemTable& vcds, RastroDaRodada& rastro, FilaDaRodada& fila, TEvolucao* evolucao,
               bool gravarAntesDoItem) {
  TAtemFilaModel item;
  for (vcds.First(); !vcds.Eof(); vcds.Next()) {
    rastro.Escrever("Mudando o tido averbação: ");
    bool vbAlterado = false;

    const std::string especie = vcds.FieldByName("ESPECIE").AsString();
    const std::string cancelada = vcds.FieldByName("CANCELADA").AsString();
    const char* colunaSituacao = especie == "CO" ? "SITUACAOCTE" : "SITUACAONFE";
    const std::int64_t situacao = vcds.FieldByName(colunaSituacao).AsInteger();
    for (const RegraDeEnvio& regra : kRegras) {
      if (especie == regra.especie && situacao == regra.situacao && cancelada == regra.cancelada) {
        rastro.Escrever(regra.linhaLog);
        vbAlterado = true;
        item.SetNumTransVenda(vcds.FieldByName("NUMTRANSVENDA").AsFloat());
        item.SetTipoEnvio(regra.tipoEnvio);
        break;
      }
    }

    if (vbAlterado) {
      if (!fila.Aberta()) {
        // The table's creation is not undone by a rollback everywhere (an
        // Oracle DDL commits): the lines before it are written first.
        rastro.Gravar();
        fila.Abrir();
      }
      rastro.Escrever("buscando numtranvenda para salvar ", item.NumTransVenda());
      if (gravarAntesDoItem) {
        rastro.Gravar();
      }
      fila.Enfileirar(item);
    }

    if (evolucao != nullptr) {
      rastro.Gravar();
      evolucao->StepBy(1);
    }
  }
}

}  // namespace

TAtemAverbacaoEnvioService::TAtemAverbacaoEnvioService(TAtemAverbacaoFiltroModel& filtrosTela,
                                                       db::Session& dblogin,
                                                       std::filesystem::path arquivoLog)
    : TAtemAverbacaoEnvioService(filtrosTela, dblogin, nullptr, std::move(arquivoLog)) {}

TAtemAverbacaoEnvioService::TAtemAverbacaoEnvioService(TAtemAverbacaoFiltroModel& filtrosTela,
                                                       db::Session& dblogin, TEvolucao* evolucao,
                                                       std::filesystem::path arquivoLog,
                                                       const Clock& relogio)
    : fdblogin(dblogin),
      fevolucao(evolucao),
      ffiltrosTela(filtrosTela),
      flog([arquivo = std::move(arquivoLog)](const DateTime&) { return arquivo; }, relogio) {}

void TAtemAverbacaoEnvioService::doSaveLog(std::string_view msg) const {
  flog.Write(msg);
}

void TAtemAverbacaoEnvioService::EnviarParaFila() {
  fresultado = TResultado{};
  std::unique_ptr<TAtemAverbacaoEnvioRepository> envioRepository;
  try {
    envioRepository = std::make_unique<TAtemAverbacaoEnvioRepository>(fdblogin, ffiltrosTela);
  } catch (const std::exception&) {
    throw std::runtime_error(
        "envioRepository := TAtemAverbacaoEnvioRepository.Create(fdblogin,ffiltrosTela);");
  }

  std::unique_ptr<db::MemTable> vcds;
  try {
    vcds = envioRepository->Listar();
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("vcds := envioRepository.Listar; ") + e.what());
  }
  fresultado.listados = vcds->RecordCount();
  if (vcds->IsEmpty()) {
    return;
  }

  if (fevolucao != nullptr) {
    fevolucao->SetMin(0);
    fevolucao->SetMax(static_cast<int>(vcds->RecordCount()));
    fevolucao->SetPosition(0);
  }

  try {
    GravarFila(*vcds);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("Mensagem ao usuário: Erro ao gravar fila.") + '\r' +
                             "Mensagem ao desenvolvedor: Erro ao executar método "
                             "TAtemAverbacaoEnvioService.EnviarParaFila >> " +
                             e.what());
  }
}

void TAtemAverbacaoEnvioService::GravarFila(db::MemTable& vcds) {
  // Every candidate or none: rolled back when the walk ends by an error.
  std::optional<db::Transaction> transacao;
  try {
    transacao.emplace(fdblogin);
  } catch (const std::exception&) {
    throw std::runtime_error("if not fdblogin.InTransaction then");
  }

  // The trace lines are written before the commit, before the table's
  // creation (an Oracle DDL is not undone by a rollback), before each
  // progress step, and when the walk fails: the file reads as if each line
  // had been written when it was produced. A line that cannot be written
  // ends the run there: its failure is the one raised, even when the walk
  // failed later.
  RastroDaRodada rastro(flog);

  // A run that owns its transaction and has no progress indicator (whose
  // steps cannot be taken back) inserts its items without their read-back
  // and checks them all at once at the end; should anything fail after an
  // item went in that way, the walk is undone and made again with the
  // read-backs, and then ends exactly as it always has: the same failure at
  // the same place, or none. Otherwise (a caller's transaction, which the
  // caller may still commit after a failure) every item is read back and a
  // candidate's lines are written before its item is saved.
  const bool otimista = transacao->Owns() && fevolucao == nullptr;
  FilaDaRodada fila(fdblogin, otimista);
  rastro.SetGravarAoEncher(!otimista);
  try {
    try {
      Percorrer(vcds, rastro, fila, fevolucao, !otimista);
      fila.Conferir();
    } catch (const FalhaDoRastro&) {
      throw;
    } catch (const std::exception&) {
      if (!fila.SemLeituras()) {
        throw;
      }
      fila.Desfazer();
      rastro.Recomecar();
      rastro.SetGravarAoEncher(true);
      Percorrer(vcds, rastro, fila, fevolucao, false);
    }
    rastro.Gravar();
  } catch (const FalhaDoRastro&) {
    throw;
  } catch (const std::exception&) {
    rastro.Gravar();
    throw;
  }

  transacao->Commit();
  fresultado.enfileirados = fila.Inseridos();
}

void TAtemAverbacaoEnvioService::SalvarFiltros() {
  TAtemAverbacaoFiltrosRepository repositorio(fdblogin);
  if (repositorio.Buscar()) {
    repositorio.Atualizar(ffiltrosTela);
  } else {
    repositorio.Salvar(ffiltrosTela);
  }
}

}  // namespace vx
