/*
 * Exercises TDialogosQt and its TCaixaDialogo boxes: the icon for each message type, how text and
 * button captions are drawn, button, tab and focus order, the information strip at the bottom,
 * placement on the screen, and the modal result from clicks and keys. Montar builds a box without
 * showing it, so most checks read its widgets directly. Tests that go through Mostrar, Escolher,
 * Questionar, PedirTexto or InputBox first register an action on TAtendenteModal, which acts on
 * the modal window while the call blocks, and then read what the action captured.
 */
#include "ui/DialogosQt.h"

#include "support/AtendenteModal.h"
#include "ui/TextoQt.h"
#include "vxframework/services/VXLinguas.h"

#include <QApplication>
#include <QFontInfo>
#include <QFrame>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vx::ui {
namespace {

using framework::TBotaoDialogo;
using framework::TDialogo;
using framework::TModalResult;
using framework::TMsgDlgBtn;
using framework::TMsgDlgType;
using framework::TVXLinguas;
using teste::TAtendenteModal;

// Builds one button description; a button is not the default unless asked.
TBotaoDialogo Botao(TMsgDlgBtn tipo, std::string caption, bool padrao = false) {
  TBotaoDialogo botao;
  botao.Tipo = tipo;
  botao.Caption = std::move(caption);
  botao.Padrao = padrao;
  return botao;
}

// A message box fixes its size when shown; the window system reports the
// new geometry a little later.
void AguardarTamanhoFinal(QWidget& caixa) {
  // Polls for up to 10 s. The box counts as settled once its size equals its maximum size.
  EXPECT_TRUE(QTest::qWaitFor([&] { return caixa.size() == caixa.maximumSize(); }, 10000))
      << "the dialog never reached its size";
}

// A three-button confirmation where only the button matching `padrao` is flagged as default, and
// BotaoPadrao names it too.
TDialogo SimNaoCancelar(TMsgDlgBtn padrao) {
  TDialogo dialogo;
  dialogo.Tipo = TMsgDlgType::mtConfirmation;
  dialogo.Titulo = "Confirmação";
  dialogo.Texto = "Deseja gravar?";
  dialogo.Botoes = {Botao(TMsgDlgBtn::mbYes, "&Sim", padrao == TMsgDlgBtn::mbYes),
                    Botao(TMsgDlgBtn::mbNo, "&Não", padrao == TMsgDlgBtn::mbNo),
                    Botao(TMsgDlgBtn::mbCancel, "&Cancelar", padrao == TMsgDlgBtn::mbCancel)};
  dialogo.BotaoPadrao = padrao;
  return dialogo;
}

struct CasoIcone {
  TMsgDlgType tipo;
  QMessageBox::Icon icone;
};

class IconeDialogoTest : public testing::TestWithParam<CasoIcone> {};

// mtCustom is expected to get no icon at all; the title is passed through unchanged.
TEST_P(IconeDialogoTest, CadaTipoTemSeuIcone) {
  TDialogo dialogo;
  dialogo.Tipo = GetParam().tipo;
  dialogo.Titulo = "Título";
  dialogo.Texto = "Texto";
  TDialogosQt dialogos;
  const auto caixa = dialogos.Montar(dialogo);
  EXPECT_EQ(caixa->icon(), GetParam().icone);
  EXPECT_EQ(caixa->windowTitle(), QStringLiteral("Título"));
}

INSTANTIATE_TEST_SUITE_P(
    Tipos, IconeDialogoTest,
    testing::Values(CasoIcone{TMsgDlgType::mtWarning, QMessageBox::Warning},
                    CasoIcone{TMsgDlgType::mtError, QMessageBox::Critical},
                    CasoIcone{TMsgDlgType::mtInformation, QMessageBox::Information},
                    CasoIcone{TMsgDlgType::mtConfirmation, QMessageBox::Question},
                    CasoIcone{TMsgDlgType::mtCustom, QMessageBox::NoIcon}));

TEST(DialogosQt, TextoQuebraLinhaNoRetornoDeCarroEComoTextoSimples) {
  TDialogo dialogo;
  dialogo.Texto = "Erro ao salvar registros no banco de dados!\rErro: <b>x</b>\r\nfim";
  TDialogosQt dialogos;
  const auto caixa = dialogos.Montar(dialogo);
  // A lone "\r" and a "\r\n" each become one "\n", and "<b>" stays literal because the box uses
  // plain text.
  EXPECT_EQ(caixa->text(),
            QStringLiteral("Erro ao salvar registros no banco de dados!\nErro: <b>x</b>\nfim"));
  EXPECT_EQ(caixa->textFormat(), Qt::PlainText);
}

TEST(DialogosQt, BotoesNaOrdemDeCriacaoComSuasCaptions) {
  TDialogosQt dialogos;
  const auto caixa = dialogos.Montar(SimNaoCancelar(TMsgDlgBtn::mbYes));
  // The box is shown so that the layout gives the buttons their x positions, which must rise in
  // creation order.
  caixa->show();
  const auto& botoes = caixa->Botoes();
  ASSERT_EQ(botoes.size(), 3u);
  EXPECT_EQ(botoes[0]->text(), QStringLiteral("&Sim"));
  EXPECT_EQ(botoes[1]->text(), QStringLiteral("&Não"));
  EXPECT_EQ(botoes[2]->text(), QStringLiteral("&Cancelar"));
  EXPECT_LT(botoes[0]->x(), botoes[1]->x());
  EXPECT_LT(botoes[1]->x(), botoes[2]->x());
  caixa->hide();
}

TEST(DialogosQt, SemBotoesMostraOK) {
  TDialogosQt dialogos;
  // A dialog with no buttons gets a single "OK", which is also the default button.
  const auto caixa = dialogos.Montar(TDialogo{});
  ASSERT_EQ(caixa->Botoes().size(), 1u);
  EXPECT_EQ(caixa->Botoes()[0]->text(), QStringLiteral("OK"));
  EXPECT_EQ(caixa->defaultButton(), caixa->Botoes()[0]);
}

class BotaoPadraoTest : public testing::TestWithParam<TMsgDlgBtn> {};

TEST_P(BotaoPadraoTest, PadraoPrimeiroNaTabulacaoEFocado) {
  const TMsgDlgBtn padrao = GetParam();
  TDialogosQt dialogos;
  const auto caixa = dialogos.Montar(SimNaoCancelar(padrao));
  QPushButton* botaoPadrao = caixa->Botao(padrao);
  ASSERT_NE(botaoPadrao, nullptr);
  EXPECT_EQ(caixa->defaultButton(), botaoPadrao);
  // After the default come the others, in creation order.
  std::vector<QWidget*> esperados{botaoPadrao};
  for (QPushButton* botao : caixa->Botoes()) {
    if (botao != botaoPadrao)
      esperados.push_back(botao);
  }
  // Walks the focus chain from the default button, skipping widgets that are not push buttons.
  // With padrao mbNo the expected stops are "&Não", then "&Sim", then "&Cancelar".
  QWidget* atual = botaoPadrao;
  for (std::size_t i = 1; i < esperados.size(); ++i) {
    do {
      atual = atual->nextInFocusChain();
    } while (!qobject_cast<QPushButton*>(atual));
    EXPECT_EQ(atual, esperados[i]) << "tab stop " << i;
  }
  caixa->show();
  EXPECT_EQ(caixa->focusWidget(), botaoPadrao);
  caixa->hide();
}

INSTANTIATE_TEST_SUITE_P(Botoes, BotaoPadraoTest,
                         testing::Values(TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo,
                                         TMsgDlgBtn::mbCancel));

struct CasoQuebra {
  QString caption;
  QString desenhado;
};

class QuebraCaptionTest : public testing::TestWithParam<CasoQuebra> {};

// Captions of up to 15 visible characters stay on one line, and longer ones are split once at a
// space into two lines. A word with no space stays whole, however long it is.
TEST_P(QuebraCaptionTest, LinhasDeAteQuinzeCaracteres) {
  EXPECT_EQ(QuebrarCaption(GetParam().caption), GetParam().desenhado);
}

INSTANTIATE_TEST_SUITE_P(
    Captions, QuebraCaptionTest,
    testing::Values(CasoQuebra{"&Gravar", "&Gravar"},
                    CasoQuebra{"Quinze letras.x", "Quinze letras.x"},
                    // 15 visible characters: "&" is not counted
                    CasoQuebra{"&Quinze letras.x", "&Quinze letras.x"},
                    CasoQuebra{"Gravar e enviar agora", "Gravar e\nenviar agora"},
                    CasoQuebra{"&Salvar alterações e sair", "&Salvar\nalterações e sair"},
                    CasoQuebra{"Reenviar os documentos recusados",
                               "Reenviar os\ndocumentos recusados"},
                    CasoQuebra{"Desconsiderarestaopcao", "Desconsiderarestaopcao"},
                    CasoQuebra{"Desconsiderarestaopcao x", "Desconsiderarestaopcao\nx"}));

TEST(DialogosQt, EscolherQuebraCaptionsLongasSemIconesDeBordaECentrado) {
  TDialogosQt dialogos;
  TVXLinguas linguas(&dialogos);
  TAtendenteModal atendente;
  // These locals are filled inside the modal action, because Escolher blocks until that action has
  // answered.
  TCaixaDialogo* vista = nullptr;
  std::vector<QString> textos;
  std::vector<int> alturas;
  Qt::WindowFlags bandeiras;
  QPoint centro;
  atendente.Quando([&](QWidget& modal) {
    vista = qobject_cast<TCaixaDialogo*>(&modal);
    ASSERT_NE(vista, nullptr);
    AguardarTamanhoFinal(*vista);
    for (QPushButton* botao : vista->Botoes()) {
      textos.push_back(botao->text());
      alturas.push_back(botao->height());
    }
    bandeiras = vista->windowFlags();
    centro = vista->frameGeometry().center();
    // The button is found by its drawn caption, which includes the added "&".
    teste::ClicarBotao(modal, QStringLiteral("&Não gravar"));
  });
  const TModalResult resposta = linguas.Escolher(
      "Há alterações pendentes.", {}, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel},
      {"Gravar e enviar agora", "Não gravar", "Voltar"}, TMsgDlgBtn::mbNo);
  EXPECT_EQ(resposta, TModalResult::mrNo);
  ASSERT_EQ(textos.size(), 3u);
  EXPECT_EQ(textos[0], QStringLiteral("&Gravar e\nenviar agora"));
  EXPECT_EQ(alturas[0], framework::kAlturaBotaoQuebrado);
  EXPECT_EQ(textos[1], QStringLiteral("&Não gravar"));
  EXPECT_EQ(textos[2], QStringLiteral("&Voltar"));
  EXPECT_NE(alturas[1], framework::kAlturaBotaoQuebrado);
  // A box with a wrapped caption drops the close, minimize and maximize buttons and the system
  // menu, and is centred on the available screen area to within 2 px.
  EXPECT_FALSE(bandeiras.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(bandeiras.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(bandeiras.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(bandeiras.testFlag(Qt::WindowSystemMenuHint));
  const QPoint centroTela = QGuiApplication::primaryScreen()->availableGeometry().center();
  EXPECT_LE((centro - centroTela).manhattanLength(), 2);
}

TEST(DialogosQt, DialogoComumMantemIconesDeBorda) {
  TDialogosQt dialogos;
  const auto caixa = dialogos.Montar(SimNaoCancelar(TMsgDlgBtn::mbYes));
  // An ordinary box does not set CustomizeWindowHint, so it keeps its frame buttons.
  EXPECT_FALSE(caixa->windowFlags().testFlag(Qt::CustomizeWindowHint));
}

TEST(DialogosQt, FaixaDeInformacaoFonteCorDicaEAltura) {
  TDialogo dialogo = SimNaoCancelar(TMsgDlgBtn::mbYes);
  TDialogosQt dialogos;
  const auto semFaixa = dialogos.Montar(dialogo);
  dialogo.FaixaInformacao = "vxatm-desk 1.2.3 /opt/orvalis/";
  const auto comFaixa = dialogos.Montar(dialogo);
  EXPECT_EQ(semFaixa->RotuloFaixa(), nullptr);
  QLabel* rotulo = comFaixa->RotuloFaixa();
  ASSERT_NE(rotulo, nullptr);
  EXPECT_EQ(rotulo->text(), QStringLiteral("vxatm-desk 1.2.3 /opt/orvalis/"));
  EXPECT_EQ(rotulo->toolTip(), rotulo->text());
  EXPECT_EQ(rotulo->font().family(), QStringLiteral("Arial"));
  EXPECT_EQ(rotulo->font().pointSize(), framework::kTamanhoFonteFaixaInformacao);
  // QFontInfo checks the font size actually resolved, not only the size requested.
  EXPECT_EQ(QFontInfo(rotulo->font()).pointSize(), framework::kTamanhoFonteFaixaInformacao);
  EXPECT_EQ(rotulo->palette().color(QPalette::WindowText),
            comFaixa->palette().color(QPalette::Dark));

  semFaixa->show();
  comFaixa->show();
  AguardarTamanhoFinal(*semFaixa);
  AguardarTamanhoFinal(*comFaixa);
  // With the same dialog otherwise, the difference in height between the two boxes is exactly the
  // growth the box reports for the strip.
  EXPECT_EQ(comFaixa->height() - semFaixa->height(), comFaixa->AcrescimoFaixa());
  EXPECT_GE(comFaixa->AcrescimoFaixa(), framework::kAcrescimoFaixaInformacao);
  // At the bottom, across the dialog less the margins, below the buttons;
  // the one-pixel line just above the label.
  EXPECT_EQ(rotulo->x(), framework::kMargemFaixaInformacao);
  EXPECT_EQ(rotulo->width(), comFaixa->width() - 2 * framework::kMargemFaixaInformacao);
  // QRect::bottom() is y + height - 1, so the label reaches the last pixel row of the box.
  EXPECT_EQ(rotulo->geometry().bottom(), comFaixa->height() - 1);
  QFrame* linha = comFaixa->LinhaFaixa();
  ASSERT_NE(linha, nullptr);
  EXPECT_EQ(linha->height(), 1);
  EXPECT_EQ(linha->y(), rotulo->y() - 1);
  EXPECT_EQ(linha->x(), framework::kMargemFaixaInformacao);
  for (QPushButton* botao : comFaixa->Botoes()) {
    // Each button's bottom-left corner is mapped into box coordinates, because buttons may sit
    // inside nested layouts.
    EXPECT_GT(linha->y(), botao->mapTo(comFaixa.get(), botao->rect().bottomLeft()).y());
  }

  // The message box sets its size again on a layout request: the strip stays.
  QEvent pedido(QEvent::LayoutRequest);
  // A LayoutRequest makes the message box set its size again; the checks that follow show that the
  // strip's extra height survives this.
  QApplication::sendEvent(comFaixa.get(), &pedido);
  AguardarTamanhoFinal(*comFaixa);
  EXPECT_EQ(comFaixa->height() - semFaixa->height(), comFaixa->AcrescimoFaixa());
  EXPECT_EQ(rotulo->geometry().bottom(), comFaixa->height() - 1);
  semFaixa->hide();
  comFaixa->hide();
}

// The strip lies below everything else the box draws: at the application's
// usual font and a larger one, with one button, several, and buttons whose
// captions take two lines. The line keeps a gap under the lowest button, the
// label is whole, and the box grows no more than the strip needs.
struct CasoFaixaSobreposta {
  const char* nome;
  int pontosFonte;  // 0: the application's font as it is
  bool captionsLongas;
};

class FaixaSobrepostaTest : public testing::TestWithParam<CasoFaixaSobreposta> {
 protected:
  // The test changes the application-wide font, so it is saved here and restored for the tests
  // that follow.
  void SetUp() override { fonteOriginal_ = QApplication::font(); }
  void TearDown() override { QApplication::setFont(fonteOriginal_); }

  QFont fonteOriginal_;
};

// Returns the y of the widget's last pixel row in box coordinates; rect().bottomLeft().y() is
// height - 1.
int Base(const QWidget& filho, const QWidget& caixa) {
  return filho.mapTo(&caixa, filho.rect().bottomLeft()).y();
}

TEST_P(FaixaSobrepostaTest, FaixaAbaixoDeTodoOConteudoSemCortarORotulo) {
  const CasoFaixaSobreposta& caso = GetParam();
  if (caso.pontosFonte > 0) {
    QFont fonte = QApplication::font();
    fonte.setPointSize(caso.pontosFonte);
    QApplication::setFont(fonte);
  }
  TDialogo dialogo = SimNaoCancelar(TMsgDlgBtn::mbYes);
  if (caso.captionsLongas) {
    dialogo.Botoes[0].Caption = "Reenviar os documentos recusados";
    dialogo.Botoes[1].Caption = "Somente listar os recusados";
    for (auto& botao : dialogo.Botoes) {
      botao.QuebraLinha = true;
      botao.Altura = framework::kAlturaBotaoQuebrado;
    }
  }
  TDialogosQt dialogos;
  const auto semFaixa = dialogos.Montar(dialogo);
  dialogo.FaixaInformacao = "vxatm-desk 1.2.3 /opt/orvalis/bin/";
  const auto caixa = dialogos.Montar(dialogo);
  semFaixa->show();
  caixa->show();
  AguardarTamanhoFinal(*semFaixa);
  AguardarTamanhoFinal(*caixa);

  QFrame* linha = caixa->LinhaFaixa();
  QLabel* rotulo = caixa->RotuloFaixa();
  ASSERT_NE(linha, nullptr);
  ASSERT_NE(rotulo, nullptr);
  int maisBaixo = 0;  // the lowest bottom edge of the buttons, text and icon
  // Only visible direct children of the box count here, and the strip's own line and label are
  // left out.
  for (QWidget* filho : caixa->findChildren<QWidget*>()) {
    if (filho == linha || filho == rotulo || !filho->isVisible() ||
        filho->parentWidget() != caixa.get()) {
      continue;
    }
    maisBaixo = std::max(maisBaixo, Base(*filho, *caixa));
  }
  for (QPushButton* botao : caixa->Botoes()) {
    EXPECT_LT(Base(*botao, *caixa), linha->y()) << DeQt(botao->text());
    // The "- 1" skips the button's own last row, so this is the number of empty rows between the
    // button and the line.
    EXPECT_GE(linha->y() - Base(*botao, *caixa) - 1, TCaixaDialogo::kFolgaFaixaInformacao)
        << DeQt(botao->text());
  }
  EXPECT_LT(maisBaixo, linha->y());
  EXPECT_EQ(rotulo->y(), linha->y() + 1);
  EXPECT_GE(rotulo->height(), rotulo->sizeHint().height());
  EXPECT_EQ(rotulo->geometry().bottom(), caixa->height() - 1);
  // Without the strip the buttons stand where they stood: it only adds room
  // at the bottom, no more than the described growth or what it needs.
  const int acrescimo = caixa->height() - semFaixa->height();
  EXPECT_EQ(acrescimo, caixa->AcrescimoFaixa());
  EXPECT_GE(acrescimo, framework::kAcrescimoFaixaInformacao);
  // The growth is capped at the larger of the fixed strip growth and the line (1 px) plus the
  // label's height hint plus the gap.
  EXPECT_LE(acrescimo,
            std::max(framework::kAcrescimoFaixaInformacao,
                     1 + rotulo->sizeHint().height() + TCaixaDialogo::kFolgaFaixaInformacao));
  for (std::size_t i = 0; i < caixa->Botoes().size(); ++i) {
    // The buttons' bottom edges are the same with and without the strip: the strip only adds room
    // below them.
    EXPECT_EQ(Base(*caixa->Botoes()[i], *caixa), Base(*semFaixa->Botoes()[i], *semFaixa));
  }
  semFaixa->hide();
  caixa->hide();
}

INSTANTIATE_TEST_SUITE_P(Fontes, FaixaSobrepostaTest,
                         testing::Values(CasoFaixaSobreposta{"FontePadrao", 0, false},
                                         CasoFaixaSobreposta{"FontePadraoCaptionsLongas", 0, true},
                                         CasoFaixaSobreposta{"FonteGrande", 16, false},
                                         CasoFaixaSobreposta{"FonteGrandeCaptionsLongas", 16, true},
                                         CasoFaixaSobreposta{"FontePequena", 6, false}),
                         [](const testing::TestParamInfo<CasoFaixaSobreposta>& parametro) {
                           return parametro.param.nome;
                         });

TEST(DialogosQt, PastaLongaNaFaixaNaoAlargaODialogo) {
  TDialogo dialogo = SimNaoCancelar(TMsgDlgBtn::mbYes);
  TDialogosQt dialogos;
  const auto curta = dialogos.Montar(dialogo);
  // A path of 400 characters must not make the box any wider than it is with no strip.
  dialogo.FaixaInformacao = "vxatm-desk 1.0 /" + std::string(400, 'p') + "/";
  const auto longa = dialogos.Montar(dialogo);
  curta->show();
  longa->show();
  AguardarTamanhoFinal(*curta);
  AguardarTamanhoFinal(*longa);
  EXPECT_EQ(longa->width(), curta->width());
  curta->hide();
  longa->hide();
}

struct CasoPosicao {
  const char* nome;
  QRect principal;  // empty: no main form
  framework::TPosicaoDialogo posicao;
  bool centroDoPrincipal;
};

class PosicaoDialogoTest : public testing::TestWithParam<CasoPosicao> {};

TEST_P(PosicaoDialogoTest, CentraEMantemCantoNaTela) {
  const CasoPosicao& caso = GetParam();
  QWidget principal;
  if (!caso.principal.isEmpty()) {
    principal.setGeometry(caso.principal);
    principal.show();
  }
  TDialogosQt dialogos(caso.principal.isEmpty() ? nullptr : &principal);
  TDialogo dialogo = SimNaoCancelar(TMsgDlgBtn::mbYes);
  dialogo.Posicao = caso.posicao;
  const auto caixa = dialogos.Montar(dialogo);
  caixa->show();
  AguardarTamanhoFinal(*caixa);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect onde = caixa->frameGeometry();
  EXPECT_GE(onde.left(), area.left());
  EXPECT_GE(onde.top(), area.top());
  // The target is the main form's frame centre when the case expects centring on it, and the
  // centre of the available screen area otherwise.
  const QPoint alvo = caso.centroDoPrincipal ? principal.frameGeometry().center() : area.center();
  // When centring would push the left edge off the screen, the box is instead held at the edge.
  // With the main form at QRect(0, 0, 40, 30), the target x is about 20, which is less than half
  // the box width, so the left edge must equal area.left().
  if (alvo.x() - onde.width() / 2 >= area.left()) {
    EXPECT_LE(std::abs(onde.center().x() - alvo.x()), 2);
  } else {
    EXPECT_EQ(onde.left(), area.left());
  }
  if (alvo.y() - onde.height() / 2 >= area.top()) {
    EXPECT_LE(std::abs(onde.center().y() - alvo.y()), 2);
  } else {
    // The same rule holds vertically: the top edge is held at area.top().
    EXPECT_EQ(onde.top(), area.top());
  }
  caixa->hide();
}

INSTANTIATE_TEST_SUITE_P(
    Posicoes, PosicaoDialogoTest,
    testing::Values(CasoPosicao{"SobreOPrincipal", QRect(300, 200, 400, 300),
                                framework::TPosicaoDialogo::CentroAplicacao, true},
                    CasoPosicao{"PrincipalNoCantoPuxaParaDentro", QRect(0, 0, 40, 30),
                                framework::TPosicaoDialogo::CentroAplicacao, true},
                    CasoPosicao{"SemPrincipalCentraNaTela", QRect(),
                                framework::TPosicaoDialogo::CentroTela, false},
                    CasoPosicao{"CentroTelaIgnoraPrincipal", QRect(0, 0, 200, 150),
                                framework::TPosicaoDialogo::CentroTela, false}),
    [](const testing::TestParamInfo<CasoPosicao>& caso) { return std::string(caso.param.nome); });

struct CasoResposta {
  const char* nome;
  std::function<void(QWidget&)> acao;
  TModalResult esperado;
};

class RespostaDialogoTest : public testing::TestWithParam<CasoResposta> {};

TEST_P(RespostaDialogoTest, RespondeComOBotaoEscolhido) {
  TDialogosQt dialogos;
  TAtendenteModal atendente;
  // The action runs on the modal window that Mostrar opens.
  atendente.Quando(GetParam().acao);
  EXPECT_EQ(dialogos.Mostrar(SimNaoCancelar(TMsgDlgBtn::mbYes)), GetParam().esperado);
  // Exactly one modal window was handled.
  EXPECT_EQ(atendente.Atendidos(), 1);
}

void Teclar(QWidget& modal, Qt::Key tecla, Qt::KeyboardModifiers modificadores = Qt::NoModifier) {
  // The modal window is made active so that a widget has keyboard focus; the key goes to the box
  // itself when nothing is focused.
  QApplication::setActiveWindow(&modal);
  QWidget* foco = QApplication::focusWidget() ? QApplication::focusWidget() : &modal;
  QTest::keyClick(foco, tecla, modificadores);
}

// Enter presses the default "&Sim", Esc gives Cancel, and Alt+N triggers the "&Não" accelerator.
INSTANTIATE_TEST_SUITE_P(
    Respostas, RespostaDialogoTest,
    testing::Values(CasoResposta{"CliqueSim", [](QWidget& m) { teste::ClicarBotao(m, "&Sim"); },
                                 TModalResult::mrYes},
                    CasoResposta{"CliqueNao", [](QWidget& m) { teste::ClicarBotao(m, "&Não"); },
                                 TModalResult::mrNo},
                    CasoResposta{"CliqueCancelar",
                                 [](QWidget& m) { teste::ClicarBotao(m, "&Cancelar"); },
                                 TModalResult::mrCancel},
                    CasoResposta{"EnterNoPadrao", [](QWidget& m) { Teclar(m, Qt::Key_Return); },
                                 TModalResult::mrYes},
                    CasoResposta{"EscCancela", [](QWidget& m) { Teclar(m, Qt::Key_Escape); },
                                 TModalResult::mrCancel},
                    CasoResposta{"AceleradorAltN",
                                 [](QWidget& m) { Teclar(m, Qt::Key_N, Qt::AltModifier); },
                                 TModalResult::mrNo}),
    [](const testing::TestParamInfo<CasoResposta>& caso) { return std::string(caso.param.nome); });

TEST(DialogosQt, EscSemCancelarRespondeNao) {
  TDialogosQt dialogos;
  TVXLinguas linguas(&dialogos);
  TAtendenteModal atendente;
  atendente.Quando([](QWidget& m) { Teclar(m, Qt::Key_Escape); });
  // Without a Cancel button, Esc on a Questionar dialog answers false.
  EXPECT_FALSE(linguas.Questionar("Deseja fechar?", 1));
}

TEST(DialogosQt, AceleradoresDaLinguagemChegamAosBotoes) {
  TDialogosQt dialogos;
  TVXLinguas linguas(&dialogos);
  TAtendenteModal atendente;
  std::vector<QString> textos;
  QString faixa;
  atendente.Quando([&](QWidget& modal) {
    auto* caixa = qobject_cast<TCaixaDialogo*>(&modal);
    ASSERT_NE(caixa, nullptr);
    for (QPushButton* botao : caixa->Botoes())
      textos.push_back(botao->text());
    ASSERT_NE(caixa->RotuloFaixa(), nullptr);
    faixa = caixa->RotuloFaixa()->text();
    Teclar(modal, Qt::Key_A, Qt::AltModifier);
  });
  const TModalResult resposta = linguas.Escolher(
      "Gravar?", {}, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, {"Sim", "Salvar"}, TMsgDlgBtn::mbYes);
  // "Sim" takes "S" as its accelerator, so "Salvar" gets the next unused letter, "a". Alt+A
  // therefore presses the second button, which is mbNo.
  EXPECT_EQ(textos, (std::vector<QString>{"&Sim", "S&alvar"}));
  EXPECT_EQ(resposta, TModalResult::mrNo);
  // Dialogs opened through TVXLinguas carry the default strip text.
  EXPECT_EQ(faixa, ParaQt(framework::TextoFaixaInformacao()));
}

TEST(DialogosQt, PedirTextoDevolveODigitadoOuNadaAoCancelar) {
  TDialogosQt dialogos;
  // The fields are the title, the label text and the initial text.
  const framework::TEntradaTexto entrada{"Filial", "Código da filial:", "1"};
  const auto caixa = dialogos.MontarEntrada(entrada);
  EXPECT_EQ(caixa->windowTitle(), QStringLiteral("Filial"));
  EXPECT_EQ(caixa->labelText(), QStringLiteral("Código da filial:"));
  EXPECT_EQ(caixa->textValue(), QStringLiteral("1"));
  EXPECT_EQ(caixa->cancelButtonText(), QStringLiteral("Cancelar"));

  TAtendenteModal atendente;
  atendente.Quando([](QWidget& modal) {
    auto* edicao = modal.findChild<QLineEdit*>();
    ASSERT_NE(edicao, nullptr);
    // selectAll makes the typed text replace the initial "1".
    edicao->selectAll();
    QTest::keyClicks(edicao, "Filial ");
    edicao->insert(QStringLiteral("São Paulo"));
    teste::ClicarBotao(modal, "OK");
  });
  // The two actions are used in turn, one for each PedirTexto call: the first returns the edited
  // text, and the second is cancelled and returns nullopt.
  atendente.Clicar("Cancelar");
  EXPECT_EQ(dialogos.PedirTexto(entrada), std::optional<std::string>("Filial São Paulo"));
  EXPECT_EQ(dialogos.PedirTexto(entrada), std::nullopt);

  TVXLinguas linguas(&dialogos);
  atendente.Quando([](QWidget& modal) {
    auto* edicao = modal.findChild<QLineEdit*>();
    ASSERT_NE(edicao, nullptr);
    edicao->setText("  42  ");
    teste::ClicarBotao(modal, "OK");
  });
  // InputBox converts the entered "  42  ", spaces included, into the integer 42.
  EXPECT_EQ(linguas.InputBox("Filial", "Código:", 7), 42);
}

}  // namespace
}  // namespace vx::ui
