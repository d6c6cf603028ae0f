#pragma once

// TPesquisarEditButton, the framework's code field for data-entry forms: a
// code edit with a caption label, a "..." button that opens the search dialog
// of its TPesquisar, and a read-only description field. Typing a code and
// leaving the field looks the code up; choosing several rows shows
// "MULTIPLOS" in the code edit and the chosen codes, joined by ",", in the
// description field (the first 1001 of them, with a list of "code -
// description" entries). Ctrl+F3 in the edit is the button.
//
// The label ("SubLabel"), the button ("SubSpeedButton") and the description
// field ("SubEdit") are siblings of the edit in its parent, placed from the
// edit's bounds whenever these change.

#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QToolButton>

// moc does not parse the C++20 library headers these reach.
#ifndef Q_MOC_RUN
#include "vxframework/db/Field.h"
#include "vxframework/search/RegrasPesquisarEdit.h"
#endif

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::framework {
class TDataSetPesquisa;
class TPesquisar;
class TVXLinguas;
}  // namespace vx::framework

namespace vx::ui {

class TPesquisarEditButton;

class TPesquisarLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TPesquisarLabel(TPesquisarEditButton& edit);
};

class TPesquisarSpeedButton : public QToolButton {
  Q_OBJECT
 public:
  explicit TPesquisarSpeedButton(TPesquisarEditButton& edit);
};

// The description field: a combo box whose text cannot be typed, with its
// drop-down button hidden unless several rows were chosen.
class TPesquisarEdit : public QComboBox {
  Q_OBJECT
 public:
  explicit TPesquisarEdit(TPesquisarEditButton& edit);

  QString Texto() const { return currentText(); }
  void SetTexto(const QString& texto);
  bool BotaoVisivel() const { return botaoVisivel_; }
  void SetBotaoVisivel(bool visivel);
  void showPopup() override;

 private:
  bool botaoVisivel_ = true;
};

// A field of a dataset that a look-up writes into.
struct TCampoPesquisa {
  framework::TDataSetPesquisa* DataSet = nullptr;
  std::string Nome;
  bool Definido() const { return DataSet != nullptr && !Nome.empty(); }
};

// The search settings of the edit.
class TPropPesquisa {
 public:
  explicit TPropPesquisa(TPesquisarEditButton& edit) : edit_(edit) {}

  bool AtivarPesquisa = true;
  std::string ColunaPsq1;  // result column copied into the code edit
  std::string ColunaPsq2;  // result column copied into the description field
  int IndiceEdit = 0;      // variant of the look-up of a typed code
  int IndiceBotao = 0;     // variant preselected when the button opens the dialog
  framework::TTipoEntrada TipoEntrada = framework::TTipoEntrada::tpString;
  int RotinaCadastro = 0;

  const TCampoPesquisa& Field1() const { return field1_; }
  const TCampoPesquisa& Field2() const { return field2_; }
  // Sets the edit's Value from the field's text (and so looks it up).
  void SetField1(TCampoPesquisa campo);
  // Sets the description field's text from the field's text.
  void SetField2(TCampoPesquisa campo);

 private:
  TPesquisarEditButton& edit_;
  TCampoPesquisa field1_;
  TCampoPesquisa field2_;
};

class TPesquisarEditButton : public QLineEdit {
  Q_OBJECT

 public:
  using TEventoBefore =
      std::function<void(TPesquisarEditButton& sender, std::vector<std::string>& nomes,
                         std::vector<db::Value>& valores)>;
  using TEventoAfter = std::function<void(TPesquisarEditButton& sender)>;
  using TEventoCadastro = std::function<void(framework::TPesquisar& sender)>;

  // `nome` is the edit's name, which is also the label's first text.
  explicit TPesquisarEditButton(const QString& nome, QWidget* parent = nullptr);
  ~TPesquisarEditButton() override;

  // ---- properties ----

  QString Caption() const;
  void SetCaption(const QString& caption);
  TPesquisarLabel* PesquisarLabel() const { return label_; }
  TPesquisarSpeedButton* PesquisarSpeedButton() const { return botao_; }
  TPesquisarEdit* PesquisarEdit() const { return descricao_; }

  framework::TPositionObj PositionLabel() const { return posicaoLabel_; }
  void SetPositionLabel(framework::TPositionObj posicao);
  int SpacingLabel() const { return espacoLabel_; }
  void SetSpacingLabel(int espaco);
  framework::TPositionObj PositionSpeedButton() const { return posicaoBotao_; }
  void SetPositionSpeedButton(framework::TPositionObj posicao);
  int SpacingSpeedButton() const { return espacoBotao_; }
  void SetSpacingSpeedButton(int espaco);
  framework::TPositionObj PositionEdit() const { return posicaoDescricao_; }
  void SetPositionEdit(framework::TPositionObj posicao);
  int SpacingEdit() const { return espacoDescricao_; }
  void SetSpacingEdit(int espaco);

  TPropPesquisa& PropPesquisar() { return prop_; }
  framework::TPesquisar* Pesquisar() const { return pesquisar_; }
  void SetPesquisar(framework::TPesquisar* pesquisar) { pesquisar_ = pesquisar; }
  bool MultiSelecao() const { return multiSelecao_; }
  void SetMultiSelecao(bool valor) { multiSelecao_ = valor; }
  QColor CorCodigo() const { return corCodigo_; }
  void SetCorCodigo(const QColor& cor);
  QColor CorDescricao() const { return corDescricao_; }
  void SetCorDescricao(const QColor& cor);
  bool Habilitado() const { return habilitado_; }
  void SetHabilitado(bool habilitado);
  bool ExibirMsgNaoEncontrado() const { return exibirMsgNaoEncontrado_; }
  void SetExibirMsgNaoEncontrado(bool valor) { exibirMsgNaoEncontrado_ = valor; }
  // A typed code that is not found keeps its text in the edit, for the user
  // to correct (the description, the picked rows and the fields are cleared
  // all the same). False (the default): the edit is cleared.
  bool ManterTextoNaoEncontrado() const { return manterTextoNaoEncontrado_; }
  void SetManterTextoNaoEncontrado(bool valor) { manterTextoNaoEncontrado_ = valor; }
  // With MultiSelecao, a typed text holding "," or ";" is a list of codes:
  // each code is looked up on its own (variant IndiceEdit) and, all found,
  // they become a multiple choice as the dialog makes one ("MULTIPLOS", the
  // codes in the description, in the order typed); with a code not found
  // the list is refused with a warning naming those codes, its text kept
  // and nothing picked. A tpInteger edit then takes "," and ";" too. False
  // (the default): the text is looked up whole, as one code.
  bool AceitarListaDeCodigos() const { return aceitarListaDeCodigos_; }
  void SetAceitarListaDeCodigos(bool valor) { aceitarListaDeCodigos_ = valor; }

  TEventoBefore BeforePesquisarEdit;
  TEventoAfter AfterPesquisarEdit;
  TEventoCadastro ButtonCadastroClick;

  // The code: a whole number (0 when it is not one) for tpInteger, the text
  // otherwise. Setting it sets the text and looks it up.
  framework::TValorEdit Value() const;
  void SetValue(const QString& valor);
  // The code text at the last look-up.
  const QString& ValorParamPsq() const { return valorParamPsq_; }

  // ---- operations ----

  void Clear();
  // Looks the typed code up (also when the edit loses the focus).
  void Atualizar();
  // The button: opens the search dialog (also Ctrl+F3 in the edit). An
  // error is raised to the caller.
  void AbrirPesquisa();
  // The same from the button and the keys: an error is shown in an error box
  // and stops there.
  void AbrirPesquisaProtegida();
  std::string GetSelecionados(int index, std::string_view separador, bool texto);
  std::string GetClausulaIn(std::string_view psTabelaECampo, bool pbAdicionaAND,
                            bool pEspacoDelimita);
  // The code, " - " and the description.
  QString NomeCompleto() const;
  bool Preenchido(std::string_view psMsg, bool pbColocarFoco);
  bool NaoPreenchido(std::string_view psMsg, bool pbColocarFoco) {
    return !Preenchido(psMsg, pbColocarFoco);
  }
  // A fixed parameter for the next look-up or dialog (then forgotten).
  void AddParamPsq(const std::string& paramName, db::Value value);
  void SetSelecionados(std::string_view psTexto, bool pbUsaAspas);
  void SetSelecionados(const std::vector<std::string>& pcLista, bool pbUsaAspas);
  // Places the edit and, from its bounds, its label, button and description.
  void SetBounds(int left, int top, int width, int height);
  // Places the label, the button and the description field from the edit's bounds.
  void PosicionarSubComponentes();

  void setVisible(bool visivel) override;

 protected:
  void keyPressEvent(QKeyEvent* evento) override;
  void focusOutEvent(QFocusEvent* evento) override;
  void moveEvent(QMoveEvent* evento) override;
  void resizeEvent(QResizeEvent* evento) override;
  void changeEvent(QEvent* evento) override;
  // The label takes the size of its text (translated after it was made) and
  // the parts their places again.
  void showEvent(QShowEvent* evento) override;
  bool event(QEvent* evento) override;

 private:
  friend class TPropPesquisa;
  void LimparTudo();
  void EscreverCampo(const TCampoPesquisa& campo, const std::string& valor);
  void GuardarNoCampoEmEdicao(const TCampoPesquisa& campo, const std::string& coluna);
  // The fixed parameters of a look-up: the event's, else those of AddParamPsq.
  void ParametrosFixos(std::vector<std::string>& nomes, std::vector<db::Value>& valores);
  std::string ValorDaColuna(const std::string& coluna) const;
  void AvisarNaoEncontrado();
  // A not-found code or list: the description, the picked rows and the
  // fields in edit cleared; the text too unless ManterTextoNaoEncontrado.
  void DescartarNaoEncontrado(bool manterTexto);
  // Looks a typed list up code by code (AceitarListaDeCodigos).
  void AtualizarLista(const std::vector<std::string>& codigos,
                      const std::vector<std::string>& nomes, const std::vector<db::Value>& valores);
  // Shows a multiple choice: "MULTIPLOS" and the codes in the description.
  void MostrarEscolhaMultipla(const framework::TSelecionados& selecionados);
  // The search component's translation component, or none.
  framework::TVXLinguas* Linguas() const;
  void AplicarCores();
  void AdotarPai();

  TPropPesquisa prop_;
  QPointer<TPesquisarLabel> label_;
  QPointer<TPesquisarSpeedButton> botao_;
  QPointer<TPesquisarEdit> descricao_;
  framework::TPositionObj posicaoLabel_;
  int espacoLabel_;
  framework::TPositionObj posicaoBotao_;
  int espacoBotao_;
  framework::TPositionObj posicaoDescricao_;
  int espacoDescricao_;
  framework::TPesquisar* pesquisar_ = nullptr;
  bool multiSelecao_ = false;
  QColor corCodigo_;
  QColor corDescricao_;
  bool habilitado_ = true;
  bool exibirMsgNaoEncontrado_ = false;
  bool manterTextoNaoEncontrado_ = false;
  bool aceitarListaDeCodigos_ = false;
  QString valorParamPsq_;
  std::vector<std::string> nomesPendentes_;
  std::vector<db::Value> valoresPendentes_;
};

}  // namespace vx::ui
