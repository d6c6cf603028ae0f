// The print dialogue on a report the engine prints: the standard and the
// customised layout written to a text file by a real pre-render, the
// dialogue's messages for an empty table, and the devices that need the
// widgets: refused without them, handed the report when registered.

#include "EmissaoFixture.h"
#include "RelatorioTeste.h"

#include "erp-sample/RoutineSchema.h"
#include "support/Arquivos.h"
#include "support/TestDatabase.h"
#include "vxframework/db/MemTable.h"
#include "vxframework/reports/MotorRelatorio.h"
#include "vxframework/reports/Relatorio.h"
#include "vxframework/reports/RelatorioDeLayout.h"
#include "vxframework/services/VXDialogos.h"
#include "vxframework/services/VXLinguas.h"
#include "vxframework/toolkit/VXFerramentas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vx::test {
namespace {

namespace fs = std::filesystem;
using framework::TRelatorio;
using framework::TRelatorioDeLayout;

// Parameterised tests, instantiated by VX_INSTANTIATE_ENGINE_TESTS at the end; each one emits
// through the fixture's relatorio and inspects what was written or shown.
class EmissaoMotorTest : public EmissaoFixture {
 protected:
  void SetUp() override {
    EmissaoFixture::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    // Every option dialog the emission opens reads the shared deque acoes front first, so a test
    // sets acoes before each Emitir; once it is empty the dialog returns acCancelar.
    relatorio->SetFabricaDialogo([this] { return std::make_unique<TDialogoAcoes>(acoes); });
  }

  // The standard layout shows only the DOC field, so its output holds the document numbers and
  // never the word CUSTOMIZADO.
  static std::string Padrao() { return Layout({{QStringLiteral("DOC")}}).toStdString(); }
  // The customised layout adds the constant expression 'CUSTOMIZADO' beside DOC, so finding that
  // word in the output proves the customised layout was printed.
  static std::string Customizado() {
    return Layout({{QStringLiteral("DOC"), 0.5, 0.2, 3.0},
                   {QStringLiteral("='CUSTOMIZADO'"), 5.0, 0.2, 6.0}})
        .toStdString();
  }
  // Refilled per case; a case that shows no dialog leaves its entries unused.
  std::deque<int> acoes;
  TVigiaModal vigia;
};

// When exibeTela is false no option dialog is shown, so the first case prints the standard layout
// even though acoes offers acImprimirCustomizado.
TEST_P(EmissaoMotorTest, TheChosenLayoutIsTheOneWrittenToTheTextFile) {
  struct Caso {
    const char* nome;
    bool exibeTela;
    std::deque<int> acoes;
    bool customizado;
  };
  const std::vector<Caso> casos = {
      {"without the dialog", false, {framework::acImprimirCustomizado}, false},
      {"standard chosen", true, {framework::acImprimirPadrao}, false},
      {"customised chosen", true, {framework::acImprimirCustomizado}, true},
  };
  // The site's layout is written once, before the loop; the inner block closes the stream so the
  // file is complete before any Emitir reads it.
  const std::string layout = ArquivoCustomizado("DOCS");
  fs::create_directories(fs::path(layout).parent_path());
  {
    std::ofstream arquivo(layout);
    arquivo << Customizado();
  }
  const std::string saida = raiz + "/saida.txt";
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // A fresh report per case, so the later checks show that emission never swaps the customised
    // layout into the report itself.
    TRelatorioDeLayout report(Padrao(), *ferramentas);
    report.SetDados(Documentos({100, 200}));
    acoes = caso.acoes;
    std::error_code ignorado;
    // The old output is removed so Ler(saida) reflects only this case; the error_code overload
    // does not throw when the file is absent.
    fs::remove(saida, ignorado);
    relatorio->Emitir(report, "DOCS", 0, false, "text", saida, false, caso.exibeTela, true);
    EXPECT_EQ(report.Layout(), Padrao());
    EXPECT_TRUE(report.ArquivoLayout().empty());
    // Choosing the customised layout must read the site's file without changing it.
    EXPECT_EQ(Ler(layout), Customizado());
    const std::string texto = Ler(saida);
    EXPECT_NE(texto.find("100"), std::string::npos) << texto;
    EXPECT_NE(texto.find("200"), std::string::npos) << texto;
    EXPECT_EQ(texto.find("CUSTOMIZADO") != std::string::npos, caso.customizado) << texto;
  }
  // Any temporary copy made in the spool folder must be gone after every case.
  EXPECT_TRUE(fs::is_empty(spool)) << "a temporary copy was left behind";
  EXPECT_TRUE(vigia.Fechados().isEmpty());
}

// A layout file given as the output name is the customised layout; a file
// device then writes beside it (same name, the device's extension), and the
// site's layout stays as it was, whichever layout is printed.
TEST_P(EmissaoMotorTest, AFileDeviceNeverWritesOverTheLayoutItReadFrom) {
  struct Caso {
    const char* dispositivo;
    const char* extensao;
    std::deque<int> acoes;
    bool exibeTela;
  };
  // The first case shows no dialog and has no actions; the others choose a layout from the dialog.
  const std::vector<Caso> casos = {
      {"pdf", ".pdf", {}, false},
      {"pdf", ".pdf", {framework::acImprimirCustomizado}, true},
      {"text", ".txt", {framework::acImprimirCustomizado}, true},
      {"text", ".txt", {framework::acImprimirPadrao}, true},
  };
  const std::string layout = ArquivoCustomizado("AVERBACOES");
  fs::create_directories(fs::path(layout).parent_path());
  for (const Caso& caso : casos) {
    SCOPED_TRACE(std::string(caso.dispositivo) + (caso.acoes.empty() ? " sem diálogo" : ""));
    {
      // Rewritten with trunc in every case, so a case that overwrote the layout cannot be hidden
      // by the next.
      std::ofstream arquivo(layout, std::ios::trunc);
      arquivo << Customizado();
    }
    // For example, REL1402-AVERBACOES.kreport gives REL1402-AVERBACOES.pdf for the pdf device: the
    // same path with the device's extension.
    const std::string saida = fs::path(layout).replace_extension(caso.extensao).string();
    std::error_code ignorado;
    fs::remove(saida, ignorado);
    TRelatorioDeLayout report(Padrao(), *ferramentas);
    report.SetDados(Documentos({100, 200}));
    acoes = caso.acoes;
    relatorio->Emitir(report, "AVERBACOES", 0, false, caso.dispositivo, layout, false,
                      caso.exibeTela, true);
    EXPECT_EQ(Ler(layout), Customizado()) << "the layout was written over";
    // TextFileName reports the redirected name, not the layout path that was passed in.
    EXPECT_EQ(relatorio->TextFileName(), saida);
    ASSERT_TRUE(fs::exists(saida));
    if (std::string(caso.dispositivo) == "text") {
      EXPECT_NE(Ler(saida).find("200"), std::string::npos);
    } else {
      // rfind("%PDF", 0) returning 0 means the file begins with the PDF signature.
      EXPECT_EQ(Ler(saida).rfind("%PDF", 0), 0U);
    }
  }
  EXPECT_TRUE(vigia.Fechados().isEmpty());
}

// Without the ERP folder's parameter the standard layout still prints (the
// customised layout's path is never needed for it); only an option that
// needs that path fails, saying why.
TEST_P(EmissaoMotorTest, TheStandardLayoutPrintsWithoutTheErpFolder) {
  // The toolkit is rebuilt after the delete, with the spool folder and the fixture's linguas set
  // by hand, so it runs without the ERP folder's parameter.
  Exec("DELETE FROM VXPARAMFILIAL WHERE NOME = 'CON_DIRORVALIS'");
  ferramentas = std::make_unique<framework::TVXFerramentas>(*session);
  ferramentas->SetCodRotina(kRotina);
  ferramentas->SetDiretorioSpool(spool);
  ferramentas->SetVXLinguas(&linguas);
  relatorio = std::make_unique<framework::TRelatorio>(*ferramentas);
  // The factory set in SetUp belonged to the replaced TRelatorio, so it is set again.
  relatorio->SetFabricaDialogo([this] { return std::make_unique<TDialogoAcoes>(acoes); });
  struct Caso {
    const char* nome;
    bool exibeTela;
    std::deque<int> acoes;
    bool imprime;
  };
  // Only choosing the customised layout needs the ERP folder, so only that case expects the
  // emission to fail.
  const std::vector<Caso> casos = {
      {"without the dialog", false, {}, true},
      {"standard chosen", true, {framework::acImprimirPadrao}, true},
      {"customised chosen", true, {framework::acImprimirCustomizado}, false},
  };
  const std::string saida = raiz + "/saida.txt";
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    std::error_code ignorado;
    fs::remove(saida, ignorado);
    TRelatorioDeLayout report(Padrao(), *ferramentas);
    report.SetDados(Documentos({100, 200}));
    acoes = caso.acoes;
    const auto emitir = [&] {
      relatorio->Emitir(report, "DOCS", 0, false, "text", saida, false, caso.exibeTela, true);
    };
    if (caso.imprime) {
      emitir();
      EXPECT_NE(Ler(saida).find("200"), std::string::npos);
    } else {
      // A try block rather than EXPECT_THROW, so the message itself can be compared.
      try {
        emitir();
        ADD_FAILURE() << "the missing parameter was not raised";
      } catch (const std::runtime_error& erro) {
        EXPECT_EQ(std::string(erro.what()), "Parâmetro CON_DIRORVALIS sem a pasta do ERP");
      }
      // A failed emission leaves no partial output file.
      EXPECT_FALSE(fs::exists(saida));
    }
    EXPECT_EQ(report.Layout(), Padrao());
  }
  EXPECT_TRUE(fs::is_empty(spool)) << "a temporary copy was left behind";
}

// exibeTela is false, so no option dialog opens; the only dialog is the message for the empty
// table, and no file is created.
TEST_P(EmissaoMotorTest, AnEmptyTableWritesNothing) {
  TRelatorioDeLayout report(Padrao(), *ferramentas);
  report.SetDados(Documentos({}));
  const std::string saida = raiz + "/vazio.txt";
  relatorio->Emitir(report, "DOCS", 0, false, "text", saida, false, false, true);
  EXPECT_FALSE(fs::exists(saida));
  ASSERT_EQ(dialogos.Mostrados().size(), 1U);
  EXPECT_EQ(dialogos.Mostrados()[0].Texto, "Não existem dados a serem impressos!");
}

TEST_P(EmissaoMotorTest, DevicesThatNeedTheWidgetsAreRefused) {
  TRelatorioDeLayout report(Padrao(), *ferramentas);
  report.SetDados(Documentos({1}));
  // Without a registered interactive output, screen and printer both throw ERelatorio.
  for (const std::string dispositivo : {"screen", "printer"}) {
    EXPECT_THROW(relatorio->Emitir(report, "DOCS", 0, false, dispositivo, {}, false, false, true),
                 framework::ERelatorio)
        << dispositivo;
    // The report's controls must be enabled again after the throw.
    EXPECT_FALSE(report.ControlesDesabilitados());
  }
  EXPECT_TRUE(fs::is_empty(spool)) << "the temporary copy was left behind";
}

// Records what the preview and the printer were asked to show.
struct TSaidaGravada {
  std::string dispositivo;
  std::string texto;
  std::string documento;
  std::string impressora;
  bool dialogo = false;
};

// Records every preview or printer call, pre-rendering the engine's report to text so the test can
// see which layout reached it.
class TSaidaGravadora : public framework::TSaidaInterativa {
 public:
  explicit TSaidaGravadora(std::vector<TSaidaGravada>& saidas) : fSaidas(saidas) {}
  void Visualizar(framework::TMotorRelatorio& motor,
                  const framework::TConfiguracaoImpressao& configuracao,
                  const std::string& nomeDocumento) override {
    // A preview has no printer, so that field stays empty.
    fSaidas.push_back({configuracao.Dispositivo,
                       framework::TMotorRelatorio::Texto(motor.PreRenderizar()),
                       nomeDocumento,
                       {},
                       configuracao.MostrarDialogoImpressao});
  }
  void ImprimirNaImpressora(framework::TMotorRelatorio& motor,
                            const framework::TConfiguracaoImpressao& configuracao,
                            const std::string& impressora,
                            const std::string& nomeDocumento) override {
    fSaidas.push_back({configuracao.Dispositivo,
                       framework::TMotorRelatorio::Texto(motor.PreRenderizar()), nomeDocumento,
                       impressora, configuracao.MostrarDialogoImpressao});
  }

 private:
  std::vector<TSaidaGravada>& fSaidas;
};

TEST_P(EmissaoMotorTest, ThePreviewAndThePrinterGetTheRenderedReport) {
  std::vector<TSaidaGravada> saidas;
  // Registration is global to TRelatorioDeLayout, so it must be undone when the test ends.
  TRelatorioDeLayout::RegistrarSaidaInterativa(
      [&saidas] { return std::make_unique<TSaidaGravadora>(saidas); });
  // The destructor runs even when ASSERT_EQ returns early, leaving later tests, such as the
  // refusal test, with no interactive output.
  struct Desregistrar {
    ~Desregistrar() { TRelatorioDeLayout::RegistrarSaidaInterativa({}); }
  } desregistrar;
  const std::string layout = ArquivoCustomizado("DOCS");
  fs::create_directories(fs::path(layout).parent_path());
  {
    std::ofstream arquivo(layout);
    arquivo << Customizado();
  }
  TRelatorioDeLayout report(Padrao(), *ferramentas);
  report.SetDados(Documentos({7}));
  report.SetNomeDocumento("Documentos");
  // The screen with no dialog prints the standard layout; the printer then opens the dialog, whose
  // only action chooses the customised one.
  relatorio->Emitir(report, "DOCS", 0, false, "screen", {}, false, false, true);
  acoes = {framework::acImprimirCustomizado};
  relatorio->Emitir(report, "DOCS", 0, false, "printer", {}, false, true, true);
  ASSERT_EQ(saidas.size(), 2U);
  EXPECT_EQ(saidas[0].dispositivo, "screen");
  EXPECT_EQ(saidas[0].texto.find("CUSTOMIZADO"), std::string::npos) << saidas[0].texto;
  EXPECT_EQ(saidas[1].dispositivo, "printer");
  EXPECT_NE(saidas[1].texto.find("CUSTOMIZADO"), std::string::npos) << saidas[1].texto;
  // With no output name given, the printer device is handed the printer "Default".
  EXPECT_EQ(saidas[1].impressora, "Default");
  for (const auto& saida : saidas) {
    EXPECT_NE(saida.texto.find("7"), std::string::npos) << saida.texto;
    EXPECT_EQ(saida.documento, "Documentos");
    // Both the standard and the customised print show the print dialog.
    EXPECT_TRUE(saida.dialogo);
  }
  // Neither emission replaced the report's own standard layout.
  EXPECT_EQ(report.Layout(), Padrao());
}

TEST_P(EmissaoMotorTest, ALayoutThatIsNotOneIsRefusedAndTheOldOneKept) {
  TRelatorioDeLayout report(Padrao(), *ferramentas);
  // A document that is not a layout is refused, and the layout loaded before it stays in place.
  EXPECT_THROW(report.CarregarLayout("<nada/>"), framework::ERelatorio);
  EXPECT_EQ(report.Layout(), Padrao());
  // An empty layout cannot build a report at all.
  EXPECT_THROW(TRelatorioDeLayout("", *ferramentas), framework::ERelatorio);
}

}  // namespace

VX_INSTANTIATE_ENGINE_TESTS(EmissaoMotorTest);

}  // namespace vx::test
