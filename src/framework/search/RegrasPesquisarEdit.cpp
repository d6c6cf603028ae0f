/*
 * Display-free rules behind the search edit widget. The IN clause runs from GetClausulaIn to
 * MontarClausulaIn to LerDelimitado. LerDelimitado splits the "|" text into a TListaOrdenada,
 * which keeps it sorted and free of duplicates, and the codes are then grouped into IN lists
 * joined by OR. The other functions stand alone: the "MULTIPLOS" display, key filtering and
 * splitting of typed code lists for whole-number edits, parsing of the edit's value, and placing
 * of the label, button and description around the edit.
 */
#include "vxframework/search/RegrasPesquisarEdit.h"

#include "vxframework/platform/Text.h"
#include "vxframework/search/Pesquisar.h"
#include "vxframework/services/VXFormatacao.h"

#include <algorithm>
#include <climits>

namespace vx::framework {
namespace {

// A sorted list that ignores duplicates (letter case ignored, as the
// platform's sorted string list compares).
class TListaOrdenada {
 public:
  // A binary search keeps the list sorted. An item equal to one already held, ignoring case, is
  // not inserted, so of "abc" and "ABC" the one added first stays.
  void Add(std::string item) {
    const auto pos = std::lower_bound(itens_.begin(), itens_.end(), item, Menor);
    if (pos == itens_.end() || Menor(item, *pos)) {
      itens_.insert(pos, std::move(item));
    }
  }
  const std::vector<std::string>& Itens() const { return itens_; }

 private:
  // Compares upper-cased copies, so both the order and the duplicate check ignore ASCII letter
  // case.
  static bool Menor(const std::string& a, const std::string& b) {
    return AsciiUpper(a) < AsciiUpper(b);
  }
  std::vector<std::string> itens_;
};

// Every control character from 1 up to the space itself counts as a blank; NUL does not.
bool Branco(char c) {
  return c >= 1 && c <= ' ';
}

// The platform's delimited-text reader with the delimiter "|" and the quote
// character '"': an item between double quotes keeps what is inside (a
// doubled quote is one quote); otherwise, unless strict, an item also ends at
// a blank, and the blanks between items are skipped.
void LerDelimitado(std::string_view texto, bool estrito, TListaOrdenada& lista) {
  constexpr char kDelimitador = '|';
  constexpr char kAspas = '"';
  std::size_t p = 0;
  const auto pularBrancos = [&] {
    while (!estrito && p < texto.size() && Branco(texto[p])) {
      ++p;
    }
  };
  pularBrancos();
  // Example, not strict: ` a | "b c"x |` gives "a", "b c" (the x after the quote is dropped) and a
  // final empty item. Also, without a delimiter, "a b" gives "a" and "b", because a blank ends an
  // item.
  while (p < texto.size()) {
    std::string item;
    if (texto[p] == kAspas) {
      ++p;
      while (p < texto.size()) {
        if (texto[p] == kAspas) {
          if (p + 1 < texto.size() && texto[p + 1] == kAspas) {
            item += kAspas;
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item += texto[p++];
      }
      // What follows a closing quote up to the delimiter is dropped.
      while (p < texto.size() && texto[p] != kDelimitador && (estrito || !Branco(texto[p]))) {
        ++p;
      }
    } else {
      while (p < texto.size() && texto[p] != kDelimitador && (estrito || !Branco(texto[p]))) {
        item += texto[p++];
      }
    }
    lista.Add(std::move(item));
    pularBrancos();
    if (p < texto.size() && texto[p] == kDelimitador) {
      ++p;
      // A delimiter at the very end stands for one more item, an empty one; the loop would
      // otherwise end before reading it.
      if (p == texto.size()) {
        lista.Add({});
      }
      pularBrancos();
    }
  }
}

}  // namespace

std::string MontarClausulaIn(std::string_view codigos, std::string_view psTabelaECampo,
                             bool pbAdicionaAND, bool pEspacoDelimita) {
  TListaOrdenada lista;
  LerDelimitado(codigos, pEspacoDelimita, lista);

  std::vector<std::string> grupos;
  std::size_t noGrupo = 0;
  for (const auto& codigo : lista.Itens()) {
    // Entries that are blank after trimming, such as the one a trailing "|" yields, take no place
    // in any group.
    if (Aparar(codigo).empty()) {
      continue;
    }
    // A new group starts at the first code and after every kMaxCodigosPorIn codes. Example: 1000
    // codes give groups of 991 and 9, so two IN lists joined by OR.
    if (grupos.empty() || noGrupo == kMaxCodigosPorIn) {
      grupos.emplace_back();
      noGrupo = 0;
    } else {
      grupos.back() += ',';
    }
    grupos.back() += codigo;
    ++noGrupo;
  }

  std::string clausula;
  for (std::size_t i = 0; i < grupos.size(); ++i) {
    // With no field name each pass overwrites the clause, so only the last group's codes remain.
    if (psTabelaECampo.empty()) {
      clausula = grupos[i];
    } else if (i == 0) {
      clausula = std::string(psTabelaECampo) + " IN ( " + grupos[i] + " )";
    } else {
      clausula += "\r    OR " + std::string(psTabelaECampo) + " IN ( " + grupos[i] + " )";
    }
  }
  if (clausula.empty()) {
    return {};
  }
  // Example: codes "2|1" with field "T.COD" and pbAdicionaAND give "   AND (T.COD IN ( 1,2 )) ".
  return (pbAdicionaAND ? "   AND " : "") + ("(" + clausula + ") ");
}

std::string GetClausulaIn(const TPesquisar& pesquisa, std::string_view textoEdit,
                          TTipoEntrada tipoEntrada, std::string_view psTabelaECampo,
                          bool pbAdicionaAND, bool pEspacoDelimita) {
  // Only the emptiness of the edit's text matters; the codes themselves come from the search
  // component's picked rows.
  if (textoEdit.empty()) {
    return {};
  }
  return MontarClausulaIn(pesquisa.GetSelecionados(1, "|", tipoEntrada == TTipoEntrada::tpString),
                          psTabelaECampo, pbAdicionaAND, pEspacoDelimita);
}

TEscolhaMultipla MontarEscolhaMultipla(const TSelecionados& selecionados) {
  TEscolhaMultipla escolha;
  escolha.TextoEdit = std::string(kTextoMultiplos);
  std::string codigos;
  // The count is the smallest of the display limit, Total (a negative one read as 0) and the
  // number of codes held, so Campo1 is never read past its end. A description that is absent reads
  // as empty.
  const std::size_t total = std::min<std::size_t>(
      {kMaxEntradasMultiplos, static_cast<std::size_t>(std::max(selecionados.Total, 0)),
       selecionados.Campo1.size()});
  escolha.ItensDescricao.reserve(total + 1);
  // Slot 0 is reserved here and filled with the joined codes after the loop. Example: codes 5 and
  // 7 with descriptions A and B give "5,7", "5 - A", "7 - B".
  escolha.ItensDescricao.emplace_back();
  for (std::size_t i = 0; i < total; ++i) {
    const std::string codigo = TextoDoValor(selecionados.Campo1[i]);
    const std::string descricao =
        i < selecionados.Campo2.size() ? TextoDoValor(selecionados.Campo2[i]) : std::string();
    escolha.ItensDescricao.push_back(codigo + " - " + descricao);
    if (i > 0) {
      codigos += ',';
    }
    codigos += codigo;
  }
  escolha.ItensDescricao.front() = std::move(codigos);
  return escolha;
}

TTeclaEdit TeclaPressionada(TTipoEntrada tipo, std::string_view texto, char32_t tecla,
                            bool aceitaLista) {
  TTeclaEdit resultado;
  // Any edit other than tpInteger takes every key and keeps its text, which are the defaults of
  // TTeclaEdit.
  if (tipo != TTipoEntrada::tpInteger) {
    return resultado;
  }
  // Any key in a tpInteger edit that shows "MULTIPLOS" empties it, even a key that is then
  // refused.
  resultado.EsvaziarTexto = texto == kTextoMultiplos;
  resultado.Aceita = tecla == 8 || tecla == 13 || (tecla >= U'0' && tecla <= U'9') ||
                     (aceitaLista && (tecla == U',' || tecla == U';'));
  return resultado;
}

bool EhListaDeCodigos(std::string_view texto) {
  return texto.find_first_of(",;") != std::string_view::npos;
}

std::vector<std::string> CodigosDaLista(std::string_view texto) {
  std::vector<std::string> codigos;
  std::size_t inicio = 0;
  // The <= bound lets an empty text, or a trailing separator, still be read as one last piece,
  // which is then dropped as empty. After the last piece inicio passes the size and the loop ends.
  // Example: "1; 2,,1" gives "1" and "2"; duplicates are compared as exact text.
  while (inicio <= texto.size()) {
    std::size_t fim = texto.find_first_of(",;", inicio);
    if (fim == std::string_view::npos) {
      fim = texto.size();
    }
    std::string codigo(TrimBlanks(texto.substr(inicio, fim - inicio)));
    if (!codigo.empty() && std::find(codigos.begin(), codigos.end(), codigo) == codigos.end()) {
      codigos.push_back(std::move(codigo));
    }
    inicio = fim + 1;
  }
  return codigos;
}

TValorEdit ValorEdit(TTipoEntrada tipo, std::string_view texto) {
  if (tipo != TTipoEntrada::tpInteger) {
    return std::string(texto);
  }
  // Only spaces are skipped before the sign; any other character, trailing blanks included, gives
  // 0.
  std::size_t p = 0;
  while (p < texto.size() && texto[p] == ' ') {
    ++p;
  }
  bool negativo = false;
  if (p < texto.size() && (texto[p] == '-' || texto[p] == '+')) {
    negativo = texto[p] == '-';
    ++p;
  }
  // An empty text, or one of only blanks and a sign, gives 0.
  if (p == texto.size()) {
    return std::int32_t{0};
  }
  long long valor = 0;
  for (; p < texto.size(); ++p) {
    if (texto[p] < '0' || texto[p] > '9') {
      return std::int32_t{0};
    }
    valor = valor * 10 + (texto[p] - '0');
    // The bound allows one past INT_MAX so that "-2147483648" can be read. A longer run of digits
    // stops here, before the long long could overflow.
    if (valor > static_cast<long long>(INT_MAX) + 1) {
      return std::int32_t{0};
    }
  }
  if (negativo) {
    valor = -valor;
  }
  // Refuses the positive 2147483648 that the bound above let through.
  if (valor > INT_MAX || valor < INT_MIN) {
    return std::int32_t{0};
  }
  return static_cast<std::int32_t>(valor);
}

TRetangulo PosicionarSubComponente(const TRetangulo& edit, int largura, int altura,
                                   TPositionObj posicao, int espaco) {
  // Width and height pass through unchanged; only Left and Top depend on the side.
  TRetangulo resultado{0, 0, largura, altura};
  switch (posicao) {
    case TPositionObj::lpAbove:
      resultado.Left = edit.Left;
      resultado.Top = edit.Top - altura - espaco;
      break;
    case TPositionObj::lpBelow:
      resultado.Left = edit.Left;
      resultado.Top = edit.Top + edit.Height + espaco;
      break;
    case TPositionObj::lpLeft:
      resultado.Left = edit.Left - largura - espaco;
      // Example: an edit Height of 21 with altura 13 gives an offset of 4; altura 24 gives (21 -
      // 24) / 2 = -1.
      resultado.Top = edit.Top + (edit.Height - altura) / 2;  // C++ cuts towards zero
      break;
    case TPositionObj::lpRight:
      resultado.Left = edit.Left + edit.Width + espaco;
      resultado.Top = edit.Top + (edit.Height - altura) / 2;
      break;
  }
  return resultado;
}

}  // namespace vx::framework
