#include "queue/AtemAverbacaoEnvioService.h"

#include "db/MemTable.h"
#include "db/Savepoint.h"
#include "db/Session.h"
#include "db/Transaction.h"
#include "queue/AtemAverbacaoEnvioRepository.h"
#include "queue/AtemAverbacaoFiltrosRepository.h"
#include "queue/AtemFilaModel.h"
#include "queue/AtemFilaRepository.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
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

// The queue as one run sees it. The table is checked (and created where
// missing) once, at the first document that needs an item. Its
// (NUMTRANSVENDA, TIPOENVIO) pairs are then read once, so that the look-up
// of a pair that was queued before the run, or is missing, costs no
// statement: memory gives the answer the table would, since the run holds
// its transaction (on SQLite the write lock) from before the read to its
// end. A missing pair is inserted with Salvar as before (its read-back
// included), and a pair the run inserted is looked up in the table again.
// Where memory could answer otherwise than the table (a row or a transaction
// number out of the ordinary, a read that failed), each pair is looked up in
// the table as before, from that document on.
class FilaDaRodada {
 public:
  explicit FilaDaRodada(db::Session& dblogin) : fdblogin_(dblogin) {}

  bool Aberta() const { return repositorio_.has_value(); }
  // Makes the run's one queue repository, which checks the table.
  void Abrir() { repositorio_.emplace(fdblogin_); }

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
        repositorio_->Salvar(item);
        return;
      }
      if (par->second == Origem::DeAntes) {
        return;
      }
    } else {
      pares_.reset();
    }
    if (!repositorio_->Buscar(item.NumTransVenda(), item.TipoEnvio())) {
      repositorio_->Salvar(item);
    }
  }

 private:
  using Par = std::pair<std::int64_t, int>;
  enum class Origem { DeAntes, DaRodada };

  // The pairs queued before the run, or nothing when they cannot stand in
  // for the table's own look-up: a read that fails (the look-up then fails,
  // or not, with its own message), a number that is not a whole number held
  // as a number, a kind that is not one of the four, an inclusion date the
  // look-up could not read. A row with no number or
  // no kind is left out: the look-up never binds NULL, so it never finds
  // one.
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
  std::optional<TAtemFilaRepository> repositorio_;
  bool leituraFeita_ = false;
  std::optional<std::map<Par, Origem>> pares_;
};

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

  // The trace lines of the run, each with the time it was produced, are
  // written together: before the commit, before anything the rollback would
  // not take back (the table's creation), before each progress step, and
  // when the walk fails. A line that cannot be written ends the run there,
  // as writing it at once would have: its failure is the one raised, even
  // when the walk failed later.
  LogBuffer rastro(flog);
  try {
    Percorrer(vcds, rastro);
    rastro.Flush();
  } catch (const std::exception&) {
    rastro.Flush();
    throw;
  }

  transacao->Commit();
}

void TAtemAverbacaoEnvioService::Percorrer(db::MemTable& vcds, LogBuffer& rastro) {
  FilaDaRodada fila(fdblogin);
  TAtemFilaModel item;
  for (vcds.First(); !vcds.Eof(); vcds.Next()) {
    rastro.Write("Mudando o tido averbação: ");
    bool vbAlterado = false;

    const std::string especie = vcds.FieldByName("ESPECIE").AsString();
    const std::string cancelada = vcds.FieldByName("CANCELADA").AsString();
    const char* colunaSituacao = especie == "CO" ? "SITUACAOCTE" : "SITUACAONFE";
    const std::int64_t situacao = vcds.FieldByName(colunaSituacao).AsInteger();
    for (const RegraDeEnvio& regra : kRegras) {
      if (especie == regra.especie && situacao == regra.situacao && cancelada == regra.cancelada) {
        rastro.Write(regra.linhaLog);
        vbAlterado = true;
        item.SetNumTransVenda(vcds.FieldByName("NUMTRANSVENDA").AsFloat());
        item.SetTipoEnvio(regra.tipoEnvio);
        break;
      }
    }

    if (vbAlterado) {
      if (!fila.Aberta()) {
        rastro.Flush();
        fila.Abrir();
      }
      rastro.Write("buscando numtranvenda para salvar " + NumeroInteiro(item.NumTransVenda()));
      fila.Enfileirar(item);
    }

    if (fevolucao != nullptr) {
      rastro.Flush();
      fevolucao->StepBy(1);
    }
  }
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
