/*
 * Implements a code-entry line edit that looks a typed code up through a TPesquisar search
 * component. It shows the result in three widgets it creates as siblings: a caption label, a
 * button that opens the search dialog, and a read-only combo box holding the description.
 * Atualizar is the typed-code path, run on focus loss and by SetValue: it gathers fixed parameters
 * (the BeforePesquisarEdit event's, else those queued by AddParamPsq), calls Find, then copies the
 * row's ColunaPsq1 and ColunaPsq2 columns into the edit, the description, the search selection and
 * the two bound dataset fields. AbrirPesquisa is the dialog path, reached from the button and
 * Ctrl+F3; it ends the same way or in a multiple choice shown by MostrarEscolhaMultipla. The parts
 * live in the edit's parent, so parent, visibility, enabled, geometry and layout-direction changes
 * are forwarded to them.
 */
#include "ui/PesquisarEditButton.h"

#include "ui/GuardaQt.h"
#include "ui/TextoQt.h"
#include "vxframework/platform/Text.h"
#include "vxframework/search/DataSetPesquisa.h"
#include "vxframework/search/Pesquisar.h"
#include "vxframework/services/VXLinguas.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>

#include <exception>
#include <memory>

namespace vx::ui {

namespace {

using framework::TPadroesPesquisarEdit;

// Built once on the first call and reused; Atualizar and SetSelecionados compare the edit text
// against it, or set it, to mark a multiple choice.
const QString& TextoMultiplos() {
  static const QString texto = ParaQt(framework::kTextoMultiplos);
  return texto;
}

// The three states in which a field write goes straight into the pending record;
// GuardarNoCampoEmEdicao, DescartarNaoEncontrado and AtualizarLista write only then, while
// EscreverCampo calls Edit itself.
bool EmEdicao(const framework::TDataSetPesquisa& dataSet) {
  const framework::TDataSetState estado = dataSet.State();
  return estado == framework::TDataSetState::dsEdit ||
         estado == framework::TDataSetState::dsInsert ||
         estado == framework::TDataSetState::dsSetKey;
}

// Empty text becomes a default-constructed db::Value rather than a value holding an empty string,
// so a cleared code is stored as that default.
db::Value ValorDeTexto(const std::string& texto) {
  return texto.empty() ? db::Value{} : db::Value{texto};
}

// The framework's translation component for the edit's messages: the search
// component's, else one that translates nothing.
framework::TVXLinguas& LinguasDe(framework::TPesquisar* pesquisar,
                                 std::unique_ptr<framework::TVXLinguas>& local) {
  if (pesquisar != nullptr && pesquisar->VXLinguas() != nullptr) {
    return *pesquisar->VXLinguas();
  }
  // The fallback is made only on first need and owned by the caller's unique_ptr, so it lives just
  // as long as the caller's message.
  if (!local) {
    local = std::make_unique<framework::TVXLinguas>();
  }
  return *local;
}

}  // namespace

// The label's first text is the edit's object name, already set by the edit's constructor before
// the label is made; setBuddy ties the label's mnemonic to the edit.
TPesquisarLabel::TPesquisarLabel(TPesquisarEditButton& edit) {
  setObjectName(QStringLiteral("SubLabel"));
  setText(edit.objectName());
  setBuddy(&edit);
  adjustSize();
}

TPesquisarSpeedButton::TPesquisarSpeedButton(TPesquisarEditButton& edit) {
  setObjectName(QStringLiteral("SubSpeedButton"));
  setText(ParaQt(TPadroesPesquisarEdit::kTextoBotao));
  setToolTip(ParaQt(TPadroesPesquisarEdit::kHintBotao));
  setFixedSize(TPadroesPesquisarEdit::kLarguraBotao, TPadroesPesquisarEdit::kAlturaBotao);
  // A click does not take the focus from the edit (leaving it looks the code up).
  setFocusPolicy(Qt::NoFocus);
  // Goes through AbrirPesquisaProtegida so an error from the dialog is handled by ProtegerEntrada
  // rather than leaving the Qt signal.
  connect(this, &QToolButton::clicked, &edit, [&edit] { edit.AbrirPesquisaProtegida(); });
}

// Editable only so the combo can show free text (SetTexto) that is not one of its items; the
// read-only line edit and NoInsert keep typed text out. botaoVisivel_ starts true so this first
// SetBotaoVisivel(false) is not skipped by its equality check.
TPesquisarEdit::TPesquisarEdit(TPesquisarEditButton&) {
  setObjectName(QStringLiteral("SubEdit"));
  setEditable(true);
  lineEdit()->setReadOnly(true);
  setInsertPolicy(QComboBox::NoInsert);
  setFocusPolicy(Qt::ClickFocus);
  setFixedSize(TPadroesPesquisarEdit::kLarguraDescricao, TPadroesPesquisarEdit::kAlturaDescricao);
  SetBotaoVisivel(false);
}

// Deselecting first leaves no current item, so the text shown stands alone; Texto reads it back
// through currentText.
void TPesquisarEdit::SetTexto(const QString& texto) {
  setCurrentIndex(-1);
  setEditText(texto);
}

// Returns early when unchanged, so the style sheet is not reapplied; an empty style sheet restores
// the default look with the drop-down.
void TPesquisarEdit::SetBotaoVisivel(bool visivel) {
  if (visivel == botaoVisivel_) {
    return;
  }
  botaoVisivel_ = visivel;
  // Without its button the field is drawn as a plain read-only text field.
  setStyleSheet(visivel ? QString()
                        : QStringLiteral("QComboBox { padding-right: 0px; }"
                                         " QComboBox::drop-down { width: 0px; border: none; }"
                                         " QComboBox::down-arrow { image: none; width: 0px;"
                                         " height: 0px; }"));
}

// With the button hidden the popup is refused, so a single description cannot be dropped down even
// by the keys that open a combo box.
void TPesquisarEdit::showPopup() {
  if (botaoVisivel_) {
    QComboBox::showPopup();
  }
}

// The field's current text becomes the code through SetValue, which runs Atualizar; with no field
// or an inactive dataset only the binding is stored.
void TPropPesquisa::SetField1(TCampoPesquisa campo) {
  field1_ = std::move(campo);
  if (field1_.Definido() && field1_.DataSet->Active()) {
    edit_.SetValue(ParaQt(field1_.DataSet->FieldByName(field1_.Nome).AsString()));
  }
}

// Unlike SetField1 this only shows the text in the description field; no look-up runs.
void TPropPesquisa::SetField2(TCampoPesquisa campo) {
  field2_ = std::move(campo);
  if (field2_.Definido() && field2_.DataSet->Active()) {
    edit_.PesquisarEdit()->SetTexto(ParaQt(field2_.DataSet->FieldByName(field2_.Nome).AsString()));
  }
}

TPesquisarEditButton::TPesquisarEditButton(const QString& nome, QWidget* parent)
    : QLineEdit(parent),
      prop_(*this),
      posicaoLabel_(TPadroesPesquisarEdit::kPosicaoLabel),
      espacoLabel_(TPadroesPesquisarEdit::kEspacoLabel),
      posicaoBotao_(TPadroesPesquisarEdit::kPosicaoBotao),
      espacoBotao_(TPadroesPesquisarEdit::kEspacoBotao),
      posicaoDescricao_(TPadroesPesquisarEdit::kPosicaoDescricao),
      espacoDescricao_(TPadroesPesquisarEdit::kEspacoDescricao) {
  setObjectName(nome);
  resize(TPadroesPesquisarEdit::kLarguraEdit, TPadroesPesquisarEdit::kAlturaDescricao);
  setToolTip(ParaQt(TPadroesPesquisarEdit::kHintEdit));
  setPlaceholderText(ParaQt(TPadroesPesquisarEdit::kTextHintEdit));
  // The parts are made without a parent; AdotarPai, run now or on a later ParentChange, moves them
  // into the edit's parent.
  label_ = new TPesquisarLabel(*this);
  botao_ = new TPesquisarSpeedButton(*this);
  descricao_ = new TPesquisarEdit(*this);
  // Colors start from the current palette bases, so AplicarCores before any SetCor call keeps the
  // default look.
  corCodigo_ = palette().color(QPalette::Base);
  corDescricao_ = descricao_->palette().color(QPalette::Base);
  if (parentWidget() != nullptr) {
    AdotarPai();
  }
}

// The QPointers are null when the parent already destroyed the parts, and deleting null does
// nothing, so either destruction order is handled.
TPesquisarEditButton::~TPesquisarEditButton() {
  // Siblings in the parent: gone already when the parent went first.
  delete label_.data();
  delete botao_.data();
  delete descricao_.data();
}

QString TPesquisarEditButton::Caption() const {
  return label_->text();
}

// adjustSize runs before placing because each part is placed from its own width and height.
void TPesquisarEditButton::SetCaption(const QString& caption) {
  label_->setText(caption);
  label_->adjustSize();
  PosicionarSubComponentes();
}

// Each position and spacing setter stores its value and re-places all three parts at once.
void TPesquisarEditButton::SetPositionLabel(framework::TPositionObj posicao) {
  posicaoLabel_ = posicao;
  PosicionarSubComponentes();
}

void TPesquisarEditButton::SetSpacingLabel(int espaco) {
  espacoLabel_ = espaco;
  PosicionarSubComponentes();
}

void TPesquisarEditButton::SetPositionSpeedButton(framework::TPositionObj posicao) {
  posicaoBotao_ = posicao;
  PosicionarSubComponentes();
}

void TPesquisarEditButton::SetSpacingSpeedButton(int espaco) {
  espacoBotao_ = espaco;
  PosicionarSubComponentes();
}

void TPesquisarEditButton::SetPositionEdit(framework::TPositionObj posicao) {
  posicaoDescricao_ = posicao;
  PosicionarSubComponentes();
}

void TPesquisarEditButton::SetSpacingEdit(int espaco) {
  espacoDescricao_ = espaco;
  PosicionarSubComponentes();
}

void TPesquisarEditButton::SetCorCodigo(const QColor& cor) {
  corCodigo_ = cor;
  AplicarCores();
}

void TPesquisarEditButton::SetCorDescricao(const QColor& cor) {
  corDescricao_ = cor;
  AplicarCores();
}

// When Habilitado is false the edit takes the palette's Window color as its base so it looks
// inactive; the description always takes corDescricao_.
void TPesquisarEditButton::AplicarCores() {
  QPalette paleta = palette();
  paleta.setColor(QPalette::Base, habilitado_ ? corCodigo_ : paleta.color(QPalette::Window));
  setPalette(paleta);
  QPalette paletaDescricao = descricao_->palette();
  paletaDescricao.setColor(QPalette::Base, corDescricao_);
  descricao_->setPalette(paletaDescricao);
}

// Habilitado is separate from Qt's enabled state: it makes the edit read-only and unfocusable
// while the widget stays enabled. The button needs both flags, as in changeEvent.
void TPesquisarEditButton::SetHabilitado(bool habilitado) {
  habilitado_ = habilitado;
  setReadOnly(!habilitado);
  setFocusPolicy(habilitado ? Qt::StrongFocus : Qt::NoFocus);
  botao_->setEnabled(habilitado && isEnabled());
  AplicarCores();
}

// Parsed from the current text by ValorEdit according to TipoEntrada; no look-up runs.
framework::TValorEdit TPesquisarEditButton::Value() const {
  return framework::ValorEdit(prop_.TipoEntrada, DeQt(text()));
}

// setText then Atualizar, so a value set from code is looked up just as a typed code is when the
// field is left.
void TPesquisarEditButton::SetValue(const QString& valor) {
  setText(valor);
  Atualizar();
}

// Full reset: text, description items and text, drop-down button and the search component's
// selection. Used before a blank result and on a code not found.
void TPesquisarEditButton::LimparTudo() {
  QLineEdit::clear();
  descricao_->clear();
  descricao_->SetTexto({});
  descricao_->SetBotaoVisivel(false);
  if (pesquisar_ != nullptr) {
    pesquisar_->Clear();
  }
}

// Unlike LimparTudo it leaves the drop-down button's visibility as it is and touches the
// description only when that holds text or items.
void TPesquisarEditButton::Clear() {
  QLineEdit::clear();
  if (!descricao_->Texto().isEmpty() || descricao_->count() > 0) {
    descricao_->clear();
    descricao_->SetTexto({});
  }
  if (pesquisar_ != nullptr) {
    pesquisar_->Clear();
  }
}

// The event may fill the lists. Only when it leaves nomes empty is the AddParamPsq queue used and
// then emptied, so queued parameters serve one look-up or dialog; if the event fills nomes the
// queue waits for a later call.
void TPesquisarEditButton::ParametrosFixos(std::vector<std::string>& nomes,
                                           std::vector<db::Value>& valores) {
  if (BeforePesquisarEdit) {
    BeforePesquisarEdit(*this, nomes, valores);
  }
  if (nomes.empty()) {
    // The clears follow the moves because a moved-from vector is only valid, not guaranteed empty.
    nomes = std::move(nomesPendentes_);
    valores = std::move(valoresPendentes_);
    nomesPendentes_.clear();
    valoresPendentes_.clear();
  }
}

// Reads a column of the search dataset's current row, which Find or Exec has just positioned. A
// blank column name or a missing dataset gives an empty string; the name is trimmed, so " NOME "
// reads NOME.
std::string TPesquisarEditButton::ValorDaColuna(const std::string& coluna) const {
  framework::TDataSetPesquisa* dataSet = pesquisar_ ? pesquisar_->DataSet() : nullptr;
  if (dataSet == nullptr || TrimBlanks(coluna).empty()) {
    return {};
  }
  return dataSet->FieldByName(TrimBlanks(coluna)).AsString();
}

// Writes only when the text differs, so an unchanged field does not put its dataset into edit;
// otherwise Edit is called unless it is already editing or inserting. Example: the field holds
// "12" and the look-up finds 12, so nothing is written.
void TPesquisarEditButton::EscreverCampo(const TCampoPesquisa& campo, const std::string& valor) {
  if (!campo.Definido() || !campo.DataSet->Active()) {
    return;
  }
  if (campo.DataSet->FieldByName(campo.Nome).AsString() == valor) {
    return;
  }
  const framework::TDataSetState estado = campo.DataSet->State();
  if (estado != framework::TDataSetState::dsEdit && estado != framework::TDataSetState::dsInsert) {
    campo.DataSet->Edit();
  }
  campo.DataSet->SetFieldValue(campo.Nome, ValorDeTexto(valor));
}

// Unlike EscreverCampo this never starts an edit: the dialog's choice reaches the field only while
// its dataset is in edit, insert or set-key state.
void TPesquisarEditButton::GuardarNoCampoEmEdicao(const TCampoPesquisa& campo,
                                                  const std::string& coluna) {
  if (campo.Definido() && EmEdicao(*campo.DataSet)) {
    campo.DataSet->SetFieldValue(campo.Nome, ValorDeTexto(ValorDaColuna(coluna)));
  }
}

// Called only from Atualizar after its null check of pesquisar_. Without the flag or the search
// component's translator the warning is not shown; no fallback translator is used.
void TPesquisarEditButton::AvisarNaoEncontrado() {
  if (exibirMsgNaoEncontrado_ && pesquisar_->VXLinguas() != nullptr) {
    pesquisar_->VXLinguas()->Atencao(TPadroesPesquisarEdit::kMsgNaoEncontrado);
  }
}

void TPesquisarEditButton::Atualizar() {
  if (pesquisar_ == nullptr) {
    return;
  }
  // Recorded before any branch, so ValorParamPsq holds the raw text even when the text is then
  // cleared or replaced.
  valorParamPsq_ = text();
  // With neither result column named there is nothing to show, so the edit is treated as empty.
  const bool semColunas =
      TrimBlanks(prop_.ColunaPsq1).empty() && TrimBlanks(prop_.ColunaPsq2).empty();
  // Blank text clears the edit and both fields. With look-ups on, the Before and After events
  // still fire so listeners see the clear, though no Find runs.
  if (text().trimmed().isEmpty() || semColunas) {
    LimparTudo();
    EscreverCampo(prop_.Field1(), {});
    EscreverCampo(prop_.Field2(), {});
    if (prop_.AtivarPesquisa) {
      std::vector<std::string> nomes;
      std::vector<db::Value> valores;
      if (BeforePesquisarEdit) {
        BeforePesquisarEdit(*this, nomes, valores);
      }
      if (AfterPesquisarEdit) {
        AfterPesquisarEdit(*this);
      }
    }
    return;
  }
  if (!prop_.AtivarPesquisa) {
    return;  // look-ups are off: the typed code stays as it is
  }
  std::vector<std::string> nomes;
  std::vector<db::Value> valores;
  ParametrosFixos(nomes, valores);
  // Text equal to the multiple-choice text is an existing result, not a code: Find is skipped
  // below and nothing is discarded.
  const bool multiplos = text() == TextoMultiplos();
  // Example: with both flags on, "5,7" splits into two codes and goes to AtualizarLista, which
  // ends the call here.
  if (!multiplos && aceitarListaDeCodigos_ && multiSelecao_ &&
      framework::EhListaDeCodigos(DeQt(text()))) {
    const std::vector<std::string> codigos = framework::CodigosDaLista(DeQt(text()));
    if (codigos.size() == 1) {
      setText(ParaQt(codigos.front()));  // "5," is the code 5
    } else {
      AtualizarLista(codigos, nomes, valores);
      if (AfterPesquisarEdit) {
        AfterPesquisarEdit(*this);
      }
      return;
    }
  }
  bool achou = false;
  if (!multiplos) {
    achou = pesquisar_->Find(prop_.IndiceEdit, DeQt(text()), nomes, valores);
  }
  // A found code replaces the typed text with the row's ColunaPsq1 value, shows ColunaPsq2,
  // records a one-row selection and writes both fields, starting an edit if needed.
  if (achou) {
    descricao_->SetBotaoVisivel(false);
    descricao_->clear();
    const std::string codigo = ValorDaColuna(prop_.ColunaPsq1);
    const std::string descricao = ValorDaColuna(prop_.ColunaPsq2);
    setText(ParaQt(codigo));
    descricao_->SetTexto(ParaQt(descricao));
    framework::TSelecionados um;
    um.Campo1.push_back(ValorDeTexto(codigo));
    um.Campo2.push_back(ValorDeTexto(descricao));
    um.Total = 1;
    pesquisar_->SetSelecionados(std::move(um));
    EscreverCampo(prop_.Field1(), codigo);
    EscreverCampo(prop_.Field2(), descricao);
  } else if (!multiplos) {
    DescartarNaoEncontrado(manterTextoNaoEncontrado_);
    AvisarNaoEncontrado();
  }
  if (AfterPesquisarEdit) {
    AfterPesquisarEdit(*this);
  }
}

void TPesquisarEditButton::DescartarNaoEncontrado(bool manterTexto) {
  if (manterTexto) {
    // The text is saved and restored around LimparTudo because LimparTudo clears it too.
    const QString texto = text();
    LimparTudo();
    setText(texto);
  } else {
    LimparTudo();
  }
  // Fields are emptied only when their dataset is already in edit; no edit is started here.
  for (const TCampoPesquisa* campo : {&prop_.Field1(), &prop_.Field2()}) {
    if (campo->Definido() && EmEdicao(*campo->DataSet)) {
      campo->DataSet->SetFieldValue(campo->Nome, db::Value{});
    }
  }
}

void TPesquisarEditButton::AtualizarLista(const std::vector<std::string>& codigos,
                                          const std::vector<std::string>& nomes,
                                          const std::vector<db::Value>& valores) {
  framework::TSelecionados escolha;
  std::string naoEncontrados;
  // Each Find moves the dataset's current row, so both columns are read straight after it, before
  // the next code is looked up.
  for (const std::string& codigo : codigos) {
    if (pesquisar_->Find(prop_.IndiceEdit, codigo, nomes, valores)) {
      escolha.Campo1.push_back(ValorDeTexto(ValorDaColuna(prop_.ColunaPsq1)));
      escolha.Campo2.push_back(ValorDeTexto(ValorDaColuna(prop_.ColunaPsq2)));
      ++escolha.Total;
    } else {
      // Example: codes 3, 8, 9 with 8 and 9 missing build "8, 9" for the warning.
      naoEncontrados += (naoEncontrados.empty() ? "" : ", ") + codigo;
    }
  }
  // An empty code list is refused too; the warning then names the whole typed text instead.
  if (codigos.empty() || !naoEncontrados.empty()) {
    // Refused whole: the typed text stays for the user to correct.
    DescartarNaoEncontrado(true);
    // Unlike AvisarNaoEncontrado this warning ignores ExibirMsgNaoEncontrado and falls back to a
    // translator that translates nothing.
    std::unique_ptr<framework::TVXLinguas> local;
    LinguasDe(pesquisar_, local)
        .Atencao(TPadroesPesquisarEdit::kMsgCodigosNaoEncontrados,
                 {naoEncontrados.empty() ? DeQt(text()) : naoEncontrados});
    return;
  }
  // The selection is set first so GetSelecionados below builds its list from the rows just found.
  pesquisar_->SetSelecionados(escolha);
  MostrarEscolhaMultipla(escolha);
  const std::string lista = pesquisar_->GetSelecionados(1, ",", false);
  // Field 1 gets the multiple-choice text and field 2 the comma-joined list, each only when its
  // dataset is already in edit.
  for (const auto& [campo, valor] :
       {std::pair{&prop_.Field1(), std::string(framework::kTextoMultiplos)},
        std::pair{&prop_.Field2(), lista}}) {
    if (campo->Definido() && EmEdicao(*campo->DataSet)) {
      campo->DataSet->SetFieldValue(campo->Nome, ValorDeTexto(valor));
    }
  }
}

// MontarEscolhaMultipla supplies the edit text and the description items; deselect and cursor 0
// keep the start of the text in view, and the first item becomes current.
void TPesquisarEditButton::MostrarEscolhaMultipla(const framework::TSelecionados& selecionados) {
  const framework::TEscolhaMultipla escolha = framework::MontarEscolhaMultipla(selecionados);
  setText(ParaQt(escolha.TextoEdit));
  deselect();
  setCursorPosition(0);
  descricao_->clear();
  descricao_->SetBotaoVisivel(true);
  for (const std::string& item : escolha.ItensDescricao) {
    descricao_->addItem(ParaQt(item));
  }
  descricao_->setCurrentIndex(0);
}

framework::TVXLinguas* TPesquisarEditButton::Linguas() const {
  return pesquisar_ != nullptr ? pesquisar_->VXLinguas() : nullptr;
}

void TPesquisarEditButton::AbrirPesquisaProtegida() {
  ProtegerEntrada(Linguas(), [this] { AbrirPesquisa(); });
}

// Returns silently without a search component or with look-ups off.
void TPesquisarEditButton::AbrirPesquisa() {
  if (pesquisar_ == nullptr || !prop_.AtivarPesquisa) {
    return;
  }
  // Cleared because a dialog result is not a typed code.
  valorParamPsq_.clear();
  // Reapplied on every open, so changes to IndiceBotao, MultiSelecao or RotinaCadastro take effect
  // at the next open.
  pesquisar_->SetIndiceDefault(prop_.IndiceBotao);
  pesquisar_->SetMultiSelecao(multiSelecao_);
  pesquisar_->SetCodigoRotina(prop_.RotinaCadastro);
  // Only a set handler is copied; an empty one leaves the component's own handler in place.
  if (ButtonCadastroClick) {
    pesquisar_->ButtonCadastroClick = ButtonCadastroClick;
  }
  std::vector<std::string> nomes;
  std::vector<db::Value> valores;
  ParametrosFixos(nomes, valores);
  // When Exec returns false the edit, the fields and the events are left alone; only the parent
  // repaint below runs.
  if (pesquisar_->Exec(nomes, valores)) {
    const framework::TSelecionados& selecionados = pesquisar_->Selecionados();
    // With multi-selection, any count but one shows the multiple choice; one row, or no
    // multi-selection, is shown as a single code read from the dataset's current row.
    if (multiSelecao_ && selecionados.Total != 1) {
      MostrarEscolhaMultipla(selecionados);
    } else {
      descricao_->SetBotaoVisivel(false);
      descricao_->clear();
      setText(ParaQt(ValorDaColuna(prop_.ColunaPsq1)));
      descricao_->SetTexto(ParaQt(ValorDaColuna(prop_.ColunaPsq2)));
    }
    // In both branches the fields take the columns of the dataset's current row, and only when
    // their dataset is already in edit.
    GuardarNoCampoEmEdicao(prop_.Field1(), prop_.ColunaPsq1);
    GuardarNoCampoEmEdicao(prop_.Field2(), prop_.ColunaPsq2);
    if (AfterPesquisarEdit) {
      AfterPesquisarEdit(*this);
    }
    // Focus returns to the edit only when it can take it.
    if (isVisible() && isEnabled() && focusPolicy() != Qt::NoFocus) {
      setFocus();
    }
  }
  if (parentWidget() != nullptr) {
    parentWidget()->update();
  }
}

// Looks the current text up first, so the selection matches what is typed; that look-up fires the
// Before and After events and may clear or rewrite the text.
std::string TPesquisarEditButton::GetSelecionados(int index, std::string_view separador,
                                                  bool texto) {
  Atualizar();
  return pesquisar_ != nullptr ? pesquisar_->GetSelecionados(index, separador, texto)
                               : std::string();
}

// Empty text or no search component returns an empty clause with no look-up. The clause is built
// from the text read before Atualizar runs.
std::string TPesquisarEditButton::GetClausulaIn(std::string_view psTabelaECampo, bool pbAdicionaAND,
                                                bool pEspacoDelimita) {
  const std::string texto = DeQt(text());
  if (texto.empty() || pesquisar_ == nullptr) {
    return {};
  }
  Atualizar();  // as GetSelecionados does before the codes are read
  return framework::GetClausulaIn(*pesquisar_, texto, prop_.TipoEntrada, psTabelaECampo,
                                  pbAdicionaAND, pEspacoDelimita);
}

QString TPesquisarEditButton::NomeCompleto() const {
  return text() + QStringLiteral(" - ") + descricao_->Texto();
}

// Only the code text counts, not the description. The message uses the search component's
// translator or one that translates nothing; focus is set only when the edit takes Tab focus,
// which SetHabilitado(false) removes.
bool TPesquisarEditButton::Preenchido(std::string_view psMsg, bool pbColocarFoco) {
  if (!text().isEmpty()) {
    return true;
  }
  if (!psMsg.empty()) {
    std::unique_ptr<framework::TVXLinguas> local;
    LinguasDe(pesquisar_, local).Atencao(psMsg);
  }
  if (pbColocarFoco && (focusPolicy() & Qt::TabFocus) != 0 && isVisible()) {
    setFocus();
  }
  return false;
}

// Queued in pairs; ParametrosFixos hands them to the next look-up or dialog only when
// BeforePesquisarEdit supplies no names.
void TPesquisarEditButton::AddParamPsq(const std::string& paramName, db::Value value) {
  nomesPendentes_.push_back(paramName);
  valoresPendentes_.push_back(std::move(value));
}

// The text is split by TPesquisar::StrToListSelecionados, honouring quotes when pbUsaAspas.
void TPesquisarEditButton::SetSelecionados(std::string_view psTexto, bool pbUsaAspas) {
  SetSelecionados(framework::TPesquisar::StrToListSelecionados(psTexto, pbUsaAspas), pbUsaAspas);
}

void TPesquisarEditButton::SetSelecionados(const std::vector<std::string>& pcLista,
                                           bool pbUsaAspas) {
  // An empty list changes nothing, not even the search component's selection.
  if (pcLista.empty()) {
    return;
  }
  if (pesquisar_ != nullptr) {
    pesquisar_->SetSelecionados(pcLista, pbUsaAspas);
  }
  QStringList entradas;
  for (const std::string& entrada : pcLista) {
    entradas.push_back(ParaQt(entrada));
  }
  const QString delimitado = entradas.join(QLatin1Char(','));
  // Several entries with multi-selection show the multiple-choice text and the joined entries in
  // the description, with no look-up; otherwise the joined text is looked up. Example: {"4","9"}
  // shows the multiple text and "4,9".
  if (multiSelecao_ && pcLista.size() > 1) {
    setText(TextoMultiplos());
    setCursorPosition(0);
    descricao_->SetTexto(delimitado);
  } else {
    setText(delimitado);
    Atualizar();
  }
}

void TPesquisarEditButton::SetBounds(int left, int top, int width, int height) {
  setGeometry(left, top, width, height);
  PosicionarSubComponentes();  // a hidden edit hears of the move only when shown
}

// Runs after every geometry change of the edit; each part keeps its own size and only moves.
void TPesquisarEditButton::PosicionarSubComponentes() {
  // x and y are in the parent's coordinates, where the sibling parts live too.
  const framework::TRetangulo edit{x(), y(), width(), height()};
  const struct {
    QWidget* widget;
    framework::TPositionObj posicao;
    int espaco;
  } partes[] = {{label_, posicaoLabel_, espacoLabel_},
                {botao_, posicaoBotao_, espacoBotao_},
                {descricao_, posicaoDescricao_, espacoDescricao_}};
  for (const auto& parte : partes) {
    // A part already destroyed by its parent has a null QPointer and is skipped.
    if (parte.widget == nullptr) {
      continue;
    }
    const framework::TRetangulo lugar = framework::PosicionarSubComponente(
        edit, parte.widget->width(), parte.widget->height(), parte.posicao, parte.espaco);
    parte.widget->move(lugar.Left, lugar.Top);
  }
}

// isHidden rather than isVisible, so a parent not yet shown does not leave the parts hidden once
// it is.
void TPesquisarEditButton::AdotarPai() {
  QWidget* pai = parentWidget();
  for (QWidget* parte : {static_cast<QWidget*>(label_), static_cast<QWidget*>(botao_),
                         static_cast<QWidget*>(descricao_)}) {
    if (parte != nullptr && parte->parentWidget() != pai) {
      parte->setParent(pai);
    }
    if (parte != nullptr && pai != nullptr) {
      parte->setVisible(!isHidden());
    }
  }
  PosicionarSubComponentes();
}

void TPesquisarEditButton::setVisible(bool visivel) {
  QLineEdit::setVisible(visivel);
  for (QWidget* parte : {static_cast<QWidget*>(label_), static_cast<QWidget*>(botao_),
                         static_cast<QWidget*>(descricao_)}) {
    // Only parts that have a parent are shown or hidden, so a part without one never appears as a
    // window of its own.
    if (parte != nullptr && parte->parentWidget() != nullptr) {
      parte->setVisible(visivel);
    }
  }
}

bool TPesquisarEditButton::event(QEvent* evento) {
  // A ParentChange moves the parts along with the edit.
  if (evento->type() == QEvent::ParentChange) {
    AdotarPai();
  }
  return QLineEdit::event(evento);
}

void TPesquisarEditButton::changeEvent(QEvent* evento) {
  // The base handler runs first so isEnabled is current; the button also needs Habilitado.
  QLineEdit::changeEvent(evento);
  if (evento->type() == QEvent::EnabledChange) {
    label_->setEnabled(isEnabled());
    descricao_->setEnabled(isEnabled());
    botao_->setEnabled(isEnabled() && habilitado_);
  } else if (evento->type() == QEvent::LayoutDirectionChange) {
    label_->setLayoutDirection(layoutDirection());
    botao_->setLayoutDirection(layoutDirection());
    descricao_->setLayoutDirection(layoutDirection());
  }
}

void TPesquisarEditButton::showEvent(QShowEvent* evento) {
  QLineEdit::showEvent(evento);
  label_->adjustSize();
  PosicionarSubComponentes();
}

void TPesquisarEditButton::moveEvent(QMoveEvent* evento) {
  QLineEdit::moveEvent(evento);
  PosicionarSubComponentes();
}

void TPesquisarEditButton::resizeEvent(QResizeEvent* evento) {
  QLineEdit::resizeEvent(evento);
  PosicionarSubComponentes();
}

void TPesquisarEditButton::focusOutEvent(QFocusEvent* evento) {
  QLineEdit::focusOutEvent(evento);
  // Another window taking the focus (the search dialog, a message) is not
  // leaving the field.
  if (evento->reason() == Qt::ActiveWindowFocusReason || evento->reason() == Qt::PopupFocusReason) {
    return;
  }
  // Leaving by Tab or click looks the code up; an error is shown by ProtegerEntrada instead of
  // leaving the event handler.
  ProtegerEntrada(Linguas(), [this] { Atualizar(); });
}

void TPesquisarEditButton::keyPressEvent(QKeyEvent* evento) {
  // Ctrl+F3 is consumed even when the button is disabled, in which case nothing opens.
  if (evento->key() == Qt::Key_F3 && (evento->modifiers() & Qt::ControlModifier) != 0) {
    evento->accept();
    if (botao_->isEnabled()) {
      AbrirPesquisaProtegida();
    }
    return;
  }
  // Backspace and Enter map to codes 8 and 13, printable keys to their first code point; any other
  // key skips the rule check.
  char32_t tecla = 0;
  if (evento->key() == Qt::Key_Backspace) {
    tecla = 8;
  } else if (evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter) {
    tecla = 13;
  } else if (!evento->text().isEmpty() && evento->text().at(0).isPrint()) {
    tecla = evento->text().toUcs4().value(0);
  }
  // TeclaPressionada decides from TipoEntrada and the current text: it may empty the text before
  // the key applies, and a refused key is consumed. Lists are allowed only when
  // AceitarListaDeCodigos and MultiSelecao are both on.
  if (tecla != 0 && !isReadOnly()) {
    const framework::TTeclaEdit regra = framework::TeclaPressionada(
        prop_.TipoEntrada, DeQt(text()), tecla, aceitarListaDeCodigos_ && multiSelecao_);
    if (regra.EsvaziarTexto) {
      QLineEdit::clear();
    }
    if (!regra.Aceita) {
      evento->accept();
      return;
    }
  }
  QLineEdit::keyPressEvent(evento);
}

}  // namespace vx::ui
