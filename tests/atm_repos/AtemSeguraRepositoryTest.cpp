// Writing the insurer's data into the invoice header, from an answer and
// back-filled from the log.

#include "ErpTabelas.h"
#include "atm/AtemSeguraRepository.h"
#include "vxframework/db/Savepoint.h"
#include "vxframework/db/Transaction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vx::test {
namespace {

// Back-fill errors must begin with this prefix; rfind(prefix, 0) returns 0 only when the message
// starts with it.
constexpr const char* kPrefixoScript =
    "Método TAtemSeguraRepository.ExecutarScriptDadosSeguro >>> ";

// Sets all five insurance fields. Only the endorsement number and the amount vary between tests,
// so expectations can spell out the fixed policy, CNPJ and insurer name.
TAtemSeguroModel Modelo(const std::string& averbacao, double valor) {
  TAtemSeguroModel seguro;
  seguro.SetNumeroAverbacao(averbacao);
  seguro.SetNumApolice("APOL-1");
  seguro.SetCNPJSeguradora("12345678000199");
  seguro.SetValorAverbado(valor);
  seguro.SetNomeSeguradora("Seguradora São Jorge");
  return seguro;
}

// An AT&M answer with the given insurance elements.
std::string Resposta(const std::string& dadosSeguro) {
  // Wraps the given elements in DadosSeguro under a fixed protocol P1. An empty argument gives an
  // answer whose DadosSeguro is empty, which is the "no insurance data" case.
  return "<?xml version=\"1.0\"?><SOAP-ENV:Envelope><SOAP-ENV:Body><ns1:averbaNFeResponse>"
         "<Response><Averbado><Protocolo>P1</Protocolo><DadosSeguro>" +
         dadosSeguro + "</DadosSeguro></Averbado></Response></ns1:averbaNFeResponse>" +
         "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// The amount is passed as text so tests can feed forms such as " 1.5e3 ", "1e20" or "1.234,50"
// exactly as they would appear in the XML.
std::string Completa(const std::string& averbacao, const std::string& valor) {
  return Resposta("<NumeroAverbacao>" + averbacao +
                  "</NumeroAverbacao><CNPJSeguradora>33164021000100</CNPJSeguradora>"
                  "<NomeSeguradora>Porto Cargas</NomeSeguradora><NumApolice>AP-77</NumApolice>"
                  "<ValorAverbado>" +
                  valor + "</ValorAverbado>");
}

// The columns a back-fill should leave after a Completa answer with the same endorsement and
// amount, in the order number, policy, CNPJ, amount, name.
Seguro Esperado(const std::string& averbacao, double valor) {
  return {averbacao, "AP-77", "33164021000100", valor, "Porto Cargas"};
}

// Planted before a back-fill. Its null endorsement number makes the invoice one still to be
// filled, and finding it unchanged afterwards shows that nothing was written.
const Seguro kAntigo{std::nullopt, "APOL-VELHA", "00000000000000", 1.5, "Velha"};

class AtemSeguraRepositoryTest : public ErpTest {
 protected:
  // When the base setup fails fatally, the tables are not created. Otherwise every test starts
  // with VXNFSAID in the ERP's widths and the log table that the log repository makes.
  void SetUp() override {
    ErpTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    CriarNfsaid();
    CriarLog();
  }
};

// Two invoices with values already set: only invoice 10 may change. Atualizar must return its own
// model, at a different address from the argument, holding the five values that were written.
TEST_P(AtemSeguraRepositoryTest, UpdateOverwritesTheFiveColumnsOfThatInvoiceOnly) {
  InserirNota("01", 10);
  InserirNota("01", 11);
  DefinirSeguro(10, {"AVB-OLD", "X", "Y", 9, "Z"});
  DefinirSeguro(11, {"AVB-11", "X", "Y", 9, "Z"});
  TAtemSeguraRepository repositorio(*session);

  const TAtemSeguroModel seguro = Modelo("AVB-NEW", 1234.56);
  const auto copia = repositorio.Atualizar(10, seguro);

  EXPECT_EQ(LerSeguro(10),
            (Seguro{"AVB-NEW", "APOL-1", "12345678000199", 1234.56, "Seguradora São Jorge"}));
  EXPECT_EQ(LerSeguro(11), (Seguro{"AVB-11", "X", "Y", 9, "Z"}));
  ASSERT_NE(copia, nullptr);
  EXPECT_NE(copia.get(), &seguro);
  EXPECT_EQ(copia->NumeroAverbacao(), "AVB-NEW");
  EXPECT_EQ(copia->NumApolice(), "APOL-1");
  EXPECT_EQ(copia->CNPJSeguradora(), "12345678000199");
  EXPECT_EQ(copia->ValorAverbado(), 1234.56);
  EXPECT_EQ(copia->NomeSeguradora(), "Seguradora São Jorge");
}

// Only the endorsement number is set. The test expects the empty policy, CNPJ and name to be
// stored as NULL, and the default amount as 0 rather than NULL.
TEST_P(AtemSeguraRepositoryTest, UpdateWritesZeroAsZeroAndEmptyTextsAsNull) {
  InserirNota("01", 10);
  DefinirSeguro(10, {"AVB", "X", "Y", 9, "Z"});
  TAtemSeguraRepository repositorio(*session);
  TAtemSeguroModel seguro;
  seguro.SetNumeroAverbacao("AVB-2");
  repositorio.Atualizar(10, seguro);
  EXPECT_EQ(LerSeguro(10), (Seguro{"AVB-2", std::nullopt, std::nullopt, 0.0, std::nullopt}));
}

// With no matching row the update changes nothing and raises nothing, and no row is inserted. A
// copy of the model still comes back.
TEST_P(AtemSeguraRepositoryTest, UpdateOfAMissingInvoiceIsNoError) {
  TAtemSeguraRepository repositorio(*session);
  const auto copia = repositorio.Atualizar(999, Modelo("AVB", 3));
  ASSERT_NE(copia, nullptr);
  EXPECT_EQ(copia->NumeroAverbacao(), "AVB");
  EXPECT_EQ(Contar("VXNFSAID"), 0);
}

// The table is rebuilt without three of the five columns so the UPDATE fails. ErroDoBanco runs the
// same statement text directly to get the engine's exact message, which must follow the method
// prefix verbatim.
TEST_P(AtemSeguraRepositoryTest, UpdateErrorsNestTheEnginesMessage) {
  Exec("DROP TABLE VXNFSAID");
  Exec("CREATE TABLE VXNFSAID(NUMTRANSVENDA NUMERIC(10), NUMEROAVERBACAO VARCHAR(60))");
  TAtemSeguraRepository repositorio(*session);
  const std::string erro = ErroDoBanco(*session, TAtemSeguraRepository::SqlAtualizar());
  EXPECT_EQ(MensagemDe([&] { repositorio.Atualizar(1, Modelo("A", 1)); }),
            "Método TAtemSeguraRepository.Atualizar >>> " + erro);
}

// A text of `quantos` characters taken in turn from letters of one, two and
// three bytes, and the same text cut to its first `inicio` characters.
std::string Texto(std::size_t quantos) {
  // The list mixes one-byte ASCII, two-byte (ã, é, ç) and three-byte (€) UTF-8 letters. Each entry
  // counts as one character, so Texto(3) is "São", three characters in four bytes. Because the
  // pattern repeats from index 0, Texto(100) is always the start of Texto(150), and a cut that
  // split a letter would not match it.
  static const std::vector<std::string> kLetras = {"S", "ã", "o", " ", "J", "é", "€", "ç"};
  std::string texto;
  for (std::size_t i = 0; i < quantos; ++i) {
    texto += kLetras[i % kLetras.size()];
  }
  return texto;
}

// Thirty ASCII digits, wider than the 20-character CNPJSEGURADORA column, so the expected cut is
// simply its first 20 digits.
const std::string kCnpj30 = "123456789012345678901234567890";

// The column widths are 100, 100, 20 and 200 characters. Longer texts must be cut on character
// boundaries, and the returned model must carry the cut texts that were stored, not the originals.
TEST_P(AtemSeguraRepositoryTest, UpdateCutsEachTextToItsColumnAtACharacterBoundary) {
  InserirNota("01", 10);
  TAtemSeguraRepository repositorio(*session);
  TAtemSeguroModel seguro;
  seguro.SetNumeroAverbacao(Texto(150));
  seguro.SetNumApolice(Texto(101));
  seguro.SetCNPJSeguradora(kCnpj30);
  seguro.SetValorAverbado(99.5);
  seguro.SetNomeSeguradora(Texto(250));

  const auto gravado = repositorio.Atualizar(10, seguro);

  const Seguro esperado{Texto(100), Texto(100), kCnpj30.substr(0, 20), 99.5, Texto(200)};
  EXPECT_EQ(LerSeguro(10), esperado);
  ASSERT_NE(gravado, nullptr);
  EXPECT_EQ(gravado->NumeroAverbacao(), *esperado.numeroAverbacao);
  EXPECT_EQ(gravado->NumApolice(), *esperado.numeroApolice);
  EXPECT_EQ(gravado->CNPJSeguradora(), *esperado.cnpjSeguradora);
  EXPECT_EQ(gravado->NomeSeguradora(), *esperado.nomeSeguradora);

  // Texts that fit are written whole.
  seguro.SetNumeroAverbacao(Texto(100));
  seguro.SetNumApolice("AP");
  seguro.SetCNPJSeguradora(kCnpj30.substr(0, 20));
  seguro.SetNomeSeguradora(Texto(200));
  repositorio.Atualizar(10, seguro);
  EXPECT_EQ(LerSeguro(10), (Seguro{Texto(100), "AP", kCnpj30.substr(0, 20), 99.5, Texto(200)}));
}

// The repository is built before the table exists with these widths, so it must read them at its
// first Atualizar. NOMESEGURADORA is only 10 wide and NUMEROAPOLICE has no declared width.
TEST_P(AtemSeguraRepositoryTest, WidthsAreReadAtTheFirstWriteOncePerRepository) {
  TAtemSeguraRepository repositorio(*session);
  // Made after the repository: the widths are not read when it is made.
  Exec("DROP TABLE VXNFSAID");
  Exec(
      "CREATE TABLE VXNFSAID(NUMTRANSVENDA NUMERIC(10), NUMEROAVERBACAO VARCHAR(100), "
      "NUMEROAPOLICE TEXT, CNPJSEGURADORA VARCHAR(20), VLRAVERBACAO NUMERIC(18,2), "
      "NOMESEGURADORA VARCHAR(10))");
  Exec("INSERT INTO VXNFSAID(NUMTRANSVENDA) VALUES(10)");
  TAtemSeguroModel seguro = Modelo("AVB", 1);
  seguro.SetNumApolice(Texto(300));  // a column without a width is not cut
  seguro.SetNomeSeguradora(Texto(30));
  repositorio.Atualizar(10, seguro);
  // Texto(30) cut to the 10-character width read at the first write.
  EXPECT_EQ(LerSeguro(10).nomeSeguradora, Texto(10));
  EXPECT_EQ(LerSeguro(10).numeroApolice, Texto(300));

  // Widened afterwards: this repository keeps what it read, a new one reads
  // again.
  Exec("DROP TABLE VXNFSAID");
  // Rebuilt at the ERP's width of 200 for the name. The old repository still cuts to 10, while a
  // new one reads 200, so Texto(30) fits whole.
  CriarNfsaid();
  InserirNota("01", 10);
  seguro.SetNumApolice("AP");
  repositorio.Atualizar(10, seguro);
  EXPECT_EQ(LerSeguro(10).nomeSeguradora, Texto(10));
  TAtemSeguraRepository outro(*session);
  outro.Atualizar(10, seguro);
  EXPECT_EQ(LerSeguro(10).nomeSeguradora, Texto(30));
}

// 1e20 does not fit NUMERIC(18,2), or the SQLite CHECK in CriarNfsaid, so the UPDATE is refused.
// The whole row stays as kAntigo, including the name that was cut but never stored.
TEST_P(AtemSeguraRepositoryTest, AnAmountBeyondTheColumnWritesNothingAndTheTransactionGoesOn) {
  InserirNota("01", 10);
  InserirNota("01", 11);
  DefinirSeguro(10, kAntigo);
  TAtemSeguraRepository repositorio(*session);
  {
    db::Transaction transacao(*session);
    InserirNota("01", 12);  // earlier work of the same transaction

    TAtemSeguroModel grande = Modelo("AVB-GRANDE", 1e20);
    grande.SetNomeSeguradora(Texto(250));  // cut, yet not written either
    // Under a savepoint of its own, as the queue pass writes it back: its
    // failure undoes only itself, on every engine.
    const std::string mensagem = MensagemDe([&] {
      // The exception skips passo.Release(), so the savepoint is never released. The test expects
      // only the failed update to be undone, leaving invoice 12 from earlier in the transaction in
      // place.
      db::Savepoint passo(*session);
      repositorio.Atualizar(10, grande);
      passo.Release();
    });
    EXPECT_EQ(mensagem.rfind("Método TAtemSeguraRepository.Atualizar >>> ", 0), 0u) << mensagem;
    EXPECT_EQ(LerSeguro(10), kAntigo);

    // The transaction is still usable: later writes land and commit with the
    // earlier ones.
    repositorio.Atualizar(11, Modelo("AVB-11", 1234.5));
    transacao.Commit();
  }
  // After the commit, invoice 10 still holds kAntigo and invoice 11 holds the later write. Invoice
  // 12 reads as all NULL, which shows its row was committed; LerSeguro would throw if the row were
  // missing.
  EXPECT_EQ(LerSeguro(10), kAntigo);
  EXPECT_EQ(LerSeguro(11).numeroAverbacao, "AVB-11");
  EXPECT_EQ(LerSeguro(12), Seguro{});
}

// One back-fill case: the accepted answers logged for the invoice, and the five columns expected
// afterwards.
struct CasoScript {
  const char* nome;
  std::vector<std::string> respostasAceitas;
  Seguro esperado;
};

// The cases show each accepted answer overwrites all five columns, with a missing element giving
// NULL. Only the first complete opening/closing pair of a name counts. Prefixed, attributed,
// self-closing, reversed or empty elements leave every column NULL, not kAntigo.
TEST_P(AtemSeguraRepositoryTest, BackFillCutsTheFirstOfEachElement) {
  const Seguro nulo{};
  const std::vector<CasoScript> casos = {
      {"all five", {Completa("AVB-1", "1500.75")}, Esperado("AVB-1", 1500.75)},
      {"first occurrence",
       {Completa("AVB-A", "10") + "<NumeroAverbacao>AVB-B</NumeroAverbacao>"
                                  "<ValorAverbado>20</ValorAverbado>"},
       Esperado("AVB-A", 10)},
      {"value with blanks and exponent", {Completa("AVB-2", " 1.5e3 ")}, Esperado("AVB-2", 1500)},
      {"no value element",
       {Resposta("<NumeroAverbacao>AVB-3</NumeroAverbacao><NumApolice>AP</NumApolice>")},
       {"AVB-3", "AP", std::nullopt, std::nullopt, std::nullopt}},
      {"namespace prefix",
       {Resposta("<ns:NumeroAverbacao>AVB</ns:NumeroAverbacao><ns:NumApolice>A</ns:NumApolice>"
                 "<ns:CNPJSeguradora>1</ns:CNPJSeguradora><ns:NomeSeguradora>N"
                 "</ns:NomeSeguradora><ns:ValorAverbado>1</ns:ValorAverbado>")},
       nulo},
      {"attributes",
       {Resposta("<NumeroAverbacao xsi:type=\"xsd:string\">AVB</NumeroAverbacao>"
                 "<ValorAverbado xsi:type=\"xsd:decimal\">5</ValorAverbado>")},
       nulo},
      {"closing element only", {Resposta("<NumApolice/>AP-X</NumApolice><ValorAverbado/>")}, nulo},
      {"closing before opening", {Resposta("</NumeroAverbacao><NumeroAverbacao>AVB")}, nulo},
      {"empty elements",
       {Resposta("<NumeroAverbacao></NumeroAverbacao><ValorAverbado></ValorAverbado>")},
       nulo},
      {"no insurance data", {Resposta("")}, nulo},
  };
  TAtemSeguraRepository repositorio(*session);
  // Each case gets its own invoice 1, 2, 3 and so on, so earlier cases cannot affect later ones.
  // The number is a double because the helpers bind it as a float.
  double numero = 0;
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    ++numero;
    InserirNota("01", numero);
    DefinirSeguro(numero, kAntigo);
    for (const auto& resposta : caso.respostasAceitas) {
      // A null error code makes the log row an accepted answer.
      InserirLog("2024-03-10 10:00:00", "01", numero, std::nullopt, resposta);
    }
    repositorio.ExecutarScriptDadosSeguro(numero);
    EXPECT_EQ(LerSeguro(numero), caso.esperado);
  }
}

// Invoice 1 already has an endorsement number and is left alone. Invoice 2 has only a refused
// answer. Invoice 3 has an accepted answer but is never asked for. Invoice 4 has a refused answer
// and a later accepted one, and takes the accepted one. Invoice 99 has no header and raises no
// error.
TEST_P(AtemSeguraRepositoryTest, BackFillTouchesOnlyInvoicesToFillFromAcceptedAnswers) {
  InserirNota("01", 1);  // endorsement number already there
  DefinirSeguro(1, {"AVB-FIRME", "X", "Y", 2, "Z"});
  InserirLog("2024-03-10 10:00:00", "01", 1, std::nullopt, Completa("AVB-NOVO", "3"));
  InserirNota("01", 2);  // only a refused answer
  DefinirSeguro(2, kAntigo);
  InserirLog("2024-03-10 10:00:00", "01", 2, "E01", Completa("AVB-RECUSADO", "4"));
  InserirNota("01", 3);  // another invoice waiting for the back-fill
  DefinirSeguro(3, kAntigo);
  InserirLog("2024-03-10 10:00:00", "01", 3, std::nullopt, Completa("AVB-3", "5"));
  InserirNota("01", 4);  // the one asked for
  DefinirSeguro(4, kAntigo);
  InserirLog("2024-03-10 10:00:00", "01", 4, "E02", Completa("AVB-ERRO", "6"));
  InserirLog("2024-03-10 11:00:00", "01", 4, std::nullopt, Completa("AVB-4", "7"));
  TAtemSeguraRepository repositorio(*session);

  repositorio.ExecutarScriptDadosSeguro(1);
  repositorio.ExecutarScriptDadosSeguro(2);
  repositorio.ExecutarScriptDadosSeguro(4);
  repositorio.ExecutarScriptDadosSeguro(99);  // no invoice at all

  EXPECT_EQ(LerSeguro(1), (Seguro{"AVB-FIRME", "X", "Y", 2, "Z"}));
  EXPECT_EQ(LerSeguro(2), kAntigo);
  EXPECT_EQ(LerSeguro(3), kAntigo);
  EXPECT_EQ(LerSeguro(4), Esperado("AVB-4", 7));
  // Once filled, a second run leaves the invoice as it is.
  Exec("DELETE FROM VXINTEGRACAOATEMLOG");
  InserirLog("2024-03-12 10:00:00", "01", 4, std::nullopt, Completa("AVB-OUTRO", "8"));
  repositorio.ExecutarScriptDadosSeguro(4);
  EXPECT_EQ(LerSeguro(4), Esperado("AVB-4", 7));
}

// Two accepted answers for one invoice. The test allows either to win but forbids a mix, such as
// AVB-B with AVB-A's policy.
TEST_P(AtemSeguraRepositoryTest, BackFillKeepsOneWholeAnswerWhenThereAreSeveral) {
  InserirNota("01", 5);
  DefinirSeguro(5, kAntigo);
  const std::string inteira = Completa("AVB-A", "10");
  const std::string parcial = Resposta("<NumeroAverbacao>AVB-B</NumeroAverbacao>");
  InserirLog("2024-03-10 10:00:00", "01", 5, std::nullopt, inteira);
  InserirLog("2024-03-10 11:00:00", "01", 5, std::nullopt, parcial);
  TAtemSeguraRepository repositorio(*session);

  repositorio.ExecutarScriptDadosSeguro(5);

  // Each answer is applied in turn and the last one applied stays whole: the
  // columns never mix values of two answers.
  const Seguro lido = LerSeguro(5);
  const Seguro deParcial{"AVB-B", std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  EXPECT_TRUE(lido == Esperado("AVB-A", 10) || lido == deParcial) << lido;
}

// The second answer's amount "1.234,50" cannot be read. The whole back-fill must fail before any
// write, so even the readable first answer is not applied, and the message must quote the
// unreadable text.
TEST_P(AtemSeguraRepositoryTest, UnreadableValueStopsTheBackFillBeforeAnyWrite) {
  InserirNota("01", 6);
  DefinirSeguro(6, kAntigo);
  InserirLog("2024-03-10 10:00:00", "01", 6, std::nullopt, Completa("AVB-OK", "10"));
  InserirLog("2024-03-10 11:00:00", "01", 6, std::nullopt, Completa("AVB-RUIM", "1.234,50"));
  TAtemSeguraRepository repositorio(*session);

  const std::string mensagem = MensagemDe([&] { repositorio.ExecutarScriptDadosSeguro(6); });
  EXPECT_EQ(mensagem.rfind(kPrefixoScript, 0), 0u) << mensagem;
  EXPECT_NE(mensagem.find("1.234,50"), std::string::npos) << mensagem;
  EXPECT_EQ(LerSeguro(6), kAntigo);
}

// The log table is dropped, so the query for accepted answers fails. comLinhas=true opens it as a
// query, as the back-fill does, to get the same engine message.
TEST_P(AtemSeguraRepositoryTest, BackFillErrorsNestTheEnginesMessage) {
  InserirNota("01", 7);
  Exec("DROP TABLE VXINTEGRACAOATEMLOG");
  TAtemSeguraRepository repositorio(*session);
  const std::string erro =
      ErroDoBanco(*session, TAtemSeguraRepository::SqlRespostasAceitas(), true);
  EXPECT_EQ(MensagemDe([&] { repositorio.ExecutarScriptDadosSeguro(7); }), kPrefixoScript + erro);
}

// The back-fill applies the same column cuts as Atualizar: 100, 100, 20 and 200 characters.
TEST_P(AtemSeguraRepositoryTest, BackFillCutsEachTextToItsColumn) {
  InserirNota("01", 8);
  DefinirSeguro(8, kAntigo);
  InserirLog(
      "2024-03-10 10:00:00", "01", 8, std::nullopt,
      Resposta("<NumeroAverbacao>" + Texto(150) + "</NumeroAverbacao><CNPJSeguradora>" + kCnpj30 +
               "</CNPJSeguradora><NomeSeguradora>" + Texto(250) + "</NomeSeguradora><NumApolice>" +
               Texto(101) + "</NumApolice><ValorAverbado>12.5</ValorAverbado>"));
  TAtemSeguraRepository repositorio(*session);

  repositorio.ExecutarScriptDadosSeguro(8);

  EXPECT_EQ(LerSeguro(8),
            (Seguro{Texto(100), Texto(100), kCnpj30.substr(0, 20), 12.5, Texto(200)}));
}

// The back-fill fails on an oversized amount the same way Atualizar does, and the old values
// survive.
TEST_P(AtemSeguraRepositoryTest, BackFillOfAnAmountBeyondTheColumnWritesNothing) {
  InserirNota("01", 9);
  DefinirSeguro(9, kAntigo);
  InserirLog("2024-03-10 10:00:00", "01", 9, std::nullopt, Completa("AVB-9", "1e20"));
  TAtemSeguraRepository repositorio(*session);

  const std::string mensagem = MensagemDe([&] { repositorio.ExecutarScriptDadosSeguro(9); });
  EXPECT_EQ(mensagem.rfind(kPrefixoScript, 0), 0u) << mensagem;
  EXPECT_EQ(LerSeguro(9), kAntigo);
}

// RecortarTag is static and needs no database. The expected results show it returns the raw text
// between the first exact, case-sensitive opening tag and the first closing tag. Nested tags are
// kept as they are; a missing tag, reversed tags or empty content give nullopt, and multibyte text
// is preserved.
TEST(RecortarTag, CutsBetweenTheFirstOpeningAndTheFirstClosingTag) {
  struct Caso {
    const char* xml;
    std::optional<std::string> esperado;
  };
  const std::vector<Caso> casos = {
      {"<a><NumApolice>AP 1</NumApolice></a>", "AP 1"},
      {"<NumApolice>1</NumApolice><NumApolice>2</NumApolice>", "1"},
      {"<NumApolice>1<NumApolice>2</NumApolice>", "1<NumApolice>2"},
      {"<NumApolice>sem fim", std::nullopt},
      {"sem início</NumApolice>", std::nullopt},
      {"</NumApolice>x<NumApolice>", std::nullopt},
      // The first closing tag counts even when it comes before the opening one.
      {"</NumApolice><NumApolice>1</NumApolice>", std::nullopt},
      {"<NumApolice></NumApolice>", std::nullopt},
      {"<numapolice>1</numapolice>", std::nullopt},
      {"<NumApolice>ação</NumApolice>", "ação"},
      {"", std::nullopt},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(TAtemSeguraRepository::RecortarTag(caso.xml, "NumApolice"), caso.esperado)
        << caso.xml;
  }
}

// The TEST_P cases above run only through this instantiation.
VX_INSTANTIATE_ENGINE_TESTS(AtemSeguraRepositoryTest);

}  // namespace
}  // namespace vx::test
