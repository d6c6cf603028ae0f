// The standard dialogs: kind, title, text, captions with accelerators,
// default button, and what each answers.

#include "LinguasTeste.h"

#include <functional>

namespace vx::framework::teste {
namespace {

using B = TMsgDlgBtn;

// One row of the dialog table: how to open the dialog, and what the recorded dialog must then
// carry. The last two fields hold the bordered icons and the application-centred position that
// most rows expect; only the Escolher rows set them otherwise.
struct CasoDialogo {
  std::string nome;
  // Calls one method of the TVXLinguas under test. The test asserts that this call records exactly
  // one dialog.
  std::function<void(TVXLinguas&)> abrir;
  TMsgDlgType tipo;
  std::string titulo;
  std::string texto;
  // Creation order follows the kind of button, not the order of the arguments:
  // MessageDlgPersonalizado passes Cancel, No, Yes and expects Sim, Não, Cancelar.
  std::vector<std::string> captions;  // in creation order
  // The button expected to be the default, or nullopt when no button may be one. It is checked
  // against the per-button flags and also against the dialog's BotaoPadrao.
  std::optional<TMsgDlgBtn> padrao;
  bool iconesBorda = true;
  TPosicaoDialogo posicao = TPosicaoDialogo::CentroAplicacao;
};

// Uses the row's nome as the suffix of the test name, so each nome must be unique and a valid
// gtest name.
std::string Nome(const ::testing::TestParamInfo<CasoDialogo>& info) {
  return info.param.nome;
}

// Adds the table row as a parameter to the shared fixture, which supplies linguas and the
// recording dialogs.
class DialogoTest : public LinguasTeste, public ::testing::WithParamInterface<CasoDialogo> {};

// Runs one table row: the opener must produce exactly one recorded dialog, and every field of that
// dialog is then checked against the row.
TEST_P(DialogoTest, MostraOQueATabelaDiz) {
  const CasoDialogo& caso = GetParam();
  // The recorder starts empty for each test, so index 0 below is the dialog this row opened.
  caso.abrir(*linguas);
  ASSERT_EQ(dialogos.Mostrados().size(), 1u);
  const TDialogo& dialogo = dialogos.Mostrados()[0];
  EXPECT_EQ(dialogo.Tipo, caso.tipo);
  EXPECT_EQ(dialogo.Titulo, caso.titulo);
  EXPECT_EQ(dialogo.Texto, caso.texto);
  std::vector<std::string> captions;
  std::optional<TMsgDlgBtn> padrao;
  // Collects the captions in button order. It also finds the default from each button's own flag,
  // and fails if a second button claims it.
  for (const auto& botao : dialogo.Botoes) {
    captions.push_back(botao.Caption);
    if (botao.Padrao) {
      EXPECT_FALSE(padrao) << "two default buttons";
      padrao = botao.Tipo;
    }
  }
  EXPECT_EQ(captions, caso.captions);
  EXPECT_EQ(padrao, caso.padrao);
  // The dialog-level BotaoPadrao must name the same button as the per-button flag, so the two
  // records cannot drift apart.
  EXPECT_EQ(dialogo.BotaoPadrao, caso.padrao);
  EXPECT_EQ(dialogo.IconesBorda, caso.iconesBorda);
  EXPECT_EQ(dialogo.Posicao, caso.posicao);
  // Every dialog carries the information strip. It is compared with TextoFaixaInformacao at the
  // time of the check, so it follows the current version setting.
  EXPECT_EQ(dialogo.FaixaInformacao, TextoFaixaInformacao());
}

// Title expected for mtCustom dialogs: a custom dialog shows the application's name rather than a
// translated word for its kind.
const std::string kTituloAplicacao = "test_framework_linguas";

// Questionar and the Deseja methods take a number that, as pinned here, sets the default: 1 and 0
// give Sim, 2 and 3 give Não. ErroBancoDados joins a fixed sentence and the exception's what()
// with a "\r".
INSTANTIATE_TEST_SUITE_P(
    Tabela, DialogoTest,
    ::testing::Values(
        CasoDialogo{"MessageDlgPersonalizado",
                    [](TVXLinguas& l) {
                      // The buttons are passed in reverse but still come out as Sim, Não,
                      // Cancelar. With no default given, mbYes is chosen.
                      l.MessageDlg("Texto %s", {"livre"}, TMsgDlgType::mtCustom,
                                   {B::mbCancel, B::mbNo, B::mbYes});
                    },
                    TMsgDlgType::mtCustom, kTituloAplicacao, "Texto livre",
                    {"&Sim", "&Não", "&Cancelar"}, B::mbYes},
        CasoDialogo{"MessageDlgSemBotoesTemOK",
                    [](TVXLinguas& l) { l.MessageDlg("Aviso", {}, TMsgDlgType::mtWarning, {}); },
                    TMsgDlgType::mtWarning, "Atenção", "Aviso", {"&OK"}, B::mbOK},
        CasoDialogo{"MessageDlgTodosOsBotoes",
                    [](TVXLinguas& l) {
                      l.MessageDlg("Todos", {}, TMsgDlgType::mtInformation,
                                   {B::mbYes, B::mbNo, B::mbOK, B::mbCancel, B::mbAbort,
                                    B::mbRetry, B::mbIgnore, B::mbAll, B::mbNoToAll,
                                    B::mbYesToAll, B::mbHelp, B::mbClose});
                    },
                    TMsgDlgType::mtInformation, "Informação", "Todos",
                    {"&Sim", "&Não", "&OK", "&Cancelar", "&Abortar", "&Repetir", "&Ignorar",
                     "&Todos", "Não to&dos", "Si&m todos", "A&juda", "C&lose"},
                    B::mbOK},
        CasoDialogo{"MessageDlgPadraoDado",
                    [](TVXLinguas& l) {
                      // An explicit default (mbNo) overrides the automatic choice, which would be
                      // Sim.
                      l.MessageDlg("Pergunta", {}, TMsgDlgType::mtConfirmation,
                                   {B::mbYes, B::mbNo}, B::mbNo);
                    },
                    TMsgDlgType::mtConfirmation, "Confirmação", "Pergunta", {"&Sim", "&Não"},
                    B::mbNo},
        CasoDialogo{"MessageDlgPadraoRepetir",
                    [](TVXLinguas& l) {
                      // With neither Yes nor OK present, Retry is picked as the default among
                      // Abort, Retry and Ignore.
                      l.MessageDlg("Falhou", {}, TMsgDlgType::mtError,
                                   {B::mbAbort, B::mbRetry, B::mbIgnore});
                    },
                    TMsgDlgType::mtError, "Erro", "Falhou", {"&Abortar", "&Repetir", "&Ignorar"},
                    B::mbRetry},
        CasoDialogo{"MessageDlgSemPadraoPossivel",
                    [](TVXLinguas& l) {
                      // Abort and Ignore alone leave no default. No button sets the flag and
                      // BotaoPadrao stays empty.
                      l.MessageDlg("Falhou", {}, TMsgDlgType::mtError, {B::mbAbort, B::mbIgnore});
                    },
                    TMsgDlgType::mtError, "Erro", "Falhou", {"&Abortar", "&Ignorar"},
                    std::nullopt},
        CasoDialogo{"Questionar",
                    [](TVXLinguas& l) { l.Questionar("Continuar?", 1); },
                    TMsgDlgType::mtConfirmation, "Confirmação", "Continuar?", {"&Sim", "&Não"},
                    B::mbYes},
        CasoDialogo{"QuestionarPadraoNao",
                    [](TVXLinguas& l) { l.Questionar("Apagar %s?", {"tudo"}, 2); },
                    TMsgDlgType::mtConfirmation, "Confirmação", "Apagar tudo?", {"&Sim", "&Não"},
                    B::mbNo},
        CasoDialogo{"DesejaGravar", [](TVXLinguas& l) { l.DesejaGravar(); },
                    TMsgDlgType::mtConfirmation, "Confirmação", "Deseja gravar o(s) registro(s)?",
                    {"&Sim", "&Não"}, B::mbYes},
        CasoDialogo{"DesejaCancelar", [](TVXLinguas& l) { l.DesejaCancelar(2); },
                    TMsgDlgType::mtConfirmation, "Confirmação",
                    "Deseja cancelar a edição do registro?", {"&Sim", "&Não"}, B::mbNo},
        CasoDialogo{"DesejaExcluir", [](TVXLinguas& l) { l.DesejaExcluir(3); },
                    TMsgDlgType::mtConfirmation, "Confirmação",
                    "Deseja realmente excluir o registro?", {"&Sim", "&Não"}, B::mbNo},
        CasoDialogo{"DesejaFechar", [](TVXLinguas& l) { l.DesejaFechar(); },
                    TMsgDlgType::mtConfirmation, "Confirmação", "Deseja fechar?",
                    {"&Sim", "&Não"}, B::mbYes},
        CasoDialogo{"DesejaLimpar", [](TVXLinguas& l) { l.DesejaLimpar(0); },
                    TMsgDlgType::mtConfirmation, "Confirmação", "Deseja limpar?",
                    {"&Sim", "&Não"}, B::mbYes},
        CasoDialogo{"Atencao", [](TVXLinguas& l) { l.Atencao("Cuidado %s", {"!"}); },
                    TMsgDlgType::mtWarning, "Atenção", "Cuidado !", {"&OK"}, B::mbOK},
        CasoDialogo{"Exclamar", [](TVXLinguas& l) { l.Exclamar("Cuidado"); },
                    TMsgDlgType::mtWarning, "Atenção", "Cuidado", {"&OK"}, B::mbOK},
        CasoDialogo{"Erro", [](TVXLinguas& l) { l.Erro("Falha %s", {2}); }, TMsgDlgType::mtError,
                    "Erro", "Falha 2", {"&OK"}, B::mbOK},
        CasoDialogo{"ErroBancoDados",
                    [](TVXLinguas& l) { l.ErroBancoDados(std::runtime_error("ORA-00001")); },
                    TMsgDlgType::mtError, "Erro",
                    "Erro ao salvar registros no banco de dados!\rErro: ORA-00001", {"&OK"},
                    B::mbOK},
        CasoDialogo{"Informar", [](TVXLinguas& l) { l.Informar("Pronto"); },
                    TMsgDlgType::mtInformation, "Informação", "Pronto", {"&OK"}, B::mbOK},
        CasoDialogo{"Concluido", [](TVXLinguas& l) { l.Concluido(); },
                    TMsgDlgType::mtInformation, "Informação", "Concluído!", {"&OK"}, B::mbOK},
        CasoDialogo{"NenhumDado", [](TVXLinguas& l) { l.NenhumDado(); },
                    TMsgDlgType::mtInformation, "Informação", "Nenhum registro foi encontrado.",
                    {"&OK"}, B::mbOK},
        CasoDialogo{"MensErroCpd", [](TVXLinguas& l) { l.MensErroCpd(); },
                    TMsgDlgType::mtWarning, "Atenção",
                    "Ocorreu um erro durante a execução do procedimento. Informe a mensagem do "
                    "erro ao T.I.",
                    {"&OK"}, B::mbOK},
        CasoDialogo{"EscolherComCaptions",
                    [](TVXLinguas& l) {
                      // Escolher gives its captions to the buttons in creation order (Yes, No,
                      // Cancel), not in argument order, and adds an accelerator to each. These
                      // dialogs drop the border icons and are centred on the screen.
                      l.Escolher("O que fazer com %s?", {"o pedido"},
                                 {B::mbCancel, B::mbYes, B::mbNo},
                                 {"Salvar", "Descartar alterações", "Voltar"}, B::mbNo);
                    },
                    TMsgDlgType::mtConfirmation, "Escolha", "O que fazer com o pedido?",
                    {"&Salvar", "&Descartar alterações", "&Voltar"}, B::mbNo, false,
                    TPosicaoDialogo::CentroTela},
        CasoDialogo{"EscolherComMenosCaptions",
                    [](TVXLinguas& l) {
                      // With fewer captions than buttons, only the first button (Yes) is renamed.
                      // The rest keep their standard translated captions.
                      l.Escolher("Qual?", {}, {B::mbYes, B::mbNo, B::mbCancel}, {"Salvar"},
                                 B::mbCancel);
                    },
                    TMsgDlgType::mtConfirmation, "Escolha", "Qual?",
                    {"&Salvar", "&Não", "&Cancelar"}, B::mbCancel, false,
                    TPosicaoDialogo::CentroTela},
        CasoDialogo{"EscolherEntreDuasOpcoes",
                    [](TVXLinguas& l) {
                      // In the two-option form the title is passed in, and the buttons are the two
                      // texts plus Cancelar. "Salvar" gets its accelerator on a because Sim
                      // already holds S. The default goes to the first option.
                      l.Escolher("Registro", "Salvar %s?", {"agora"}, "Sim", "Salvar");
                    },
                    TMsgDlgType::mtConfirmation, "Registro", "Salvar agora?",
                    {"&Sim", "S&alvar", "&Cancelar"}, B::mbYes, false,
                    TPosicaoDialogo::CentroTela}),
    Nome);

// A 16-character caption ("Dezesseis letras") wraps and gets height 40. A 15-character one
// ("Quinze letras!!") stays on one line with no height, which pins the boundary between the two.
TEST_F(LinguasTeste, EscolherQuebraCaptionsLongas) {
  linguas->Escolher("Qual?", {}, {B::mbYes, B::mbNo}, {"Quinze letras!!", "Dezesseis letras"},
                    B::mbYes);
  ASSERT_EQ(dialogos.Mostrados().size(), 1u);
  const auto& botoes = dialogos.Mostrados()[0].Botoes;
  ASSERT_EQ(botoes.size(), 2u);
  EXPECT_FALSE(botoes[0].QuebraLinha);
  EXPECT_FALSE(botoes[0].Altura);
  EXPECT_TRUE(botoes[1].QuebraLinha);
  EXPECT_EQ(botoes[1].Altura, 40);
}

TEST_F(LinguasTeste, DialogosTraduzemTituloTextoECaptions) {
  // Switches the fixture to Spanish, so the title, the text and the button captions all go through
  // the translation list.
  Espanhol();
  // No answer is scripted, so the headless dialog takes the default button Sí and Questionar
  // returns true.
  EXPECT_TRUE(linguas->Questionar("Salvar"));
  ASSERT_EQ(dialogos.Mostrados().size(), 1u);
  const TDialogo& dialogo = dialogos.Mostrados()[0];
  EXPECT_EQ(dialogo.Titulo, "Confirmación");
  EXPECT_EQ(dialogo.Texto, "Guardar");
  ASSERT_EQ(dialogo.Botoes.size(), 2u);
  EXPECT_EQ(dialogo.Botoes[0].Caption, "&Sí");
  EXPECT_EQ(dialogo.Botoes[1].Caption, "&No");
  // A second call appends to the recorder, which keeps every dialog in the order shown.
  linguas->Exclamar("Nome");
  EXPECT_EQ(dialogos.Mostrados()[1].Titulo, "Atención");
  EXPECT_EQ(dialogos.Mostrados()[1].Botoes[0].Caption, "&Aceptar");
}

// A scripted modal result, and what Questionar must return for it.
struct CasoResposta {
  TModalResult resposta;
  bool sim;
};

class QuestionarRespostaTest : public LinguasTeste,
                               public ::testing::WithParamInterface<CasoResposta> {};

TEST_P(QuestionarRespostaTest, VerdadeiroSoParaSim) {
  dialogos.Responder(GetParam().resposta);
  // Only mrYes yields true; mrNo and mrCancel both yield false.
  EXPECT_EQ(linguas->Questionar("Continuar?"), GetParam().sim);
}

INSTANTIATE_TEST_SUITE_P(Casos, QuestionarRespostaTest,
                         ::testing::Values(CasoResposta{TModalResult::mrYes, true},
                                           CasoResposta{TModalResult::mrNo, false},
                                           CasoResposta{TModalResult::mrCancel, false}));

TEST_F(LinguasTeste, MessageDlgDevolveAResposta) {
  // A scripted answer is used by the next dialog only; the second call below falls back to the
  // default.
  dialogos.Responder(TModalResult::mrAbort);
  EXPECT_EQ(linguas->MessageDlg("x", {}, TMsgDlgType::mtError, {B::mbAbort, B::mbRetry}),
            TModalResult::mrAbort);
  // Without a scripted answer the headless dialog takes the default button.
  EXPECT_EQ(linguas->MessageDlg("x", {}, TMsgDlgType::mtError, {B::mbAbort, B::mbRetry}),
            TModalResult::mrRetry);
  // Escolher hands back the scripted modal result unchanged.
  dialogos.Responder(TModalResult::mrNo);
  EXPECT_EQ(linguas->Escolher("T", "M", {}, "A", "B"), TModalResult::mrNo);
}

// The information strip is the application name, the version and the executable's folder. With no
// version set, it still starts with the name and a space and ends with the folder's trailing
// slash.
TEST_F(LinguasTeste, FaixaDeInformacaoNomeVersaoEPasta) {
  const std::string semVersao = TextoFaixaInformacao();
  EXPECT_TRUE(semVersao.starts_with("test_framework_linguas ")) << semVersao;
  EXPECT_TRUE(semVersao.ends_with("/")) << semVersao;
  // The version is a process-wide setting, so it shows up in the strip for every later call.
  SetVersaoExecutavel("1.2.3.4");
  const TInfoAplicacao info = InfoAplicacao();
  EXPECT_EQ(TextoFaixaInformacao(), "test_framework_linguas 1.2.3.4 " + info.PastaExecutavel);
  // Clears the version again so later tests see the unversioned strip. This line runs even if the
  // EXPECT above fails, because EXPECT does not abort.
  SetVersaoExecutavel("");
}

// Whether the warning condition holds, and whether Atencao must then abort.
struct CasoAtencao {
  bool condicao;
  bool abortar;
};

class AtencaoFocoTest : public LinguasTeste, public ::testing::WithParamInterface<CasoAtencao> {};

// Builds form, page control, outer tab, inner tab and edit, so the focus step has to climb through
// two nested tab sheets to reach the edit.
TEST_P(AtencaoFocoTest, AvisaFocaEAborta) {
  TComponente form("TfrmCadastro", "frmCadastro", {"TForm"});
  TComponente& paginas = form.Criar("TPageControl", "pgc");
  TComponente& externa = form.Criar("TTabSheet", "tabExterna");
  externa.SetPai(&paginas);
  TComponente& interna = form.Criar("TcxTabSheet", "tabInterna");
  interna.SetPai(&externa);
  TComponente& edit = form.Criar("TEdit", "edtNome");
  edit.SetPai(&interna);

  const auto chamar = [&] {
    linguas->Atencao(GetParam().condicao, "Informe o nome", &edit, GetParam().abortar);
  };
  // Only a true condition with abortar set throws EAbortSilencioso. A true condition alone warns
  // and returns normally.
  if (GetParam().condicao && GetParam().abortar) {
    EXPECT_THROW(chamar(), EAbortSilencioso);
  } else {
    EXPECT_NO_THROW(chamar());
  }
  // A false condition shows no dialog and moves no focus.
  if (!GetParam().condicao) {
    EXPECT_TRUE(dialogos.Mostrados().empty());
    EXPECT_TRUE(dialogos.Focados().empty());
    return;
  }
  ASSERT_EQ(dialogos.Mostrados().size(), 1u);
  EXPECT_EQ(dialogos.Mostrados()[0].Tipo, TMsgDlgType::mtWarning);
  EXPECT_EQ(dialogos.Mostrados()[0].Texto, "Informe o nome");
  // Tab sheets are activated from the innermost outward, and then the edit alone receives focus.
  EXPECT_EQ(dialogos.PaginasAtivadas(), (std::vector<std::string>{"tabInterna", "tabExterna"}));
  EXPECT_EQ(dialogos.Focados(), (std::vector<std::string>{"edtNome"}));
}

INSTANTIATE_TEST_SUITE_P(Casos, AtencaoFocoTest,
                         ::testing::Values(CasoAtencao{false, true}, CasoAtencao{true, false},
                                           CasoAtencao{true, true}));

// InputBox trims the typed answer. The title and label are translated, while the default value is
// passed through as given.
TEST_F(LinguasTeste, InputBoxDeTexto) {
  Espanhol();
  dialogos.ResponderTexto("  Maria  ");
  EXPECT_EQ(linguas->InputBox("Salvar", "Nome", "padrão"), "Maria");
  ASSERT_EQ(dialogos.Entradas().size(), 1u);
  EXPECT_EQ(dialogos.Entradas()[0].Titulo, "Guardar");
  EXPECT_EQ(dialogos.Entradas()[0].Rotulo, "Nombre");
  EXPECT_EQ(dialogos.Entradas()[0].ValorPadrao, "padrão");
  // A cancelled entry (nullopt) returns the default, and that default is trimmed too.
  dialogos.ResponderTexto(std::nullopt);
  EXPECT_EQ(linguas->InputBox("Salvar", "Nome", " padrão "), "padrão");
}

// A scripted typed answer (nullopt meaning cancelled) and the integer InputBox must return for it.
struct CasoInteiro {
  std::optional<std::string> resposta;
  int esperado;
};

class InputBoxInteiroTest : public LinguasTeste,
                            public ::testing::WithParamInterface<CasoInteiro> {};

TEST_P(InputBoxInteiroTest, LeOuFicaComOPadrao) {
  dialogos.ResponderTexto(GetParam().resposta);
  // The integer default 7 is offered to the user as the text "7".
  EXPECT_EQ(linguas->InputBox("Quantidade", "Valor", 7), GetParam().esperado);
  EXPECT_EQ(dialogos.Entradas().at(0).ValorPadrao, "7");
}

// Surrounding spaces and a leading sign are accepted. Letters, trailing junk, empty text, a value
// beyond int range (99999999999) and a cancel all fall back to the default 7.
INSTANTIATE_TEST_SUITE_P(Casos, InputBoxInteiroTest,
                         ::testing::Values(CasoInteiro{" 42 ", 42}, CasoInteiro{"-3", -3},
                                           CasoInteiro{"+5", 5}, CasoInteiro{"abc", 7},
                                           CasoInteiro{"4x", 7}, CasoInteiro{"", 7},
                                           CasoInteiro{"99999999999", 7},
                                           CasoInteiro{std::nullopt, 7}));

// A scripted typed answer and the date InputBox must return for it.
struct CasoData {
  std::optional<std::string> resposta;
  DateTime esperado;
};

class InputBoxDataTest : public LinguasTeste, public ::testing::WithParamInterface<CasoData> {};

TEST_P(InputBoxDataTest, LeOuFicaComOPadrao) {
  dialogos.ResponderTexto(GetParam().resposta);
  // DateTime{2024, 2, 1} is displayed as "01/02/2024", so the constructor takes year, month, day
  // and the text shows day/month/year.
  EXPECT_EQ(linguas->InputBox("Data", "Vencimento", DateTime{2024, 2, 1}), GetParam().esperado);
  EXPECT_EQ(dialogos.Entradas().at(0).ValorPadrao, "01/02/2024");
}

// " 05/03/2024 " is read as 5 March after trimming. The impossible 31/02, free text and a cancel
// all return the default.
INSTANTIATE_TEST_SUITE_P(Casos, InputBoxDataTest,
                         ::testing::Values(CasoData{" 05/03/2024 ", DateTime{2024, 3, 5}},
                                           CasoData{"31/02/2024", DateTime{2024, 2, 1}},
                                           CasoData{"amanhã", DateTime{2024, 2, 1}},
                                           CasoData{std::nullopt, DateTime{2024, 2, 1}}));

}  // namespace
}  // namespace vx::framework::teste

namespace vx::framework::teste {
namespace {

// A component built without dialogs looks up the process default each time a dialog opens, not at
// construction. Informar reaches doProcesso, but after SetPadrao(nullptr) the Questionar goes to
// the silent dialogs, so doProcesso holds only one dialog.
TEST(DialogosPadraoTest, ComponenteSemDialogosUsaOsDoProcessoNoMomento) {
  TVXLinguas componente;
  TDialogosRoteiro doProcesso;
  TDialogos::SetPadrao(&doProcesso);
  componente.Informar("Pronto");
  // Cleared right after the first call, and before doProcesso goes out of scope, so no later
  // dialog reaches it.
  TDialogos::SetPadrao(nullptr);
  // Back to the silent headless dialogs, which answer the default button.
  EXPECT_TRUE(componente.Questionar("De novo?"));
  ASSERT_EQ(doProcesso.Mostrados().size(), 1u);
  EXPECT_EQ(doProcesso.Mostrados()[0].Texto, "Pronto");
}

}  // namespace
}  // namespace vx::framework::teste
