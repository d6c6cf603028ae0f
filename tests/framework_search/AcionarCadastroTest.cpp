// Starting the registration routine: the ERP's folder read from VXCONSUM,
// the routine's command line without the password, the password in its
// environment, the warnings, and a real start of a program.

#include "PesquisaTeste.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace vx::test {
namespace {

using framework::TComandoRotina;
using framework::TLancadorRotina;
using framework::TPesquisar;

// Tests how TPesquisar::AcionarCadastro starts the registration routine. The fixture sets a login,
// registration number 15, a spool folder and routine 302, and gives the component a recording
// launcher, so each test only changes VXCONSUM or the launcher and then reads what reached it. The
// recording launcher keeps each command it gets, or throws when falhar is set; it throws before
// push_back, so a failed start leaves comandos empty. Warnings are read from dialogos, which is
// cleared wherever a test runs several cases. Two tests pass a null launcher, so a real program is
// started or looked for on disk.
class TLancadorGravador : public TLancadorRotina {
 public:
  void Iniciar(const TComandoRotina& comando) override {
    if (falhar) {
      throw std::runtime_error("cannot start");
    }
    comandos.push_back(comando);
  }
  std::vector<TComandoRotina> comandos;
  bool falhar = false;
};

// Holds a space and an @ and is searched for whole in the arguments and the environment, so it
// must not occur inside any other expected value.
const std::string kSenha = "s3nh@ secreta";

class AcionarCadastroTest : public PesquisaTeste {
 protected:
  void SetUp() override {
    PesquisaTeste::SetUp();
    // If the base setup failed fatally, going on would set up a half-built fixture.
    if (HasFatalFailure()) {
      return;
    }
    contexto.SetLogin({"joao", kSenha, Server(), "ERP"});
    contexto.SetCodMatricula(15);
    contexto.SetDiretorioSpool("/tmp/spool-teste");
    // Made again: the login is read when the component is made.
    pesquisa = std::make_unique<TPesquisar>(&contexto, "Clientes");
    pesquisa->SetDataSet(dataSet.get());
    pesquisa->SetCodigoRotina(302);
    pesquisa->SetLancador(&lancador);
  }

  // True when any text holds parte as a substring, so an entry such as VX_DB_PASSWORD=... counts
  // as containing the password.
  static bool Contem(const std::vector<std::string>& textos, const std::string& parte) {
    for (const auto& texto : textos) {
      if (texto.find(parte) != std::string::npos) {
        return true;
      }
    }
    return false;
  }

  TLancadorGravador lancador;
};

TEST_P(AcionarCadastroTest, IniciaARotinaDaPastaDoErp) {
  Exec("UPDATE VXCONSUM SET DIRORVALIS = '/opt/erp'");
  pesquisa->AcionarCadastro();
  ASSERT_EQ(lancador.comandos.size(), 1u);
  const TComandoRotina& comando = lancador.comandos[0];
  // The expected order is the program path built from the folder and the routine code, then the
  // options, then after -- the user, a - where the password would go, the server and the database.
  // The profile was not set here and reads 0, and the spool folder gains a trailing slash.
  EXPECT_EQ(comando.Argumentos,
            (std::vector<std::string>{"/opt/erp/vxrot0302", "--matricula", "15", "--perfil", "0",
                                      "--rotina", "302", "--spool", "/tmp/spool-teste/", "--",
                                      "joao", "-", Server(), "ERP"}));
  EXPECT_FALSE(Contem(comando.Argumentos, kSenha));
  EXPECT_TRUE(Contem(comando.Ambiente, "VX_DB_PASSWORD=" + kSenha));
  // A successful start shows no dialog.
  EXPECT_TRUE(dialogos.Mostrados().empty());
}

TEST_P(AcionarCadastroTest, EventoSubstitui) {
  int chamadas = 0;
  // With the event set, AcionarCadastro calls it once with the component itself and starts
  // nothing.
  pesquisa->ButtonCadastroClick = [&](TPesquisar& sender) {
    EXPECT_EQ(&sender, pesquisa.get());
    ++chamadas;
  };
  pesquisa->AcionarCadastro();
  EXPECT_EQ(chamadas, 1);
  EXPECT_TRUE(lancador.comandos.empty());
}

TEST_P(AcionarCadastroTest, SemLoginAvisaEAborta) {
  // Each login lacks one of its four parts; any single empty part is enough to warn and abort.
  for (const auto& login : {framework::TLoginBanco{"", kSenha, Server(), "ERP"},
                            framework::TLoginBanco{"joao", "", Server(), "ERP"},
                            framework::TLoginBanco{"joao", kSenha, "", "ERP"},
                            framework::TLoginBanco{"joao", kSenha, Server(), ""}}) {
    dialogos.Limpar();
    contexto.SetLogin(login);
    TPesquisar semLogin(&contexto);
    semLogin.SetDataSet(dataSet.get());
    semLogin.SetLancador(&lancador);
    // The single warning is shown before EAbortSilencioso is thrown.
    EXPECT_THROW(semLogin.AcionarCadastro(), framework::EAbortSilencioso);
    ASSERT_EQ(dialogos.Mostrados().size(), 1u);
    EXPECT_EQ(dialogos.Mostrados()[0].Tipo, framework::TMsgDlgType::mtWarning);
    EXPECT_EQ(dialogos.Mostrados()[0].Texto, "Dados para a abertura de cadastro não disponível.");
  }
  // A component with no context at all aborts too.
  TPesquisar semContexto;
  semContexto.SetLancador(&lancador);
  EXPECT_THROW(semContexto.AcionarCadastro(), framework::EAbortSilencioso);
  // None of the five attempts reached the launcher.
  EXPECT_TRUE(lancador.comandos.empty());
}

TEST_P(AcionarCadastroTest, FalhasAvisamCadastroIndisponivel) {
  struct Caso {
    std::string nome;
    std::function<void()> preparar;
  };
  // The cases share the table and run in order. The row is deleted, then a row with filial '99' is
  // inserted so that only the launcher fails, and the table is dropped last because no later case
  // could update it.
  const std::vector<Caso> casos = {
      {"pasta vazia", [&] { Exec("UPDATE VXCONSUM SET DIRORVALIS = NULL"); }},
      {"sem linha", [&] { Exec("DELETE FROM VXCONSUM"); }},
      {"lancador falha",
       [&] {
         Exec("INSERT INTO VXCONSUM (CODFILIAL, DIRORVALIS) VALUES ('99', '/opt/erp')");
         lancador.falhar = true;
       }},
      {"sem tabela", [&] { Exec("DROP TABLE VXCONSUM"); }},
  };
  for (const auto& caso : casos) {
    dialogos.Limpar();
    caso.preparar();
    // Unlike a missing login, these failures do not throw: AcionarCadastro returns normally after
    // one warning.
    EXPECT_NO_THROW(pesquisa->AcionarCadastro()) << caso.nome;
    ASSERT_EQ(dialogos.Mostrados().size(), 1u) << caso.nome;
    EXPECT_EQ(dialogos.Mostrados()[0].Texto, "Formulário de cadastro não disponível.") << caso.nome;
  }
  // falhar makes Iniciar throw before push_back, so even the launcher case records nothing.
  EXPECT_TRUE(lancador.comandos.empty());
}

// The process's launcher starts the program without a shell and without
// waiting; the program finds the password in its environment only.
TEST_P(AcionarCadastroTest, LancadorDoProcessoIniciaOPrograma) {
  char modelo[] = "/tmp/vx-erp-XXXXXX";
  ASSERT_NE(::mkdtemp(modelo), nullptr);
  const std::string pasta = modelo;
  const std::string programa = pasta + "/vxrot0302";
  const std::string saida = pasta + "/saida.txt";
  // A file of ours open without close-on-exec: the routine must not get it.
  const int nosso = ::open((pasta + "/nosso.txt").c_str(), O_CREAT | O_WRONLY, 0600);
  // Descriptors 0 to 2 are the standard streams. A higher number is a file the routine could only
  // hold by inheritance, which the script reports by writing herdou.
  ASSERT_GE(nosso, 3);
  {
    std::ofstream script(programa);
    // The script writes its arguments one per line ($@ leaves out its own path), then the password
    // from its environment, into a .tmp file. It then renames that file, so saida appears only
    // when it is complete.
    script << "#!/bin/sh\n"
           << "printf '%s\\n' \"$@\" > '" << saida << ".tmp'\n"
           << "printf 'senha=%s\\n' \"$VX_DB_PASSWORD\" >> '" << saida << ".tmp'\n"
           << "if [ -e /proc/$$/fd/" << nosso << " ]; then echo herdou >> '" << saida
           << ".tmp'; fi\n"
           << "mv '" << saida << ".tmp' '" << saida << "'\n";
  }
  ASSERT_EQ(::chmod(programa.c_str(), 0700), 0);
  Exec("UPDATE VXCONSUM SET DIRORVALIS = '" + pasta + "'");
  // A null launcher makes the component use the process's own launcher.
  pesquisa->SetLancador(nullptr);
  pesquisa->AcionarCadastro();
  EXPECT_TRUE(dialogos.Mostrados().empty());

  std::string conteudo;
  // 600 tries of 50 ms each. The start does not wait for the program, so the output is polled, and
  // once the file exists it is whole thanks to the rename.
  for (int i = 0; i < 600 && conteudo.empty(); ++i) {  // 30 s at most
    std::ifstream entrada(saida);
    if (entrada) {
      std::stringstream texto;
      texto << entrada.rdbuf();
      conteudo = texto.str();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  // There is no herdou line, so the open descriptor did not reach the program.
  EXPECT_EQ(conteudo,
            "--matricula\n15\n--perfil\n0\n--rotina\n302\n--spool\n/tmp/spool-teste/\n"
            "--\njoao\n-\n" +
                Server() + "\nERP\nsenha=" + kSenha + "\n");
  ::close(nosso);
  std::filesystem::remove_all(pasta);
}

TEST_P(AcionarCadastroTest, ProgramaAusenteAvisa) {
  // There is no program under this folder, so the real launcher fails and the warning is the same
  // as for the other failures.
  Exec("UPDATE VXCONSUM SET DIRORVALIS = '/nonexistent/erp/'");
  pesquisa->SetLancador(nullptr);
  pesquisa->AcionarCadastro();
  ASSERT_EQ(dialogos.Mostrados().size(), 1u);
  EXPECT_EQ(dialogos.Mostrados()[0].Texto, "Formulário de cadastro não disponível.");
}

VX_INSTANTIATE_ENGINE_TESTS(AcionarCadastroTest);

TEST(ExecutavelRotina, Nome) {
  // The code is padded to four digits (7 gives 0007) but never cut (12345 stays whole), and a
  // trailing slash on the folder is not doubled.
  EXPECT_EQ(framework::ExecutavelRotina("/opt/erp", 7), "/opt/erp/vxrot0007");
  EXPECT_EQ(framework::ExecutavelRotina("/opt/erp/", 12345), "/opt/erp/vxrot12345");
}

}  // namespace
}  // namespace vx::test
