#pragma once

// The period's endorsements as the desk reports them: invoices of the ERP's
// sample and, for some of them, transaction log rows written here with the
// answers AT&M could have given (accepted with the insurer's data, accepted
// with two insurers, refused, accepted without the insurer's data, a SOAP
// fault, a truncated text), some inside the period and one the day before.

#include "DeskFixture.h"

#include "atm/AtemLogRepository.h"
#include "vxframework/db/Query.h"

#include <string>
#include <vector>

namespace vx::test {

class AverbacoesFixture : public DeskFixture {
 protected:
  // One invoice with its log row.
  struct TLinhaLog {
    std::int64_t numTransVenda = 0;
    std::string codFilial;
    std::int64_t numNota = 0;
    DateTime quando;
    std::string tipoEnvio;
    std::string codErro;  // empty: accepted
    std::string resposta;
  };

  void SetUp() override {
    DeskFixture::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    Generate(8);
    db::Query notas(*session);
    notas.SQL().Add(
        "SELECT NUMTRANSVENDA, CODFILIAL, NUMNOTA FROM VXNFSAID ORDER BY NUMTRANSVENDA");
    notas.Open();
    for (notas.First(); !notas.Eof(); notas.Next()) {
      TLinhaLog linha;
      linha.numTransVenda = static_cast<std::int64_t>(notas.FieldByName("NUMTRANSVENDA").AsFloat());
      linha.codFilial = notas.FieldByName("CODFILIAL").AsString();
      linha.numNota = static_cast<std::int64_t>(notas.FieldByName("NUMNOTA").AsFloat());
      notas_.push_back(linha);
    }
    ASSERT_GE(notas_.size(), 7U);
  }

  // An answer of averbaNFe as AT&M sends it, around `resultado`.
  static std::string Envelope(const std::string& resultado) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:ns1=\"urn:ATMWebSvr\"><SOAP-ENV:Body><ns1:averbaNFeResponse><Response>"
           "<Numero>1</Numero><Serie>1</Serie><Filial>ATM-1</Filial>" +
           resultado +
           "</Response></ns1:averbaNFeResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>\r\n";
  }
  static std::string Seguro(const std::string& numero, const std::string& nome,
                            const std::string& cnpj, const std::string& valor) {
    return "<DadosSeguro><NumeroAverbacao>" + numero + "</NumeroAverbacao><CNPJSeguradora>" + cnpj +
           "</CNPJSeguradora><NomeSeguradora>" + nome + "</NomeSeguradora><NumApolice>" +
           "APL-1</NumApolice><TpMov>N</TpMov><ValorAverbado>" + valor +
           "</ValorAverbado></DadosSeguro>";
  }
  static std::string Averbado(const std::string& seguros) {
    return Envelope(
        "<Averbado><dhAverbacao>2024-03-05T10:20:30-03:00</dhAverbacao>"
        "<Protocolo>00000000000000000001</Protocolo>" +
        seguros + "</Averbado>");
  }

  // The day the period starts, and the log rows: the n-th invoice of the
  // sample gets row n.
  static DateTime Dia(int dias, int hora = 0) {
    return DateTime{2024, 3, 4}.AddDays(dias).AddSeconds(hora * 3600);
  }
  desk::TFiltroLog Periodo() const {
    desk::TFiltroLog filtro;
    filtro.inicio = Dia(0);
    filtro.fim = Dia(2);
    return filtro;
  }

  // The rows of the fixture, written to the log. Accepted inside the period,
  // in the order of their time: the truncated answer first (those after it
  // are read all the same), Alfa, the two insurers (the first one counts;
  // its value has a decimal comma), the fault, one without the insurer's
  // data. Refused inside the period and accepted the day before: left out.
  std::vector<TLinhaLog> EscreverLog() {
    const auto nota = [&](std::size_t i, DateTime quando, std::string tipo, std::string erro,
                          std::string resposta) {
      TLinhaLog linha = notas_.at(i);
      linha.quando = quando;
      linha.tipoEnvio = std::move(tipo);
      linha.codErro = std::move(erro);
      linha.resposta = std::move(resposta);
      return linha;
    };
    std::vector<TLinhaLog> linhas = {
        nota(0, Dia(0, 8), "AVERBARNFE", "", "<SOAP-ENV:Envelope><SOAP-ENV:Body><ns1:averba"),
        nota(1, Dia(0, 10), "AVERBARNFE", "",
             Averbado(Seguro("AVB-0001", "Seguradora Alfa", "11222333000181", "1234.50"))),
        nota(2, Dia(1, 9), "AVERBARCTE", "",
             Averbado(Seguro("AVB-0002", "Seguradora Beta", "22333444000172", "10,5") +
                      Seguro("AVB-9999", "Seguradora Errada", "0", "99"))),
        nota(3, Dia(1, 11), "AVERBARNFE", "901",
             Envelope("<Erros><Erro><Codigo>901</Codigo><Descricao>Recusado</Descricao></Erro>"
                      "</Erros>")),
        nota(4, Dia(2, 14), "AVERBARNFE", "",
             "<?xml version=\"1.0\"?><SOAP-ENV:Envelope "
             "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
             "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>Falha "
             "interna</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>"),
        nota(5, Dia(2, 23).AddSeconds(3599), "AVERBARNFECANCELADA", "", Averbado("")),
        nota(6, Dia(-1, 23), "AVERBARNFE", "",
             Averbado(Seguro("AVB-0000", "Seguradora Ontem", "1", "5.00"))),
    };
    const TAtemLogRepository tabela(*session);  // creates the log table
    for (const auto& linha : linhas) {
      db::Query q(*session);
      q.SQL().Add(
          "INSERT INTO VXINTEGRACAOATEMLOG (DTLOG, TIPOENVIO, XMLRETORNO, CODERROATEM, "
          "DESCRICAOERROATEM, NUMTRANSVENDA, CODFILIAL) VALUES (:D, :T, :X, :C, :E, :N, :F)");
      q.ParamByName("D").SetAsDateTime(linha.quando);
      q.ParamByName("T").SetAsString(linha.tipoEnvio);
      q.ParamByName("X").SetAsString(linha.resposta);
      q.ParamByName("C").SetAsString(linha.codErro);
      q.ParamByName("E").SetAsString(linha.codErro.empty() ? "" : "Recusado");
      q.ParamByName("N").SetAsFloat(static_cast<double>(linha.numTransVenda));
      q.ParamByName("F").SetAsString(linha.codFilial);
      q.ExecSQL();
    }
    return linhas;
  }

  std::vector<TLinhaLog> notas_;
};

}  // namespace vx::test
