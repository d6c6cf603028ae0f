// The desk in the user's words, on both engines: every refusal of the shared
// validators and every start-up failure reaches the user in Portuguese (no
// English text of the operator command or of the database layer), and the
// language the ERP keeps for the user (VXEMPR.IDIOMA) switches the desk, its
// refusals included, with the desk's own term list.

#include "DeskFixture.h"
#include "vxframework/platform/TextFile.h"
#include "vxframework/services/VXLinguas.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vx::test {
namespace {

// The desk's own term lists in the source tree; a context or TVXLinguas must be pointed at this
// folder before translating with them.
const std::string kListasDoDesk = std::string(VX_SOURCE_DIR) + "/apps/vxatm-desk/linguas";

// Fixture for the desk's texts: refusals, start-up failures and the user's language.
class DeskIdioma : public DeskFixture {
 protected:
  // The refusal's text, or a failure when the action went through.
  static std::string Recusa(const std::function<void()>& acao) {
    // Only ERecusa is caught here; any other exception escapes and fails the test on its own.
    try {
      acao();
    } catch (const desk::ERecusa& e) {
      return e.what();
    }
    // An action that was not refused records a failure and returns empty text, so the caller's
    // comparison fails as well.
    ADD_FAILURE() << "not refused";
    return {};
  }

  // The text the desk shows for a failure of its start: the context of
  // `login` connected, the failure given to the desk's words.
  std::string Inicio(framework::TLoginBanco login, std::string* ingles = nullptr) {
    // Scripted dialogs keep anything shown at connection off the process's own dialogs.
    framework::TDialogosRoteiro dialogos;
    framework::TContextoRotina contexto(&dialogos);
    contexto.SetLogin(std::move(login));
    try {
      contexto.Conectar();
    } catch (const std::exception& e) {
      if (ingles != nullptr) {
        *ingles = e.what();
      }
      // The translation uses the failed context's own Linguas, so the text's language is whatever
      // that context had reached before the failure.
      return desk::MensagemDeInicio(e, contexto.Linguas());
    }
    // A login that connects is itself a test failure, since each caller passes one meant to fail.
    ADD_FAILURE() << "connected";
    return {};
  }

  // Every refusal of the shared validators the desk can meet, with the
  // Portuguese text the user gets.
  struct CasoRecusa {
    const char* nome;
    std::function<void()> acao;
    std::string texto;
  };
  // The returned actions hold a pointer to `desk`, so they can run only while the fixture still
  // owns that desk, which is until TearDown.
  static std::vector<CasoRecusa> Recusas(desk::TControladorDesk& desk) {
    desk::TControladorDesk* d = &desk;
    // Wraps a change of the configuration screen: a valid address and interval are filled first,
    // so the refusal comes only from the field the case changes.
    const auto configuracao = [d](std::function<void(desk::TConfiguracaoTela&)> mudar) {
      return [d, mudar] {
        auto tela = d->Configuracao();
        tela.endereco = "http://atm.example/ws";
        tela.intervalo = "5";
        mudar(tela);
        d->SalvarConfiguracao(tela);
      };
    };
    // Wraps a change of the filter screen as read, saved right after the change.
    const auto filtro = [d](std::function<void(desk::TFiltroTela&)> mudar) {
      return [d, mudar] {
        auto tela = d->Filtro();
        mudar(tela);
        d->SalvarFiltro(tela);
      };
    };
    return {
        {"address not http", configuracao([](auto& t) { t.endereco = "ftp://atm/x"; }),
         "Valor inválido: O endereço do serviço AT&M \"ftp://atm/x\" não começa por http:// nem "
         "por https://."},
        {"address without host", configuracao([](auto& t) { t.endereco = "https:///x"; }),
         "Valor inválido: O endereço do serviço AT&M \"https:///x\" não indica o servidor."},
        {"address with a blank", configuracao([](auto& t) { t.endereco = "http://a b/"; }),
         "Valor inválido: O endereço do serviço AT&M não pode conter espaços nem caracteres de "
         "controle."},
        {"user with a tab", configuracao([](auto& t) { t.usuario = "a\tb"; }),
         "Valor inválido: O usuário não pode conter caracteres de controle."},
        {"password with a line break", configuracao([](auto& t) { t.senha = "x\ny"; }),
         "Valor inválido: A senha não pode conter caracteres de controle."},
        {"interval typed", configuracao([](auto& t) { t.intervalo = "abc"; }),
         "Valor inválido: O intervalo \"abc\" não é um número inteiro de minutos de 0 a 999999."},
        {"branch with a quote",
         [d] {
           // A quote is neither a letter nor a digit.
           d->SalvarFiliais({{"1'", "ATM-1"}});
         },
         "Valor inválido: O código da filial \"1'\" deve ter apenas letras e dígitos."},
        {"branch of three",
         [d] {
           // Three characters where the branch column holds 2.
           d->SalvarFiliais({{"123", "ATM-1"}});
         },
         "Valor inválido: O código da filial \"123\" é maior do que a coluna permite (2 "
         "caracteres)."},
        {"branch without its AT&M code",
         [d] {
           // A code made only of a blank counts as empty.
           d->SalvarFiliais({{"1", " "}});
         },
         "Valor inválido: O código AT&M está vazio."},
        {"AT&M code with a tab",
         [d] {
           d->SalvarFiliais({{"1", "A\tB"}});
         },
         "Valor inválido: O código AT&M não pode conter caracteres de controle."},
        {"filter branch of three", filtro([](auto& t) { t.filiais = "1,abc"; }),
         "Valor inválido: O código de filial \"abc\" tem mais de 2 caracteres."},
        {"filter branch list with a hole", filtro([](auto& t) { t.filiais = "1,,2"; }),
         "Valor inválido: A lista de filiais tem um código vazio."},
        {"filter vehicle with a letter", filtro([](auto& t) { t.veiculos = "10a"; }),
         "Valor inválido: O código de veículo \"10a\" deve ter apenas dígitos."},
        {"filter vehicle of eleven digits", filtro([](auto& t) { t.veiculos = "12345678901"; }),
         "Valor inválido: O código de veículo \"12345678901\" tem mais de 10 dígitos."},
        {"filter CFOP of three digits", filtro([](auto& t) { t.cfops = "510"; }),
         "Valor inválido: O código de CFOP \"510\" deve ter 4 dígitos."},
        {"filter number", filtro([](auto& t) { t.notaInicial = "12x"; }),
         "Valor inválido: O valor \"12x\" de nota inicial não é um número inteiro de 0 a "
         "9999999999."},
        {"filter invoices out of order", filtro([](auto& t) {
           t.notaInicial = "20";
           t.notaFinal = "10";
         }),
         "Valor inválido: A nota inicial 20 é maior do que a nota final 10."},
        {"filter loads out of order", filtro([](auto& t) {
           t.carInicial = "9";
           t.carFinal = "3";
         }),
         "Valor inválido: O carregamento inicial 9 é maior do que o carregamento final 3."},
        {"log branch",
         [d] {
           // The log's filter is checked by the same validator as the saved filter and gives the
           // same text.
           auto f = d->FiltroLogPadrao();
           f.filiais = "abc";
           d->Log(f);
         },
         "Valor inválido: O código de filial \"abc\" tem mais de 2 caracteres."},
    };
  }

  // Lines of termosDesc.txt in the spool folder, read as the terms a translation lacked; a missing
  // file means there were none.
  std::vector<std::string> TermosDesconhecidos() {
    const auto arquivo = spool_ / "termosDesc.txt";
    if (!std::filesystem::exists(arquivo)) {
      return {};
    }
    return ReadTextFile(arquivo).lines;
  }
};

TEST_P(DeskIdioma, ValidatorRefusalsReachTheUserInPortuguese) {
  auto& desk = Gerente();
  // The integration tables, as the desk makes them on its first reads.
  desk.Configuracao();
  desk.Filiais();
  desk.Filtro();
  desk.Fila();
  // Taken after the tables exist, so creating them is not mistaken for a write by a refused
  // action.
  const std::string antes = Snapshot();
  for (const CasoRecusa& caso : Recusas(desk)) {
    SCOPED_TRACE(caso.nome);
    EXPECT_EQ(Recusa(caso.acao), caso.texto);
  }
  // None of the refused actions wrote any row.
  EXPECT_EQ(Snapshot(), antes);
}

TEST_P(DeskIdioma, StartUpFailuresAreShownInPortuguese) {
  // A file in the spool folder that is never created.
  const std::string arquivo = (spool_ / "nao-existe.db").string();
  std::string ingles;
  EXPECT_EQ(Inicio({User(), Password(), "sqlite:" + arquivo, ""}, &ingles),
            "O arquivo do banco de dados SQLite " + arquivo + " não existe.");
  // The standard error keeps the database layer's English.
  EXPECT_EQ(ingles, "The SQLite database file '" + arquivo + "' does not exist");

  // The database layer's own refusal names the forms it takes; it goes below.
  const std::string esquema = Inicio({User(), Password(), "mysql://h/erp", ""});
  // Our words come first, then two carriage returns, the header, and the database layer's message
  // indented by four spaces.
  const std::string servidor =
      "O servidor mysql://h/erp não é um endereço de banco de dados conhecido.\r\r"
      "Mensagem do original do banco de dados:\r    ";
  EXPECT_EQ(esquema.substr(0, servidor.size()), servidor) << esquema;
  // The layer's own message, below ours, lists the server forms it accepts.
  EXPECT_NE(esquema.find("sqlite:<arquivo>"), std::string::npos) << esquema;

  framework::TVXLinguas linguas;
  // A login missing altogether gets the text naming the four values the routine must be given.
  EXPECT_EQ(desk::MensagemDeInicio(framework::ESemLoginBanco("no login"), linguas),
            "A rotina foi iniciada sem o acesso ao banco de dados: informe o usuário, \"-\" (a "
            "senha em VX_DB_PASSWORD ou na entrada padrão), o servidor e o proprietário.");

  // The rest needs a PostgreSQL server that really refuses a login.
  if (!IsPostgreSql()) {
    return;
  }
  // A wrong password: our words first, the server's own below them, without
  // the client library's English prefix and without the password.
  const std::string senhaErrada = Password() + "-errada-7319";
  const std::string texto = Inicio({User(), senhaErrada, Server(), ""}, &ingles);
  const std::string inicio = "Não foi possível conectar ao banco de dados do servidor " + Server() +
                             " com o usuário " + User() +
                             ".\r\rMensagem do original do banco de dados:\r    ";
  EXPECT_EQ(texto.substr(0, inicio.size()), inicio) << texto;
  // Something must follow the header: the server's own message.
  EXPECT_GT(texto.size(), inicio.size());
  EXPECT_EQ(texto.find("Cannot establish connection"), std::string::npos) << texto;
  EXPECT_EQ(texto.find(senhaErrada), std::string::npos) << texto;
  // The English prefix is dropped only from the user's text; the raw exception still has it.
  EXPECT_NE(ingles.find("Cannot establish connection"), std::string::npos) << ingles;

  // A password written into the server value is never shown either.
  const std::string comSenha = "postgresql://" + User() + ":" + senhaErrada + "@127.0.0.1:1/erp";
  // The wrong password sits inside the server URL this time, and neither text may contain it.
  const std::string semConexao = Inicio({User(), senhaErrada, comSenha, ""}, &ingles);
  EXPECT_EQ(semConexao.rfind("Não foi possível conectar ao banco de dados do servidor ", 0), 0U)
      << semConexao;
  EXPECT_EQ(semConexao.find(senhaErrada), std::string::npos) << semConexao;
  EXPECT_EQ(ingles.find(senhaErrada), std::string::npos) << ingles;

  // An owner is checked as a simple identifier before the database is asked about it.
  EXPECT_EQ(Inicio({User(), Password(), Server(), "dono-com-hifen"}),
            "O proprietário dono-com-hifen não é um identificador simples (letras, dígitos, _ e "
            "$, sem começar por dígito).");
  EXPECT_EQ(Inicio({User(), Password(), Server(), "esquema_que_nao_existe"}),
            "O proprietário esquema_que_nao_existe não é um esquema deste banco de dados.");
}

TEST_P(DeskIdioma, AFailedPermissionCheckAtStartIsTranslated) {
  // Without VXROTINAI registering the desk's controls fails; Iniciar returns the failures as
  // warnings, which Desk keeps in avisos_.
  Exec("DROP TABLE VXROTINAI");
  Desk(kGerente);
  ASSERT_FALSE(avisos_.empty());
  const std::string& aviso = avisos_.front();
  // The first warning names control 1, the first the desk registers.
  EXPECT_EQ(aviso.rfind("Erro na criação da permissão 1: ", 0), 0U) << aviso;
  // The framework's words for a missing table, the database's below them.
  EXPECT_NE(aviso.find("A Tabela ou view não existe."), std::string::npos) << aviso;
  EXPECT_NE(aviso.find("Mensagem do original do banco de dados:"), std::string::npos) << aviso;
}

TEST_P(DeskIdioma, TheLanguageComesFromTheErpsUserUnlessTheCommandLineGaveOne) {
  struct Caso {
    int matricula;
    std::string dado;      // --idioma; empty: none
    std::string idioma;    // the context's
    std::string traducao;  // the translation component's
  };
  // The ERP gives user 4 ES-MX and user 1 PT-BR; a NULL or an unknown user leaves the context's
  // language empty while translation falls back to PT-BR, and a language given on the command line
  // wins over the ERP's.
  const Caso casos[] = {
      {4, "", "ES-MX", "ES-MX"},      {1, "", "PT-BR", "PT-BR"},
      {2, "", "", "PT-BR"},  // NULL in the table
      {4, "PT-BR", "PT-BR", "PT-BR"}, {1, "EN", "EN", "EN"},
      {99, "", "", "PT-BR"},  // no such user
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(std::to_string(caso.matricula) + " " + caso.dado);
    framework::TContextoRotina contexto;
    contexto.SetLogin({User(), Password(), Server(), ""});
    contexto.SetCodMatricula(caso.matricula);
    // The language is set only when the case gives one, as when --idioma is absent.
    if (!caso.dado.empty()) {
      contexto.SetIdioma(caso.dado);
    }
    contexto.Conectar();
    EXPECT_EQ(contexto.Idioma(), caso.idioma);
    EXPECT_EQ(contexto.Linguas().Idioma(), caso.traducao);
  }
}

TEST_P(DeskIdioma, AnErpWithoutTheLanguageColumnLeavesTheDeskInPortuguese) {
  // VXEMPR is rebuilt without its IDIOMA column, keeping user 4 so the user lookup itself still
  // finds a row.
  Exec("DROP TABLE VXEMPR");
  Exec("CREATE TABLE VXEMPR (MATRICULA INTEGER NOT NULL, NOME VARCHAR(60))");
  Exec("INSERT INTO VXEMPR (MATRICULA, NOME) VALUES (4, 'Juan Operador')");
  framework::TDialogosRoteiro dialogos;
  // One control is enough for the desk to start.
  Conceder(4, 1);
  auto& desk = Desk(4, 0, &dialogos);
  // The failed read of the column leaves the language empty and the translation in Portuguese.
  EXPECT_EQ(UltimoContexto().Idioma(), "");
  EXPECT_EQ(UltimoContexto().Linguas().Idioma(), "PT-BR");
  EXPECT_EQ(desk.Texto("Configuração gravada."), "Configuração gravada.");
  // The failed read showed no dialog to the user.
  EXPECT_TRUE(dialogos.Mostrados().empty());
  // The session goes on after the failed read (PostgreSQL's included).
  EXPECT_EQ(desk.Filiais(), std::vector<desk::TFilialAtem>{});
}

TEST_P(DeskIdioma, AUserWhoseErpLanguageIsSpanishGetsTheDesksSpanish) {
  Conceder(4, 1);
  Conceder(4, 2);
  auto& desk = Desk(4);
  // Set after the desk is made; the texts below are translated with this list.
  UltimoContexto().SetDiretorioListas(kListasDoDesk);
  EXPECT_EQ(desk.Texto("Configuração gravada."), "Configuración guardada.");
  // The model is translated first, then each %s is replaced by its value in order.
  EXPECT_EQ(desk.Texto("A transação %s já está na fila como %s.", {"12", "AVERBARNFE"}),
            "La transacción 12 ya está en la cola como AVERBARNFE.");
  // A validator's refusal, its model translated, its values as typed.
  EXPECT_EQ(Recusa([&] {
              desk.SalvarFiliais({{"123", "ATM-1"}});
            }),
            "Valor no válido: El código de la sucursal \"123\" es más largo de lo que permite la "
            "columna (2 caracteres).");
  auto tela = desk.Filtro();
  tela.cfops = "51";
  EXPECT_EQ(Recusa([&] { desk.SalvarFiltro(tela); }),
            "Valor no válido: El código de CFOP \"51\" debe tener 4 dígitos.");
  // Resending a transaction with no refused send of that kind is refused, in Spanish too.
  EXPECT_EQ(Recusa([&] { desk.Reenviar(777, "AVERBARNFE"); }),
            "La transacción 777 no tiene envío AVERBARNFE rechazado: nada que reenviar.");
  // Every refusal of the validators has its Spanish entry.
  for (const CasoRecusa& caso : Recusas(desk)) {
    SCOPED_TRACE(caso.nome);
    const std::string texto = Recusa(caso.acao);
    // Each refusal carries the Spanish prefix, has no '#' anywhere, and differs from the
    // Portuguese text of the same case.
    EXPECT_EQ(texto.rfind("Valor no válido: ", 0), 0U) << texto;
    EXPECT_EQ(texto.find('#'), std::string::npos) << texto;
    EXPECT_NE(texto, caso.texto);
  }
  // A start-up failure in Spanish.
  const std::string arquivo = (spool_ / "nao-existe.db").string();
  try {
    // A separate context fails to connect; its failure is translated with the Spanish desk's
    // Linguas.
    framework::TContextoRotina outro;
    outro.SetLogin({User(), Password(), "sqlite:" + arquivo, ""});
    outro.Conectar();
    ADD_FAILURE() << "connected";
  } catch (const std::exception& e) {
    EXPECT_EQ(desk::MensagemDeInicio(e, UltimoContexto().Linguas()),
              "El archivo de la base de datos SQLite " + arquivo + " no existe.");
  }
  // None of these texts was missing from the list.
  EXPECT_EQ(TermosDesconhecidos(), std::vector<std::string>{});
}

TEST(DeskListaTermos, EveryValidatorModelHasItsSpanishEntry) {
  // The desk's list holds the models the validators and the context can
  // produce; a model added there without its entry shows up here.
  framework::TVXLinguas linguas;
  linguas.SetDiretorioListas(kListasDoDesk);
  linguas.SetIdioma("ES-MX");
  // Models the validators and the context can produce that the cases above do not reach.
  const std::vector<std::string> modelos = {
      "O endereço do serviço AT&M \"%s\" é maior do que a coluna permite (%s caracteres).",
      "O usuário \"%s\" é maior do que a coluna permite (%s bytes).",
      "A senha é maior do que a coluna permite (%s caracteres).",
      "O intervalo %s não é um número inteiro de minutos de 0 a %s.",
      "O código da filial está vazio.",
      "A lista de veículos tem mais de %s caracteres.",
      "A escolha MULTIPLOS de CFOP não traz nenhum código.",
      "A descrição da escolha de filiais não pode conter caracteres de controle.",
      "A marca \"Frete do destinatário\" do filtro guarda \"%s\", e deve ser S ou N.",
      "A transação do filtro não é um número inteiro de 0 a 9999999999.",
      "O valor \"%s\" de %s deve ser S ou N (sim ou não).",
      "Não foi possível conectar ao banco de dados do servidor %s com o usuário %s.",
      "O proprietário %s não pôde ser tornado o esquema padrão da sessão.",
      "O módulo de acesso ao banco de dados do servidor %s não pôde ser carregado neste "
      "computador.",
  };
  for (const auto& modelo : modelos) {
    const std::string traducao = linguas.ObtenhaTextoNoIdioma(modelo);
    // An entry must exist and differ from the model, and must not begin with '#'.
    EXPECT_NE(traducao, modelo);
    EXPECT_NE(traducao.front(), '#') << modelo;
  }
}

// Instantiates this suite's TEST_P cases for the engines the macro supplies.
VX_INSTANTIATE_ENGINE_TESTS(DeskIdioma);

}  // namespace
}  // namespace vx::test
