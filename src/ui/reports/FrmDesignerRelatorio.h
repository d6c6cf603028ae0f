#pragma once

// The report designer window: the engine's design canvas over a report's
// layout, its item toolbox, the property editor of the selected item (or of
// the report), the report functions of our scripts with their declarations,
// and the layout's script. "Salvar" hands the layout to whoever opened the
// window; "Fechar" (and Esc, and the window's close button) asks to save
// when something changed. The window's size and place are kept in an INI
// file.
//
// The print dialogue opens it modally through TDesignerRelatorioQt; a
// program that only wants to show it (a picture of it, say) makes the
// window itself and calls show().

// moc does not parse the C++20 library headers these reach.
#ifndef Q_MOC_RUN
#include "vxframework/reports/Relatorio.h"
#endif

#include <QDialog>
#include <QDomDocument>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class KPropertyEditorView;
class KReportDesigner;
class QPlainTextEdit;
class QSplitter;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace vx::framework {
class TFonteScriptRelatorio;
class TVXLinguas;
}  // namespace vx::framework

namespace vx::ui {

// The call a script makes of a report function, its arguments named as its
// declaration names them: "BuscaValor(psTabela, psCampo, psFiltro)",
// "AplicativoNome()".
QString ChamadaFuncaoRelatorio(std::string_view nome, std::string_view declaracao);

class TfrmDesignerRelatorio : public QDialog {
  Q_OBJECT

 public:
  // What "Salvar" does with the layout file's text; it throws when it
  // cannot, and the window stays as modified as it was.
  using TSalvar = std::function<void(const std::string& layout)>;

  static constexpr const char* kSecaoConfiguracao = "DesignerRelatorio";

  // Opens on `layout` (a layout file's text). Throws framework::ERelatorio
  // when it is not one. `arquivoConfiguracao` (may be empty: nothing kept)
  // holds the window's geometry; `linguas` (not owned) asks and tells.
  TfrmDesignerRelatorio(const std::string& layout, TSalvar salvar, std::string arquivoConfiguracao,
                        framework::TVXLinguas& linguas, QWidget* pai = nullptr);
  ~TfrmDesignerRelatorio() override;

  // The layout file's text as the window holds it now: the design and the
  // script.
  std::string Layout() const;
  // True when the design or the script changed since the window opened or
  // last saved.
  bool Modificado() const;
  // Saves through the TSalvar; on failure tells the user and gives false.
  bool Salvar();
  // Offers `colunas` (the columns of the report's rows) in the list of a
  // field's, memo's, image's or check box's data source, for the items
  // open and those inserted later; an expression ("=...") can still be
  // typed. The layout stays as modified as it was.
  void OferecerColunas(const std::vector<std::string>& colunas);
  // Puts the call of function `indice` of FuncoesRelatorio() into the
  // script at its cursor.
  void InserirFuncao(std::size_t indice);

  KReportDesigner& Designer() const { return *fDesigner; }
  KPropertyEditorView& EditorPropriedades() const { return *fPropriedades; }
  QTreeWidget& ListaFuncoes() const { return *fFuncoes; }
  QPlainTextEdit& EditorScript() const { return *fScript; }
  QToolBar& CaixaItens() const { return *fCaixaItens; }

  // Closing asks to save first when something changed; "Não" closes
  // without saving, a save that fails keeps the window open.
  void reject() override;
  void done(int resultado) override;

 private:
  void MontarFuncoes();
  void FuncaoEscolhida(QTreeWidgetItem* item);
  void ConjuntoPropriedadesMudou();
  void LerGeometria();
  void GravarGeometria() const;

  TSalvar fSalvar;
  std::string fArquivoConfiguracao;
  framework::TVXLinguas& fLinguas;
  std::unique_ptr<framework::TFonteScriptRelatorio> fFonteScript;
  QDomDocument fLayoutAberto;  // as it was opened: what the designer did not touch stays so
  QString fScriptSalvo;
  KReportDesigner* fDesigner = nullptr;
  KPropertyEditorView* fPropriedades = nullptr;
  QTreeWidget* fFuncoes = nullptr;
  QPlainTextEdit* fScript = nullptr;
  QToolBar* fCaixaItens = nullptr;
  QSplitter* fDivisao = nullptr;
  bool fFechando = false;
};

// The designer the print dialogue opens: the window above on the report's
// layout, modally; "Salvar" writes the layout file (GravarLayoutAtomico)
// and puts the layout in the report, so the dialogue goes on with it.
class TDesignerRelatorioQt : public framework::TDesignerRelatorio {
 public:
  // `linguas` (not owned) asks and tells; none: a translation component
  // of its own over the process's dialogs.
  TDesignerRelatorioQt(QWidget* pai, framework::TVXLinguas* linguas);
  ~TDesignerRelatorioQt() override;

  void Editar(framework::TRelatorioImprimivel& relatorio, const std::string& arquivoLayout,
              const std::string& arquivoConfiguracao) override;

 private:
  QWidget* fPai;
  framework::TVXLinguas* fLinguas;
  std::unique_ptr<framework::TVXLinguas> fLinguasPropria;
};

// For TRelatorio::SetFabricaDesigner.
std::unique_ptr<framework::TDesignerRelatorio> CriarDesignerRelatorioQt(
    QWidget* pai, framework::TVXLinguas* linguas = nullptr);

}  // namespace vx::ui
