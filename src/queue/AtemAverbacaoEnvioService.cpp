#include "queue/AtemAverbacaoEnvioService.h"

#include "db/MemTable.h"
#include "db/Session.h"
#include "db/Transaction.h"
#include "queue/AtemAverbacaoEnvioRepository.h"
#include "queue/AtemAverbacaoFiltrosRepository.h"
#include "queue/AtemFilaModel.h"
#include "queue/AtemFilaRepository.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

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

}  // namespace

TAtemAverbacaoEnvioService::TAtemAverbacaoEnvioService(TAtemAverbacaoFiltroModel& filtrosTela,
                                                       db::Session& dblogin,
                                                       std::filesystem::path arquivoLog)
    : TAtemAverbacaoEnvioService(filtrosTela, dblogin, nullptr, std::move(arquivoLog)) {}

TAtemAverbacaoEnvioService::TAtemAverbacaoEnvioService(TAtemAverbacaoFiltroModel& filtrosTela,
                                                       db::Session& dblogin, TEvolucao* evolucao,
                                                       std::filesystem::path arquivoLog)
    : fdblogin(dblogin),
      fevolucao(evolucao),
      ffiltrosTela(filtrosTela),
      flog([arquivo = std::move(arquivoLog)](const DateTime&) { return arquivo; }) {}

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

  TAtemFilaModel item;
  for (vcds.First(); !vcds.Eof(); vcds.Next()) {
    doSaveLog("Mudando o tido averbação: ");
    bool vbAlterado = false;

    const std::string especie = vcds.FieldByName("ESPECIE").AsString();
    const std::string cancelada = vcds.FieldByName("CANCELADA").AsString();
    const char* colunaSituacao = especie == "CO" ? "SITUACAOCTE" : "SITUACAONFE";
    const std::int64_t situacao = vcds.FieldByName(colunaSituacao).AsInteger();
    for (const RegraDeEnvio& regra : kRegras) {
      if (especie == regra.especie && situacao == regra.situacao && cancelada == regra.cancelada) {
        doSaveLog(regra.linhaLog);
        vbAlterado = true;
        item.SetNumTransVenda(vcds.FieldByName("NUMTRANSVENDA").AsFloat());
        item.SetTipoEnvio(regra.tipoEnvio);
        break;
      }
    }

    if (vbAlterado) {
      TAtemFilaRepository filaRepository(fdblogin);
      doSaveLog("buscando numtranvenda para salvar " + NumeroInteiro(item.NumTransVenda()));
      const std::unique_ptr<TAtemFilaModel> encontrado =
          filaRepository.Buscar(item.NumTransVenda(), item.TipoEnvio());
      if (!encontrado) {
        filaRepository.Salvar(item);
      }
    }

    if (fevolucao != nullptr) {
      fevolucao->StepBy(1);
    }
  }

  transacao->Commit();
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
