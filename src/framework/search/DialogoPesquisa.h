#pragma once

// The search dialog as the search component sees it. TPesquisar::Exec asks
// its factory for a dialog (the component being its owner), gives it what it
// shows (TDadosDialogoPesquisa), shows it modally (Execute) and frees it on
// every path. A Qt implementation draws it; tests put a scripted one in.
//
// While it is shown, the dialog runs its searches through the owner:
// TPesquisar::Find(variant's position, the typed value in upper case,
// parameter names and values given here, no dataset), and opens the
// registration routine through TPesquisar::AcionarCadastro. When confirmed,
// it answers the picked rows (TSelecionados: in multi-selection the second
// and third fields of every row whose first field, SELECIONADO, is 1;
// otherwise the current row's first and second fields). The rules of those
// steps are in RegrasDialogoPesquisa.h.

#include "vxframework/db/Field.h"
#include "vxframework/search/TiposPesquisa.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vx::framework {

class TPesquisar;
class TDataSetPesquisa;
class TVXLinguas;

// One entry of the variant list ("Classificação").
struct TEntradaIndice {
  std::string Descricao;  // already translated
  TFieldType Tipo = TFieldType::ftUnknown;
};

// One column of the grid: never editable, never focusable, resizable.
struct TColunaGrade {
  std::string FieldName;
  std::string Caption;
  int Width = 64;
  bool Editavel = false;
  bool Focavel = false;
  bool Redimensionavel = true;
};

// What the dialog shows.
struct TDadosDialogoPesquisa {
  std::string Caption;                  // the component's Titulo
  std::string Aviso;                    // the notice; empty: the notice group is hidden
  TDataSetPesquisa* DataSet = nullptr;  // not owned; holds the SQLNull statement, closed
  std::vector<TEntradaIndice> Indices;  // one per variant, in variant order
  int IndiceDefault = 0;  // preselected when the list holds at least that many entries
  bool KeyNull = true;    // an empty search value is allowed
  // The caller's fixed parameters, passed on to every search.
  std::vector<std::string> Parametros;
  std::vector<db::Value> Valores;
  bool ColunaSelecaoVisivel = false;  // the check column "Sel." (multi-selection)
  std::vector<TColunaGrade> Colunas;  // in order
  // The registration button shows: the component has a routine number and a
  // translation component, or a ButtonCadastroClick handler.
  bool BotaoCadastroVisivel = false;
  TVXLinguas* VXLinguas = nullptr;  // not owned; none: nothing is translated
  // In multi-selection, the rows picked before (the component's
  // Selecionados) are ticked in every search, and a picked code that a
  // search does not show stays picked as a ticked row of its own
  // (TEscolhaMantida). Off: every search starts with nothing ticked.
  bool MarcarSelecionados = false;
  TSelecionados Selecionados;
  // The preselected variant is searched with an empty value as the dialog
  // opens (when that value is allowed).
  bool PesquisarAoAbrir = false;
};

struct TResultadoDialogoPesquisa {
  bool Confirmado = false;
  TSelecionados Selecionados;  // when confirmed
};

class TDialogoPesquisa {
 public:
  virtual ~TDialogoPesquisa() = default;

  // Fills the dialog before it is shown.
  virtual void Preparar(const TDadosDialogoPesquisa& dados) = 0;
  // Shows the dialog modally and answers how it was closed.
  virtual TResultadoDialogoPesquisa Execute() = 0;
  // Called once the dialog has closed: a key-up of the Ctrl key is sent to
  // the system (a Ctrl held when the dialog closed must not stay down for
  // the form below). Headless dialogs do nothing.
  virtual void SoltarTeclaCtrl() {}
};

// Makes the dialog of a search component (its owner, which outlives it).
using TFabricaDialogoPesquisa = std::function<std::unique_ptr<TDialogoPesquisa>(TPesquisar& dono)>;

}  // namespace vx::framework
