#include "ui/reports/RelatoriosQt.h"

#include "ui/reports/FrmDesignerRelatorio.h"
#include "ui/reports/FrmPreviewRelatorio.h"
#include "ui/reports/FrmRelatorio.h"
#include "vxframework/reports/Relatorio.h"

#include <QPointer>

namespace vx::ui {

void ConfigurarRelatorioQt(framework::TRelatorio& relatorio, QWidget* janela,
                           framework::TVXLinguas* linguas) {
  // The window may close before the process ends: a dialog made later has
  // no parent rather than a dangling one.
  const QPointer<QWidget> pai(janela);
  relatorio.SetFabricaDialogo(
      [pai, linguas] { return CriarDialogoRelatorioQt(pai.data(), linguas); });
  relatorio.SetFabricaDesigner(
      [pai, linguas] { return CriarDesignerRelatorioQt(pai.data(), linguas); });
  TAmbienteSaida ambiente;
  ambiente.Linguas = linguas;
  RegistrarSaidaInterativaQt(ambiente);
}

framework::TRelatorio& IniciarRelatoriosQt(framework::TVXFerramentas& ferramentas, QWidget* janela,
                                           framework::TVXLinguas* linguas) {
  framework::TRelatorio& relatorio = framework::TRelatorio::GetInstance(&ferramentas);
  ConfigurarRelatorioQt(relatorio, janela, linguas);
  return relatorio;
}

}  // namespace vx::ui
