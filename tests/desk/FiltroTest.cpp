// The desk's saved filter: stored as the ERP stores it ("MULTIPLOS" and the
// list), read back as typed, a list too long for its column refused whole,
// and the row it writes is the one the service's cycle lists by.

#include "DeskFixture.h"

#include <functional>
#include <set>

namespace vx::test {
namespace {

// Fixture for the saved AT&M filter tests, adding a reader of the stored filter row so each test
// can check columns as the desk wrote them.
class DeskFiltro : public DeskFixture {
 protected:
  // The stored filter row's column.
  std::string Coluna(const std::string& coluna) {
    // Reads one column of the filter row with ID 1, aliased V for Text; the tests below expect a
    // save to keep a single row under that ID rather than add new ones.
    return Text("SELECT " + coluna + " AS V FROM VXINTEGRACAOATEMFILTROAVERBAC WHERE ID = 1");
  }
};

TEST_P(DeskFiltro, MultipleBranchesGiveTheRowTheServicesCycleListsBy) {
  // Documents of branches 1 and 2, and some of branch 3, which the sample's
  // own filter leaves out.
  options_.outsideShare = 0.4;
  options_.outsideReasons = {sample::OutsideReason::OtherBranch};
  const auto gerados = Generate(20);
  StartSimulator();
  Configure();

  auto& desk = Gerente();
  // Maps branches 1, 2 and 3 to distinct AT&M codes; the simulator's ledger later shows which
  // codes the cycle actually sent under.
  desk.SalvarFiliais({{"1", "ATM-1"}, {"2", "ATM-2"}, {"3", "ATM-3"}});
  auto filtro = desk.Filtro();
  ASSERT_TRUE(filtro.existe);
  // Typed with a blank and out of order: stored as "3,1", so the blank is dropped and the order
  // kept, under FILIALID MULTIPLOS because more than one code was chosen.
  filtro.filiais = "3, 1";
  // Empty vehicle and CFOP lists leave the branch list as the only narrowing choice of this
  // filter.
  filtro.veiculos = "";
  filtro.cfops = "";
  desk.SalvarFiltro(filtro);
  EXPECT_EQ(Coluna("FILIALID"), "MULTIPLOS");
  EXPECT_EQ(Coluna("FILIALDESCRICAO"), "3,1");

  // One cycle of the real service, reading the spool folder the desk writes to; a nonzero exit
  // prints the service's standard error.
  ASSERT_EQ(RunOnce(spool_), 0) << lastStderr_;

  // Expected averbações are exactly the transactions of branches 1 and 3; those of branch 2 must
  // be left out by the filter.
  std::set<std::string> esperados;
  std::set<std::string> daFilial2;
  for (const auto& documento : gerados.documents) {
    if (documento.branch == "1" || documento.branch == "3") {
      esperados.insert(std::to_string(documento.transaction));
    } else {
      daFilial2.insert(std::to_string(documento.transaction));
    }
  }
  // Without any branch-2 or other-branch documents the set comparison below could not tell a
  // working filter from none.
  ASSERT_FALSE(daFilial2.empty());
  ASSERT_GT(gerados.CountOf(sample::OutsideReason::OtherBranch), 0);
  std::set<std::string> averbados;
  db::Query q(*session);
  // A log row with no AT&M error code is a successful averbação.
  q.SQL().Add("SELECT NUMTRANSVENDA, CODFILIAL FROM VXINTEGRACAOATEMLOG WHERE CODERROATEM IS NULL");
  q.Open();
  for (q.First(); !q.Eof(); q.Next()) {
    averbados.insert(std::to_string(q.FieldByName("NUMTRANSVENDA").AsInteger()));
  }
  EXPECT_EQ(averbados, esperados);
  std::set<std::string> codigos;
  for (const auto& entrada : simulator_->Ledger()) {
    codigos.insert(entrada.CodAtm);
  }
  // Branch 2's code ATM-2 must never reach the simulator.
  EXPECT_EQ(codigos, (std::set<std::string>{"ATM-1", "ATM-3"}));
  EXPECT_EQ(QueueSize(), 0);
}

TEST_P(DeskFiltro, StoresCodeListsAsTheErpDoesAndReadsThemBackAsTyped) {
  auto& desk = Gerente();
  // Before any save there is no filter row, so the screen reports it does not exist.
  EXPECT_FALSE(desk.Filtro().existe);
  struct {
    const char* digitado;
    const char* id;  // "<null>" for an empty text
    const char* descricao;
    const char* lido;
  } cases[] = {
      {"", "<null>", "<null>", ""},
      {"5", "5", "5", "5"},
      {" 5 , 7,5,10", "MULTIPLOS", "5,7,10", "5,7,10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.digitado);
    auto tela = desk.Filtro();
    tela.filiais = c.digitado;
    tela.veiculos = c.digitado;
    // CFOPs stay empty in the empty case, otherwise two valid four-digit codes.
    tela.cfops = std::string(c.digitado).empty() ? "" : "5102,6102";
    tela.nfe = false;
    tela.canceladas = true;
    tela.freteFob = false;
    tela.notaInicial = "10";
    tela.notaFinal = "20";
    tela.numTransVenda = "77";
    desk.SalvarFiltro(tela);
    EXPECT_EQ(Coluna("FILIALID"), c.id);
    EXPECT_EQ(Coluna("FILIALDESCRICAO"), c.descricao);
    EXPECT_EQ(Coluna("VEICULOID"), c.id);
    EXPECT_EQ(Coluna("VEICULODESCRICAO"), c.descricao);
    EXPECT_EQ(Coluna("TIPOAVERBACAONFE"), "N");
    EXPECT_EQ(Coluna("TIPOAVERBACAOCTE"), "S");
    EXPECT_EQ(Coluna("ENVIARNOTASCANCELADOS"), "S");
    EXPECT_EQ(Coluna("ENVIARSIMPLESREMESSA"), "N");
    EXPECT_EQ(Coluna("FRETEDESPACHOFOB"), "N");
    EXPECT_EQ(Coluna("FRETEDESPACHOCIF"), "S");
    EXPECT_EQ(std::stod(Coluna("NUMNOTAINICIAL")), 10);
    EXPECT_EQ(std::stod(Coluna("NUMNOTAFINAL")), 20);
    // No load range was typed, yet the final load column holds 9999999999, the top of the range
    // the validators accept, and reads back as that text.
    EXPECT_EQ(std::stod(Coluna("NUMCARFINAL")), 9999999999.0);
    EXPECT_EQ(std::stod(Coluna("NUMTRANSVENDA")), 77);
    // Saving again in each case updates the one row instead of adding another.
    EXPECT_EQ(Text("SELECT COUNT(*) AS V FROM VXINTEGRACAOATEMFILTROAVERBAC"), "1");

    const auto lido = desk.Filtro();
    EXPECT_TRUE(lido.existe);
    EXPECT_EQ(lido.filiais, c.lido);
    EXPECT_EQ(lido.veiculos, c.lido);
    EXPECT_FALSE(lido.nfe);
    EXPECT_TRUE(lido.cte);
    EXPECT_TRUE(lido.canceladas);
    EXPECT_FALSE(lido.freteFob);
    EXPECT_EQ(lido.notaInicial, "10");
    EXPECT_EQ(lido.carFinal, "9999999999");
    EXPECT_EQ(lido.numTransVenda, "77");
  }
  // A flag the ERP stored in lower case is no.
  Exec("UPDATE VXINTEGRACAOATEMFILTROAVERBAC SET TIPOAVERBACAOCTE = 's'");
  // Only an upper-case S counts as yes.
  EXPECT_FALSE(desk.Filtro().cte);
  // Branch "99" is every branch.
  Exec("UPDATE VXINTEGRACAOATEMFILTROAVERBAC SET FILIALID = '99', FILIALDESCRICAO = 'TODAS'");
  // Branch code 99 reads back as an empty list, the same as no branch chosen.
  EXPECT_EQ(desk.Filtro().filiais, "");
}

TEST_P(DeskFiltro, AListThatDoesNotFitItsColumnIsRefusedNeverCut) {
  auto& desk = Gerente();
  auto valido = desk.Filtro();
  valido.filiais = "1,2";
  desk.SalvarFiltro(valido);
  // Taken after a valid save, so a refused save must leave this state untouched.
  const std::string before = Snapshot();

  // Codes 10 to 43: 34 codes of 2 characters plus 33 commas gives 68 + 33 = 101.
  std::string filiais;  // 34 two-character codes: 101 characters
  for (int i = 10; i < 44; ++i) {
    filiais += (filiais.empty() ? "" : ",") + std::to_string(i);
  }
  // Ten codes of 10 digits plus 9 commas gives 100 + 9 = 109.
  std::string veiculos;  // 10 ten-digit codes: 109 characters
  for (int i = 0; i < 10; ++i) {
    veiculos += (veiculos.empty() ? "" : ",") + std::to_string(1000000000 + i);
  }
  std::string quaseDemais = "1";  // 34 codes, 100 characters, and repeats: fits
  for (int i = 10; i < 43; ++i) {
    quaseDemais += "," + std::to_string(i);
  }
  // "1" plus 33 ",NN" pieces is 1 + 99 = 100 characters; the repeated ",10,1" makes 105 typed, but
  // repeats are dropped before the length is checked, so 100 are stored.
  quaseDemais += ",10,1";
  struct {
    std::string filiais;
    std::string veiculos;
    const char* mensagem;
  } cases[] = {
      {filiais, "", "A lista de filiais escolhida ocupa 101 caracteres"},
      {"1", veiculos, "A lista de veículos escolhida ocupa 109 caracteres"},
  };
  for (const auto& c : cases) {
    auto tela = desk.Filtro();
    tela.filiais = c.filiais;
    tela.veiculos = c.veiculos;
    try {
      desk.SalvarFiltro(tela);
      // Reaching this line means the save went through.
      ADD_FAILURE() << c.mensagem << ": saved";
    } catch (const desk::ERecusa& e) {
      const std::string texto = e.what();
      EXPECT_NE(texto.find(c.mensagem), std::string::npos) << texto;
      EXPECT_NE(texto.find("no máximo 100; nada foi gravado"), std::string::npos) << texto;
    }
    EXPECT_EQ(Snapshot(), before) << c.mensagem;
  }

  auto cabe = desk.Filtro();
  cabe.filiais = quaseDemais;
  desk.SalvarFiltro(cabe);
  EXPECT_EQ(Coluna("FILIALDESCRICAO").size(), 100u);
}

TEST_P(DeskFiltro, BadValuesAreRefusedAndWriteNothing) {
  auto& desk = Gerente();
  // Saving the default screen creates the filter row, so the snapshot includes it.
  desk.SalvarFiltro(desk.Filtro());
  const std::string before = Snapshot();
  struct {
    std::function<void(desk::TFiltroTela&)> mudar;
    const char* mensagem;
  } cases[] = {
      {[](auto& t) { t.cfops = "510"; }, "O código de CFOP \"510\" deve ter 4 dígitos."},
      {[](auto& t) { t.filiais = "1,,2"; }, "A lista de filiais tem um código vazio."},
      {[](auto& t) { t.veiculos = "10A"; }, "O código de veículo \"10A\" deve ter apenas dígitos."},
      {[](auto& t) { t.notaInicial = "abc"; },
       "O valor \"abc\" de nota inicial não é um número inteiro"},
      {[](auto& t) { t.carFinal = "99999999999"; },
       "de carregamento final não é um número inteiro"},
      {[](auto& t) {
         // Both numbers are valid on their own; only their order is refused.
         t.notaInicial = "30";
         t.notaFinal = "20";
       },
       "A nota inicial 30 é maior do que a nota final 20."},
      {[](auto& t) {
         t.carInicial = "5";
         t.carFinal = "4";
       },
       "O carregamento inicial 5 é maior do que o carregamento final 4."},
  };
  for (const auto& c : cases) {
    auto tela = desk.Filtro();
    c.mudar(tela);
    try {
      desk.SalvarFiltro(tela);
      ADD_FAILURE() << c.mensagem << ": saved";
    } catch (const desk::ERecusa& e) {
      const std::string texto = e.what();
      // Every refusal of this kind begins with "Valor inválido: ".
      EXPECT_EQ(texto.rfind("Valor inválido: ", 0), 0u) << texto;
      EXPECT_NE(texto.find(c.mensagem), std::string::npos) << texto;
    }
    EXPECT_EQ(Snapshot(), before) << c.mensagem;
  }
}

}  // namespace

// Instantiates the suite's TEST_P cases for the engines this macro supplies.
VX_INSTANTIATE_ENGINE_TESTS(DeskFiltro);

}  // namespace vx::test
