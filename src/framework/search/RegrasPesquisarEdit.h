#pragma once

// The rules of the search edit (TPesquisarEditButton) that need no display:
// the IN clause of the picked codes, the "MULTIPLOS" choice, the typing rule
// of a whole-number edit, its value, and where its label, button and
// description field are placed. The widget calls these.

#include "vxframework/search/TiposPesquisa.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vx::framework {

class TPesquisar;

enum class TPositionObj { lpAbove, lpBelow, lpLeft, lpRight };
enum class TTipoEntrada { tpString, tpInteger };

// The edit's text when several rows were chosen.
inline constexpr std::string_view kTextoMultiplos = "MULTIPLOS";

// Sizes, places and texts of the edit after Create.
struct TPadroesPesquisarEdit {
  static constexpr int kLarguraEdit = 60;
  static constexpr int kLarguraDescricao = 250;
  static constexpr int kAlturaDescricao = 21;
  static constexpr int kLarguraBotao = 25;
  static constexpr int kAlturaBotao = 21;
  static constexpr TPositionObj kPosicaoLabel = TPositionObj::lpAbove;
  static constexpr int kEspacoLabel = 3;
  static constexpr TPositionObj kPosicaoBotao = TPositionObj::lpRight;
  static constexpr int kEspacoBotao = 2;
  static constexpr TPositionObj kPosicaoDescricao = TPositionObj::lpRight;
  static constexpr int kEspacoDescricao = 27;
  static constexpr std::string_view kTextoBotao = "...";
  static constexpr std::string_view kHintEdit =
      "Pressione a tecla CTRL + F3 para inicar a pesquisa.";
  static constexpr std::string_view kTextHintEdit = "Código";
  static constexpr std::string_view kHintBotao = "Pressione aqui para iniciar a pesquisa";
  static constexpr std::string_view kMsgNaoEncontrado = "Registro não encontrado!";
  // A typed list of codes with codes the search does not find (they follow,
  // joined by ", ").
  static constexpr std::string_view kMsgCodigosNaoEncontrados =
      "Códigos não encontrados: %s. Corrija a lista digitada ou esvazie o campo.";
};

// ---- the IN clause ----

// How many codes one IN list holds at most.
inline constexpr std::size_t kMaxCodigosPorIn = 991;

// The IN clause of codes given as one text separated by "|" (as
// GetSelecionados(1, "|", ...) gives them): split into a sorted list without
// duplicates (only at "|" when pEspacoDelimita; otherwise also at blanks
// outside double quotes), entries empty after trimming dropped, grouped in
// runs of at most 991: "FIELD IN ( a,b )" then, per further run, CR, four
// blanks and "OR FIELD IN ( ... )"; with an empty field, only the last
// run's text. A clause is returned as "(" clause ") ", after "   AND " with
// pbAdicionaAND; no codes give an empty text.
std::string MontarClausulaIn(std::string_view codigos, std::string_view psTabelaECampo,
                             bool pbAdicionaAND, bool pEspacoDelimita);

// The edit's GetClausulaIn over its search component: empty when the edit's
// text is empty; otherwise the picked codes of Campo1, quoted for a tpString
// edit.
std::string GetClausulaIn(const TPesquisar& pesquisa, std::string_view textoEdit,
                          TTipoEntrada tipoEntrada, std::string_view psTabelaECampo,
                          bool pbAdicionaAND, bool pEspacoDelimita);

// ---- several rows chosen ----

// How many rows the description list shows at most.
inline constexpr std::size_t kMaxEntradasMultiplos = 1001;

// What the edit shows when several rows were chosen: the edit "MULTIPLOS";
// the description's list the codes of the first 1001 rows joined by ","
// (selected, so the field shows it) and then one entry "code - description"
// per such row. The picked rows themselves stay whole in the component.
struct TEscolhaMultipla {
  std::string TextoEdit;
  std::vector<std::string> ItensDescricao;  // [0]: the joined codes
};
TEscolhaMultipla MontarEscolhaMultipla(const TSelecionados& selecionados);

// ---- typing ----

struct TTeclaEdit {
  bool Aceita = true;
  bool EsvaziarTexto = false;  // the text is emptied before the key is taken
};
// A key pressed in the edit (the character it types; backspace 8, Enter 13).
// A tpInteger edit takes only backspace, Enter and the digits, and empties a
// "MULTIPLOS" text at the first key; a tpString edit takes every key. An
// edit that takes typed lists of codes (`aceitaLista`) also takes "," and
// ";" in a tpInteger edit.
TTeclaEdit TeclaPressionada(TTipoEntrada tipo, std::string_view texto, char32_t tecla,
                            bool aceitaLista = false);

// ---- typed lists of codes ----

// The text is a list of codes: it holds "," or ";".
bool EhListaDeCodigos(std::string_view texto);
// The codes of a typed list, split at "," and ";", each trimmed, empty ones
// dropped, a repeated code kept once where it first stands.
std::vector<std::string> CodigosDaLista(std::string_view texto);

// The edit's Value: the whole number of the text for tpInteger (0 when it
// is not one: blanks before it and a sign allowed, 32 bits); the text
// otherwise.
using TValorEdit = std::variant<std::int32_t, std::string>;
TValorEdit ValorEdit(TTipoEntrada tipo, std::string_view texto);

// ---- layout ----

struct TRetangulo {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

// Where a sub-component of the given size goes next to the edit's bounds:
// above and below on the same left edge, left and right centred on the
// edit's height (the half cut towards zero), `espaco` pixels away. The size
// stays.
TRetangulo PosicionarSubComponente(const TRetangulo& edit, int largura, int altura,
                                   TPositionObj posicao, int espaco);

}  // namespace vx::framework
