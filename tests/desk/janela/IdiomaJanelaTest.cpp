// The desk's window in the user's language, on the offscreen platform: a user
// whose ERP language is Mexican Spanish (VXEMPR.IDIOMA) gets every page in
// Spanish from the desk's own term list, with no Portuguese text left and the
// refusals of the shared validators in Spanish too; a Portuguese user gets
// the same refusal in Portuguese. And --help and --version answer without
// any display.

#include "JanelaDesk.h"
#include "JanelaFixture.h"
#include "VersaoDesk.h"
#include "ui/FrmPesquisar.h"
#include "ui/PesquisarEditButton.h"
#include "vxframework/platform/TextFile.h"
#include "vxframework/services/VXDialogos.h"
#include "vxframework/services/VXLinguas.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vx::test {
namespace {

// The desk's term lists in the source tree (this file is tests/desk/janela/).
const std::string kListasDoDesk =
    (std::filesystem::path(__FILE__).parent_path() / "../../../apps/vxatm-desk/linguas")
        .lexically_normal()
        .string();

// The Portuguese and Spanish texts of the desk's term list.
struct TLista {
  std::set<std::string> portugues;  // those whose translation differs
  std::set<std::string> espanhol;
};

TLista LerLista() {
  TLista lista;
  std::string portugues;
  for (const auto& linha : ReadTextFile(kListasDoDesk + "/orvalis-todos.lng").lines) {
    if (linha.rfind("PT-BR=", 0) == 0) {
      portugues = linha.substr(6);
    } else if (linha.rfind("ES-MX=", 0) == 0) {
      const std::string espanhol = linha.substr(6);
      lista.espanhol.insert(espanhol);
      if (espanhol != portugues) {
        lista.portugues.insert(portugues);
      }
    }
  }
  return lista;
}

class DeskIdiomaJanela : public JanelaDeskFixture {
 protected:
  desk::TJanelaDesk& Janela(int matricula) {
    Conceder(matricula, 1);
    Conceder(matricula, 2);
    auto& controlador = Desk(matricula, 0, &dialogos_);
    // As the desk's main does: its own lists when the command line named none.
    UltimoContexto().SetDiretorioListas(kListasDoDesk);
    janela_ = std::make_unique<desk::TJanelaDesk>(controlador, UltimoContexto().Linguas());
    janela_->show();
    QApplication::processEvents();
    return *janela_;
  }

  // Every text the window shows: captions, labels, titles, tabs, grid
  // headers, combo items and placeholders.
  std::vector<std::string> TextosVisiveis() {
    std::vector<QString> textos{janela_->windowTitle()};
    for (auto* w : janela_->findChildren<QLabel*>()) {
      textos.push_back(w->text());
    }
    for (auto* w : janela_->findChildren<QAbstractButton*>()) {
      textos.push_back(w->text());
    }
    for (auto* w : janela_->findChildren<QGroupBox*>()) {
      textos.push_back(w->title());
    }
    for (auto* w : janela_->findChildren<QTabWidget*>()) {
      for (int i = 0; i < w->count(); ++i) {
        textos.push_back(w->tabText(i));
      }
    }
    for (auto* w : janela_->findChildren<QTableView*>()) {
      if (auto* modelo = w->model()) {
        for (int c = 0; c < modelo->columnCount(); ++c) {
          textos.push_back(modelo->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        }
      }
    }
    for (auto* w : janela_->findChildren<QComboBox*>()) {
      for (int i = 0; i < w->count(); ++i) {
        textos.push_back(w->itemText(i));
      }
    }
    for (auto* w : janela_->findChildren<QLineEdit*>()) {
      textos.push_back(w->placeholderText());
    }
    std::vector<std::string> resultado;
    for (const auto& t : textos) {
      if (!t.trimmed().isEmpty()) {
        resultado.push_back(t.toStdString());
      }
    }
    return resultado;
  }

  // The refusal the configuration page shows for an interval typed as text.
  std::string RecusaDoIntervalo() {
    auto* intervalo = janela_->findChild<QLineEdit*>("edIntervalo");
    auto* gravar = janela_->findChild<QPushButton*>("btGravarConfiguracao");
    if (intervalo == nullptr || gravar == nullptr) {
      ADD_FAILURE() << "no interval field or save button";
      return {};
    }
    janela_->findChild<QLineEdit*>("edEndereco")->setText("http://atm.example/ws");
    intervalo->setText("abc");
    const std::size_t antes = dialogos_.Mostrados().size();
    QTest::mouseClick(gravar, Qt::LeftButton);
    if (dialogos_.Mostrados().size() != antes + 1) {
      ADD_FAILURE() << "no message shown";
      return {};
    }
    return dialogos_.Mostrados().back().Texto;
  }
};

TEST_P(DeskIdiomaJanela, AUserOfTheErpInSpanishGetsTheWholeWindowInSpanish) {
  auto& janela = Janela(4);  // IDIOMA 'ES-MX' in the ERP's user table
  EXPECT_EQ(UltimoContexto().Idioma(), "ES-MX");
  auto* paginas = janela.Paginas();
  ASSERT_EQ(paginas->count(), 5);
  const std::vector<QString> abas = {"Configuración", "Sucursales", "Filtro de aseguramiento",
                                     "Bitácora de transacciones", "Cola"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(paginas->tabText(i), abas[static_cast<std::size_t>(i)]);
  }
  EXPECT_EQ(janela.windowTitle(), "Aseguramiento de cargas AT&M - Rutina 5914");
  EXPECT_EQ(janela.findChild<QPushButton*>("btGravarFiltro")->text(), "Guardar");

  const TLista lista = LerLista();
  for (const auto& texto : TextosVisiveis()) {
    // Never an unknown term ("#...#"), never a Portuguese text the list
    // translates.
    EXPECT_FALSE(texto.size() > 1 && texto.front() == '#' && texto.back() == '#') << texto;
    EXPECT_EQ(lista.portugues.count(texto), 0U) << texto;
  }
  // The list lacks nothing the window shows, and nothing is looked up twice
  // (a Spanish text looked up again would be logged as unknown).
  const auto log = spool_ / "termosDesc.txt";
  if (std::filesystem::exists(log)) {
    for (const auto& linha : ReadTextFile(log).lines) {
      EXPECT_NE(linha.rfind("PT-BR=", 0), 0U) << linha;
    }
  }

  EXPECT_EQ(RecusaDoIntervalo(),
            "Valor no válido: El intervalo \"abc\" no es un número entero de minutos de 0 a "
            "999999.");
}

TEST_P(DeskIdiomaJanela, TheBranchSearchDialogSpeaksSpanishToo) {
  Janela(4);
  auto* edit = janela_->findChild<ui::TPesquisarEditButton*>("edFiliais");
  ASSERT_NE(edit, nullptr);
  const TLista lista = LerLista();
  std::vector<std::string> textos;
  const int vistos =
      AtenderPesquisa(*edit->PesquisarSpeedButton(), [&](ui::TfrmPesquisar& dialogo) {
        textos.push_back(dialogo.windowTitle().toStdString());
        for (auto* w : dialogo.findChildren<QLabel*>()) {
          textos.push_back(w->text().toStdString());
        }
        for (auto* w : dialogo.findChildren<QAbstractButton*>()) {
          textos.push_back(w->text().toStdString());
        }
        for (auto* w : dialogo.findChildren<QGroupBox*>()) {
          textos.push_back(w->title().toStdString());
        }
        for (auto* w : dialogo.findChildren<QComboBox*>()) {
          for (int i = 0; i < w->count(); ++i) {
            textos.push_back(w->itemText(i).toStdString());
          }
        }
        for (auto* w : dialogo.findChildren<QTableView*>()) {
          if (auto* modelo = w->model()) {
            for (int c = 0; c < modelo->columnCount(); ++c) {
              textos.push_back(
                  modelo->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
            }
          }
        }
      });
  ASSERT_EQ(vistos, 1);
  EXPECT_NE(std::find(textos.begin(), textos.end(), "Búsqueda de sucursales"), textos.end());
  for (const auto& texto : textos) {
    const std::string sem = QString::fromStdString(texto).remove('&').toStdString();
    EXPECT_FALSE(sem.size() > 1 && sem.front() == '#' && sem.back() == '#') << texto;
    EXPECT_EQ(lista.portugues.count(sem), 0U) << texto;
  }
}

TEST_P(DeskIdiomaJanela, APortugueseUserGetsTheSameRefusalInPortuguese) {
  Janela(kGerente);  // no language in the ERP: Portuguese of Brazil
  EXPECT_EQ(UltimoContexto().Linguas().Idioma(), "PT-BR");
  EXPECT_EQ(janela_->Paginas()->tabText(0), "Configuração");
  EXPECT_EQ(RecusaDoIntervalo(),
            "Valor inválido: O intervalo \"abc\" não é um número inteiro de minutos de 0 a "
            "999999.");
}

VX_INSTANTIATE_ENGINE_TESTS(DeskIdiomaJanela);

// vxatm-desk with no display at all: DISPLAY empty, no QT_QPA_PLATFORM.
struct TSaida {
  int status = -1;
  std::string texto;
};

TSaida SemTela(const std::vector<std::string>& argumentos) {
  const auto arquivo = std::filesystem::path(::testing::TempDir()) /
                       ("vxatm-desk-sem-tela-" + std::to_string(::getpid()) + ".txt");
  ChildCommand comando(VXATM_DESK_EXE, argumentos, {{"DISPLAY", ""}},
                       {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY"});
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  posix_spawn_file_actions_addopen(&acoes, 1, arquivo.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&acoes, 1, 2);
  TSaida saida;
  pid_t pid = -1;
  const int erro =
      posix_spawn(&pid, comando.Program(), &acoes, nullptr, comando.Argv(), comando.Envp());
  posix_spawn_file_actions_destroy(&acoes);
  if (erro != 0) {
    ADD_FAILURE() << "cannot start " << VXATM_DESK_EXE;
    return saida;
  }
  int status = -1;
  if (waitpid(pid, &status, 0) != pid) {
    ADD_FAILURE() << "waitpid";
    return saida;
  }
  saida.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::ifstream entrada(arquivo, std::ios::binary);
  saida.texto.assign(std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>());
  entrada.close();
  std::filesystem::remove(arquivo);
  return saida;
}

TEST(DeskSemTela, HelpAndVersionAnswerWithoutADisplay) {
  struct Caso {
    std::vector<std::string> argumentos;
    std::string comeco;
  };
  const Caso casos[] = {
      {{"--help"}, "usage: vxatm-desk [--matricula N]"},
      {{"-h"}, "usage: vxatm-desk [--matricula N]"},
      {{"--matricula", "4", "--help", "U", "-", "sqlite:/nao/existe.db", ""},
       "usage: vxatm-desk [--matricula N]"},
      {{"--version"}, "vxatm-desk " + desk::VersaoDesk()},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.argumentos.front());
    const TSaida saida = SemTela(caso.argumentos);
    EXPECT_EQ(saida.status, 0) << saida.texto;
    EXPECT_EQ(saida.texto.substr(0, caso.comeco.size()), caso.comeco) << saida.texto;
  }
  // The usage names the language options.
  const TSaida ajuda = SemTela({"--help"});
  EXPECT_NE(ajuda.texto.find("--idioma CODE"), std::string::npos) << ajuda.texto;
  EXPECT_NE(ajuda.texto.find("--listas DIR"), std::string::npos) << ajuda.texto;
  // The version alone, on one line.
  EXPECT_EQ(SemTela({"--version"}).texto, "vxatm-desk " + desk::VersaoDesk() + "\n");
}

}  // namespace
}  // namespace vx::test
