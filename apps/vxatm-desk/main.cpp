// vxatm-desk: the averbação desk, an interactive routine of the ERP.
//
//   vxatm-desk [--matricula N] [--rotina N] [--spool DIR] [--idioma CODE] [--listas DIR]
//              [--captura DIR] [--] USER - SERVER OWNER
//   vxatm-desk --help | --version      (no display needed)
//
// The language is --idioma's, else the one the ERP keeps for the user
// (VXEMPR.IDIOMA); the term lists are read from --listas, else
// $ORVALIS_LISTAS, else the desk's own lists beside the executable
// (linguas/, or ../share/vxatm-desk/linguas/ once installed).
//
// The password: "-" reads VX_DB_PASSWORD, else one line of standard input.
// --relatorio-pdf FILE prints the report of the endorsements of the log
// page's default period (the last days up to today) to a PDF without
// showing a window, and ends.
// --captura DIR writes one PNG per page of the window into DIR and ends
// (screenshots, also under the offscreen platform). --telas shows each page
// in turn and asks for its picture with the line "vx-screenshot: NAME",
// going on once a line comes on standard input (scripts/screens).

#include "ControladorDesk.h"
#include "JanelaDesk.h"
#include "RelatorioAverbacoes.h"
#include "VersaoDesk.h"
#include "ui/DialogosQt.h"
#include "ui/reports/RelatoriosQt.h"
#include "vxframework/reports/Relatorio.h"
#include "vxframework/reports/RelatorioDeLayout.h"
#include "vxframework/services/ContextoRotina.h"
#include "vxframework/services/VXLinguas.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QTabWidget>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kUso =
    "usage: vxatm-desk [--matricula N] [--perfil N] [--rotina N] [--spool DIR] [--idioma CODE] "
    "[--listas DIR] [--captura DIR] [--telas] [--relatorio-pdf FILE] [--] USER - SERVER OWNER\n"
    "       vxatm-desk --help | --version\n"
    "  the password \"-\" is read from VX_DB_PASSWORD, else from standard input;\n"
    "  the routine is 5914 unless --rotina says otherwise;\n"
    "  --idioma CODE shows the desk in that language (PT-BR, ES-MX; default: the user's\n"
    "    language in the ERP), with the term lists of --listas DIR (default: $ORVALIS_LISTAS,\n"
    "    else the desk's own);\n"
    "  --relatorio-pdf FILE prints the endorsements of the last days to FILE and ends.\n";

// What the command line asks before anything else, answered without a
// display (the Qt application is not made yet): --help or --version, before
// a "--".
std::optional<int> PedidoSemJanela(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string argumento = argv[i];
    if (argumento == "--") {
      break;
    }
    if (argumento == "--help" || argumento == "-h") {
      std::cout << kUso;
      return 0;
    }
    if (argumento == "--version") {
      std::cout << "vxatm-desk " << vx::desk::VersaoDesk() << "\n";
      return 0;
    }
  }
  return std::nullopt;
}

// The desk's own term lists: linguas/ beside the executable (the build), or
// ../share/vxatm-desk/linguas/ (an installation); none when neither holds
// the list file.
std::optional<std::string> ListasDoDesk() {
  const QString pasta = QCoreApplication::applicationDirPath();
  for (const QString& candidata : {pasta + QStringLiteral("/linguas"),
                                   pasta + QStringLiteral("/../share/vxatm-desk/linguas")}) {
    if (QFileInfo::exists(candidata + QStringLiteral("/orvalis-todos.lng"))) {
      return QDir::cleanPath(candidata).toStdString();
    }
  }
  return std::nullopt;
}

// Writes every page of the window as DIR/NN-name.png.
int Capturar(vx::desk::TJanelaDesk& janela, const QString& pasta) {
  QDir().mkpath(pasta);
  auto* paginas = janela.Paginas();
  for (int i = 0; i < paginas->count(); ++i) {
    paginas->setCurrentIndex(i);
    QApplication::processEvents();
    const QString nome = QStringLiteral("%1/%2-%3.png")
                             .arg(pasta)
                             .arg(i + 1, 2, 10, QLatin1Char('0'))
                             .arg(paginas->widget(i)->objectName());
    if (!janela.grab().save(nome)) {
      std::cerr << "vxatm-desk: cannot write " << nome.toStdString() << "\n";
      return 1;
    }
    std::cout << nome.toStdString() << "\n";
  }
  return 0;
}

// Each page in turn, pictured by whoever reads our standard output.
int PedirTelas(vx::desk::TJanelaDesk& janela) {
  auto* paginas = janela.Paginas();
  for (int i = 0; i < paginas->count(); ++i) {
    paginas->setCurrentIndex(i);
    for (int vez = 0; vez < 5; ++vez) {
      QApplication::processEvents();
    }
    std::cout << "vx-screenshot: desk-" << (i + 1) << "-"
              << paginas->widget(i)->objectName().toStdString() << std::endl;
    std::string resposta;
    if (!std::getline(std::cin, resposta)) {
      break;
    }
  }
  return 0;
}

// The report of the log page's default period to a PDF, as the desk's
// print action makes it, with the standard layout; the messages it would
// have shown go to standard error.
int ImprimirPdf(vx::desk::TControladorDesk& controlador, const std::string& arquivo,
                const vx::framework::TDialogosRoteiro& mensagens) {
  std::error_code ignorado;
  std::filesystem::remove(arquivo, ignorado);
  try {
    auto& emissao = vx::framework::TRelatorio::GetInstance(&controlador.Ferramentas());
    vx::desk::ImprimirAverbacoes(controlador, emissao, controlador.FiltroLogPadrao(),
                                 std::string(vx::framework::TRelatorioDeLayout::kDispositivoPdf),
                                 arquivo, false);
  } catch (const std::exception& e) {
    std::cerr << "vxatm-desk: " << e.what() << "\n";
    return 1;
  }
  for (const auto& mensagem : mensagens.Mostrados()) {
    std::cerr << "vxatm-desk: " << mensagem.Texto << "\n";
  }
  if (!std::filesystem::exists(arquivo, ignorado)) {
    return 1;
  }
  std::cout << arquivo << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto resposta = PedidoSemJanela(argc, argv)) {
    return *resposta;
  }
  // A PDF needs no display.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--relatorio-pdf") == 0 &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
  }
  QApplication aplicacao(argc, argv);  // takes Qt's own options out of argv
  // The build's version, for AplicativoVersao and the messages' information strip.
  vx::desk::IniciarVersaoDesk();
  QApplication::setApplicationVersion(QString::fromStdString(vx::desk::VersaoDesk()));
  vx::ui::TDialogosQt dialogos;
  vx::framework::TDialogos::SetPadrao(&dialogos);
  // Without a window, the messages are recorded and written out.
  vx::framework::TDialogosRoteiro mensagens;

  // Our own option, taken out before the routine's command line is read.
  std::optional<QString> captura;
  std::optional<std::string> relatorioPdf;
  bool telas = false;
  std::vector<char*> argumentos{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--telas") {
      telas = true;
    } else if (std::string(argv[i]) == "--captura" && i + 1 < argc) {
      captura = QString::fromLocal8Bit(argv[++i]);
    } else if (std::string(argv[i]) == "--relatorio-pdf" && i + 1 < argc) {
      relatorioPdf = argv[++i];
    } else {
      argumentos.push_back(argv[i]);
    }
  }

  std::optional<vx::framework::TContextoRotina> lido;
  try {
    lido.emplace(vx::framework::TContextoRotina::DaLinhaDeComando(
        static_cast<int>(argumentos.size()), argumentos.data()));
    auto& contexto = *lido;
    if (contexto.DiretorioListas().empty()) {
      if (auto pasta = ListasDoDesk()) {
        contexto.SetDiretorioListas(*pasta);
      }
    }
    if (relatorioPdf) {
      contexto.SetDialogos(&mensagens);
    } else {
      contexto.SetDialogos(&dialogos);
    }
    if (!contexto.TemLogin()) {
      std::cerr << kUso;
      return 1;
    }
    contexto.Conectar();
    vx::desk::TControladorDesk controlador(contexto);
    auto& linguas = contexto.Linguas();
    const auto avisos = controlador.Iniciar();
    if (relatorioPdf) {
      for (const auto& aviso : avisos) {
        std::cerr << "vxatm-desk: " << aviso << "\n";
      }
      return ImprimirPdf(controlador, *relatorioPdf, mensagens);
    }
    vx::desk::TJanelaDesk janela(controlador, linguas);
    dialogos.SetPrincipal(&janela);
    // The print dialogue's windows: the option dialog, the designer and the
    // preview.
    vx::ui::IniciarRelatoriosQt(controlador.Ferramentas(), &janela, &linguas);
    if (captura) {
      janela.show();
      return Capturar(janela, *captura);
    }
    if (telas) {
      janela.show();
      return PedirTelas(janela);
    }
    for (const auto& aviso : avisos) {
      linguas.MostrarPronto(vx::framework::TMsgDlgType::mtWarning, aviso);
    }
    janela.show();
    return QApplication::exec();
  } catch (const vx::framework::EArgumentosRotina& e) {
    std::cerr << "vxatm-desk: " << e.what() << "\n" << kUso;
    return 1;
  } catch (const std::exception& e) {
    // The standard error in English, as the operator's tools write it; the
    // user's box in the routine's language.
    std::cerr << "vxatm-desk: " << e.what() << "\n";
    if (!captura && !telas && !relatorioPdf) {
      vx::framework::TVXLinguas local(&dialogos);
      auto& linguas = lido ? lido->Linguas() : local;
      linguas.MostrarPronto(vx::framework::TMsgDlgType::mtError,
                            vx::desk::MensagemDeInicio(e, linguas));
    }
    return 1;
  }
}
