// vx-ui-gallery: shows each kind of the framework's dialogs, one after the
// other, as the framework's own operations build them, for a look or a
// screenshot. Each dialog is shown without blocking; when it is on screen
// the program writes "vx-screenshot: <name>" to standard output and waits
// for a line on standard input before it goes on (scripts/screens answers
// once it has taken the picture). Without standard input (end of file) it
// goes on at once.
//
//   vx-ui-gallery [--list] [NAME...]

#include "ui/DialogosQt.h"
#include "ui/TextoQt.h"
#include "vxframework/services/VXDialogos.h"
#include "vxframework/services/VXLinguas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using vx::framework::TDialogo;
using vx::framework::TEntradaTexto;
using vx::framework::TModalResult;
using vx::framework::TMsgDlgBtn;
using vx::framework::TMsgDlgType;
using vx::framework::TVXLinguas;

// Waits until the window has been painted on the display.
void AguardarExibicao(QWidget& janela) {
  QElapsedTimer relogio;
  relogio.start();
  while (relogio.elapsed() < 300 || (!janela.isVisible() && relogio.elapsed() < 5000)) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

// Dialogs shown without blocking, one picture each.
class TDialogosGaleria : public vx::ui::TDialogosQt {
 public:
  std::string nome;

  TModalResult Mostrar(const TDialogo& dialogo) override {
    const auto caixa = Montar(dialogo);
    Exibir(*caixa);
    return TModalResult::mrOk;
  }

  std::optional<std::string> PedirTexto(const TEntradaTexto& entrada) override {
    const auto caixa = MontarEntrada(entrada);
    Exibir(*caixa);
    return entrada.ValorPadrao;
  }

 private:
  void Exibir(QWidget& janela) {
    janela.show();
    AguardarExibicao(janela);
    std::cout << "vx-screenshot: " << nome << std::endl;
    std::string linha;
    std::getline(std::cin, linha);
    janela.hide();
    QApplication::processEvents();
  }
};

struct Exemplo {
  std::string nome;
  std::function<void(TVXLinguas&)> mostrar;
};

std::vector<Exemplo> Exemplos() {
  return {
      {"aviso", [](TVXLinguas& l) { l.Atencao("Informe a filial antes de gravar."); }},
      {"erro",
       [](TVXLinguas& l) {
         l.ErroBancoDados(std::string("ORA-00001: restrição exclusiva violada"));
       }},
      {"informacao", [](TVXLinguas& l) { l.Concluido(); }},
      {"pergunta", [](TVXLinguas& l) { l.DesejaGravar(2); }},
      {"botoes",
       [](TVXLinguas& l) {
         l.MessageDlg("Falha ao enviar o documento.\rDeseja tentar de novo?", {},
                      TMsgDlgType::mtWarning,
                      {TMsgDlgBtn::mbAbort, TMsgDlgBtn::mbRetry, TMsgDlgBtn::mbIgnore,
                       TMsgDlgBtn::mbAll, TMsgDlgBtn::mbHelp},
                      TMsgDlgBtn::mbRetry);
       }},
      {"escolher",
       [](TVXLinguas& l) {
         l.Escolher("Há documentos recusados na fila.", {},
                    {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel},
                    {"Reenviar os documentos recusados", "Somente listar", "Voltar"},
                    TMsgDlgBtn::mbNo);
       }},
      {"escolher-opcoes",
       [](TVXLinguas& l) {
         l.Escolher("Filtro", "O filtro salvo foi alterado.", {}, "Salvar", "Descartar");
       }},
      {"entrada", [](TVXLinguas& l) { l.InputBox("Filial", "Código da filial:", "1"); }},
  };
}

}  // namespace

int main(int argc, char** argv) {
  QApplication aplicacao(argc, argv);
  vx::framework::SetTituloAplicacao("vx-ui-gallery");
  vx::framework::SetVersaoExecutavel("1.0.0.0");

  std::vector<std::string> escolhidos;
  for (int i = 1; i < argc; ++i) {
    const std::string argumento = argv[i];
    if (argumento == "--list") {
      for (const auto& exemplo : Exemplos())
        std::cout << exemplo.nome << "\n";
      return 0;
    }
    if (argumento == "--help" || argumento == "-h") {
      std::cout << "usage: vx-ui-gallery [--list] [NAME...]\n";
      return 0;
    }
    escolhidos.push_back(argumento);
  }

  TDialogosGaleria dialogos;
  TVXLinguas linguas(&dialogos);
  int mostrados = 0;
  for (const auto& exemplo : Exemplos()) {
    if (!escolhidos.empty() &&
        std::find(escolhidos.begin(), escolhidos.end(), exemplo.nome) == escolhidos.end()) {
      continue;
    }
    dialogos.nome = exemplo.nome;
    exemplo.mostrar(linguas);
    ++mostrados;
  }
  if (mostrados == 0) {
    std::cerr << "vx-ui-gallery: no such dialog; --list names them\n";
    return 64;
  }
  return 0;
}
