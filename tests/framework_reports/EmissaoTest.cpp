// The print dialogue of TRelatorio, headless: a report that records what it
// prints, an option dialog answering from a script and a designer that
// edits the layout, on SQLite and PostgreSQL with the stand-in ERP's
// parameters and grants (user 2 in routine 1402 holds control 1, is denied
// control 2 and has no grant of control 3).

#include "support/Arquivos.h"
#include "support/FerramentasFixture.h"
#include "support/TestDatabase.h"
#include "vxframework/db/Session.h"
#include "vxframework/platform/Clock.h"
#include "vxframework/reports/Relatorio.h"
#include "vxframework/services/VXDialogos.h"
#include "vxframework/services/VXLinguas.h"
#include "vxframework/toolkit/VXFerramentas.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vx::test {
namespace {

namespace fs = std::filesystem;
using framework::TConfiguracaoImpressao;
using framework::TEstadoDados;
using framework::TModalResult;
using framework::TMsgDlgType;
using framework::TRelatorio;

const std::string kPadrao = "<layout>padrão</layout>";
const std::string kCustomizado = "<layout>customizado</layout>";
const std::string kEditado = "<layout>editado</layout>";

// Writes the text byte for byte and truncates what was there, so a shorter text fully replaces a
// longer one.
void Gravar(const std::string& arquivo, const std::string& texto) {
  std::ofstream saida(arquivo, std::ios::binary | std::ios::trunc);
  saida << texto;
}

// A report holding a layout text; only texts that begin with "<layout>"
// load. Each print keeps the layout printed and its settings.
class TRelatorioGravado : public framework::TRelatorioImprimivel {
 public:
  // One entry per Imprimir call. It holds the layout text loaded at the moment of printing and its
  // own copy of the settings passed in.
  struct TImpressao {
    std::string layout;
    TConfiguracaoImpressao configuracao;
  };

  // The defaults give a report with data, enabled controls, the standard layout, no layout file
  // and a document name. Each test changes these fields before calling Emitir to steer the
  // dialogue down the path it checks.
  TEstadoDados estado = TEstadoDados::ComDados;
  bool controlesDesabilitados = false;
  // Counts only calls to DesabilitarControles. This lets a test tell whether the dialogue disabled
  // the controls itself or found them already disabled and left them alone.
  int desabilitacoes = 0;
  std::string layout = kPadrao;
  std::string arquivo;
  // The email file name is built from this, so "Vendas do mês" is expected to come out as "Vendas
  // do mês.pdf".
  std::string documento = "Vendas do mês";
  std::string impressora;
  std::vector<TImpressao> impressoes;

  TEstadoDados EstadoDados() const override { return estado; }
  bool ControlesDesabilitados() const override { return controlesDesabilitados; }
  void DesabilitarControles() override {
    controlesDesabilitados = true;
    ++desabilitacoes;
  }
  void HabilitarControles() override { controlesDesabilitados = false; }
  std::string Layout() const override { return layout; }
  // rfind at position 0 tests only the prefix. Any other text throws and leaves layout and
  // documento unchanged. A successful load overwrites documento, so a test can see whether the
  // caller puts the document name back after loading.
  void CarregarLayout(const std::string& texto) override {
    if (texto.rfind("<layout>", 0) != 0) {
      throw std::runtime_error("não é um layout");
    }
    layout = texto;
    documento = "trocado pela carga";
  }
  std::string ArquivoLayout() const override { return arquivo; }
  void SetArquivoLayout(const std::string& nome) override { arquivo = nome; }
  std::string NomeDocumento() const override { return documento; }
  void SetNomeDocumento(const std::string& nome) override { documento = nome; }
  void SetImpressora(const std::string& nome) override { impressora = nome; }
  // Records the print instead of printing. There is no data-state check here, so any refusal to
  // print an empty report must come from the caller.
  void Imprimir(const TConfiguracaoImpressao& configuracao) override {
    impressoes.push_back({layout, configuracao});
  }
};

// What the option dialog was asked and how often it was shown, shared by
// every dialog the factory makes.
struct TRegistroDialogo {
  // Consumed front to back, one per Executar call. Once the deque is empty, Executar returns
  // acCancelar.
  std::deque<int> acoes;  // answered in order; -1 once used up
  std::vector<int> selecoes;
  // mostrado counts Executar calls. criados and liberados count constructions and destructions, so
  // equal values show that every dialog the factory made was destroyed.
  int mostrado = 0;
  int criados = 0;
  int liberados = 0;
  bool cancelarOculto = false;
  std::vector<std::string> layoutsAoMostrar;  // the report's layout each time it is shown
};

// An option dialog whose answers come from the shared record instead of a user. It reads the
// report only to note which layout is loaded each time it is shown.
class TDialogoRoteiro : public framework::TDialogoOpcoesRelatorio {
 public:
  TDialogoRoteiro(TRegistroDialogo& registro, const TRelatorioGravado& relatorio)
      : fRegistro(registro), fRelatorio(relatorio) {
    ++fRegistro.criados;
  }
  ~TDialogoRoteiro() override { ++fRegistro.liberados; }
  void OcultarCancelar() override { fRegistro.cancelarOculto = true; }
  void SelecionarOpcao(int indice) override { fRegistro.selecoes.push_back(indice); }
  // The show and the loaded layout are recorded before the script is checked. A show that ends in
  // the fallback acCancelar is therefore still counted.
  int Executar() override {
    ++fRegistro.mostrado;
    fRegistro.layoutsAoMostrar.push_back(fRelatorio.layout);
    if (fRegistro.acoes.empty()) {
      return framework::acCancelar;
    }
    const int acao = fRegistro.acoes.front();
    fRegistro.acoes.pop_front();
    return acao;
  }

 private:
  // Both are references, so the record and the report must outlive every dialog the factory makes.
  TRegistroDialogo& fRegistro;
  const TRelatorioGravado& fRelatorio;
};

// Edits the layout it is opened on and saves it to its file.
class TDesignerEditor : public framework::TDesignerRelatorio {
 public:
  // Keeps a reference to the fixture's vector. Each Editar appends the layout it was opened on
  // plus the configuration path, loads kEditado and writes it atomically to the layout file. After
  // that, both the report and the file hold the edited layout.
  explicit TDesignerEditor(std::vector<std::string>& abertos) : fAbertos(abertos) {}
  void Editar(framework::TRelatorioImprimivel& relatorio, const std::string& arquivoLayout,
              const std::string& arquivoConfiguracao) override {
    // With the fixture's spool ending in "/", this becomes kPadrao + " " + spool + "RBuilder.ini"
    // when the designer is opened on the standard layout.
    fAbertos.push_back(relatorio.Layout() + " " + arquivoConfiguracao);
    relatorio.CarregarLayout(kEditado);
    framework::GravarLayoutAtomico(arquivoLayout, relatorio.Layout());
  }

 private:
  std::vector<std::string>& fAbertos;
};

class EmissaoRelatorioTest : public FerramentasFixture {
 protected:
  // The base SetUp supplies raiz, session and dialogos. A fatal failure there returns early,
  // before anything below uses them.
  void SetUp() override {
    FerramentasFixture::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    // Customizado builds the customised layout path under this folder, inside ETC/RELATORIOS.
    pastaErp = raiz + "/orvalis";
    // The trailing "/" stays in spool, so tests append file names such as "RBuilder.ini" or the
    // temporary prefix directly.
    spool = raiz + "/spool/";
    fs::create_directories(pastaErp);
    fs::create_directories(spool);
    // Without the trailing "/", which the path puts in.
    Exec("UPDATE VXPARAMFILIAL SET VALOR = '" + pastaErp + "' WHERE NOME = 'CON_DIRORVALIS'");
    // A fresh toolkit for user 2 in routine 1402. The grants of this pair decide which controls
    // allow edit and restore in AccessControlGuardsEditAndRestore.
    ferramentas = NovasFerramentas(*session);
    ferramentas->SetCodMatricula(2);
    ferramentas->SetCodRotina(1402);
    ferramentas->SetNomeExecutavel("vxatm");
    // The report takes its time from relogio, a manual clock fixed at construction, so temporary
    // file names are predictable within a test.
    relatorio = std::make_unique<TRelatorio>(*ferramentas, relogio);
    // Both factories capture this. Every dialog therefore writes to registro and reads report, and
    // every designer appends to designer. A test that emits another report installs its own dialog
    // factory.
    relatorio->SetFabricaDialogo(
        [this] { return std::make_unique<TDialogoRoteiro>(registro, report); });
    relatorio->SetFabricaDesigner([this] { return std::make_unique<TDesignerEditor>(designer); });
  }

  // relatorio is reset first, while the toolkit it was built on and the members its factories
  // reach are still alive.
  void TearDown() override {
    relatorio.reset();
    FerramentasFixture::TearDown();
  }

  // With pastaErp and routine 1402 this gives pastaErp + "/ETC/RELATORIOS/REL1402-VENDAS.kreport".
  std::string Customizado() const { return pastaErp + "/ETC/RELATORIOS/REL1402-VENDAS.kreport"; }

  // Always emits the fixture's report as "VENDAS" to the "screen" device with an empty file name.
  // Only the control and whether the option dialog is shown vary between calls.
  void Emitir(int controle = 0, bool exibeTela = true) {
    relatorio->Emitir(report, "VENDAS", controle, false, "screen", {}, false, exibeTela, true);
  }

  // The texts of all message dialogs shown so far, in order, so a test can compare the whole
  // sequence at once.
  std::vector<std::string> Textos() const {
    std::vector<std::string> textos;
    for (const auto& dialogo : dialogos.Mostrados()) {
      textos.push_back(dialogo.Texto);
    }
    return textos;
  }

  // The spool holds no temporary copy once the dialogue has ended.
  void EsperarSpoolVazio() const {
    EXPECT_TRUE(fs::is_empty(spool)) << "a temporary copy of the layout was left behind";
  }

  std::string pastaErp;
  // Fixed instant. The temporary-name test expects its prefix to be built from this time.
  ManualClock relogio{DateTime{2026, 12, 14, 9, 5, 7, 0}};
  std::unique_ptr<TRelatorio> relatorio;
  TRelatorioGravado report;
  TRegistroDialogo registro;
  std::vector<std::string> designer;
};

TEST_P(EmissaoRelatorioTest, CustomisedLayoutPathUsesTheErpFolderAndFourDigitRoutine) {
  // The routine is padded to at least four digits: 123 gives 0123, 7 gives 0007, and 12345 keeps
  // all five.
  EXPECT_EQ(relatorio->ArquivoLayoutCustomizado("VENDAS"), Customizado());
  // The expected paths below keep the same form under a different executable name, so only the
  // routine changes the file name.
  ferramentas->SetNomeExecutavel("programa");
  struct Caso {
    int rotina;
    std::string esperado;
  };
  for (const Caso& caso : {Caso{123, "REL0123-VENDAS.kreport"}, Caso{7, "REL0007-VENDAS.kreport"},
                           Caso{12345, "REL12345-VENDAS.kreport"}}) {
    ferramentas->SetCodRotina(caso.rotina);
    EXPECT_EQ(relatorio->ArquivoLayoutCustomizado("VENDAS"),
              pastaErp + "/ETC/RELATORIOS/" + caso.esperado);
  }
}

TEST_P(EmissaoRelatorioTest, TemporaryCopiesInTheSameSecondNeverCollide) {
  // Both names are made at the same instant of the manual clock, so they share one prefix. They
  // must still differ, and each must exist as a regular file.
  const std::string primeira = relatorio->CriarArquivoTemporario();
  const std::string segunda = relatorio->CriarArquivoTemporario();
  EXPECT_NE(primeira, segunda);
  for (const std::string& nome : {primeira, segunda}) {
    EXPECT_TRUE(fs::is_regular_file(nome)) << nome;
    // The expected prefix is "temp", then the clock's day, month, year, hour, minute and second,
    // then "usuario" and matrícula 2.
    EXPECT_EQ(nome.rfind(spool + "temp14122026090507usuario2", 0), 0U) << nome;
    EXPECT_EQ(fs::path(nome).extension(), ".kreport") << nome;
  }
}

TEST_P(EmissaoRelatorioTest, AtomicWriteReplacesTheFileAndLeavesNoScratchFile) {
  const std::string pasta = raiz + "/layouts";
  fs::create_directory(pasta);
  const std::string arquivo = pasta + "/REL.kreport";
  // The old content is longer than the new one, so any leftover tail would show up in the
  // comparison below.
  Gravar(arquivo, "antigo, mais comprido que o novo");
  framework::GravarLayoutAtomico(arquivo, kPadrao);
  EXPECT_EQ(Ler(arquivo), kPadrao);
  // Exactly one entry: the replaced file, with no scratch file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(pasta), fs::directory_iterator()), 1);
  // A missing parent folder is reported as std::runtime_error rather than created.
  EXPECT_THROW(framework::GravarLayoutAtomico(raiz + "/falta/REL.kreport", kPadrao),
               std::runtime_error);
}

TEST_P(EmissaoRelatorioTest, WithoutTheDialogPrintsTheStandardLayoutOnceEvenWithACustomisedOne) {
  fs::create_directories(fs::path(Customizado()).parent_path());
  Gravar(Customizado(), kCustomizado);
  // exibeTela false: no option dialog is shown, and the standard layout prints once even though a
  // customised file exists.
  Emitir(0, false);
  EXPECT_EQ(registro.mostrado, 0);
  ASSERT_EQ(report.impressoes.size(), 1U);
  EXPECT_EQ(report.impressoes[0].layout, kPadrao);
  EXPECT_TRUE(report.impressoes[0].configuracao.MostrarDialogoImpressao);
  EXPECT_EQ(relatorio->TipoAcao(), framework::acImprimirPadrao);
  EXPECT_EQ(Ler(Customizado()), kCustomizado);
  EsperarSpoolVazio();
}

TEST_P(EmissaoRelatorioTest, CustomisedLayoutIsPreselectedAndPrintedWithTheCommonSettings) {
  fs::create_directories(fs::path(Customizado()).parent_path());
  Gravar(Customizado(), kCustomizado);
  registro.acoes = {framework::acImprimirCustomizado};
  Emitir();
  // The preselected option index is the action code itself.
  EXPECT_EQ(registro.selecoes, std::vector<int>{framework::acImprimirCustomizado});
  ASSERT_EQ(report.impressoes.size(), 1U);
  const auto& impressao = report.impressoes[0];
  EXPECT_EQ(impressao.layout, kCustomizado);
  EXPECT_EQ(report.impressora, "Default");
  // The document keeps its name through the load.
  EXPECT_EQ(impressao.configuracao.ArquivoEmail, "Vendas do mês.pdf");
  // These are the settings every dialogue print shares: the device as passed in, a maximised
  // preview, page-width zoom, no blank page without data, and the search prompt.
  EXPECT_EQ(impressao.configuracao.Dispositivo, "screen");
  EXPECT_TRUE(impressao.configuracao.PreviewMaximizado);
  EXPECT_EQ(impressao.configuracao.Zoom, framework::TZoomPreview::LarguraPagina);
  EXPECT_FALSE(impressao.configuracao.EmBrancoSemDados);
  EXPECT_EQ(impressao.configuracao.TextoPesquisa, "<Pesquisar>");
  // Always put back: the standard layout, no file name, the controls.
  EXPECT_EQ(report.layout, kPadrao);
  EXPECT_TRUE(report.arquivo.empty());
  // The controls are disabled once for the whole dialogue and enabled again when it ends.
  EXPECT_EQ(report.desabilitacoes, 1);
  EXPECT_FALSE(report.controlesDesabilitados);
  EXPECT_EQ(registro.criados, registro.liberados);
  EsperarSpoolVazio();
}

TEST_P(EmissaoRelatorioTest, WithoutACustomisedLayoutNothingIsPreselected) {
  // Cancelling on the first show ends the dialogue with one show and nothing printed.
  registro.acoes = {framework::acCancelar};
  Emitir();
  EXPECT_TRUE(registro.selecoes.empty());
  EXPECT_EQ(registro.mostrado, 1);
  EXPECT_TRUE(report.impressoes.empty());
  EsperarSpoolVazio();
}

TEST_P(EmissaoRelatorioTest, EditThenPrintStandardPrintsTheStandardLayout) {
  // Control 1 is granted to user 2, so the edit is allowed.
  registro.acoes = {framework::acAlterarLayout, framework::acImprimirPadrao};
  Emitir(1);
  // No customised layout yet: it is made from the standard one, then edited.
  ASSERT_EQ(designer.size(), 1U);
  // No customised file existed, so the designer was opened on the standard layout. Its
  // configuration file sits in the spool.
  EXPECT_EQ(designer[0], kPadrao + " " + spool + "RBuilder.ini");
  EXPECT_EQ(Ler(Customizado()), kEditado);
  // The second show still has the edited layout loaded in the report, yet acImprimirPadrao prints
  // kPadrao.
  EXPECT_EQ(registro.mostrado, 2);
  EXPECT_EQ(registro.layoutsAoMostrar[1], kEditado);
  ASSERT_EQ(report.impressoes.size(), 1U);
  EXPECT_EQ(report.impressoes[0].layout, kPadrao);
  EXPECT_EQ(Textos(), std::vector<std::string>{"Arquivo de relatório criado com sucesso!!"});
  EsperarSpoolVazio();
}

// "Restaurar layout padrão" writes the routine's standard layout, also when
// an edit in the same dialogue left the customised one in the report.
TEST_P(EmissaoRelatorioTest, RestoreAfterAnEditWritesTheStandardLayout) {
  registro.acoes = {framework::acAlterarLayout, framework::acRestaurarLayout};
  dialogos.Responder(TModalResult::mrOk);   // created (the first restore)
  dialogos.Responder(TModalResult::mrYes);  // overwrite
  Emitir();
  EXPECT_EQ(Ler(Customizado()), kPadrao);
  EXPECT_EQ(registro.layoutsAoMostrar[1], kEditado) << "the edit was in the report";
  EXPECT_EQ(report.layout, kPadrao);
  // Three shows: after the edit, after the restore, and a last one that takes the acCancelar
  // fallback because the script is used up.
  EXPECT_EQ(registro.mostrado, 3);
  EXPECT_EQ(Textos(), (std::vector<std::string>{"Arquivo de relatório criado com sucesso!!",
                                                "Deseja sobrescrever arquivo de relatório?",
                                                "Arquivo de relatório criado com sucesso!!"}));
  EsperarSpoolVazio();
}

TEST_P(EmissaoRelatorioTest, RestoreAsksBeforeOverwritingAndNoWritesNothing) {
  fs::create_directories(fs::path(Customizado()).parent_path());
  Gravar(Customizado(), kCustomizado);
  // Two restores. No to the first overwrite question brings the dialog back, and Yes to the second
  // writes the standard layout.
  registro.acoes = {framework::acRestaurarLayout, framework::acRestaurarLayout};
  dialogos.Responder(TModalResult::mrNo);
  dialogos.Responder(TModalResult::mrYes);
  Emitir();
  ASSERT_GE(dialogos.Mostrados().size(), 2U);
  const auto& pergunta = dialogos.Mostrados()[0];
  EXPECT_EQ(pergunta.Texto, "Deseja sobrescrever arquivo de relatório?");
  EXPECT_EQ(pergunta.BotaoPadrao, framework::TMsgDlgBtn::mbNo);
  // No: nothing written, the dialog again; Yes: the standard layout written.
  EXPECT_EQ(registro.mostrado, 3);
  EXPECT_EQ(Textos(), (std::vector<std::string>{"Deseja sobrescrever arquivo de relatório?",
                                                "Deseja sobrescrever arquivo de relatório?",
                                                "Arquivo de relatório criado com sucesso!!"}));
  // The creation message after an overwrite is shown as a warning.
  EXPECT_EQ(dialogos.Mostrados()[2].Tipo, TMsgDlgType::mtWarning);
  EXPECT_EQ(Ler(Customizado()), kPadrao);
  EXPECT_TRUE(report.impressoes.empty());
}

TEST_P(EmissaoRelatorioTest, RestoreAnsweredNoKeepsTheFile) {
  fs::create_directories(fs::path(Customizado()).parent_path());
  Gravar(Customizado(), kCustomizado);
  registro.acoes = {framework::acRestaurarLayout};
  dialogos.Responder(TModalResult::mrNo);
  Emitir();
  EXPECT_EQ(Ler(Customizado()), kCustomizado);
  // After No the dialog is shown again. The script is then empty, so that show cancels.
  EXPECT_EQ(registro.mostrado, 2);
}

// Which controls let user 2 edit and restore the layouts of routine 1402.
TEST_P(EmissaoRelatorioTest, AccessControlGuardsEditAndRestore) {
  struct Caso {
    int controle;
    bool permite;
  };
  // 0 and -1 are expected to allow both actions, as is granted control 1. Denied control 2 and
  // control 3, which has no grant, both refuse.
  for (const Caso& caso :
       {Caso{0, true}, Caso{-1, true}, Caso{1, true}, Caso{2, false}, Caso{3, false}}) {
    SCOPED_TRACE(caso.controle);
    std::error_code ignorado;
    // Each case starts with no customised file and with empty dialog and designer records, so
    // nothing carries over from earlier cases. The error_code overload tolerates an absent file.
    fs::remove(Customizado(), ignorado);
    dialogos.Limpar();
    designer.clear();
    // Restore runs before edit. When allowed, restore creates the file from the standard layout
    // with one success message, and the edit then changes it to kEditado without a further
    // message.
    registro.acoes = {framework::acRestaurarLayout, framework::acAlterarLayout};
    Emitir(caso.controle);
    if (caso.permite) {
      EXPECT_EQ(Ler(Customizado()), kEditado);
      EXPECT_EQ(designer.size(), 1U);
      EXPECT_EQ(Textos(), std::vector<std::string>{"Arquivo de relatório criado com sucesso!!"});
    } else {
      EXPECT_FALSE(fs::exists(Customizado()));
      EXPECT_TRUE(designer.empty());
      EXPECT_EQ(Textos(), (std::vector<std::string>{
                              "Usuário sem acesso para criar arquivo de relatório!",
                              "Usuário sem acesso para alterar layout do relatório customizado."}));
    }
    // The folders are made either way.
    EXPECT_TRUE(fs::is_directory(pastaErp + "/ETC/RELATORIOS"));
  }
}

TEST_P(EmissaoRelatorioTest, EmptyDataSetShowsTheMessageAndNoDialog) {
  // Empty data shows the information message and never opens the option dialog. The controls end
  // up enabled, and any dialog made is released.
  report.estado = TEstadoDados::Vazio;
  registro.acoes = {framework::acImprimirPadrao};
  Emitir();
  EXPECT_EQ(registro.mostrado, 0);
  EXPECT_TRUE(report.impressoes.empty());
  EXPECT_EQ(Textos(), std::vector<std::string>{"Não existem dados a serem impressos!"});
  EXPECT_EQ(dialogos.Mostrados()[0].Tipo, TMsgDlgType::mtInformation);
  EXPECT_FALSE(report.controlesDesabilitados);
  EXPECT_EQ(registro.criados, registro.liberados);
  EsperarSpoolVazio();
}

TEST_P(EmissaoRelatorioTest, DisconnectedDataStopsAfterItsMessage) {
  // Desconectado stops before any dialog is created or any controls are disabled.
  report.estado = TEstadoDados::Desconectado;
  Emitir();
  EXPECT_EQ(registro.criados, 0);
  EXPECT_EQ(report.desabilitacoes, 0);
  EXPECT_EQ(Textos(), std::vector<std::string>{"Relatório não conectado ao componente de dados!"});
  EsperarSpoolVazio();
}

TEST_P(EmissaoRelatorioTest, ControlsAlreadyDisabledStayDisabled) {
  // When the controls are already disabled, Emitir neither disables them again nor enables them
  // afterwards.
  report.controlesDesabilitados = true;
  Emitir(0, false);
  EXPECT_EQ(report.desabilitacoes, 0);
  EXPECT_TRUE(report.controlesDesabilitados);
}

TEST_P(EmissaoRelatorioTest, AnUnloadableCustomisedLayoutCountsAsNotCustomised) {
  fs::create_directories(fs::path(Customizado()).parent_path());
  // "lixo" lacks the "<layout>" prefix, so CarregarLayout throws. The file is then treated as
  // though there were no customised layout.
  Gravar(Customizado(), "lixo");
  registro.acoes = {framework::acImprimirCustomizado};
  Emitir();
  EXPECT_TRUE(report.impressoes.empty());
  EXPECT_EQ(Textos(), std::vector<std::string>{"Este relatório não foi customizádo"});
  EXPECT_EQ(report.layout, kPadrao);
}

TEST_P(EmissaoRelatorioTest, AnExistingTextFileNameIsTheLayoutFile) {
  const std::string proprio = raiz + "/proprio.kreport";
  Gravar(proprio, kCustomizado);
  registro.acoes = {framework::acImprimirCustomizado};
  // Unlike the helper, this call passes true, the "text" device, an existing layout file and false
  // as the last argument. The dialog is expected to hide its cancel button and leave the controls
  // alone.
  relatorio->Emitir(report, "VENDAS", 0, true, "text", proprio, false, true, false);
  EXPECT_TRUE(registro.cancelarOculto);
  ASSERT_EQ(report.impressoes.size(), 1U);
  EXPECT_EQ(report.impressoes[0].layout, kCustomizado);
  // The output goes beside the layout it was read from, never over it.
  EXPECT_EQ(report.impressoes[0].configuracao.ArquivoTexto, raiz + "/proprio.txt");
  EXPECT_EQ(Ler(proprio), kCustomizado);
  EXPECT_EQ(report.impressoes[0].configuracao.Dispositivo, "text");
  EXPECT_EQ(report.desabilitacoes, 0);
}

TEST_P(EmissaoRelatorioTest, AnEarlierOutputFileIsNotTakenForTheLayout) {
  const std::string saida = raiz + "/saida.txt";
  Gravar(saida, kCustomizado);
  registro.acoes = {framework::acImprimirCustomizado};
  // The same text in a ".txt" file is not read as a layout, so nothing is preselected and printing
  // the customised layout is refused.
  relatorio->Emitir(report, "VENDAS", 0, false, "text", saida, false, true, false);
  EXPECT_TRUE(registro.selecoes.empty());
  EXPECT_TRUE(report.impressoes.empty());
  EXPECT_EQ(Textos(), std::vector<std::string>{"Este relatório não foi customizádo"});
}

TEST_P(EmissaoRelatorioTest, AFailingPrintStillRestoresTheStandardLayout) {
  // Only Imprimir is overridden, so the failure comes after the customised layout was loaded. This
  // checks that the restoring steps also run on the exception path.
  class TRelatorioQueFalha : public TRelatorioGravado {
   public:
    void Imprimir(const TConfiguracaoImpressao&) override {
      throw std::runtime_error("impressora desligada");
    }
  } falha;
  fs::create_directories(fs::path(Customizado()).parent_path());
  Gravar(Customizado(), kCustomizado);
  TRegistroDialogo outro;
  outro.acoes = {framework::acImprimirCustomizado};
  // Points new dialogs at falha and a local record, so the fixture's registro and report stay
  // untouched.
  relatorio->SetFabricaDialogo([&] { return std::make_unique<TDialogoRoteiro>(outro, falha); });
  // The exception thrown by Imprimir propagates out of Emitir.
  EXPECT_THROW(relatorio->Emitir(falha, "VENDAS", 0), std::runtime_error);
  EXPECT_EQ(falha.layout, kPadrao);
  EXPECT_TRUE(falha.arquivo.empty());
  EXPECT_FALSE(falha.controlesDesabilitados);
  EXPECT_EQ(outro.criados, outro.liberados);
  EsperarSpoolVazio();
}

// Printing without the dialogue: ImprimirDireto sets only its dialogs,
// ImprimirSomenteLayout prints even an empty report, Imprimir refuses one.
TEST_P(EmissaoRelatorioTest, PrintingWithoutTheDialogue) {
  report.estado = TEstadoDados::Vazio;
  report.documento = "Notas";
  // Prints even though the data state is Vazio, with a blank page allowed and the zoom as passed.
  relatorio->ImprimirSomenteLayout(report, framework::TZoomPreview::Percentual);
  ASSERT_EQ(report.impressoes.size(), 1U);
  const TConfiguracaoImpressao& layout = report.impressoes[0].configuracao;
  EXPECT_TRUE(layout.EmBrancoSemDados);
  EXPECT_EQ(layout.Zoom, framework::TZoomPreview::Percentual);
  EXPECT_EQ(layout.ArquivoEmail, "Notas.pdf");
  EXPECT_EQ(layout.TextoPesquisa, "<Pesquisar>");
  EXPECT_TRUE(layout.PreviewUmaPagina);

  // With the same empty state, Imprimir refuses: the count stays at one and the no-data message is
  // shown.
  relatorio->Imprimir(report, false);
  EXPECT_EQ(report.impressoes.size(), 1U);
  EXPECT_EQ(Textos(), std::vector<std::string>{"Não existem dados a serem impressos!"});

  report.estado = TEstadoDados::ComDados;
  // The direct print hides the print dialog, shows the cancel dialog, disallows email and does not
  // print blank without data.
  relatorio->ImprimirDireto(report, false, true);
  ASSERT_EQ(report.impressoes.size(), 2U);
  const TConfiguracaoImpressao& direto = report.impressoes[1].configuracao;
  EXPECT_FALSE(direto.MostrarDialogoImpressao);
  EXPECT_TRUE(direto.MostrarDialogoCancelar);
  EXPECT_FALSE(direto.PermitirEmail);
  EXPECT_FALSE(direto.EmBrancoSemDados);
}

TEST_P(EmissaoRelatorioTest, ValidaImpressaoByDataState) {
  struct Caso {
    TEstadoDados estado;
    bool temDados;
  };
  for (const Caso& caso :
       {Caso{TEstadoDados::SemFonte, true}, Caso{TEstadoDados::ComDados, true},
        Caso{TEstadoDados::Vazio, false}, Caso{TEstadoDados::Desconectado, false}}) {
    report.estado = caso.estado;
    // SemFonte counts as printable. Only Vazio and Desconectado fail the check.
    EXPECT_EQ(TRelatorio::ValidaImpressao(report), caso.temDados) << static_cast<int>(caso.estado);
  }
}

// The only use of the process's instance in this program: its tool objects
// live as long as the process, as the instance does.
TEST(RelatorioInstanciaTest, GetInstanceKeepsTheFirstToolObject) {
  // Static objects, so they outlive the test: the process-wide instance keeps a pointer to the
  // first toolkit it receives.
  static db::Session sessao;
  static framework::TVXFerramentas primeiras(sessao);
  static framework::TVXFerramentas outras(sessao);
  TRelatorio& primeira = TRelatorio::GetInstance(&primeiras);
  // A second call with another toolkit returns the same instance and keeps the first toolkit. A
  // later call with nullptr also returns it unchanged.
  TRelatorio& segunda = TRelatorio::GetInstance(&outras);
  EXPECT_EQ(&primeira, &segunda);
  EXPECT_EQ(&segunda.Ferramentas(), &primeiras);
  EXPECT_EQ(&TRelatorio::GetInstance(nullptr).Ferramentas(), &primeiras);
}

}  // namespace

// The TEST_P cases above run only for the parameter sets instantiated here.
VX_INSTANTIATE_ENGINE_TESTS(EmissaoRelatorioTest);

}  // namespace vx::test
