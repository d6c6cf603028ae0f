// The branch parameter cache on SQLite and PostgreSQL: values through the
// PARAMFILIAL functions, the exact cache key, one question per key, bulk
// loads and clearing.

#include "FerramentasTeste.h"

namespace vx::test {
namespace {

using framework::TTipoParametro;

// Fixture that counts the statements run on the toolkit's second session, so each test can tell a
// read served from the cache from one that asked the database.
class ParametrosTest : public FerramentasTeste {
 protected:
  void SetUp() override {
    FerramentasTeste::SetUp();
    if (!HasFatalFailure()) {
      // Opened here, before any test takes a count, so every later difference in Perguntas counts
      // only parameter queries.
      ferramentas->GetSegundaSessao();  // its own opening statements are not counted
    }
  }
  // Statements the toolkit's second session has run so far.
  std::uint64_t Perguntas() { return ferramentas->GetSegundaSessao().Counts().executed; }
};

TEST_P(ParametrosTest, ValuesComeFromTheBranchElseFromAllBranches) {
  EXPECT_EQ(ferramentas->ObterParametroString("CON_DIRORVALIS"), "/var/lib/orvalis/");
  EXPECT_EQ(ferramentas->ObterParametroString("CON_DIRORVALIS", "2"), "/var/lib/orvalis/");
  EXPECT_EQ(ferramentas->ObterParametroDouble("CON_PERCJUROS", "2"), 3);
  // A branch's own row wins over the all-branches row: 3 for branch 2, 2.5 for branch 1.
  EXPECT_EQ(ferramentas->ObterParametroDouble("CON_PERCJUROS", "1"), 2.5);
  EXPECT_EQ(ferramentas->ObterParametroBoolean("CON_USAAVERBACAO", "1"), "S");
  EXPECT_EQ(ferramentas->ObterParametroBoolean("CON_USAAVERBACAO", "2"), "N");
  EXPECT_EQ(ferramentas->ObterParametroBoolean("CON_USAAVERBACAO", "10", "Sim", "Não"), "Não");
  EXPECT_EQ(ferramentas->ObterParametroData("CON_DTINICIOAVERBACAO"), (DateTime{2024, 3, 1}));
  // The date is kept as the process's regional text.
  const auto* data =
      ferramentas->ParametroEmCache("CON_DTINICIOAVERBACAO", "99", TTipoParametro::Data);
  ASSERT_NE(data, nullptr);
  // The stored value is the text 01/03/2024, day first, which ObterParametroData parses into the
  // date compared above.
  EXPECT_EQ(data->Valor, std::optional<std::string>("01/03/2024"));
}

TEST_P(ParametrosTest, NullValuesReadAsEmptyZeroOrTheDefault) {
  EXPECT_EQ(ferramentas->ObterParametroString("CON_EMAILSUPORTE"), "");
  // The NVL form answers its default only for a null value; the next line's non-null value comes
  // back unchanged.
  EXPECT_EQ(ferramentas->ObterParametroStringNVL("CON_EMAILSUPORTE", "suporte@orvalis.com.br"),
            "suporte@orvalis.com.br");
  EXPECT_EQ(ferramentas->ObterParametroStringNVL("CON_DIRORVALIS", "/tmp/"), "/var/lib/orvalis/");
  EXPECT_EQ(ferramentas->ObterParametroDouble("CON_EMAILSUPORTE"), 0);
  EXPECT_EQ(ferramentas->ObterParametroData("CON_EMAILSUPORTE"), DateTime{});
  const auto* texto =
      ferramentas->ParametroEmCache("CON_EMAILSUPORTE", "99", TTipoParametro::Texto);
  ASSERT_NE(texto, nullptr);
  // The cache keeps the null itself, not an empty text, so null and empty stay apart.
  EXPECT_FALSE(texto->Valor.has_value());
}

TEST_P(ParametrosTest, EachKeyIsAskedOnce) {
  struct Passo {
    const char* oque;
    std::function<void()> consulta;
    int perguntas;  // statements the step adds
  };
  const std::vector<Passo> passos = {
      {"text, empty branch", [&] { ferramentas->ObterParametroString("CON_PERCJUROS", ""); }, 1},
      {"text, branch 99: same key",
       [&] { ferramentas->ObterParametroString("CON_PERCJUROS", "99"); }, 0},
      {"text, no branch: same key", [&] { ferramentas->ObterParametroString("CON_PERCJUROS"); }, 0},
      {"number: another type", [&] { ferramentas->ObterParametroDouble("CON_PERCJUROS"); }, 1},
      {"number again", [&] { ferramentas->ObterParametroDouble("CON_PERCJUROS"); }, 0},
      {"number of branch 2", [&] { ferramentas->ObterParametroDouble("CON_PERCJUROS", "2"); }, 1},
      {"lower-case name: another key",
       [&] { EXPECT_ANY_THROW(ferramentas->ObterParametroString("con_percjuros")); }, 1},
      {"Boolean", [&] { ferramentas->ObterParametroBoolean("CON_USAAVERBACAO", "1"); }, 1},
      {"Boolean with texts: same key",
       [&] {
         EXPECT_EQ(ferramentas->ObterParametroBoolean("CON_USAAVERBACAO", "1", "Sim", "Não"), "S");
       },
       0},
      {"date", [&] { ferramentas->ObterParametroData("CON_DTINICIOAVERBACAO"); }, 1},
      {"date again", [&] { ferramentas->ObterParametroData("CON_DTINICIOAVERBACAO", "99"); }, 0},
  };
  // The count is read around each step alone, so every step shows only the statements it added
  // itself.
  for (const Passo& passo : passos) {
    const std::uint64_t antes = Perguntas();
    passo.consulta();
    EXPECT_EQ(Perguntas() - antes, static_cast<std::uint64_t>(passo.perguntas)) << passo.oque;
  }
  // Five entries: the text, the number with no branch, the number of branch 2, the Boolean and the
  // date; the lower-case lookup threw.
  EXPECT_EQ(ferramentas->QuantidadeParametrosEmCache(), 5u);  // the failed lookup is not kept
}

TEST_P(ParametrosTest, AnUnknownNameFailsAndIsNotCached) {
  try {
    ferramentas->ObterParametroString("CON_NAOEXISTE", "1");
    ADD_FAILURE() << "an unknown parameter answered";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Parâmetro não cadastrado: CON_NAOEXISTE"),
              std::string::npos)
        << e.what();
  }
  // Nothing is cached, so asking again runs a statement again instead of answering from memory.
  EXPECT_EQ(ferramentas->QuantidadeParametrosEmCache(), 0u);
  const std::uint64_t antes = Perguntas();
  EXPECT_ANY_THROW(ferramentas->ObterParametroString("CON_NAOEXISTE", "1"));
  EXPECT_EQ(Perguntas() - antes, 1u);
}

// The package's conversions, the same on every engine.
TEST_P(ParametrosTest, ThePackageConvertsTextsAlike) {
  struct Caso {
    const char* valor;
    const char* logico;
    std::optional<double> numero;  // none: the conversion fails
  };
  // " sim " and "true" read as S; "2,5" with a comma reads as 2.5 just as "-3.75" with a point
  // reads as -3.75; texts such as "S" have no number, so the Double read throws.
  for (const Caso& caso :
       {Caso{"S", "S", std::nullopt}, Caso{" sim ", "S", std::nullopt},
        Caso{"true", "S", std::nullopt}, Caso{"1", "S", 1.0}, Caso{"N", "N", std::nullopt},
        Caso{"0", "N", 0.0}, Caso{"2,5", "N", 2.5}, Caso{"-3.75", "N", -3.75}}) {
    SCOPED_TRACE(caso.valor);
    // The all-branches row takes each text in turn; it is read back for branch 2.
    Exec(std::string("UPDATE VXPARAMFILIAL SET VALOR = '") + caso.valor +
         "' WHERE NOME = 'CON_USAAVERBACAO' AND CODFILIAL = '99'");
    // Cleared on every pass, or the cache would keep answering the first case's value.
    ferramentas->LimparParametros();
    EXPECT_EQ(ferramentas->ObterParametroBoolean("CON_USAAVERBACAO", "2"), caso.logico);
    if (caso.numero) {
      EXPECT_EQ(ferramentas->ObterParametroDouble("CON_USAAVERBACAO", "2"), *caso.numero);
    } else {
      EXPECT_ANY_THROW(ferramentas->ObterParametroDouble("CON_USAAVERBACAO", "2"));
    }
  }
}

TEST_P(ParametrosTest, ADateTheProcessCannotReadFails) {
  // A text that is not a date makes the read throw; a date with a time is then read with its time
  // kept.
  Exec("UPDATE VXPARAMFILIAL SET VALOR = 'amanhã' WHERE NOME = 'CON_DTINICIOAVERBACAO'");
  EXPECT_ANY_THROW(ferramentas->ObterParametroData("CON_DTINICIOAVERBACAO"));
  Exec(
      "UPDATE VXPARAMFILIAL SET VALOR = '15/08/2024 13:45:10' WHERE NOME = "
      "'CON_DTINICIOAVERBACAO'");
  EXPECT_EQ(ferramentas->ObterParametroData("CON_DTINICIOAVERBACAO"),
            (DateTime{2024, 8, 15, 13, 45, 10}));
}

TEST_P(ParametrosTest, TheCacheKeepsItsValuesUntilCleared) {
  EXPECT_EQ(ferramentas->ObterParametroString("CON_PERCJUROS", "2"), "3");
  Exec("UPDATE VXPARAMFILIAL SET VALOR = '4' WHERE NOME = 'CON_PERCJUROS' AND CODFILIAL = '2'");
  // Still 3: the row changed, but the cached value answers without asking.
  EXPECT_EQ(ferramentas->ObterParametroString("CON_PERCJUROS", "2"), "3");
  ferramentas->LimparParametros();
  EXPECT_EQ(ferramentas->ObterParametroString("CON_PERCJUROS", "2"), "4");
  // Passing true empties the cache and shows one message; the later call with false shows nothing
  // more.
  ferramentas->LimparParametrosEPermissao(true);
  EXPECT_EQ(ferramentas->QuantidadeParametrosEmCache(), 0u);
  ASSERT_EQ(dialogos.Mostrados().size(), 1u);
  EXPECT_EQ(dialogos.Mostrados()[0].Texto, "Recarga concluída com sucesso!");
  ferramentas->LimparParametrosEPermissao(false);
  EXPECT_EQ(dialogos.Mostrados().size(), 1u);
}

TEST_P(ParametrosTest, ABulkLoadForABranchAnswersTextLookupsFromMemory) {
  const std::uint64_t antes = Perguntas();
  // One statement loads every listed name for branch 2; O'BRIEN, with its quote, must not break
  // it.
  ferramentas->ObterParametroTodos({"CON_PERCJUROS", "CON_USAAVERBACAO", "O'BRIEN"}, "2");
  EXPECT_EQ(Perguntas() - antes, 1u);
  const auto* juros = ferramentas->ParametroEmCache("CON_PERCJUROS", "2", TTipoParametro::Texto);
  ASSERT_NE(juros, nullptr);
  EXPECT_EQ(juros->Valor, std::optional<std::string>("3"));
  EXPECT_EQ(juros->Id, 3);
  EXPECT_EQ(juros->Titulo, "Percentual de juros ao mês");
  EXPECT_EQ(juros->PorFilial, "S");
  // Branch 2's and all branches' rows; not branch 1's.
  EXPECT_NE(ferramentas->ParametroEmCache("CON_USAAVERBACAO", "99", TTipoParametro::Texto),
            nullptr);
  EXPECT_EQ(ferramentas->ParametroEmCache("CON_USAAVERBACAO", "1", TTipoParametro::Texto), nullptr);
  // Branch 2's rows and the all-branches rows make up the three entries; O'BRIEN adds none.
  EXPECT_EQ(ferramentas->QuantidadeParametrosEmCache(), 3u);

  const std::uint64_t carregado = Perguntas();
  EXPECT_EQ(ferramentas->ObterParametroString("CON_PERCJUROS", "2"), "3");
  EXPECT_EQ(ferramentas->ObterParametroString("CON_PERCJUROS"), "2.5");
  // Both text reads, for branch 2 and with no branch, come from memory.
  EXPECT_EQ(Perguntas(), carregado);
  EXPECT_EQ(ferramentas->ObterParametroDouble("CON_PERCJUROS", "2"), 3);  // another type: asked
  EXPECT_EQ(Perguntas() - carregado, 1u);
}

TEST_P(ParametrosTest, ABulkLoadOfEveryBranchOverwritesChangedTexts) {
  EXPECT_EQ(ferramentas->ObterParametroString("CON_USAAVERBACAO", "1"), "S");
  Exec("UPDATE VXPARAMFILIAL SET VALOR = 'N' WHERE NOME = 'CON_USAAVERBACAO' AND CODFILIAL = '1'");
  // Loading every branch writes the changed N over the cached S for branch 1.
  ferramentas->ObterParametroListados({"CON_USAAVERBACAO"});
  EXPECT_EQ(ferramentas->ObterParametroString("CON_USAAVERBACAO", "1"), "N");
  EXPECT_NE(ferramentas->ParametroEmCache("CON_USAAVERBACAO", "99", TTipoParametro::Texto),
            nullptr);
  // The entry read first keeps its own metadata (none).
  EXPECT_EQ(ferramentas->ParametroEmCache("CON_USAAVERBACAO", "1", TTipoParametro::Texto)->Id, 0);

  const std::uint64_t antes = Perguntas();
  ferramentas->ObterParametroListados({});
  ferramentas->ObterParametroTodos({}, "1");
  // An empty list of names runs no statement in either bulk form.
  EXPECT_EQ(Perguntas(), antes);
}

VX_INSTANTIATE_ENGINE_TESTS(ParametrosTest);

}  // namespace
}  // namespace vx::test
