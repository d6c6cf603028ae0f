#pragma once

// The rules of the search dialog (TfrmPesquisar) that need no display: the
// editor a variant's type chooses, the checks before a search, and what
// confirming picks (with its limit). The widget calls these.

#include "vxframework/search/TiposPesquisa.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::framework {

class TDataSetPesquisa;

// The editors of the search value, one at a time in one place.
enum class TEditorChave { Texto, Inteiro, Decimal, Data };

// Whole-number types: the integer editor; decimal types: the decimal editor;
// date types: the date editor; any other: the text editor.
TEditorChave EditorDoTipo(TFieldType tipo);

struct TMensagensDialogoPesquisa {
  static constexpr std::string_view kSemClassificacao =
      "Por favor, informe a classificação da pesquisa!";
  static constexpr std::string_view kSemValor =
      "Por favor, informe um valor para iniciar a pesquisa.";
  static constexpr std::string_view kLimiteSelecao = "O limite para seleção é de 10.000 registros.";
  static constexpr std::string_view kErroPesquisa = "Erro ao executar o comando SQL.";
  // The description of a picked code kept without one (TEscolhaMantida).
  static constexpr std::string_view kCodigoMantido = "(não encontrado na pesquisa)";
  static constexpr std::string_view kOwnerInvalido =
      "Sr. programador, Create do TfrmPesquisar deve receber um TPesquisar como parâmetro.";
};

// Before a search: an empty variant text stops with the first warning
// (focus on the list, silent abort); an empty value while KeyNull is false
// with the second (focus on the editor). None: search.
enum class TFalhaPesquisa { SemClassificacao, SemValor };
std::optional<TFalhaPesquisa> ValidarPesquisa(std::string_view textoIndice,
                                              std::string_view textoChave, bool keyNull);

// How many rows can be confirmed at once.
inline constexpr int kLimiteSelecao = 10000;

// What confirming picks: in multi-selection the second and third fields of
// every row whose first field is 1 (the cursor returns to where it was when
// at least one was ticked); otherwise the current row's first and second
// fields. `Aceito` is false when more than 10000 rows were picked: the
// dialog shows the limit message and stays open.
struct TConfirmacao {
  bool Aceito = false;
  TSelecionados Selecionados;
};
TConfirmacao Confirmar(TDataSetPesquisa& dataSet, bool multiSelecao);

// The picked codes a multi-selection dialog keeps from search to search,
// each with its description, in the order they were picked. The rows a
// search shows decide for their own codes (ticked: picked, unticked: not);
// a picked code that a search does not show stays picked, and is shown as a
// ticked row of its own appended to the result, so confirming keeps it.
// Codes are compared by their text (TextoDoValor, trimmed).
class TEscolhaMantida {
 public:
  TEscolhaMantida() = default;
  // The rows picked before the dialog opened (Campo1 codes, Campo2
  // descriptions).
  explicit TEscolhaMantida(const TSelecionados& selecionados);

  // Before a new search: reads the ticks of the rows the dataset holds.
  void Colher(const TDataSetPesquisa& dataSet);
  // After a search: ticks the rows whose code is picked and appends a
  // ticked row (code, description) for each picked code the result does not
  // hold; its description is the known one, or `semDescricao` when the code
  // was never shown with one. Returns how many rows were appended. A
  // dataset without the check column is left alone.
  std::size_t Aplicar(TDataSetPesquisa& dataSet, std::string_view semDescricao) const;

  std::size_t Total() const { return codigos_.size(); }
  // The picked codes' texts, in order.
  std::vector<std::string> Codigos() const;

 private:
  struct TCodigo {
    std::string Texto;
    db::Value Valor;
    db::Value Descricao;  // none: never shown with one
  };
  std::vector<TCodigo> codigos_;
};

}  // namespace vx::framework
