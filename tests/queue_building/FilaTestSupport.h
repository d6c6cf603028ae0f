#pragma once

// A fresh database with the ERP stand-in tables, the configuration row and
// the AT&M log, and small helpers to write documents and log rows exactly as
// a case needs them.

#include "atm/AtemLogModel.h"
#include "atm/AtemLogRepository.h"
#include "erp-sample/ErpSample.h"
#include "queue/AtemAverbacaoEnvioRepository.h"
#include "queue/AtemAverbacaoFiltroModel.h"
#include "schema/TabelasIntegracao.h"
#include "support/TestDatabase.h"
#include "vxframework/db/MemTable.h"
#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vx::test {

// One outbound document with its loading and lines. The status goes to
// SITUACAONFE for kind "NF" and to SITUACAOCTE for any other kind.
struct Doc {
  std::int64_t trans = 0;
  std::string especie = "NF";
  std::string filial = "1";
  std::int64_t nota = 0;  // 0: the transaction number
  DateTime saida;
  std::optional<DateTime> cancel;
  std::optional<std::int64_t> numcar = -1;  // -1: the transaction number; nullopt: NULL
  std::int64_t veiculo = 101;               // 0: no loading row
  std::optional<std::string> frete = std::string("C");
  std::optional<int> situacao = 100;
  std::vector<std::pair<int, std::string>> linhas = {{5102, "S"}};
};

class FilaEngineTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    sample::CreateErpSchema(*session);
    CriarTabelaConfiguracao(*session);
    CriarTabelaLog(*session);
    Exec("INSERT INTO VXINTEGRACAOATEMCONFIG (ID) VALUES (1)");
    hoje = HojeDoBanco();
  }

  // Today at 00:00 by the database's own clock (the listing's window is
  // taken from it).
  DateTime HojeDoBanco() {
    db::Query q(*session);
    q.SQL().Add(IsPostgreSql() ? "SELECT CAST(CURRENT_DATE AS TIMESTAMP) AS HOJE"
                               : "SELECT datetime('now','localtime','start of day') AS HOJE");
    q.Open();
    return q.FieldByName("HOJE").AsDateTime();
  }

  // Midnight must not pass between writing a case and listing it.
  void ConferirMesmoDia() {
    ASSERT_EQ(HojeDoBanco(), hoje) << "the day changed while the test ran; run it again";
  }

  DateTime Dia(int dias, int h = 0, int m = 0, int s = 0) const {
    return hoje.AddDays(dias).AddSeconds(h * 3600LL + m * 60LL + s);
  }

  void Inserir(const Doc& d) {
    const std::int64_t numcar =
        d.numcar.has_value() && *d.numcar == -1 ? d.trans : d.numcar.value_or(0);
    {
      db::Query q(*session);
      q.SQL().Add(
          "INSERT INTO VXNFSAID (NUMTRANSVENDA, CODFILIAL, NUMNOTA, ESPECIE, DTSAIDA, DTCANCEL,"
          " NUMCAR, FRETEDESPACHO, SITUACAONFE, SITUACAOCTE)");
      q.SQL().Add(
          "VALUES (:TRANS, :FILIAL, :NOTA, :ESPECIE, :SAIDA, :CANCEL, :NUMCAR, :FRETE, :SITNFE,"
          " :SITCTE)");
      q.ParamByName("TRANS").SetAsFloat(static_cast<double>(d.trans));
      q.ParamByName("FILIAL").SetAsString(d.filial);
      q.ParamByName("NOTA").SetAsFloat(static_cast<double>(d.nota == 0 ? d.trans : d.nota));
      q.ParamByName("ESPECIE").SetAsString(d.especie);
      q.ParamByName("SAIDA").SetAsDateTime(d.saida);
      if (d.cancel) {
        q.ParamByName("CANCEL").SetAsDateTime(*d.cancel);
      } else {
        q.ParamByName("CANCEL").Clear();
      }
      if (d.numcar.has_value()) {
        q.ParamByName("NUMCAR").SetAsFloat(static_cast<double>(numcar));
      } else {
        q.ParamByName("NUMCAR").Clear();
      }
      q.ParamByName("FRETE").SetAsString(d.frete.value_or(""));
      const bool nf = d.especie == "NF";
      NumeroOuNulo(q.ParamByName("SITNFE"), nf ? d.situacao : std::nullopt);
      NumeroOuNulo(q.ParamByName("SITCTE"), nf ? std::nullopt : d.situacao);
      q.ExecSQL();
    }
    if (d.numcar.has_value() && numcar > 0 && d.veiculo != 0 && cargas_.insert(numcar).second) {
      db::Query q(*session);
      q.SQL().Add("INSERT INTO VXCARREG (NUMCAR, CODVEICULO) VALUES (:NUMCAR, :VEICULO)");
      q.ParamByName("NUMCAR").SetAsFloat(static_cast<double>(numcar));
      q.ParamByName("VEICULO").SetAsFloat(static_cast<double>(d.veiculo));
      q.ExecSQL();
    }
    for (const auto& [cfop, oper] : d.linhas) {
      db::Query q(*session);
      q.SQL().Add("INSERT INTO VXMOV (NUMTRANSVENDA, CODFISCAL, CODOPER) VALUES (:T, :C, :O)");
      q.ParamByName("T").SetAsFloat(static_cast<double>(d.trans));
      q.ParamByName("C").SetAsFloat(cfop);
      q.ParamByName("O").SetAsString(oper);
      q.ExecSQL();
    }
  }

  // One answer in the AT&M log, written by the log's own repository (an
  // empty error code is an accepted call).
  void Log(std::int64_t trans, const std::string& tipoEnvio, const std::string& codErro = "") {
    TAtemLogRepository repositorio(*session);
    TAtemLogModel log;
    log.SetNumTransVenda(static_cast<double>(trans));
    log.SetTipoEnvio(tipoEnvio);
    log.SetCodFilial("1");
    log.SetCodErroAtem(codErro);
    if (!codErro.empty()) {
      log.SetDescricaoErroAtem("Recusado");
    }
    repositorio.Salvar(log);
  }

  void LimparDocumentos() {
    Exec("DELETE FROM VXNFSAID");
    Exec("DELETE FROM VXCARREG");
    Exec("DELETE FROM VXMOV");
    Exec("DELETE FROM VXINTEGRACAOATEMLOG");
    cargas_.clear();
  }

  // The listing as "transaction:CANCELADA" texts.
  std::set<std::string> Listados(const TAtemAverbacaoFiltroModel& filtro) {
    TAtemAverbacaoEnvioRepository repositorio(*session, filtro);
    const auto tabela = repositorio.Listar();
    std::set<std::string> listados;
    for (tabela->First(); !tabela->Eof(); tabela->Next()) {
      listados.insert(std::to_string(tabela->FieldByName("NUMTRANSVENDA").AsInteger()) + ":" +
                      tabela->FieldByName("CANCELADA").AsString());
    }
    return listados;
  }

  std::int64_t Contar(const std::string& sql) {
    db::Query q(*session);
    q.SQL().Add(sql);
    q.Open();
    return q.FieldByName("N").AsInteger();
  }

  DateTime hoje;

 private:
  static void NumeroOuNulo(db::Param& p, std::optional<int> valor) {
    if (valor) {
      p.SetAsFloat(*valor);
    } else {
      p.Clear();
    }
  }

  std::set<std::int64_t> cargas_;
};

}  // namespace vx::test
