#pragma once

// The framework's report object joined to the report windows: its print
// dialogue shows the Qt option dialog and opens the Qt designer over the
// routine's window, and every report of the process previews and prints
// through the Qt preview and the system's print dialog. A routine with
// windows calls this once, when its main window exists.

#include <QWidget>

namespace vx::framework {
class TRelatorio;
class TVXFerramentas;
class TVXLinguas;
}  // namespace vx::framework

namespace vx::ui {

// The framework's report instance (TRelatorio::GetInstance with
// `ferramentas` on the first call), with the option dialog and designer
// made over `janela` and translated by `linguas` (not owned; both outlive
// the reports), and the preview and printer registered.
framework::TRelatorio& IniciarRelatoriosQt(framework::TVXFerramentas& ferramentas, QWidget* janela,
                                           framework::TVXLinguas* linguas);

// Joins `relatorio` to the windows as above (an instance of the routine's
// own, as tests use).
void ConfigurarRelatorioQt(framework::TRelatorio& relatorio, QWidget* janela,
                           framework::TVXLinguas* linguas);

}  // namespace vx::ui
