// The report object joined to the report windows: one print dialogue
// through the Qt option dialog, the Qt designer and the Qt preview, each
// seen as the modal window it opens, with the report's text on the preview's
// pages (SQLite and PostgreSQL).

#include "ui/reports/RelatoriosQt.h"

#include "erp-sample/RoutineSchema.h"
#include "framework_reports/EmissaoFixture.h"
#include "framework_reports/LayoutTeste.h"
#include "support/AtendenteModal.h"
#include "support/TestDatabase.h"
#include "ui/TextoQt.h"
#include "vxframework/db/MemTable.h"
#include "vxframework/reports/MotorRelatorio.h"
#include "vxframework/reports/Relatorio.h"
#include "vxframework/reports/RelatorioDeLayout.h"
#include "vxframework/services/VXDialogos.h"
#include "vxframework/services/VXLinguas.h"
#include "vxframework/toolkit/VXFerramentas.h"

#include <QAction>
#include <QLabel>
#include <QRadioButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vx::ui {
namespace {

namespace fs = std::filesystem;
using teste::ClicarBotao;
using teste::TAtendenteModal;

// The column DOC on a portrait A4 page.
std::string Layout() {
  return test::Layout({{QStringLiteral("DOC"), 0.5, 0.2, 5.0}}).toStdString();
}

class RelatoriosQtTest : public test::EmissaoFixture {
 protected:
  void SetUp() override {
    EmissaoFixture::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    ConfigurarRelatorioQt(*relatorio, &janela, &linguas);
  }
  void TearDown() override {
    framework::TRelatorioDeLayout::RegistrarSaidaInterativa({});
    EmissaoFixture::TearDown();
  }

  QWidget janela;
};

TEST_P(RelatoriosQtTest, ThePrintDialogueRunsThroughTheQtWindows) {
  framework::TRelatorioDeLayout report(Layout(), *ferramentas);
  report.SetDados(test::Documentos({4711}));
  report.SetNomeDocumento("Documentos");

  std::vector<QString> abertas;
  QString paginas;
  TAtendenteModal atendente;
  // Edit the customised layout: the designer opens and closes unchanged.
  atendente.Quando([&](QWidget& modal) {
    abertas.push_back(modal.objectName());
    EXPECT_EQ(modal.parentWidget(), &janela);
    modal.findChildren<QRadioButton*>().at(framework::acAlterarLayout)->setChecked(true);
    ClicarBotao(modal, ParaQt(framework::kCaptionConfirmar));
  });
  atendente.Quando([&](QWidget& modal) {
    abertas.push_back(modal.objectName());
    ClicarBotao(modal, QStringLiteral("Fechar"));
  });
  // Then print the standard layout: the preview shows it.
  atendente.Quando([&](QWidget& modal) {
    abertas.push_back(modal.objectName());
    modal.findChildren<QRadioButton*>().at(framework::acImprimirPadrao)->setChecked(true);
    ClicarBotao(modal, ParaQt(framework::kCaptionConfirmar));
  });
  atendente.Quando([&](QWidget& modal) {
    abertas.push_back(modal.objectName());
    if (auto* rotulo = modal.findChild<QLabel*>(QStringLiteral("lblPaginas"))) {
      paginas = rotulo->text();
    }
    modal.findChild<QAction*>(QStringLiteral("acFechar"))->trigger();
  });

  relatorio->Emitir(report, "DOCS", 0, false, "screen", {}, true, true, true);

  EXPECT_EQ(atendente.Atendidos(), 4);
  EXPECT_EQ(abertas, (std::vector<QString>{"frmRelatorio", "frmDesignerRelatorio", "frmRelatorio",
                                           "frmPreviewRelatorio"}));
  EXPECT_TRUE(paginas.contains(QStringLiteral("1 de 1"))) << paginas.toStdString();
  // The designer was opened on the customised layout, which the restore
  // step wrote from the standard one.
  EXPECT_TRUE(fs::exists(ArquivoCustomizado("DOCS")));
  EXPECT_EQ(report.Layout(), Layout());
}

TEST_P(RelatoriosQtTest, WithoutTheWindowsTheScreenIsRefused) {
  framework::TRelatorioDeLayout::RegistrarSaidaInterativa({});
  framework::TRelatorioDeLayout report(Layout(), *ferramentas);
  report.SetDados(test::Documentos({1}));
  EXPECT_THROW(relatorio->Emitir(report, "DOCS", 0, false, "screen", {}, true, false, true),
               framework::ERelatorio);
}

}  // namespace

VX_INSTANTIATE_ENGINE_TESTS(RelatoriosQtTest);

}  // namespace vx::ui
