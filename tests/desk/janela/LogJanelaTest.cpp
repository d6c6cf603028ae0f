// The log page as the operator reads it, on the offscreen platform after a
// service cycle in which AT&M refused branch 2's documents: kinds in words,
// no stale rows under a refused filter, the raw answer indented with a find
// bar; and how every page looks to a user who may only read it (read-only
// fields on the window's colour, a notice on each such page, number fields as
// wide as their digits).

#include "JanelaDesk.h"
#include "JanelaFixture.h"
#include "RespostaIndentada.h"
#include "VisorResposta.h"
#include "ui/PesquisarEditButton.h"
#include "vxframework/platform/TextFile.h"
#include "vxframework/services/VXDialogos.h"
#include "vxframework/services/VXLinguas.h"

#include <QApplication>
#include <QDateEdit>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextCursor>

#include <algorithm>
#include <array>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vx::test {
namespace {

class DeskLogJanela : public JanelaCicloFixture {
 protected:
  // A log row of an existing transaction, logged today.
  void Registrar(const std::string& numero, const std::string& tipo, int segundos) {
    const DateTime hoje = Desk(kEstagiario).FiltroLogPadrao().fim;
    db::Query q(*session);
    q.SQL().Add(
        "INSERT INTO VXINTEGRACAOATEMLOG (DTLOG, TIPOENVIO, XMLRETORNO, CODERROATEM, "
        "DESCRICAOERROATEM, NUMTRANSVENDA, CODFILIAL) VALUES (:D, :T, '<r/>', '900', 'recusado', "
        ":N, '1')");
    q.ParamByName("D").SetAsDateTime(hoje.AddSeconds(segundos));
    q.ParamByName("T").SetAsString(tipo);
    q.ParamByName("N").SetAsFloat(std::stod(numero));
    q.ExecSQL();
  }

  int LinhaRecusada() {
    auto* modelo = janela_->ModeloLog();
    for (int linha = 0; linha < modelo->rowCount(); ++linha) {
      if (!modelo->Texto(linha, 5).isEmpty()) {
        return linha;
      }
    }
    return -1;
  }

  const framework::TDialogo& UltimoDialogo() { return dialogos_.Mostrados().back(); }

  // Under scripts/screens with VX_DESK_TELAS set (on a display: run with
  // QT_QPA_PLATFORM=xcb), asks for a picture of the window as it stands:
  //   VX_DESK_TELAS=1 scripts/screens OUT -- build/default/tests/test_desk_ui
  //       --gtest_filter='*DeskLogJanela*sqlite'
  void Foto(const char* nome, QWidget* pagina) {
    if (!qEnvironmentVariableIsSet("VX_DESK_TELAS")) {
      return;
    }
    janela_->resize(1100, 720);
    janela_->Paginas()->setCurrentWidget(pagina);
    QTest::qWait(300);
    std::cout << "vx-screenshot: " << nome << std::endl;
    std::string linha;
    std::getline(std::cin, linha);
  }
};

// What the operator reads for each stored kind; a code the service never
// writes shows as it is.
const std::map<std::string, QString> kPalavras = {
    {"AVERBARNFE", QStringLiteral("NF-e")},
    {"AVERBARNFECANCELADA", QStringLiteral("Cancelamento de NF-e")},
    {"AVERBARCTE", QStringLiteral("CT-e")},
    {"AVERBARCTECANCELADO", QStringLiteral("Cancelamento de CT-e")},
    {"OUTRO", QStringLiteral("OUTRO")},
};

TEST_P(DeskLogJanela, KindsShowInWordsWithTheCodeInTheTooltipAndResendUsesTheCode) {
  const std::string numero =
      Text("SELECT MIN(NUMTRANSVENDA) AS V FROM VXINTEGRACAOATEMLOG WHERE CODFILIAL = '1'");
  int segundos = 3600;
  for (const auto& [codigo, palavras] : kPalavras) {
    Registrar(numero, codigo, segundos += 60);
  }
  auto& janela = Janela(Gerente(&dialogos_));
  auto* modelo = janela.ModeloLog();
  ASSERT_EQ(std::to_string(modelo->rowCount()),
            Text("SELECT COUNT(*) AS V FROM VXINTEGRACAOATEMLOG"));
  std::set<std::string> vistos;
  for (int linha = 0; linha < modelo->rowCount(); ++linha) {
    const std::string codigo = modelo->Armazenado(linha, 4).toStdString();
    ASSERT_TRUE(kPalavras.contains(codigo)) << codigo;
    vistos.insert(codigo);
    const QModelIndex celula = modelo->index(linha, 4);
    EXPECT_EQ(modelo->data(celula).toString(), kPalavras.at(codigo)) << codigo;
    const QString dica = modelo->data(celula, Qt::ToolTipRole).toString();
    EXPECT_TRUE(dica.contains(QString::fromStdString(codigo))) << dica.toStdString();
    EXPECT_TRUE(dica.startsWith(kPalavras.at(codigo))) << dica.toStdString();
  }
  EXPECT_EQ(vistos.size(), kPalavras.size());
  Foto("log-tipos", Achar<QWidget>("PaginaLog"));

  // Resending a refused cancellation of a CT-e queues the stored code, and
  // the message names the kind in words with its code.
  int linha = -1;
  for (int i = 0; i < modelo->rowCount(); ++i) {
    if (modelo->Armazenado(i, 4) == "AVERBARCTECANCELADO") {
      linha = i;
    }
  }
  ASSERT_GE(linha, 0);
  Achar<QTableView>("gradeLog")->selectRow(linha);
  Clicar("btReenviar");
  ASSERT_FALSE(dialogos_.Mostrados().empty());
  EXPECT_EQ(UltimoDialogo().Tipo, framework::TMsgDlgType::mtInformation) << UltimoDialogo().Texto;
  EXPECT_NE(UltimoDialogo().Texto.find("como Cancelamento de CT-e (AVERBARCTECANCELADO)"),
            std::string::npos)
      << UltimoDialogo().Texto;
  EXPECT_EQ(Text("SELECT TIPOENVIO AS V FROM VXINTEGRACAOATEMFILA WHERE NUMTRANSVENDA = " + numero),
            "AVERBARCTECANCELADO");
  // The queue page shows it in words too.
  auto* fila = janela.ModeloFila();
  ASSERT_EQ(fila->rowCount(), 1);
  EXPECT_EQ(fila->Texto(0, 2), QStringLiteral("Cancelamento de CT-e"));
  EXPECT_EQ(fila->Armazenado(0, 2), QStringLiteral("AVERBARCTECANCELADO"));
}

// In another language the kinds' words, the find bar and the grid's line
// come out translated, each once; the codes stay as stored.
TEST_P(DeskLogJanela, TheLogPageSpeaksTheRoutinesLanguage) {
  const std::vector<std::pair<std::string, std::string>> termos = {
      {"NF-e", "NF-e (factura)"},
      {"CT-e", "CT-e (transporte)"},
      {"Cancelamento de CT-e", "Anulación de CT-e"},
      {"Localizar:", "Buscar:"},
      {"Próximo", "Siguiente"},
      {"Texto não encontrado.", "Texto no encontrado."},
      {"%1 linhas.", "%1 filas."},
      {"Filtro recusado: nenhuma linha mostrada. Corrija o filtro e pesquise de novo.",
       "Filtro rechazado: ninguna fila mostrada."},
  };
  std::vector<std::string> linhas;
  for (const auto& [portugues, espanhol] : termos) {
    linhas.push_back("?=" + framework::GereTermoPesquisa(portugues));
    linhas.push_back("PT-BR=" + portugues);
    linhas.push_back("ES-MX=" + espanhol);
  }
  const auto pasta = folder_.Path() / "linguas-log";
  std::filesystem::create_directories(pasta);
  WriteTextFile(pasta / "orvalis-todos.lng", linhas, TextEncoding::Utf8Bom);
  const std::string numero =
      Text("SELECT MIN(NUMTRANSVENDA) AS V FROM VXINTEGRACAOATEMLOG WHERE CODFILIAL = '1'");
  Registrar(numero, "AVERBARCTECANCELADO", 3600);
  auto& controlador = Gerente(&dialogos_);
  auto& linguas = UltimoContexto().Linguas();
  linguas.SetDiretorioListas(pasta.string());
  linguas.SetIdioma("ES-MX");
  auto& janela = Janela(controlador);

  auto* modelo = janela.ModeloLog();
  std::map<QString, QString> vistos;  // stored code -> shown
  for (int linha = 0; linha < modelo->rowCount(); ++linha) {
    vistos[modelo->Armazenado(linha, 4)] = modelo->Texto(linha, 4);
    if (modelo->Armazenado(linha, 4) == "AVERBARCTECANCELADO") {
      EXPECT_EQ(modelo->data(modelo->index(linha, 4), Qt::ToolTipRole).toString(),
                QString::fromUtf8("Anulación de CT-e (AVERBARCTECANCELADO)"));
    }
  }
  EXPECT_EQ(vistos[QStringLiteral("AVERBARNFE")], QStringLiteral("NF-e (factura)"));
  EXPECT_EQ(vistos[QStringLiteral("AVERBARCTE")], QStringLiteral("CT-e (transporte)"));
  EXPECT_EQ(vistos[QStringLiteral("AVERBARCTECANCELADO")], QString::fromUtf8("Anulación de CT-e"));
  EXPECT_EQ(Achar<QLabel>("lbSituacaoLog")->text(),
            QStringLiteral("%1 filas.").arg(modelo->rowCount()));
  EXPECT_EQ(Achar<QPushButton>("btProximoResposta")->text(), QStringLiteral("Siguiente"));
  std::vector<QString> rotulos;
  for (auto* rotulo : janela_->findChildren<QLabel*>()) {
    rotulos.push_back(rotulo->text());
  }
  EXPECT_NE(std::find(rotulos.begin(), rotulos.end(), QStringLiteral("Buscar:")), rotulos.end());

  Achar<QTableView>("gradeLog")->selectRow(0);
  Achar<QLineEdit>("edLocalizarResposta")->setText(QStringLiteral("nada assim"));
  Clicar("btProximoResposta");
  EXPECT_EQ(Achar<QLabel>("lbLocalizarResposta")->text(), QStringLiteral("Texto no encontrado."));

  auto* inicio = Achar<QDateEdit>("dtInicio");
  inicio->setDate(Achar<QDateEdit>("dtFim")->date().addDays(1));
  Clicar("btPesquisarLog");
  EXPECT_EQ(Achar<QLabel>("lbSituacaoLog")->text(),
            QStringLiteral("Filtro rechazado: ninguna fila mostrada."));
}

TEST_P(DeskLogJanela, ARefusedFilterLeavesNoStaleRows) {
  auto& janela = Janela(Gerente(&dialogos_));
  auto* modelo = janela.ModeloLog();
  auto* situacao = Achar<QLabel>("lbSituacaoLog");
  ASSERT_GT(modelo->rowCount(), 0);
  EXPECT_EQ(situacao->text(), QStringLiteral("%1 linhas.").arg(modelo->rowCount()));
  const int todas = modelo->rowCount();
  const int recusada = LinhaRecusada();
  ASSERT_GE(recusada, 0);
  Achar<QTableView>("gradeLog")->selectRow(recusada);
  ASSERT_FALSE(Achar<QPlainTextEdit>("mmResposta")->toPlainText().isEmpty());

  // A period that ends before it starts is refused: the warning, and no row
  // of the earlier search is left on screen, nor its answer.
  auto* inicio = Achar<QDateEdit>("dtInicio");
  auto* fim = Achar<QDateEdit>("dtFim");
  const QDate inicioBom = inicio->date();
  inicio->setDate(fim->date().addDays(1));
  Clicar("btPesquisarLog");
  ASSERT_EQ(dialogos_.Mostrados().size(), 1U);
  EXPECT_EQ(UltimoDialogo().Tipo, framework::TMsgDlgType::mtWarning);
  EXPECT_EQ(modelo->rowCount(), 0);
  EXPECT_EQ(modelo->Tabela(), nullptr);
  EXPECT_TRUE(situacao->text().startsWith(QStringLiteral("Filtro recusado")))
      << situacao->text().toStdString();
  EXPECT_TRUE(Achar<QPlainTextEdit>("mmResposta")->toPlainText().isEmpty());
  Foto("log-filtro-recusado", Achar<QWidget>("PaginaLog"));
  // Nothing to resend from a grid that holds nothing.
  Clicar("btReenviar");
  EXPECT_EQ(UltimoDialogo().Tipo, framework::TMsgDlgType::mtWarning);
  EXPECT_EQ(QueueSize(), 0);

  // Corrected, the rows come back and the label counts them.
  inicio->setDate(inicioBom);
  Clicar("btPesquisarLog");
  EXPECT_EQ(modelo->rowCount(), todas);
  EXPECT_EQ(situacao->text(), QStringLiteral("%1 linhas.").arg(todas));
}

// Positions of `procurado` in `texto`, any letter case.
std::vector<int> Ocorrencias(const QString& texto, const QString& procurado) {
  std::vector<int> posicoes;
  for (int i = texto.indexOf(procurado, 0, Qt::CaseInsensitive); i >= 0;
       i = texto.indexOf(procurado, i + 1, Qt::CaseInsensitive)) {
    posicoes.push_back(i);
  }
  return posicoes;
}

TEST_P(DeskLogJanela, TheAnswerIsIndentedAndTheOperatorFindsTextInIt) {
  Janela(Gerente(&dialogos_));
  const int recusada = LinhaRecusada();
  ASSERT_GE(recusada, 0);
  const std::string numero = janela_->ModeloLog()->Armazenado(recusada, 2).toStdString();
  Achar<QTableView>("gradeLog")->selectRow(recusada);
  auto* texto = Achar<QPlainTextEdit>("mmResposta");
  ASSERT_NE(texto, nullptr);
  const QString mostrado = texto->toPlainText();
  const std::string armazenado =
      Text("SELECT XMLRETORNO AS V FROM VXINTEGRACAOATEMLOG WHERE NUMTRANSVENDA = " + numero);
  // One element a line, indented by depth: the refusal's <Erros> sits deeper
  // than the envelope, alone on its line.
  const QStringList linhas = mostrado.split('\n');
  ASSERT_GT(linhas.size(), 5) << mostrado.toStdString();
  int profundidadeErros = -1;
  for (const QString& linha : linhas) {
    if (linha.trimmed() == QStringLiteral("<Erros>")) {
      profundidadeErros = static_cast<int>(linha.indexOf('<'));
    }
  }
  EXPECT_GT(profundidadeErros, 0) << mostrado.toStdString();
  EXPECT_FALSE(linhas.front().startsWith(' '));
  // The stored answer, indented (what the indentation keeps of the document
  // is shown where it is made).
  EXPECT_EQ(mostrado.toStdString(), desk::IndentarXml(armazenado));

  // Find: Ctrl+F in the answer goes to the find field; Enter walks the
  // occurrences in order, any letter case, and comes round again.
  janela_->Paginas()->setCurrentWidget(Achar<QWidget>("PaginaLog"));
  janela_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(janela_.get()));
  texto->setFocus();
  QTest::keyClick(texto, Qt::Key_F, Qt::ControlModifier);
  auto* localizar = Achar<QLineEdit>("edLocalizarResposta");
  ASSERT_NE(localizar, nullptr);
  EXPECT_TRUE(localizar->hasFocus());
  QTest::keyClicks(localizar, "erro");
  const std::vector<int> posicoes = Ocorrencias(mostrado, QStringLiteral("erro"));
  ASSERT_GE(posicoes.size(), 2U) << mostrado.toStdString();
  for (std::size_t volta = 0; volta < posicoes.size() + 1; ++volta) {
    QTest::keyClick(localizar, Qt::Key_Return);
    const QTextCursor cursor = texto->textCursor();
    EXPECT_EQ(cursor.selectionStart(), posicoes[volta % posicoes.size()]) << volta;
    EXPECT_EQ(cursor.selectedText().toLower(), QStringLiteral("erro"));
  }
  // Round at the first again: Enter to the second, Shift+Enter back to the
  // first, "Anterior" from the first round to the last, "Próximo" from the
  // last round to the first; F3 and Shift+F3 in the answer as Enter and
  // Shift+Enter.
  QTest::keyClick(localizar, Qt::Key_Return);
  EXPECT_EQ(texto->textCursor().selectionStart(), posicoes[1]);
  QTest::keyClick(localizar, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(texto->textCursor().selectionStart(), posicoes[0]);
  Clicar("btAnteriorResposta");
  EXPECT_EQ(texto->textCursor().selectionStart(), posicoes.back());
  Clicar("btProximoResposta");
  EXPECT_EQ(texto->textCursor().selectionStart(), posicoes[0]);
  texto->setFocus();
  QTest::keyClick(texto, Qt::Key_F3);
  EXPECT_EQ(texto->textCursor().selectionStart(), posicoes[1]);
  QTest::keyClick(texto, Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_EQ(texto->textCursor().selectionStart(), posicoes[0]);
  EXPECT_TRUE(Achar<QLabel>("lbLocalizarResposta")->text().isEmpty());

  Foto("log-resposta", Achar<QWidget>("PaginaLog"));

  // A text that is not there: said beside the field, the selection kept.
  localizar->setText(QStringLiteral("não está na resposta"));
  QTest::keyClick(localizar, Qt::Key_Return);
  EXPECT_EQ(Achar<QLabel>("lbLocalizarResposta")->text(), QStringLiteral("Texto não encontrado."));
  EXPECT_EQ(texto->textCursor().selectionStart(), posicoes[0]);
  // The view stays read-only.
  EXPECT_TRUE(texto->isReadOnly());
}

TEST_P(DeskLogJanela, ReadOnlyFieldsLookReadOnlyAndEveryReadOnlyPageSaysSo) {
  struct Caso {
    const char* nome;
    bool gerente;
  };
  for (const Caso caso : {Caso{"estagiário", false}, Caso{"gerente", true}}) {
    SCOPED_TRACE(caso.nome);
    Janela(caso.gerente ? Gerente(&dialogos_) : Desk(kEstagiario, 0, &dialogos_));
    for (const char* nome : {"edEndereco", "edUsuario", "edSenha", "edIntervalo", "edNotaInicial",
                             "edNotaFinal", "edCarInicial", "edCarFinal", "edTransacao"}) {
      auto* edit = Achar<QLineEdit>(nome);
      ASSERT_NE(edit, nullptr);
      const QPalette& cores = edit->palette();
      EXPECT_EQ(edit->isReadOnly(), !caso.gerente) << nome;
      if (caso.gerente) {
        EXPECT_NE(cores.color(QPalette::Base), cores.color(QPalette::Window)) << nome;
      } else {
        EXPECT_EQ(cores.color(QPalette::Base), cores.color(QPalette::Window)) << nome;
      }
    }
    if (!caso.gerente) {
      Foto("configuracao-somente-leitura", Achar<QWidget>("PaginaConfiguracao"));
      Foto("filtro-somente-leitura", Achar<QWidget>("PaginaFiltro"));
      Foto("filiais-somente-leitura", Achar<QWidget>("PaginaFiliais"));
      Foto("log-somente-consulta", Achar<QWidget>("PaginaLog"));
    }
    // The filter's code fields, the code and its description alike.
    for (const char* nome : {"edFiliais", "edVeiculos", "edCfops"}) {
      auto* codigo = Achar<ui::TPesquisarEditButton>(nome);
      ASSERT_NE(codigo, nullptr) << nome;
      const std::array<const QWidget*, 2> partes{codigo, codigo->PesquisarEdit()};
      for (const QWidget* parte : partes) {
        const QPalette& cores = parte->palette();
        EXPECT_EQ(cores.color(QPalette::Base) == cores.color(QPalette::Window), !caso.gerente)
            << nome << " " << parte->objectName().toStdString();
      }
    }
    auto* grade = Achar<QTableWidget>("gradeFiliais");
    EXPECT_EQ(grade->viewport()->palette().color(QPalette::Base) ==
                  grade->palette().color(QPalette::Window),
              !caso.gerente);
    // The answer view is never edited: it always looks so.
    auto* resposta = Achar<QPlainTextEdit>("mmResposta");
    EXPECT_EQ(resposta->palette().color(QPalette::Base),
              resposta->palette().color(QPalette::Window));
    // Each page the user may not change says so, and names the permission.
    for (const auto& [aviso, pagina] : std::vector<std::pair<const char*, const char*>>{
             {"lbSomenteLeitura", "PaginaConfiguracao"},
             {"lbSomenteLeituraFiliais", "PaginaFiliais"},
             {"lbSomenteLeituraFiltro", "PaginaFiltro"},
             {"lbSomenteLeituraLog", "PaginaLog"}}) {
      auto* rotulo = janela_->findChild<QLabel*>(aviso);
      if (caso.gerente) {
        EXPECT_EQ(rotulo, nullptr) << aviso;
        continue;
      }
      ASSERT_NE(rotulo, nullptr) << aviso;
      EXPECT_TRUE(janela_->findChild<QWidget*>(pagina)->isAncestorOf(rotulo)) << aviso;
      EXPECT_TRUE(rotulo->text().contains(QStringLiteral("permissão"))) << aviso;
    }
    janela_.reset();
  }
  EXPECT_TRUE(dialogos_.Mostrados().empty());
}

TEST_P(DeskLogJanela, NumberFieldsAreAsWideAsTheirDigits) {
  Janela(Gerente(&dialogos_));
  janela_->resize(1400, 800);
  struct Caso {
    const char* nome;
    int digitos;
  };
  for (const Caso caso :
       {Caso{"edIntervalo", 6}, Caso{"edNotaInicial", 10}, Caso{"edNotaFinal", 10},
        Caso{"edCarInicial", 10}, Caso{"edCarFinal", 10}, Caso{"edTransacao", 10}}) {
    SCOPED_TRACE(caso.nome);
    auto* edit = Achar<QLineEdit>(caso.nome);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->maxLength(), caso.digitos);
    const QFontMetrics medida(edit->font());
    const int digitos = medida.horizontalAdvance(QString(caso.digitos, QChar('8')));
    // The widest number fits in the text area, and the field is not much
    // wider than that: no whole-row stretch.
    EXPECT_GE(edit->width(), digitos + 4) << edit->width();
    EXPECT_LE(edit->width(), digitos + 4 * medida.horizontalAdvance(QChar('0')) + 24)
        << edit->width();
    EXPECT_EQ(edit->minimumWidth(), edit->maximumWidth());
  }
  // Typed, the widest number of its digits is whole and shows from the start.
  auto* nota = Achar<QLineEdit>("edNotaInicial");
  nota->clear();
  QTest::keyClicks(nota, "99999999999");
  EXPECT_EQ(nota->text(), QStringLiteral("9999999999"));
  EXPECT_LT(Achar<QLineEdit>("edIntervalo")->width(), nota->width());
}

}  // namespace

VX_INSTANTIATE_ENGINE_TESTS(DeskLogJanela);

}  // namespace vx::test
