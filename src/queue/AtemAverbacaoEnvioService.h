#pragma once

#include "queue/AtemAverbacaoFiltroModel.h"
#include "vxframework/platform/Evolucao.h"
#include "vxframework/platform/LogFile.h"

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace vx {

namespace db {
class MemTable;
class Session;
}  // namespace db

// The enqueue phase of the cycle: lists the candidates for the filter, gives
// each one its endorsement kind and queues every (document, kind) pair that
// is not queued yet, all in one transaction. Every step is traced in the
// enqueue trace file ("5914_log.txt" of the spool folder).
class TAtemAverbacaoEnvioService {
 public:
  // None of the arguments is owned; the filter, the session, the progress
  // indicator (null for none) and the clock that times the trace lines must
  // outlive the service.
  TAtemAverbacaoEnvioService(TAtemAverbacaoFiltroModel& filtrosTela, db::Session& dblogin,
                             std::filesystem::path arquivoLog);
  TAtemAverbacaoEnvioService(TAtemAverbacaoFiltroModel& filtrosTela, db::Session& dblogin,
                             TEvolucao* evolucao, std::filesystem::path arquivoLog,
                             const Clock& relogio = Clock::System());

  // One enqueue run. An empty listing ends it at once: no transaction, no
  // trace line. Otherwise the run works inside the session's transaction
  // (started and ended here when there is none; a caller's open transaction
  // is used and left to the caller to end). The queue table is checked once
  // per run and its pairs read once (see FilaDaRodada in the source); in a
  // run of its own transaction the new items go in by batches, one statement
  // each, and are read back together at the end; the
  // trace lines, each timed when produced, are written together before the
  // run commits or rolls back. Throws std::runtime_error:
  //   "envioRepository := TAtemAverbacaoEnvioRepository.Create(fdblogin,ffiltrosTela);"
  //   "vcds := envioRepository.Listar; " + the listing's message
  //   "Mensagem ao usuário: Erro ao gravar fila.\rMensagem ao desenvolvedor:
  //   Erro ao executar método TAtemAverbacaoEnvioService.EnviarParaFila >> "
  //   + the cause, after rolling the transaction back, when anything from
  //   starting the transaction to the commit fails.
  void EnviarParaFila();

  // What the latest EnviarParaFila did: the candidates listed and the items
  // it inserted (0 when the run failed and was rolled back; inside a
  // caller's transaction, what that transaction holds until it ends).
  struct TResultado {
    std::size_t listados = 0;
    std::size_t enfileirados = 0;
  };
  const TResultado& Resultado() const { return fresultado; }

  // Stores the filter as the saved filter (row 1): updated when the row
  // exists, inserted otherwise. Database errors reach the caller unchanged.
  void SalvarFiltros();

  // Appends one line to the enqueue trace.
  void doSaveLog(std::string_view msg) const;

 private:
  void GravarFila(db::MemTable& vcds);

  db::Session& fdblogin;
  TEvolucao* fevolucao;
  TAtemAverbacaoFiltroModel& ffiltrosTela;
  LogFile flog;
  TResultado fresultado;
};

}  // namespace vx
