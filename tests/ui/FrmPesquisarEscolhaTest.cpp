// The multi-selection dialog as a choice is edited in it: opened on the
// rows picked before (ticked, and a picked code no search shows kept as a
// ticked row of its own), the grid's drawing of ticked, current and both
// rows, and the incremental search starting on the first data column.

#include "PesquisaUiFixture.h"
#include "support/AtendenteModal.h"
#include "ui/GradePesquisa.h"
#include "ui/TextoQt.h"

#include "vxframework/search/RegrasDialogoPesquisa.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

namespace vx::ui::teste {
namespace {

using framework::TMensagensDialogoPesquisa;

// Each row of the dialog's grid as "code:description:tick".
std::vector<std::string> Linhas(const TfrmPesquisar& dialogo) {
  std::vector<std::string> linhas;
  const QAbstractItemModel* grade = dialogo.dbgLocal->model();
  for (int linha = 0; linha < grade->rowCount(); ++linha) {
    linhas.push_back(
        DeQt(grade->index(linha, 1).data().toString()) + ":" +
        DeQt(grade->index(linha, 2).data().toString()) + ":" +
        (grade->index(linha, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked ? "1" : "0"));
  }
  return linhas;
}

int LinhaDoCodigo(const TfrmPesquisar& dialogo, const QString& codigo) {
  const QAbstractItemModel* grade = dialogo.dbgLocal->model();
  for (int linha = 0; linha < grade->rowCount(); ++linha) {
    if (grade->index(linha, 1).data().toString() == codigo) {
      return linha;
    }
  }
  return -1;
}

void Alternar(TfrmPesquisar& dialogo, const QString& codigo) {
  const int linha = LinhaDoCodigo(dialogo, codigo);
  ASSERT_GE(linha, 0) << DeQt(codigo);
  dialogo.dbgLocal->setCurrentIndex(dialogo.dbgLocal->model()->index(linha, 1));
  QTest::keyClick(dialogo.dbgLocal, Qt::Key_Space);
}

const std::string kMantido(TMensagensDialogoPesquisa::kCodigoMantido);

class EscolhaNoDialogoTest : public PesquisaUiTest {
 protected:
  void SetUp() override {
    PesquisaUiTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    PesquisarFiliais();
    pesquisa->SetMultiSelecao(true);
    pesquisa->SetIndiceDefault(1);  // by name: every branch with an empty value
    // As a field holding "MULTIPLOS" 2,4 leaves it: branch 4 is not in the register.
    pesquisa->SetSelecionados(std::vector<std::string>{"2", "4"}, false);
  }
};

TEST_P(EscolhaNoDialogoTest, OpensOnThePickedRowsAndKeepsTheCodeTheRegisterLost) {
  pesquisa->SetMarcarSelecionados(true);
  pesquisa->SetPesquisarAoAbrir(true);
  TAtendenteModal atendente;
  std::vector<std::string> aoAbrir;
  std::vector<std::string> depoisDeOutraPesquisa;
  atendente.Quando([&](QWidget& modal) {
    auto& dialogo = dynamic_cast<TfrmPesquisar&>(modal);
    aoAbrir = Linhas(dialogo);
    EXPECT_TRUE(dialogo.btnConfirmar->isEnabled());
    // Branch 2 unticked, 10 ticked; then a search for branch 1 alone.
    Alternar(dialogo, QStringLiteral("2"));
    Alternar(dialogo, QStringLiteral("10"));
    dialogo.cbxIndice->setCurrentIndex(0);
    dialogo.edtChave->setText(QStringLiteral("1"));
    dialogo.Pesquisar();
    depoisDeOutraPesquisa = Linhas(dialogo);
    dialogo.ConfirmarEscolha();
  });
  ASSERT_TRUE(pesquisa->Exec({}, {}));
  EXPECT_EQ(aoAbrir, (std::vector<std::string>{"2:Orvalis Distribuidora Campinas:1",
                                               "1:Orvalis Distribuidora Matriz:0",
                                               "10:Orvalis Distribuidora Recife:0",
                                               "99:Todas as filiais:0", "4:" + kMantido + ":1"}));
  EXPECT_EQ(depoisDeOutraPesquisa,
            (std::vector<std::string>{"1:Orvalis Distribuidora Matriz:0", "4:" + kMantido + ":1",
                                      "10:Orvalis Distribuidora Recife:1"}));
  EXPECT_EQ(pesquisa->GetSelecionados(1, ",", false), "4,10");
  EXPECT_EQ(pesquisa->GetSelecionados(2, "|", false), kMantido + "|Orvalis Distribuidora Recife");
  EXPECT_TRUE(Mensagens().empty());
}

TEST_P(EscolhaNoDialogoTest, WithoutTheOptionsItOpensEmptyAndTicksNothing) {
  TAtendenteModal atendente;
  std::vector<std::string> aoAbrir;
  std::vector<std::string> pesquisado;
  atendente.Quando([&](QWidget& modal) {
    auto& dialogo = dynamic_cast<TfrmPesquisar&>(modal);
    aoAbrir = Linhas(dialogo);
    EXPECT_FALSE(dialogo.btnConfirmar->isEnabled());
    dialogo.Pesquisar();
    pesquisado = Linhas(dialogo);
    Alternar(dialogo, QStringLiteral("1"));
    dialogo.ConfirmarEscolha();
  });
  ASSERT_TRUE(pesquisa->Exec({}, {}));
  EXPECT_TRUE(aoAbrir.empty());
  EXPECT_EQ(pesquisado,
            (std::vector<std::string>{
                "2:Orvalis Distribuidora Campinas:0", "1:Orvalis Distribuidora Matriz:0",
                "10:Orvalis Distribuidora Recife:0", "99:Todas as filiais:0"}));
  EXPECT_EQ(pesquisa->GetSelecionados(1, ",", false), "1");
}

// The four states of a row, sampled from the drawn grid: plain, ticked
// (the highlight colours, bold), current (framed) and current and ticked.
TEST_P(EscolhaNoDialogoTest, TickedCurrentAndBothRowsLookDistinct) {
  auto dialogo = Dialogo(true);
  dialogo->resize(700, 400);
  dialogo->show();
  dialogo->cbxIndice->setCurrentIndex(1);
  dialogo->Pesquisar();  // Campinas (2), Matriz (1), Recife (10), Todas (99)
  TGradePesquisa& grade = *dialogo->dbgLocal;
  ASSERT_EQ(grade.model()->rowCount(), 4);
  for (int linha : {1, 3}) {
    grade.setCurrentIndex(grade.model()->index(linha, 1));
    QTest::keyClick(&grade, Qt::Key_Space);
  }
  const auto desenho = [&](int atual) {
    grade.setCurrentIndex(grade.model()->index(atual, 1));
    return grade.viewport()->grab().toImage();
  };
  // A point of the row's description cell past its text, and its top edge.
  const auto fundo = [&](const QImage& imagem, int linha) {
    const QRect celula = grade.visualRect(grade.model()->index(linha, 2));
    return imagem.pixelColor(celula.right() - 6, celula.center().y());
  };
  const auto borda = [&](const QImage& imagem, int linha) {
    const QRect celula = grade.visualRect(grade.model()->index(linha, 2));
    return imagem.pixelColor(celula.right() - 6, celula.top());
  };
  const QImage atualSemMarca = desenho(2);
  const QImage atualMarcada = desenho(3);
  const QColor comum = fundo(atualSemMarca, 0);
  const QColor marcada = fundo(atualSemMarca, 1);
  const QColor atual = fundo(atualSemMarca, 2);
  const QColor ambos = fundo(atualMarcada, 3);
  // The Part's drawing of a ticked row stays.
  EXPECT_EQ(marcada, QApplication::palette().color(QPalette::Active, QPalette::Highlight));
  const std::vector<QColor> cores = {comum, marcada, atual, ambos};
  for (std::size_t a = 0; a < cores.size(); ++a) {
    for (std::size_t b = a + 1; b < cores.size(); ++b) {
      const int distancia = std::abs(cores[a].red() - cores[b].red()) +
                            std::abs(cores[a].green() - cores[b].green()) +
                            std::abs(cores[a].blue() - cores[b].blue());
      EXPECT_GT(distancia, 60) << a << " " << b << ": " << DeQt(cores[a].name()) << " "
                               << DeQt(cores[b].name());
    }
  }
  // Only the current row is framed.
  EXPECT_EQ(borda(atualSemMarca, 2), TDelegadoPesquisa::kCorLinhaAtual);
  EXPECT_EQ(borda(atualMarcada, 3), TDelegadoPesquisa::kCorLinhaAtual);
  EXPECT_NE(borda(atualSemMarca, 1), TDelegadoPesquisa::kCorLinhaAtual);
  EXPECT_NE(borda(atualSemMarca, 0), TDelegadoPesquisa::kCorLinhaAtual);

  // The tick: a dark mark in a white box, on the ticked row's highlight as on
  // a plain row; none in an unticked box.
  const auto contar = [&](const QImage& imagem, int linha, auto&& condicao) {
    const QRect celula = grade.visualRect(grade.model()->index(linha, 0));
    int pontos = 0;
    for (int x = celula.left() + 2; x < celula.right() - 1; ++x) {
      for (int y = celula.top() + 3; y < celula.bottom() - 2; ++y) {
        pontos += condicao(imagem.pixelColor(x, y)) ? 1 : 0;
      }
    }
    return pontos;
  };
  const auto escuro = [](const QColor& cor) { return cor.lightness() < 60; };
  const auto branco = [](const QColor& cor) { return cor.lightness() > 235; };
  for (const auto& [imagem, linha, marcadaAqui] :
       {std::tuple{&atualSemMarca, 0, false}, std::tuple{&atualSemMarca, 1, true},
        std::tuple{&atualSemMarca, 2, false}, std::tuple{&atualMarcada, 3, true}}) {
    SCOPED_TRACE(linha);
    EXPECT_GT(contar(*imagem, linha, branco), 20);
    if (marcadaAqui) {
      EXPECT_GT(contar(*imagem, linha, escuro), 6);
    } else {
      EXPECT_EQ(contar(*imagem, linha, escuro), 0);
    }
  }
}

TEST_P(EscolhaNoDialogoTest, TypingSearchesTheFirstDataColumnNotTheTickColumn) {
  for (const bool multi : {true, false}) {
    SCOPED_TRACE(multi);
    auto dialogo = Dialogo(multi);
    dialogo->show();
    dialogo->cbxIndice->setCurrentIndex(1);
    dialogo->Pesquisar();
    TGradePesquisa& grade = *dialogo->dbgLocal;
    EXPECT_EQ(grade.ColunaBusca(), multi ? 1 : 0);
    grade.setFocus();
    QTest::keyClicks(&grade, QStringLiteral("99"));
    EXPECT_EQ(grade.model()->index(grade.currentIndex().row(), multi ? 1 : 0).data().toString(),
              QStringLiteral("99"));
    // Typing never ticks.
    EXPECT_EQ(dataSet->PossuiSelecao() ? dataSet->TotalSelecionados() : 0u, 0u);
  }
}

}  // namespace

VX_INSTANTIATE_ENGINE_TESTS(EscolhaNoDialogoTest);

}  // namespace vx::ui::teste
