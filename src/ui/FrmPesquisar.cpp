/*
 * A search dialog in Qt that a TPesquisar owner drives: RegistrarComoPadrao installs a factory
 * that builds it, the owner fills it through Preparar, and Execute shows it modally and returns
 * the choice. The grid shows the dataset's rows in place: a TModeloMemTable borrows the table, a
 * TFiltroColunas proxy filters it, and TGradePesquisa shows the proxy, so grid rows are mapped
 * back through mapToSource before they touch the dataset. The key editor is one of four stacked
 * editors chosen by the index's field type, and FComponenteChave points to the one in use. Most
 * user actions run through Proteger.
 */
#include "ui/FrmPesquisar.h"

#include "ui/FormularioQt.h"
#include "ui/GradePesquisa.h"
#include "ui/GuardaQt.h"
#include "ui/ImpressaoGrade.h"
#include "ui/ModeloMemTable.h"
#include "ui/TextoQt.h"
#include "vxframework/search/DataSetPesquisa.h"
#include "vxframework/search/Pesquisar.h"
#include "vxframework/services/VXLinguas.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <stdexcept>
#include <utility>
#include <vector>

namespace vx::ui {

namespace {

using framework::TEditorChave;
using framework::TMensagensDialogoPesquisa;

// The hourglass while a piece of work runs; restored on every path.
class TCursorEspera {
 public:
  // Qt stacks override cursors, so each guard pops exactly the cursor it pushed, even on an early
  // return or an exception.
  TCursorEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TCursorEspera() { QApplication::restoreOverrideCursor(); }
  TCursorEspera(const TCursorEspera&) = delete;
  TCursorEspera& operator=(const TCursorEspera&) = delete;
};

// A widget's redrawing suspended while a piece of work runs.
class TPinturaSuspensa {
 public:
  // Updates come back on in the destructor, so a throw inside the guarded work still leaves the
  // widget drawing.
  explicit TPinturaSuspensa(QWidget& widget) : widget_(widget) { widget_.setUpdatesEnabled(false); }
  ~TPinturaSuspensa() { widget_.setUpdatesEnabled(true); }
  TPinturaSuspensa(const TPinturaSuspensa&) = delete;
  TPinturaSuspensa& operator=(const TPinturaSuspensa&) = delete;

 private:
  QWidget& widget_;
};

// Called from the constructor's initializer list, so a null owner throws kOwnerInvalido before
// fPesquisa is bound or any control is built.
framework::TPesquisar& ExigirDono(framework::TPesquisar* dono) {
  if (dono == nullptr) {
    throw std::invalid_argument(std::string(TMensagensDialogoPesquisa::kOwnerInvalido));
  }
  return *dono;
}

// The grid's columns as the component lists them; a column without a
// caption shows under its field's name.
std::vector<TModeloMemTable::Coluna> ColunasDaGrade(
    const std::vector<framework::TColunaGrade>& colunas) {
  // Each column keeps its field name, caption and width; both formats are left at their defaults.
  std::vector<TModeloMemTable::Coluna> daGrade;
  for (const framework::TColunaGrade& coluna : colunas) {
    daGrade.emplace_back(coluna.FieldName, ParaQt(coluna.Caption), TModeloMemTable::Formato(),
                         TModeloMemTable::Formato(), coluna.Width);
  }
  return daGrade;
}

QPushButton* NovoBotao(const char* nome, const QString& texto, QWidget* pai) {
  auto* botao = new QPushButton(texto, pai);
  botao->setObjectName(QString::fromLatin1(nome));
  // Enter is the form's (next control, or the search from a value editor).
  botao->setAutoDefault(false);
  return botao;
}

}  // namespace

TfrmPesquisar::TfrmPesquisar(framework::TPesquisar* dono, QWidget* parent)
    : QDialog(parent), fPesquisa(ExigirDono(dono)) {
  setObjectName(QStringLiteral("frmPesquisar"));
  CriarControles();
  // The handle is kept so the destructor can cut this application-wide connection before the
  // children are destroyed.
  focoMudou_ = connect(qApp, &QApplication::focusChanged, this,
                       [this](QWidget*, QWidget* novo) { FocoMudou(novo); });
}

TfrmPesquisar::~TfrmPesquisar() {
  // The children go in QWidget's destructor, moving the focus: by then this
  // is no longer a TfrmPesquisar, so it hears no more of the focus.
  disconnect(focoMudou_);
}

// Each TPesquisar that opens the default dialog gets a new TfrmPesquisar whose parent is whatever
// window is active at that moment, which may be none.
void TfrmPesquisar::RegistrarComoPadrao() {
  framework::TPesquisar::SetFabricaDialogoPadrao(
      [](framework::TPesquisar& dono) -> std::unique_ptr<framework::TDialogoPesquisa> {
        auto dialogo = std::make_unique<TfrmPesquisar>(&dono, QApplication::activeWindow());
        return dialogo;
      });
}

// Builds every control, its connections and the layout, then sets Confirm and Print from the
// dataset that dados_ holds at that point.
void TfrmPesquisar::CriarControles() {
  resize(640, 460);
  setSizeGripEnabled(true);

  lblTitulo = new QLabel(this);
  lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
  lblTitulo->setAutoFillBackground(true);
  lblTitulo->setMargin(6);
  QFont fonteTitulo = lblTitulo->font();
  fonteTitulo.setBold(true);
  // The title grows by 30%: a 9-point font becomes 11.7 points.
  fonteTitulo.setPointSizeF(fonteTitulo.pointSizeF() * 1.3);
  lblTitulo->setFont(fonteTitulo);
  QPalette paletaTitulo = lblTitulo->palette();
  // The banner takes the palette's highlight colours, so it follows the current theme.
  paletaTitulo.setColor(QPalette::Window, paletaTitulo.color(QPalette::Highlight));
  paletaTitulo.setColor(QPalette::WindowText, paletaTitulo.color(QPalette::HighlightedText));
  lblTitulo->setPalette(paletaTitulo);

  gbAviso = new QGroupBox(QStringLiteral("Aviso"), this);
  gbAviso->setObjectName(QStringLiteral("gbAviso"));
  lblAviso = new QLabel(gbAviso);
  lblAviso->setObjectName(QStringLiteral("lblAviso"));
  lblAviso->setWordWrap(true);
  auto* layoutAviso = new QVBoxLayout(gbAviso);
  layoutAviso->addWidget(lblAviso);
  // Stays hidden until Preparar gets a non-empty Aviso.
  gbAviso->hide();

  lblIndice = new QLabel(QStringLiteral("Classificação"), this);
  lblIndice->setObjectName(QStringLiteral("lblIndice"));
  cbxIndice = new QComboBox(this);
  cbxIndice->setObjectName(QStringLiteral("cbxIndice"));
  cbxIndice->setMinimumWidth(180);
  lblIndice->setBuddy(cbxIndice);

  lblChave = new QLabel(QStringLiteral("Chave"), this);
  lblChave->setObjectName(QStringLiteral("lblChave"));
  pnlChave = new QStackedWidget(this);
  pnlChave->setObjectName(QStringLiteral("pnlChave"));
  edtChave = new QLineEdit(pnlChave);
  edtChave->setObjectName(QStringLiteral("edtChave"));
  intChave = new QLineEdit(pnlChave);
  intChave->setObjectName(QStringLiteral("intChave"));
  intChave->setAlignment(Qt::AlignRight);
  // An optional minus and up to 18 digits, for example "-123"; 18 digits always fit in a signed
  // 64-bit integer.
  intChave->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,18}")), intChave));
  douChave = new QLineEdit(pnlChave);
  douChave->setObjectName(QStringLiteral("douChave"));
  douChave->setAlignment(Qt::AlignRight);
  // A comma is the decimal separator, with up to 10 decimals, for example "-12,5".
  douChave->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("-?\\d{0,18}(,\\d{0,10})?")), douChave));
  // The date editor always holds a date, starting at today's, so its text is never empty.
  dtaChave = new QDateEdit(QDate::currentDate(), pnlChave);
  dtaChave->setObjectName(QStringLiteral("dtaChave"));
  dtaChave->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  dtaChave->setCalendarPopup(true);
  // The typed editors sit on the text editor's place; the text editor is in use.
  pnlChave->addWidget(edtChave);
  pnlChave->addWidget(intChave);
  pnlChave->addWidget(douChave);
  pnlChave->addWidget(dtaChave);
  // The height is pinned to the text editor's, so switching to the date editor doesn't change the
  // layout.
  pnlChave->setFixedHeight(edtChave->sizeHint().height());
  pnlChave->setCurrentWidget(edtChave);
  FComponenteChave = edtChave;
  lblChave->setBuddy(edtChave);

  actPesquisar = new QAction(QStringLiteral("Pes&quisar"), this);
  actPesquisar->setObjectName(QStringLiteral("actPesquisar"));
  actPesquisar->setShortcut(QKeySequence(Qt::Key_F3));
  // The shortcut only fires while the focus is inside the dialog; keyPressEvent handles a bare F3
  // as well.
  actPesquisar->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(actPesquisar);
  // The button, the grid's request and F3 all reach Pesquisar through this one guarded action.
  connect(actPesquisar, &QAction::triggered, this, [this] { Proteger([this] { Pesquisar(); }); });
  btnPesquisar = NovoBotao("btnPesquisar", actPesquisar->text(), this);
  connect(btnPesquisar, &QPushButton::clicked, actPesquisar, &QAction::trigger);

  chkUtilizaRecursosGridteste =
      new QCheckBox(QStringLiteral("Utilizar recursos de análise."), this);
  chkUtilizaRecursosGridteste->setObjectName(QStringLiteral("chkUtilizaRecursosGridteste"));
  connect(chkUtilizaRecursosGridteste, &QCheckBox::toggled, this,
          [this](bool ativo) { SetRecursosAnalise(ativo); });

  // The grid sees the proxy, not the model: its row numbers are filtered positions and must go
  // through mapToSource to become model rows.
  modelo = new TModeloMemTable(this);
  filtro = new TFiltroColunas(this);
  filtro->setSourceModel(modelo);
  dbgLocal = new TGradePesquisa(this);
  dbgLocal->setObjectName(QStringLiteral("dbgLocal"));
  dbgLocal->setModel(filtro);
  dbgLocal->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  // The filter row stays hidden until the analysis check box is ticked.
  linhaFiltro = new TLinhaFiltro(*dbgLocal, this);
  linhaFiltro->setObjectName(QStringLiteral("pnlFiltro"));
  linhaFiltro->hide();
  connect(linhaFiltro, &TLinhaFiltro::FiltroMudou, filtro, &TFiltroColunas::SetFiltro);
  connect(dbgLocal, &TGradePesquisa::MarcaAlternada, this,
          [this] { Proteger([this] { AlternarMarcaAtual(); }); });
  connect(dbgLocal, &TGradePesquisa::EnterPressionado, this,
          [this] { Proteger([this] { ConfirmarPelaGrade(); }); });
  connect(dbgLocal, &TGradePesquisa::PesquisaPedida, actPesquisar, &QAction::trigger);
  connect(dbgLocal, &TGradePesquisa::ColunaBuscaMudou, this, [this] {
    // A Control release with no modifiers is sent to the grid itself whenever its search column
    // changes.
    QKeyEvent soltarCtrl(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(dbgLocal, &soltarCtrl);
  });
  connect(dbgLocal, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& indice) {
    Proteger([this, &indice] {
      if (!indice.isValid()) {
        return;
      }
      // With the tick column, a double-click toggles the row's tick before confirming, so
      // double-clicking a ticked row unticks it.
      if (dados_.ColunaSelecaoVisivel) {
        const int linha = filtro->mapToSource(indice).row();
        modelo->SetMarcada(linha, !modelo->Marcada(linha));
      }
      ConfirmarEscolha();
    });
  });
  // Moving the grid's current row moves the dataset's record through LinhaAtualMudou.
  connect(dbgLocal->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { Proteger([this] { LinhaAtualMudou(); }); });

  btnConfirmar = NovoBotao("btnConfirmar", QStringLiteral("C&onfirmar"), this);
  btnCancelar = NovoBotao("btnCancelar", QStringLiteral("&Cancelar"), this);
  btnImprimir = NovoBotao("btnImprimir", QStringLiteral("Im&primir"), this);
  btnInverterSelecao = NovoBotao("btnInverterSelecao", QStringLiteral("I&nverter Seleção"), this);
  btnCadastro = NovoBotao("btnCadastro", QStringLiteral("Ca&dastro"), this);
  sepInverterSelecao = new QFrame(this);
  sepInverterSelecao->setObjectName(QStringLiteral("sepInverterSelecao"));
  sepInverterSelecao->setFrameShape(QFrame::VLine);
  sepInverterSelecao->setFrameShadow(QFrame::Sunken);
  // These stay hidden until Preparar shows them for the tick column and the register button.
  btnInverterSelecao->hide();
  sepInverterSelecao->hide();
  btnCadastro->hide();
  connect(btnConfirmar, &QPushButton::clicked, this,
          [this] { Proteger([this] { ConfirmarEscolha(); }); });
  // Cancel bypasses ConfirmarEscolha, so fSaiuOK stays false and Execute reports it as not
  // confirmed.
  connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnInverterSelecao, &QPushButton::clicked, this,
          [this] { Proteger([this] { InverterSelecao(); }); });
  connect(btnImprimir, &QPushButton::clicked, this, [this] {
    Proteger([this] {
      // The preview is destroyed when this lambda returns, after its modal run.
      std::unique_ptr<QPrintPreviewDialog> visualizacao = CriarVisualizacaoImpressao();
      visualizacao->exec();
    });
  });
  connect(btnCadastro, &QPushButton::clicked, this,
          [this] { Proteger([this] { fPesquisa.AcionarCadastro(); }); });

  // Each index change swaps the key editor to suit the new field type.
  connect(cbxIndice, qOverload<int>(&QComboBox::currentIndexChanged), this,
          [this](int posicao) { Proteger([this, posicao] { MudarIndice(posicao); }); });
  // Closing the list moves the focus to the value editor.
  connect(cbxIndice, qOverload<int>(&QComboBox::activated), this, [this] {
    if (FComponenteChave != nullptr) {
      FComponenteChave->setFocus();
    }
  });

  // Labels go on row 0 and their controls on row 1; column 1 stretches, so the key editor takes
  // any extra width.
  auto* linhaPesquisa = new QGridLayout;
  linhaPesquisa->addWidget(lblIndice, 0, 0);
  linhaPesquisa->addWidget(cbxIndice, 1, 0);
  linhaPesquisa->addWidget(lblChave, 0, 1);
  linhaPesquisa->addWidget(pnlChave, 1, 1);
  linhaPesquisa->addWidget(btnPesquisar, 1, 2);
  linhaPesquisa->setColumnStretch(1, 1);

  auto* botoes = new QHBoxLayout;
  botoes->addWidget(btnCadastro);
  botoes->addWidget(btnInverterSelecao);
  botoes->addWidget(sepInverterSelecao);
  botoes->addStretch(1);
  botoes->addWidget(btnImprimir);
  botoes->addWidget(btnConfirmar);
  botoes->addWidget(btnCancelar);

  auto* principal = new QVBoxLayout(this);
  principal->addWidget(lblTitulo);
  principal->addWidget(gbAviso);
  principal->addLayout(linhaPesquisa);
  principal->addWidget(chkUtilizaRecursosGridteste);
  principal->addWidget(linhaFiltro);
  principal->addWidget(dbgLocal, 1);
  principal->addLayout(botoes);

  setTabOrder(cbxIndice, edtChave);
  setTabOrder(edtChave, btnPesquisar);
  setTabOrder(btnPesquisar, dbgLocal);
  setTabOrder(dbgLocal, btnConfirmar);
  setTabOrder(btnConfirmar, btnCancelar);
  AtualizarBotoes();
}

// Copies the dialog data and rebuilds the index list, columns, ticks and buttons; the default
// index is chosen later, in Execute.
void TfrmPesquisar::Preparar(const framework::TDadosDialogoPesquisa& dados) {
  dados_ = dados;
  setWindowTitle(ParaQt(dados_.Caption));
  lblAviso->setText(ParaQt(dados_.Aviso));
  gbAviso->setVisible(!dados_.Aviso.empty());

  // The blocker lasts to the end of Preparar, so neither clearing nor filling the list runs
  // MudarIndice once per item.
  const QSignalBlocker bloqueio(cbxIndice);
  cbxIndice->clear();
  for (const framework::TEntradaIndice& entrada : dados_.Indices) {
    // Each item carries its field type as data, but MudarIndice reads the type from dados_.Indices
    // by position.
    cbxIndice->addItem(ParaQt(entrada.Descricao), static_cast<int>(entrada.Tipo));
  }
  // No index is selected and the editor is set directly, because the blocked signal won't do it.
  cbxIndice->setCurrentIndex(-1);
  MudarIndice(-1);

  // The grid reads the dataset's rows in place: it lets go of any shown
  // before (another dataset's, perhaps gone) until MostrarLinhas.
  modelo->Emprestar(nullptr);
  modelo->SetColunas(ColunasDaGrade(dados_.Colunas));
  if (dados_.ColunaSelecaoVisivel) {
    // The tick column comes first, backed by TMarcasPesquisa over the dataset, so data columns
    // start at 1.
    modelo->SetColunaMarca(std::make_unique<TMarcasPesquisa>(dados_.DataSet),
                           QString::fromUtf8(kCaptionSelecionado));
  } else {
    modelo->RemoverColunaMarca();
  }
  MostrarLinhas();
  // Widths are read after MostrarLinhas, which rebuilds the columns from the dataset when
  // dados_.Colunas is empty.
  for (int coluna = 0; coluna < modelo->columnCount(); ++coluna) {
    dbgLocal->setColumnWidth(coluna, modelo->Largura(coluna));
  }
  // Typing in the grid looks in the first data column, never in "Sel.".
  dbgLocal->SetColunaBusca(dados_.ColunaSelecaoVisivel ? 1 : 0);
  // escolha_ is cleared on each Preparar and only seeded with dados_.Selecionados when ticks are
  // shown and MarcarSelecionados is set.
  escolha_.reset();
  if (dados_.ColunaSelecaoVisivel && dados_.MarcarSelecionados) {
    escolha_.emplace(dados_.Selecionados);
  }
  btnInverterSelecao->setVisible(dados_.ColunaSelecaoVisivel);
  sepInverterSelecao->setVisible(dados_.ColunaSelecaoVisivel);
  btnCadastro->setVisible(dados_.BotaoCadastroVisivel);
  AtualizarBotoes();
}

// Runs the dialog modally and returns the confirmed choice; Preparar must have run first.
framework::TResultadoDialogoPesquisa TfrmPesquisar::Execute() {
  lblTitulo->setText(windowTitle());
  const int padrao = dados_.IndiceDefault;
  // An out-of-range default falls back to no index: IndiceDefault 3 with two items gives -1.
  cbxIndice->setCurrentIndex(padrao >= 0 && padrao < cbxIndice->count() ? padrao : -1);
  // Called directly because setCurrentIndex emits nothing when the index doesn't change, for
  // example -1 to -1.
  MudarIndice(cbxIndice->currentIndex());
  // fTraduziuForm survives across Execute calls, so the form is translated at most once, and only
  // when dados_ supplies a VXLinguas.
  if (!fTraduziuForm && dados_.VXLinguas != nullptr) {
    Traduzir();
    fTraduziuForm = true;
  }
  fSaiuOK = false;
  // The result is reset each time, so a previous run's selection never leaks into this one.
  resultado_ = {};
  // Searches before showing only when ValidarPesquisa reports no failure for the current index and
  // key.
  if (dados_.PesquisarAoAbrir && !framework::ValidarPesquisa(DeQt(cbxIndice->currentText()),
                                                             DeQt(TextoChave()), dados_.KeyNull)) {
    Proteger([this] { Pesquisar(); });
  }
  exec();
  // Confirmado is true only if ConfirmarEscolha accepted, which also filled Selecionados.
  resultado_.Confirmado = fSaiuOK;
  return resultado_;
}

// Sends a Control release to the focused widget, or else to the active window; with neither,
// nothing is sent.
void TfrmPesquisar::SoltarTeclaCtrl() {
  QWidget* alvo = QApplication::focusWidget();
  if (alvo == nullptr) {
    alvo = QApplication::activeWindow();
  }
  if (alvo != nullptr) {
    QKeyEvent soltarCtrl(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(alvo, &soltarCtrl);
  }
}

QString TfrmPesquisar::MensagemAviso() const {
  return lblAviso->text();
}

// Reads whichever editor editorEmUso_ names; Texto falls through to the text editor.
QString TfrmPesquisar::TextoChave() const {
  switch (editorEmUso_) {
    case TEditorChave::Inteiro:
      return intChave->text();
    case TEditorChave::Decimal:
      return douChave->text();
    case TEditorChave::Data:
      return dtaChave->text();
    case TEditorChave::Texto:
      break;
  }
  return edtChave->text();
}

void TfrmPesquisar::MudarIndice(int posicao) {
  framework::TFieldType tipo = framework::TFieldType::ftUnknown;
  // Any position outside dados_.Indices, such as -1, leaves the type ftUnknown for EditorDoTipo.
  if (posicao >= 0 && posicao < static_cast<int>(dados_.Indices.size())) {
    tipo = dados_.Indices[static_cast<std::size_t>(posicao)].Tipo;
  }
  editorEmUso_ = framework::EditorDoTipo(tipo);
  switch (editorEmUso_) {
    case TEditorChave::Inteiro:
      FComponenteChave = intChave;
      break;
    case TEditorChave::Decimal:
      FComponenteChave = douChave;
      break;
    case TEditorChave::Data:
      FComponenteChave = dtaChave;
      break;
    case TEditorChave::Texto:
      FComponenteChave = edtChave;
      break;
  }
  // Checked before the page switch, since after it the old editor is hidden and no longer holds
  // the focus.
  const bool tinhaFoco = pnlChave->isAncestorOf(QApplication::focusWidget());
  pnlChave->setCurrentWidget(FComponenteChave);
  lblChave->setBuddy(FComponenteChave);
  if (tinhaFoco) {
    FComponenteChave->setFocus();
  }
}

void TfrmPesquisar::AtualizarBotoes() {
  framework::TDataSetPesquisa* dataSet = dados_.DataSet;
  // Confirm and Print need an open dataset with at least one row.
  const bool possuiLinhas = dataSet != nullptr && dataSet->Active() && !dataSet->IsEmpty();
  btnConfirmar->setEnabled(possuiLinhas);
  btnImprimir->setEnabled(possuiLinhas);
}

void TfrmPesquisar::Pesquisar() {
  const std::optional<framework::TFalhaPesquisa> sem = framework::ValidarPesquisa(
      DeQt(cbxIndice->currentText()), DeQt(TextoChave()), dados_.KeyNull);
  // A missing classification is reported before the wait cursor starts, and the focus goes back to
  // the index list.
  if (sem == framework::TFalhaPesquisa::SemClassificacao) {
    Avisar(TMensagensDialogoPesquisa::kSemClassificacao);
    cbxIndice->setFocus();
    return;
  }
  std::string erro;
  {
    TCursorEspera espera;
    if (sem == framework::TFalhaPesquisa::SemValor) {
      Avisar(TMensagensDialogoPesquisa::kSemValor);
      FComponenteChave->setFocus();
      return;
    }
    try {
      // Ticks are gathered before the rows change and re-applied after Find, so choices survive
      // across searches.
      if (escolha_ && dados_.DataSet != nullptr) {
        escolha_->Colher(*dados_.DataSet);
      }
      // The search replaces the rows the grid reads: no rows until it is over.
      modelo->Emprestar(nullptr);
      // The key is upper-cased first, so "silva" is searched as "SILVA".
      const bool achou = fPesquisa.Find(cbxIndice->currentIndex(), DeQt(TextoChave().toUpper()),
                                        dados_.Parametros, dados_.Valores);
      if (escolha_ && dados_.DataSet != nullptr) {
        escolha_->Aplicar(*dados_.DataSet, Linguas().ObtenhaTextoNoIdioma(
                                               TMensagensDialogoPesquisa::kCodigoMantido));
      }
      if (achou && dados_.DataSet != nullptr) {
        dados_.DataSet->First();
      }
    } catch (const framework::EAbortSilencioso&) {
    } catch (const std::exception& e) {
      erro = e.what();
    }
    // Runs on success and on failure alike, so the grid always borrows the table again after the
    // Emprestar(nullptr) above.
    MostrarLinhas();
    AtualizarBotoes();
  }
  if (!erro.empty()) {
    // Shown here, with the cursor restored; the dialog stays open for another search.
    MostrarErro(
        &Linguas(),
        Linguas().ObtenhaTextoNoIdioma(TMensagensDialogoPesquisa::kErroPesquisa) + "\r\n" + erro);
    FComponenteChave->setFocus();
    return;
  }
  if (filtro->rowCount() > 0) {
    // The first data column is picked, skipping "Sel." when there is one.
    const int primeiraColuna = dados_.ColunaSelecaoVisivel && filtro->columnCount() > 1 ? 1 : 0;
    dbgLocal->setCurrentIndex(filtro->index(0, primeiraColuna));
    dbgLocal->setFocus();
  } else {
    FComponenteChave->setFocus();
    // With no rows, the editor's text is selected so the next keystrokes replace it.
    if (auto* texto = qobject_cast<QLineEdit*>(FComponenteChave)) {
      texto->selectAll();
    } else if (auto* editorData = qobject_cast<QDateEdit*>(FComponenteChave)) {
      editorData->selectAll();
    }
  }
}

// Builds the grid's columns from the dataset when dados_.Colunas gives none, then points the model
// at the dataset's table, or at none while it is closed.
void TfrmPesquisar::MostrarLinhas() {
  framework::TDataSetPesquisa* dataSet = dados_.DataSet;
  const bool aberto = dataSet != nullptr && dataSet->Active();
  if (dados_.Colunas.empty()) {
    // Every column of the result under its name, but the ticks' own.
    std::vector<TModeloMemTable::Coluna> colunas;
    if (aberto) {
      for (const db::MemTable::Column& campo : dataSet->Colunas()) {
        // The tick field is matched by SameName and left out, since the tick column shows it.
        if (!db::SameName(campo.name, framework::TDataSetPesquisa::kCampoSelecionado)) {
          colunas.emplace_back(campo.name, ParaQt(campo.name));
        }
      }
    }
    modelo->SetColunas(std::move(colunas));
  }
  // The grid reads the dataset's rows in place, and its ticks through
  // TMarcasPesquisa; a closed dataset shows none.
  modelo->Emprestar(aberto ? &dataSet->Tabela() : nullptr);
}

void TfrmPesquisar::LinhaAtualMudou() {
  framework::TDataSetPesquisa* dataSet = dados_.DataSet;
  const QModelIndex atual = dbgLocal->currentIndex();
  if (dataSet == nullptr || !atual.isValid()) {
    return;
  }
  // A model row is a record number, and it is checked against RecordCount before the cursor moves.
  const int linha = filtro->mapToSource(atual).row();
  if (linha >= 0 && static_cast<std::size_t>(linha) < dataSet->RecordCount()) {
    dataSet->SetRecNo(static_cast<std::size_t>(linha));
  }
}

void TfrmPesquisar::AlternarMarcaAtual() {
  const QModelIndex atual = dbgLocal->currentIndex();
  // Does nothing without the tick column.
  if (!dados_.ColunaSelecaoVisivel || !atual.isValid()) {
    return;
  }
  const int linha = filtro->mapToSource(atual).row();
  modelo->SetMarcada(linha, !modelo->Marcada(linha));
}

void TfrmPesquisar::ConfirmarPelaGrade() {
  const QModelIndex atual = dbgLocal->currentIndex();
  if (!atual.isValid()) {
    return;
  }
  // Enter only ever ticks the current row, unlike a double-click, which toggles it; then it
  // confirms.
  if (dados_.ColunaSelecaoVisivel) {
    const int linha = filtro->mapToSource(atual).row();
    if (!modelo->Marcada(linha)) {
      modelo->SetMarcada(linha, true);
    }
  }
  ConfirmarEscolha();
}

void TfrmPesquisar::InverterSelecao() {
  framework::TDataSetPesquisa* dataSet = dados_.DataSet;
  // Needs an open, non-empty dataset that supports selection.
  if (dataSet == nullptr || !dataSet->Active() || dataSet->IsEmpty() || !dataSet->PossuiSelecao()) {
    return;
  }
  {
    TPinturaSuspensa suspensa(*dbgLocal);
    TCursorEspera espera;
    // While filtering, only the rows the filter passes are inverted, tested by their model row.
    if (filtro->Filtrando()) {
      dataSet->InverterSelecao(
          [this](std::size_t linha) { return filtro->AceitaLinha(static_cast<int>(linha)); });
    } else {
      dataSet->InverterSelecao();
    }
  }
  // The model is told only after painting is back on and the cursor restored.
  modelo->MarcasMudaram();
}

void TfrmPesquisar::ConfirmarEscolha() {
  framework::TDataSetPesquisa* dataSet = dados_.DataSet;
  if (dataSet == nullptr || !dataSet->Active() || dataSet->IsEmpty()) {
    return;
  }
  framework::TConfirmacao confirmacao;
  {
    TCursorEspera espera;
    // Confirmar decides acceptance and builds the selection from the dataset's ticks, or from its
    // current row without them.
    confirmacao = framework::Confirmar(*dataSet, dados_.ColunaSelecaoVisivel);
  }
  if (!confirmacao.Aceito) {
    // A refused selection shows kLimiteSelecao and leaves the dialog open.
    Avisar(TMensagensDialogoPesquisa::kLimiteSelecao);
    return;
  }
  resultado_.Selecionados = std::move(confirmacao.Selecionados);
  fSaiuOK = true;
  accept();
}

void TfrmPesquisar::SetRecursosAnalise(bool ativo) {
  // A call that disagrees with the check box ticks it, and its toggled signal calls back here with
  // a matching state, so the work below runs once.
  if (chkUtilizaRecursosGridteste->isChecked() != ativo) {
    chkUtilizaRecursosGridteste->setChecked(ativo);  // comes back here
    return;
  }
  // The rows are all in memory: the filter row works on every one of them.
  linhaFiltro->setVisible(ativo);
  if (ativo) {
    linhaFiltro->Reposicionar();
  } else {
    // Turning analysis off clears both the filter row's inputs and the proxy's filters, so every
    // row shows again.
    linhaFiltro->Limpar();
    filtro->LimparFiltros();
  }
}

// Each preview gets its title from kCaptionImpressao, and draws through DesenharImpressao whenever
// it asks for pages.
std::unique_ptr<QPrintPreviewDialog> TfrmPesquisar::CriarVisualizacaoImpressao() {
  auto visualizacao = std::make_unique<QPrintPreviewDialog>(this);
  visualizacao->setObjectName(QStringLiteral("dxComponentPrinter"));
  visualizacao->setWindowTitle(ParaQt(Linguas().ObtenhaTextoNoIdioma(kCaptionImpressao)));
  connect(visualizacao.get(), &QPrintPreviewDialog::paintRequested, this,
          [this](QPrinter* impressora) { DesenharImpressao(*impressora); });
  return visualizacao;
}

// Prints the proxy's rows, so only rows the filter passes, with the grid's current column widths.
int TfrmPesquisar::DesenharImpressao(QPagedPaintDevice& dispositivo) const {
  TOpcoesImpressaoGrade opcoes;
  opcoes.Titulo = windowTitle();
  for (int coluna = 0; coluna < filtro->columnCount(); ++coluna) {
    opcoes.Larguras.push_back(dbgLocal->columnWidth(coluna));
  }
  return ImprimirGrade(dispositivo, *filtro, opcoes);
}

void TfrmPesquisar::keyPressEvent(QKeyEvent* evento) {
  // Only a bare F3; with modifiers, it goes to QDialog.
  if (evento->key() == Qt::Key_F3 && evento->modifiers() == Qt::NoModifier) {
    evento->accept();  // F3 anywhere in the form searches
    actPesquisar->trigger();
    return;
  }
  const bool enter = evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter;
  // Return, or keypad Enter, which carries KeypadModifier, is taken only with no other modifier;
  // Shift+Enter and everything else get QDialog's handling.
  if (!enter || (evento->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
    QDialog::keyPressEvent(evento);  // Esc cancels
    return;
  }
  evento->accept();
  Proteger([this] { EnterNoFormulario(); });
}

// In a key editor, Enter searches; on a button, it clicks it, since auto-default is off; anywhere
// else, it moves the focus on.
void TfrmPesquisar::EnterNoFormulario() {
  QWidget* foco = focusWidget();
  if (foco != nullptr && pnlChave->isAncestorOf(foco)) {
    btnPesquisar->click();
    return;
  }
  if (auto* botao = qobject_cast<QPushButton*>(foco)) {
    botao->click();
    return;
  }
  focusNextChild();
}

void TfrmPesquisar::FocoMudou(QWidget* novo) {
  // While a value editor has the focus, the search button is the default.
  btnPesquisar->setDefault(novo != nullptr && pnlChave->isAncestorOf(novo));
}

// The first of dados_'s VXLinguas, then the owner's; otherwise a local one is made on first use
// and kept for the dialog's life.
framework::TVXLinguas& TfrmPesquisar::Linguas() {
  if (dados_.VXLinguas != nullptr) {
    return *dados_.VXLinguas;
  }
  if (fPesquisa.VXLinguas() != nullptr) {
    return *fPesquisa.VXLinguas();
  }
  if (!linguasLocal_) {
    linguasLocal_ = std::make_unique<framework::TVXLinguas>();
  }
  return *linguasLocal_;
}

void TfrmPesquisar::Avisar(std::string_view mensagem) {
  Linguas().Atencao(mensagem);
}

void TfrmPesquisar::Traduzir() {
  // The variants' descriptions came translated (TPesquisar::Exec), and the
  // banner repeats the caption: the form's translation must not look them up
  // again, so they are out of the form while it is translated.
  const int atual = cbxIndice->currentIndex();
  std::vector<std::pair<QString, QVariant>> itens;
  for (int i = 0; i < cbxIndice->count(); ++i) {
    itens.emplace_back(cbxIndice->itemText(i), cbxIndice->itemData(i));
  }
  {
    // Signals stay blocked while the list is cleared and refilled, so MudarIndice isn't run again.
    const QSignalBlocker bloqueio(cbxIndice);
    cbxIndice->clear();
    lblTitulo->clear();
    TraduzirFormulario(Linguas(), *this);
    for (const auto& [texto, tipo] : itens) {
      cbxIndice->addItem(texto, tipo);
    }
    cbxIndice->setCurrentIndex(atual);
  }
  // The action takes its text from the translated button, so the two keep matching.
  actPesquisar->setText(btnPesquisar->text());
  lblTitulo->setText(windowTitle());
}

void TfrmPesquisar::Proteger(const std::function<void()>& acao) {
  // Linguas may create the local instance here, so even the first guarded action has somewhere to
  // report errors.
  ProtegerEntrada(&Linguas(), acao);
}

}  // namespace vx::ui
