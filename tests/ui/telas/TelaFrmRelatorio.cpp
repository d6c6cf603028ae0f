// vx-frmrelatorio-tela: the print dialogue's option dialog, shown without a
// modal loop with "Imprimir relatório customizado" checked (as when the site
// has a customised layout), for a look at how it is drawn:
//
//   vx-frmrelatorio-tela [OUT.png]
//
// With OUT.png the dialog is pictured once it has settled and the program
// ends; without it the dialog stays until one of its buttons closes it.

#include "ui/reports/FrmRelatorio.h"
#include "vxframework/reports/Relatorio.h"

#include <QApplication>
#include <QPixmap>
#include <QTest>

#include <iostream>

int main(int argc, char** argv) {
  QApplication aplicacao(argc, argv);
  vx::ui::TfrmRelatorio dialogo;
  dialogo.SelecionarOpcao(vx::framework::acImprimirCustomizado);
  dialogo.show();
  if (argc < 2) {
    QObject::connect(&dialogo, &QDialog::finished, &aplicacao, &QApplication::quit);
    return aplicacao.exec();
  }
  if (!QTest::qWaitForWindowExposed(&dialogo)) {
    std::cerr << "vx-frmrelatorio-tela: the dialog was never shown\n";
    return 1;
  }
  QTest::qWait(200);
  if (!dialogo.grab().save(QString::fromLocal8Bit(argv[1]))) {
    std::cerr << "vx-frmrelatorio-tela: could not write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
