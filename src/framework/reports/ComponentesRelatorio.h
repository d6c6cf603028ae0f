#pragma once

// The components of a report's layout as TRelatorio's setters and getters
// see them. A component is an item of the layout (KReport's .kreport XML),
// reached either through a handle naming it (TComponenteRelatorio) or
// through its owner, the report, and its user name (the item's name in the
// designer): the owner forms change every item of the classes they list
// whose name equals the one given. Every change is made on the report's
// layout text (Layout(), changed, CarregarLayout()), so the next print and
// the designer see it.
//
// The classes of the routines' reports and the engine's items they are:
//   label           report:label, its caption ("report:caption")
//   data text       report:field (bound or not)
//   variable        report:field bound to nothing: its fixed value
//                   ("report:value") is what it prints, so it holds the
//                   value a routine puts in it
//   memo            report:text, its fixed value (the lines it prints when
//                   bound to nothing)
//   checkbox        report:check, its fixed value ("report:value", 1 or 0)
//   detail band     the detail section (report:section of type "detail")
// A handle names an item by its "report:name", or a section by its type
// ("detail", "header-page-any"...): sections have no names of their own.
//
// Shown or hidden: SetCompVisivel(false) marks the item (or section) in the
// layout (ScriptLayout.h, kAtributoVisivel) and a render leaves it out (a
// hidden section prints nothing and takes no room); GetCompVisivel reads
// the mark. Display formats: SetCompMascara stores a field's mask
// (kAtributoMascara) and a render prints the field through it
// (FormatoRelatorio.h); a mask outside the grammar raises ERelatorio, also
// when no component has the name.
//
// What the engine lacks:
//   - sub-reports and regions are no items of KReport: a handle of those
//     kinds (TTipoComponente) makes the operations on sizes, positions and
//     visibility raise ERelatorio; a name looked up in the layout only ever
//     finds KReport's items, and one that finds nothing changes nothing;
//   - data calculations are no items either: RtmToFloat reads a variable;
//   - a field's expression ("=...") is worked out per record during the
//     render and has no value before it: a bound field is a data text only,
//     never a variable or a calculation;
//   - sections have a height only (no top, left or width).
//
// Sizes and positions are in points (1/72 inch), the unit KReport's
// designer writes; layouts in other units ("cm", "mm", "in") are read in
// points and written back in points.
//
// A report whose layout is not KReport XML has no components.

#include <string>
#include <variant>

namespace vx::framework {

class TRelatorioImprimivel;

// What a handle names: an item or section of the layout, or one of the
// old engine's kinds that KReport lacks.
enum class TTipoComponente { Item, SubRelatorio, Regiao };

// One component of a report; a default one (no report) is a missing
// component.
struct TComponenteRelatorio {
  TRelatorioImprimivel* Relatorio = nullptr;
  std::string Nome;
  TTipoComponente Tipo = TTipoComponente::Item;
};

// A group of the report's detail, named by the column it groups on
// ("report:group-column"): KReport's groups have no names.
struct TGrupoRelatorio {
  TRelatorioImprimivel* Relatorio = nullptr;
  std::string Coluna;
};

// What a search edit shows: its text and its description field's text.
struct TTextoPesquisa {
  std::string Texto;
  std::string Descricao;
};

// A value put into a component: a text as it is; a number written with a
// decimal comma and as few digits as keep it ("1234,5"); a Boolean ticks a
// checkbox and prints as "Sim" or "Não" in the user's language.
using TValorRtm = std::variant<std::string, double, bool>;

}  // namespace vx::framework
