// Writing and looking up the AT&M transaction log.

#include "ErpTabelas.h"
#include "atm/AtemLogRepository.h"
#include "vxframework/db/Savepoint.h"

#include <gtest/gtest.h>

namespace vx::test {
namespace {

// Every Salvar failure message starts with this text, and the engine's own message follows it.
constexpr const char* kPrefixoSalvar =
    "TAtemLogRepository.Salvar >> Método TAtemLogRepository.Salvar >>> ";

// Builds a log row with branch "01" and an XML body that contains the kind, so rows of different
// kinds differ.
TAtemLogModel Log(double numTransVenda, const std::string& tipoEnvio, const std::string& codErro,
                  const std::string& descricao = "") {
  TAtemLogModel log;
  log.SetNumTransVenda(numTransVenda);
  log.SetTipoEnvio(tipoEnvio);
  log.SetCodErroAtem(codErro);
  log.SetDescricaoErroAtem(descricao);
  log.SetCodFilial("01");
  log.SetXmlRetorno("<soap:Envelope>" + tipoEnvio + "</soap:Envelope>");
  return log;
}

class AtemLogRepositoryTest : public ErpTest {
 protected:
  // Optional fields keep a NULL column apart from an empty string.
  struct Linha {
    std::optional<std::string> codErro;
    std::optional<std::string> descricao;
  };
  // Reads the error columns straight from the table, without going through the repository, and
  // expects exactly one row per number.
  Linha LerErro(double numTransVenda) {
    db::Query query(*session);
    query.SQL().Add(
        "SELECT CODERROATEM, DESCRICAOERROATEM FROM VXINTEGRACAOATEMLOG WHERE NUMTRANSVENDA = :N");
    query.ParamByName("N").SetAsFloat(numTransVenda);
    query.Open();
    EXPECT_EQ(query.RecordCount(), 1u);
    Linha linha;
    if (!query.FieldByName("CODERROATEM").IsNull()) {
      linha.codErro = query.FieldByName("CODERROATEM").AsString();
    }
    if (!query.FieldByName("DESCRICAOERROATEM").IsNull()) {
      linha.descricao = query.FieldByName("DESCRICAOERROATEM").AsString();
    }
    return linha;
  }
  // The database's clock, read through the dialect's expression, brackets the time that Salvar
  // stamps.
  DateTime AgoraNoBanco() {
    db::Query query(*session);
    query.SQL().Add("SELECT " + session->dialect().CurrentDateTime() + " AS AGORA");
    query.Open();
    return query.FieldByName("AGORA").AsDateTime();
  }
};

TEST_P(AtemLogRepositoryTest, ConstructorCreatesTheTableAndKeepsItsRows) {
  TAtemLogRepository primeiro(*session);
  primeiro.Salvar(Log(1, "AVERBARNFE", ""));
  // A second repository over the existing table keeps the row the first one saved.
  TAtemLogRepository segundo(*session);
  EXPECT_EQ(Contar("VXINTEGRACAOATEMLOG"), 1);
  EXPECT_NE(segundo.Buscar(1), nullptr);
}

TEST_P(AtemLogRepositoryTest, SavedRowIsStampedWithTheDatabasesTimeAndReadBackWhole) {
  TAtemLogRepository repositorio(*session);
  TAtemLogModel log = Log(1234567890, "AVERBARCTE", "E05", "Documento não autorizado");
  // This date is ignored, because Salvar stamps the row with the database's time.
  log.SetDtLog(DateTime{2001, 1, 1});
  // 100000 characters plus a multibyte one must come back unchanged.
  log.SetXmlRetorno(std::string(100000, 'x') + "ç");
  const DateTime antes = AgoraNoBanco();

  // A null return means the save succeeded.
  EXPECT_EQ(repositorio.Salvar(log), nullptr);

  const auto lido = repositorio.Buscar(1234567890, "AVERBARCTE");
  ASSERT_NE(lido, nullptr);
  EXPECT_GE(lido->DtLog(), antes);
  EXPECT_LE(lido->DtLog(), AgoraNoBanco());
  EXPECT_EQ(lido->NumTransVenda(), 1234567890);
  EXPECT_EQ(lido->TipoEnvio(), "AVERBARCTE");
  EXPECT_EQ(lido->CodErroAtem(), "E05");
  EXPECT_EQ(lido->DescricaoErroAtem(), "Documento não autorizado");
  EXPECT_EQ(lido->CodFilial(), "01");
  EXPECT_EQ(lido->XmlRetorno(), log.XmlRetorno());
}

struct CasoErro {
  const char* nome;
  std::string codErro;
  std::string descricao;
  std::optional<std::string> codGravado;
  std::optional<std::string> descricaoGravada;
};

// A code that is empty or blank after trimming writes NULL to both columns and drops the
// description; a real code is stored untrimmed, such as " 7".
TEST_P(AtemLogRepositoryTest, ErrorColumnsAreWrittenOnlyWithAnErrorCode) {
  const std::vector<CasoErro> casos = {
      {"no code", "", "descrição perdida", std::nullopt, std::nullopt},
      {"blanks only", "   ", "descrição perdida", std::nullopt, std::nullopt},
      {"tab and blank", "\t ", "x", std::nullopt, std::nullopt},
      {"code", "E01", "Falha", "E01", "Falha"},
      {"code with blanks kept", " 7", "Falha", " 7", "Falha"},
      {"code without description", "E02", "", "E02", std::nullopt},
  };
  TAtemLogRepository repositorio(*session);
  // Each case gets a new number, so LerErro finds exactly one row.
  double numero = 100;
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    ++numero;
    repositorio.Salvar(Log(numero, "AVERBARNFE", caso.codErro, caso.descricao));
    const Linha linha = LerErro(numero);
    EXPECT_EQ(linha.codErro, caso.codGravado);
    EXPECT_EQ(linha.descricao, caso.descricaoGravada);
    // A row without error code is an accepted call for the lookups.
    const bool aceito = !caso.codGravado.has_value();
    // The lookup with true finds accepted calls and the one with false finds refused calls.
    EXPECT_EQ(repositorio.Buscar(numero, "AVERBARNFE", true) != nullptr, aceito);
    EXPECT_EQ(repositorio.Buscar(numero, "AVERBARNFE", false) != nullptr, !aceito);
  }
}

// The limits shown: description 256 characters, code 3, kind 50, branch 2, number 10 digits.
TEST_P(AtemLogRepositoryTest, TooLongValuesFailWithThePrefixesAndWriteNothing) {
  struct Caso {
    const char* nome;
    TAtemLogModel log;
  };
  TAtemLogModel descricao = Log(1, "AVERBARNFE", "E01", std::string(257, 'd'));
  std::string acentos;
  // "ã" takes more than one byte. 257 of them fail, yet 256 "é" are kept whole in the next test,
  // so the limit counts characters, not bytes.
  for (int i = 0; i < 257; ++i) {
    acentos += "ã";
  }
  TAtemLogModel descricaoAcentuada = Log(1, "AVERBARNFE", "E01", acentos);
  TAtemLogModel codigo = Log(1, "AVERBARNFE", "E001", "x");
  TAtemLogModel tipo = Log(1, std::string(51, 'T'), "", "");
  TAtemLogModel filial = Log(1, "AVERBARNFE", "", "");
  filial.SetCodFilial("123");
  // 12345678901 has 11 digits, one more than the widest accepted number, 9999999999.
  TAtemLogModel numero = Log(12345678901, "AVERBARNFE", "", "");
  const std::vector<Caso> casos = {
      {"description of 257", descricao},
      {"257 accented characters", descricaoAcentuada},
      {"code of 4", codigo},
      {"kind of 51", tipo},
      {"branch of 3", filial},
      {"number of 11 digits", numero},
  };
  TAtemLogRepository repositorio(*session);
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // The message must start with the prefix and carry the engine's text after it.
    const std::string mensagem = MensagemDe([&] { repositorio.Salvar(caso.log); });
    EXPECT_EQ(mensagem.rfind(kPrefixoSalvar, 0), 0u) << mensagem;
    EXPECT_GT(mensagem.size(), std::string(kPrefixoSalvar).size()) << mensagem;
    // Checked after every case: a failed save leaves no row behind.
    EXPECT_EQ(Contar("VXINTEGRACAOATEMLOG"), 0);
  }
}

TEST_P(AtemLogRepositoryTest, ValuesAtTheirWidthsAreKeptWhole) {
  std::string acentos;
  for (int i = 0; i < 256; ++i) {
    acentos += "é";
  }
  // Each value sits exactly at its limit: 10 digits, 50 characters, code of 3, 256 accented
  // characters, branch of 2.
  TAtemLogModel log = Log(9999999999, std::string(50, 'T'), "E01", acentos);
  log.SetCodFilial("99");
  TAtemLogRepository repositorio(*session);
  repositorio.Salvar(log);
  const auto lido = repositorio.Buscar(9999999999);
  ASSERT_NE(lido, nullptr);
  EXPECT_EQ(lido->DescricaoErroAtem(), acentos);
  EXPECT_EQ(lido->TipoEnvio(), std::string(50, 'T'));
  EXPECT_EQ(lido->CodFilial(), "99");
  EXPECT_EQ(lido->NumTransVenda(), 9999999999);
}

TEST_P(AtemLogRepositoryTest, LookupsTellAcceptedAndRefusedCallsApart) {
  TAtemLogRepository repositorio(*session);
  repositorio.Salvar(Log(7, "AVERBARNFE", ""));
  repositorio.Salvar(Log(7, "AVERBARNFE", "E10", "Recusado"));
  repositorio.Salvar(Log(8, "AVERBARNFE", ""));
  repositorio.Salvar(Log(9, "AVERBARNFE", "E11", "Recusado"));

  // The number-only lookup shows an accepted call as the text "NULL".
  const auto soNumero = repositorio.Buscar(8);
  ASSERT_NE(soNumero, nullptr);
  // The number-only lookup returns the text "NULL" for a missing code, while the lookups by kind
  // return "".
  EXPECT_EQ(soNumero->CodErroAtem(), "NULL");
  EXPECT_EQ(repositorio.Buscar(8, "AVERBARNFE")->CodErroAtem(), "");
  EXPECT_EQ(repositorio.Buscar(8, "AVERBARNFE", true)->CodErroAtem(), "");

  // One document with both kinds of entry is found by both lookups.
  const auto aceito = repositorio.Buscar(7, "AVERBARNFE", true);
  const auto recusado = repositorio.Buscar(7, "AVERBARNFE", false);
  ASSERT_NE(aceito, nullptr);
  ASSERT_NE(recusado, nullptr);
  EXPECT_EQ(aceito->CodErroAtem(), "");
  EXPECT_EQ(recusado->CodErroAtem(), "E10");
  EXPECT_EQ(recusado->DescricaoErroAtem(), "Recusado");

  // 8 has no refused entry, 9 has no accepted one, the other kind was never logged, and 10 does
  // not exist.
  EXPECT_EQ(repositorio.Buscar(8, "AVERBARNFE", false), nullptr);
  EXPECT_EQ(repositorio.Buscar(9, "AVERBARNFE", true), nullptr);
  EXPECT_EQ(repositorio.Buscar(9, "AVERBARNFECANCELADA"), nullptr);
  EXPECT_EQ(repositorio.Buscar(10), nullptr);
  // For a refused call, the number-only lookup returns the real code.
  EXPECT_EQ(repositorio.Buscar(9)->CodErroAtem(), "E11");
}

TEST_P(AtemLogRepositoryTest, RowsBelongToTheCallersTransaction) {
  TAtemLogRepository repositorio(*session);
  session->StartTransaction();
  repositorio.Salvar(Log(1, "AVERBARNFE", ""));
  EXPECT_NE(repositorio.Buscar(1), nullptr);
  // The repository does not commit on its own, so the rollback removes the row.
  session->Rollback();
  EXPECT_EQ(repositorio.Buscar(1), nullptr);
}

TEST_P(AtemLogRepositoryTest, StatementErrorsNestTheEnginesMessage) {
  TAtemLogRepository repositorio(*session);
  Exec("DROP TABLE VXINTEGRACAOATEMLOG");
  // A table of the wrong shape, which the constructor does not repair.
  Exec("CREATE TABLE VXINTEGRACAOATEMLOG(DTLOG TIMESTAMP, NUMTRANSVENDA NUMERIC(10))");
  const TAtemLogModel log = Log(1, "AVERBARNFE", "E01", "x");

  db::Query insert(*session);
  // The expected messages come from running the statements that MontarSalvar, MontarBuscar and
  // MontarListar build through ErroDoBanco, each wrapped in its method's prefix.
  TAtemLogRepository::MontarSalvar(insert, session->dialect(), log);
  const std::string erroInsert = ErroDoBanco(*session, insert.SQL().Lines());
  EXPECT_EQ(MensagemDe([&] { repositorio.Salvar(log); }), kPrefixoSalvar + erroInsert);

  db::Query busca(*session);
  TAtemLogRepository::MontarBuscar(busca, session->dialect(), 1, "AVERBARNFE", true);
  const std::string erroBusca = ErroDoBanco(*session, busca.SQL().Lines(), true);
  EXPECT_EQ(MensagemDe([&] { repositorio.Buscar(1, "AVERBARNFE", true); }),
            "Método TAtemLogRepository.Buscar >>> " + erroBusca);

  db::Query lista(*session);
  TAtemLogRepository::MontarListar(lista);
  const std::string erroLista = ErroDoBanco(*session, lista.SQL().Lines(), true);
  EXPECT_EQ(MensagemDe([&] { repositorio.Listar(); }),
            "TAtemLogRepository.Listar >> Erro ocorrido no método "
            "TClientDataSetOraQuery.Configurar. Motivo: " +
                erroLista);
}

// A caller that goes on after a failed save puts it under a savepoint: the
// failure undoes only itself and the transaction stays usable.
TEST_P(AtemLogRepositoryTest, ErrorsLeaveTheCallersTransactionUsable) {
  TAtemLogRepository repositorio(*session);
  session->StartTransaction();
  repositorio.Salvar(Log(1, "AVERBARNFE", ""));
  {
    // The savepoint scope encloses only the failing save, which a 4-character code makes throw.
    db::Savepoint passo(*session);
    EXPECT_THROW(repositorio.Salvar(Log(2, "AVERBARNFE", "E0001")), std::runtime_error);
  }
  // The transaction is still usable after the undone failure.
  repositorio.Salvar(Log(3, "AVERBARNFE", ""));
  session->Commit();
  // Only transactions 1 and 3 were saved.
  EXPECT_EQ(Contar("VXINTEGRACAOATEMLOG"), 2);
}

// Runs every test of this fixture once for each configured engine.
VX_INSTANTIATE_ENGINE_TESTS(AtemLogRepositoryTest);

}  // namespace
}  // namespace vx::test
