// Answers of every shape AT&M may give, served over HTTP on loopback, and
// what the pass keeps of each: log row, error texts cut to their columns,
// insurance data, endorsed value under a locale with a decimal comma.

#include "QueuePassSupport.h"
#include "vxframework/platform/Text.h"

namespace vx::test {
namespace {

// Builds AT&M answer XML from small string helpers, serves each answer through a routed simulator,
// runs the queue pass and checks what it kept. Each row of the table test feeds one answer for one
// generated document, then compares the queue item, the log row, its error code and text, and the
// insurance data written back. The simulator object lives for the whole test, so its SOAP and WSDL
// request counts add up across cases and passes. Other tests cover a second pass after an
// acceptance without insurance data, an over-long description from the simulator, and the
// load-number range of the filter.
enum class Log { Nenhum, SemCodigo, ComCodigo };

// Numero, Serie and Filial are fixed. An empty dentro gives an answer with neither Erros nor
// Averbado, which the table expects logged as our own refusal L02.
std::string Retorno(const std::string& dentro) {
  return "<Response><Numero>123</Numero><Serie>1</Serie><Filial>ATM1</Filial>" + dentro +
         "</Response>";
}

// The code goes in unchanged, so a blank code such as "  " reaches the pass as written.
std::string Erro(const std::string& codigo, const std::string& descricao) {
  return "<Erro><Codigo>" + codigo + "</Codigo><Descricao>" + descricao + "</Descricao></Erro>";
}

// A nullopt valor leaves out ValorAverbado. The insurer fields are fixed and are the values the
// table test expects in the document's insurance data.
std::string Dados(const std::string& numero, const std::optional<std::string>& valor) {
  return "<DadosSeguro><NumeroAverbacao>" + numero +
         "</NumeroAverbacao><CNPJSeguradora>11222333000181</CNPJSeguradora>"
         "<NomeSeguradora>Seguradora Ômega</NomeSeguradora><NumApolice>APL-9</NumApolice>" +
         (valor ? "<ValorAverbado>" + *valor + "</ValorAverbado>" : std::string()) +
         "<RamoAverbado>54</RamoAverbado></DadosSeguro>";
}

// The date and protocol are fixed. An empty dados gives an Averbado with no DadosSeguro.
std::string Averbado(const std::string& dados) {
  return "<Averbado><dhAverbacao>2024-03-05T10:20:30-03:00</dhAverbacao>"
         "<Protocolo>00000000000000000042</Protocolo>" +
         dados + "</Averbado>";
}

// Zero or fewer repetitions give an empty string. Repetir("é", 300) is 300 characters but 600
// bytes in UTF-8, which is what the truncation cases rely on.
std::string Repetir(const std::string& texto, int vezes) {
  std::string out;
  for (int i = 0; i < vezes; ++i) {
    out += texto;
  }
  return out;
}

// One answer shape and what must be kept of it. Codigo and Descricao are checked only for
// ComCodigo.
struct Caso {
  std::string Nome;
  std::string Resultado;  // the content of the operation's response element
  Log NovoLog;
  std::string Codigo;                          // with ComCodigo
  std::string Descricao;                       // with ComCodigo
  std::optional<std::string> NumeroAverbacao;  // written back, or nothing
  // Compared only when NumeroAverbacao is set; a value that is missing or not a number is expected
  // as 0.
  double Valor;
  // True when the queue item must still be there after the pass.
  bool Fica;
};

class AnswerShapeTest : public QueuePassTest {};

TEST_P(AnswerShapeTest, EachAnswerIsKeptAsItsShapeSays) {
  // 300 two-byte characters; the log column is expected to keep only the first 256 characters.
  const std::string descricaoLonga = Repetir("é", 300);
  // Order matters: case i uses nf.documents[i], and the check after the loop reads document 8, the
  // long-texts case.
  const std::vector<Caso> casos = {
      {"resposta sem registro de resultado", "", Log::Nenhum, "", "", std::nullopt, 0, false},
      {"dois filhos, nenhum Result", "<A>1</A><B>2</B>", Log::Nenhum, "", "", std::nullopt, 0,
       false},
      {"sem Erros nem Averbado: recusa nossa", Retorno(""), Log::ComCodigo, "L02",
       "Resposta do AT&M sem Erros nem Averbado", std::nullopt, 0, false},
      {"Erros vazio e sem Averbado", Retorno("<Erros/>"), Log::ComCodigo, "L02",
       "Resposta do AT&M sem Erros nem Averbado", std::nullopt, 0, false},
      {"Averbado sem DadosSeguro", Retorno(Averbado("")), Log::SemCodigo, "", "", std::nullopt, 0,
       true},
      {"dois erros: vale o primeiro",
       Retorno("<Erros>" + Erro("101", "primeiro") + Erro("202", "segundo") + "</Erros>"),
       Log::ComCodigo, "101", "primeiro", std::nullopt, 0, false},
      {"erro sem código continua sendo recusa",
       Retorno("<Erros>" + Erro("  ", "recusado sem código") + "</Erros>"), Log::ComCodigo, "???",
       "recusado sem código", std::nullopt, 0, false},
      {"código maior que a coluna", Retorno("<Erros>" + Erro("12345", "curta") + "</Erros>"),
       Log::ComCodigo, "123", "curta", std::nullopt, 0, false},
      {"textos longos de vários bytes",
       Retorno("<Erros>" + Erro("ÇÃÕÉ", descricaoLonga) + "</Erros>"), Log::ComCodigo, "ÇÃÕ",
       Repetir("é", 256), std::nullopt, 0, false},
      {"valor com ponto", Retorno(Averbado(Dados("AV1", "1234.56"))), Log::SemCodigo, "", "", "AV1",
       1234.56, false},
      {"valor com vírgula", Retorno(Averbado(Dados("AV2", "1234,56"))), Log::SemCodigo, "", "",
       "AV2", 1234.56, false},
      {"valor que não é número", Retorno(Averbado(Dados("AV3", "R$ 10"))), Log::SemCodigo, "", "",
       "AV3", 0, false},
      {"valor ausente", Retorno(Averbado(Dados("AV4", std::nullopt))), Log::SemCodigo, "", "",
       "AV4", 0, false},
      {"dois DadosSeguro: vale o primeiro",
       Retorno(Averbado(Dados("AV5", "10.5") + Dados("AV6", "99"))), Log::SemCodigo, "", "", "AV5",
       10.5, false},
  };
  AtmRoteirizado atm;
  Endereco(atm.WsdlUrl());
  const sample::Summary nf = Gerar(static_cast<int>(casos.size()), false, false);

  // The separator check makes sure the test really runs under a decimal comma, so "1234.56" must
  // be parsed without the locale's help.
  LocaleComVirgula virgula;
  ASSERT_EQ(LocaleComVirgula::SeparadorDecimalC(), ',');

  for (std::size_t i = 0; i < casos.size(); ++i) {
    const Caso& c = casos[i];
    SCOPED_TRACE(c.Nome);
    const double num = static_cast<double>(nf.documents[i].transaction);
    // Clears the queue so each pass handles only this case's item.
    Exec("DELETE FROM VXINTEGRACAOATEMFILA");
    Enfileirar(num, "AVERBARNFE");
    atm.Responder(c.Resultado);
    ASSERT_NO_THROW(Processar());

    EXPECT_EQ(NaFila(num, "AVERBARNFE"), c.Fica);
    const std::vector<LinhaLog> logs = Logs(num);
    if (c.NovoLog == Log::Nenhum) {
      EXPECT_TRUE(logs.empty());
    } else {
      ASSERT_EQ(logs.size(), 1U);
      // The log keeps the raw answer, whatever its shape.
      EXPECT_EQ(logs[0].XmlRetorno, RespostaLogada(num));
      if (c.NovoLog == Log::SemCodigo) {
        // A missing code comes back from the log helper as the text "NULL".
        EXPECT_EQ(logs[0].CodErroAtem, "NULL");
      } else {
        EXPECT_EQ(logs[0].CodErroAtem, c.Codigo);
        EXPECT_EQ(logs[0].DescricaoErroAtem, c.Descricao);
      }
    }
    const Seguro seguro = SeguroDe(num);
    EXPECT_EQ(seguro.Preenchido, c.NumeroAverbacao.has_value());
    if (c.NumeroAverbacao) {
      EXPECT_EQ(seguro.NumeroAverbacao, *c.NumeroAverbacao);
      EXPECT_EQ(seguro.NumApolice, "APL-9");
      EXPECT_EQ(seguro.CNPJSeguradora, "11222333000181");
      EXPECT_EQ(seguro.NomeSeguradora, "Seguradora Ômega");
      EXPECT_DOUBLE_EQ(seguro.ValorAverbado, c.Valor);
    }
  }
  // The raw answer keeps the whole description that the log column cuts.
  const std::vector<LinhaLog> longa = Logs(static_cast<double>(nf.documents[8].transaction));
  ASSERT_EQ(longa.size(), 1U);
  EXPECT_NE(longa[0].XmlRetorno.find(descricaoLonga), std::string::npos);
  // One call per case, including the shapes that leave no log row.
  EXPECT_EQ(atm.SoapRequests(), static_cast<int>(casos.size()));
}

TEST_P(AnswerShapeTest, AcceptedWithoutInsuranceDataLeavesTheItemForTheNextPass) {
  AtmRoteirizado atm;
  Endereco(atm.WsdlUrl());
  const sample::Summary nf = Gerar(2, false, false);
  const double aceito = static_cast<double>(nf.documents[0].transaction);
  const double recusadoAntes = static_cast<double>(nf.documents[1].transaction);
  // A refusal with code 010 is already in the log before either pass.
  GravarLog(recusadoAntes, "AVERBARNFE", "010");
  Enfileirar(aceito, "AVERBARNFE");
  Enfileirar(recusadoAntes, "AVERBARNFE");
  atm.Responder(Retorno(Averbado("")));

  ASSERT_NO_THROW(Processar());
  // First pass: both are called. An Averbado without DadosSeguro logs an acceptance but leaves the
  // item queued.
  EXPECT_EQ(atm.SoapRequests(), 2);
  EXPECT_TRUE(NaFila(aceito, "AVERBARNFE"));
  EXPECT_TRUE(NaFila(recusadoAntes, "AVERBARNFE"));

  // Next pass: the one endorsed and never refused goes without a call; the
  // one also refused before is called again.
  ASSERT_NO_THROW(Processar());
  EXPECT_EQ(atm.SoapRequests(), 3);
  EXPECT_FALSE(NaFila(aceito, "AVERBARNFE"));
  EXPECT_EQ(Logs(aceito).size(), 1U);
  EXPECT_TRUE(NaFila(recusadoAntes, "AVERBARNFE"));
  // The preset refusal plus one row from each pass.
  EXPECT_EQ(Logs(recusadoAntes).size(), 3U);
  EXPECT_EQ(atm.WsdlRequests(), 1);  // one client, one description for both passes
}

TEST_P(AnswerShapeTest, TooLongDescriptionFromTheSimulatorIsStoredCutAndTheItemRemoved) {
  // No simulator is started here, so the answer comes from the simulator the support uses by
  // default.
  const sample::Summary nf = Gerar(1, false, false);
  const double num = static_cast<double>(nf.documents[0].transaction);
  db::Query q(*session);
  q.SQL().Add("SELECT XMLNFE FROM VXDOCELETRONICO WHERE NUMTRANSACAO = :NUMTRANSVENDA");
  q.ParamByName("NUMTRANSVENDA").SetAsFloat(num);
  q.Open();
  std::string xml = q.FieldByName("XMLNFE").AsString();
  const auto abre = xml.find("<vNF>");
  const auto fecha = xml.find("</vNF>");
  ASSERT_NE(abre, std::string::npos);
  ASSERT_NE(fecha, std::string::npos);
  const std::string valor = Repetir("ç", 300);
  // abre + 5 skips "<vNF>". The length fecha - abre - 5 covers exactly the old content, which
  // becomes 300 "ç".
  xml.replace(abre + 5, fecha - abre - 5, valor);
  ExecParam("UPDATE VXDOCELETRONICO SET XMLNFE = :TEXTO WHERE NUMTRANSACAO = :NUMTRANSVENDA", num,
            xml);
  Enfileirar(num, "AVERBARNFE");

  ASSERT_NO_THROW(Processar());
  EXPECT_FALSE(NaFila(num, "AVERBARNFE"));
  const std::vector<LinhaLog> logs = Logs(num);
  ASSERT_EQ(logs.size(), 1U);
  EXPECT_EQ(logs[0].CodErroAtem, "005");
  const std::string inteira = "Valor total do documento ausente ou inválido: \"" + valor + "\"";
  // The expected description is the full message cut to 256 characters.
  EXPECT_EQ(logs[0].DescricaoErroAtem, Utf8TruncateChars(inteira, 256));
  // Cutting again at 1000 characters does not shorten the stored text.
  EXPECT_EQ(Utf8TruncateChars(logs[0].DescricaoErroAtem, 1000).size(),
            logs[0].DescricaoErroAtem.size());
  EXPECT_NE(logs[0].XmlRetorno.find(valor), std::string::npos);
}

// NumCar is the load number written to the document. Inicial and Final are the filter's bounds.
struct Carga {
  std::string Nome;
  double Inicial;
  double Final;
  std::optional<double> NumCar;  // nothing: NULL
  bool Processado;
};

TEST_P(AnswerShapeTest, LoadNumberRangeOfTheFilter) {
  // From the cases: NULL counts as load 0. A Final of zero or less means no upper limit. Both
  // bounds are inclusive (5 within 5..5). An Inicial above the effective end selects nothing.
  const std::vector<Carga> casos = {
      {"sem carga conta 0", 0, 9999999999.0, std::nullopt, true},
      {"carga negativa", 0, 9999999999.0, -1, false},
      {"final 0 é sem limite", 0, 0, 5000000, true},
      {"final negativo é sem limite", 0, -5, 5000000, true},
      {"nos limites", 5, 5, 5, true},
      {"abaixo do inicial", 6, 9999999999.0, 5, false},
      {"acima do final", 0, 4, 5, false},
      {"inicial acima do fim efetivo", 99999999999.0, 0, 5, false},
  };
  const sample::Summary nf = Gerar(static_cast<int>(casos.size()), false, false);
  for (std::size_t i = 0; i < casos.size(); ++i) {
    const Carga& c = casos[i];
    SCOPED_TRACE(c.Nome);
    const double num = static_cast<double>(nf.documents[i].transaction);
    if (c.NumCar) {
      db::Query q(*session);
      q.SQL().Add("UPDATE VXNFSAID SET NUMCAR = :NUMCAR WHERE NUMTRANSVENDA = :NUMTRANSVENDA");
      q.ParamByName("NUMCAR").SetAsFloat(*c.NumCar);
      q.ParamByName("NUMTRANSVENDA").SetAsFloat(num);
      q.ExecSQL();
    } else {
      ExecParam("UPDATE VXNFSAID SET NUMCAR = NULL WHERE NUMTRANSVENDA = :NUMTRANSVENDA", num);
    }
    // Only this case's item may be queued, so the filter alone decides whether it is processed.
    Exec("DELETE FROM VXINTEGRACAOATEMFILA");
    Enfileirar(num, "AVERBARNFE");
    TAtemAverbacaoFiltroModel filtro;
    filtro.SetNumCarInicial(c.Inicial);
    filtro.SetNumCarFinal(c.Final);
    ASSERT_NO_THROW(Processar(filtro));
    EXPECT_EQ(NaFila(num, "AVERBARNFE"), !c.Processado);
    // A document skipped by the filter must not reach the simulator at all.
    EXPECT_EQ(ChamadasDe(nf.documents[i].accessKey), c.Processado ? 1 : 0);
  }
}

VX_INSTANTIATE_ENGINE_TESTS(AnswerShapeTest);

}  // namespace
}  // namespace vx::test
