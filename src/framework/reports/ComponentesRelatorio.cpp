/*
 * Implements TRelatorio's operations that read and change a report's components by editing its XML
 * layout. Each call parses the layout text into TLayoutComponentes and finds elements in document
 * order, where items answer to report:name and sections to their type. It then applies a change
 * that returns whether anything differed and writes the whole layout back only when something did.
 * Calls that take a handle act on the first item of that name, and calls that take a name act on
 * every element of the listed classes. Values live in attributes: captions, report:value, svg
 * sizes in points, and vx: attributes for masks and visibility.
 */
#include "vxframework/reports/ComponentesRelatorio.h"

#include "vxframework/reports/FormatoRelatorio.h"
#include "vxframework/reports/Relatorio.h"
#include "vxframework/reports/ScriptLayout.h"
#include "vxframework/services/VXLinguas.h"
#include "vxframework/toolkit/VXFerramentas.h"

#include <KReport3/KReportUnit>
#include <KReport3/KReportUtils>

#include <QDomDocument>
#include <QDomElement>
#include <QLocale>
#include <QString>

#include <initializer_list>
#include <string_view>
#include <vector>

namespace vx::framework {

namespace {

// These terms are shown through ObtenhaTextoNoIdioma in the user's language; kTextoMultiSelecao is
// compared with the search text as it stands and never translated.
constexpr std::string_view kTodos = "Todos";
constexpr std::string_view kMultiSelecao = "Multi-seleção";
constexpr std::string_view kTextoMultiSelecao = "MULTISELECAO";
constexpr std::string_view kSim = "Sim";
constexpr std::string_view kNao = "Não";

const QString kNome = QStringLiteral("report:name");
const QString kCaption = QStringLiteral("report:caption");
const QString kValor = QStringLiteral("report:value");
const QString kFonteDados = QStringLiteral("report:item-data-source");
const QString kSecao = QStringLiteral("report:section");
const QString kTipoSecao = QStringLiteral("report:section-type");
const QString kGrupo = QStringLiteral("report:group");
const QString kColunaGrupo = QStringLiteral("report:group-column");
const QString kQuebraGrupo = QStringLiteral("report:group-page-break");
// The only page break of a group the engine's pre-renderer carries out.
const QString kQuebraAposRodape = QStringLiteral("after-footer");

// Detalhe is a section whose type is "detail", kept apart so name-based calls can accept the
// detail section without the other sections.
enum class TClasse { Label, Campo, Memo, Checkbox, Detalhe, Secao, Outro };

// Tags are compared exactly; lines, images, groups and any other tag fall to Outro.
TClasse Classe(const QDomElement& elemento) {
  const QString tag = elemento.tagName();
  if (tag == QLatin1String("report:label")) {
    return TClasse::Label;
  }
  if (tag == QLatin1String("report:field")) {
    return TClasse::Campo;
  }
  if (tag == QLatin1String("report:text")) {
    return TClasse::Memo;
  }
  if (tag == QLatin1String("report:check")) {
    return TClasse::Checkbox;
  }
  if (tag == kSecao) {
    return elemento.attribute(kTipoSecao) == QLatin1String("detail") ? TClasse::Detalhe
                                                                     : TClasse::Secao;
  }
  return TClasse::Outro;
}

bool EhSecao(TClasse classe) {
  return classe == TClasse::Detalhe || classe == TClasse::Secao;
}

// The name a component answers to: an item's name, a section's type.
QString NomeComponente(const QDomElement& elemento) {
  // A section's name is its type, so "detail" names the detail section; an element outside the
  // "report:" prefix has an empty name.
  if (elemento.tagName() == kSecao) {
    return elemento.attribute(kTipoSecao);
  }
  return elemento.tagName().startsWith(QLatin1String("report:")) ? elemento.attribute(kNome)
                                                                 : QString();
}

// Bound to a column or an expression: its fixed value is not what it prints.
bool Ligado(const QDomElement& elemento) {
  // An empty data-source attribute counts as unbound, the same as a missing one.
  return !elemento.attribute(kFonteDados).isEmpty();
}

QString ParaQString(const std::string& texto) {
  return QString::fromUtf8(texto.data(), static_cast<int>(texto.size()));
}

// Sub-reports and regions are no items of the engine: an operation on one
// cannot be carried out, and says so.
void ExigirItem(const TComponenteRelatorio& componente, std::string_view operacao) {
  // A Tipo outside the three listed values leaves the switch without throwing.
  switch (componente.Tipo) {
    case TTipoComponente::Item:
      return;
    case TTipoComponente::SubRelatorio:
      throw ERelatorio(std::string(operacao) + ": o motor de relatórios não tem sub-relatórios (" +
                       componente.Nome + ")");
    case TTipoComponente::Regiao:
      throw ERelatorio(std::string(operacao) + ": o motor de relatórios não tem regiões (" +
                       componente.Nome + ")");
  }
}

// A report's layout, parsed to find and change its components.
class TLayoutComponentes {
 public:
  explicit TLayoutComponentes(const TRelatorioImprimivel& relatorio) {
    // Namespace processing is off, so prefixed names like "report:name" are compared as plain
    // text. When parsing fails, fConteudo stays null and every search finds nothing, so each
    // operation acts as if the component were missing.
    if (!fDocumento.setContent(ParaQString(relatorio.Layout()), false)) {
      return;
    }
    const QDomElement raiz = fDocumento.documentElement();
    // The root may itself be report:content or hold it as a direct child.
    fConteudo = raiz.tagName() == QLatin1String("report:content")
                    ? raiz
                    : raiz.firstChildElement(QStringLiteral("report:content"));
  }

  // The first component named `nome`, in the layout's order.
  QDomElement Componente(const QString& nome) const {
    QDomElement achado;
    Percorrer(fConteudo, [&](const QDomElement& elemento) {
      // The walk visits every element even after a match, and the isNull test keeps the first. An
      // empty name matches nothing, although unnamed elements also have an empty name.
      if (achado.isNull() && !nome.isEmpty() && NomeComponente(elemento) == nome) {
        achado = elemento;
      }
    });
    return achado;
  }

  // Every component of the classes named `nome`.
  std::vector<QDomElement> Componentes(const QString& nome,
                                       std::initializer_list<TClasse> classes) const {
    std::vector<QDomElement> achados;
    Percorrer(fConteudo, [&](const QDomElement& elemento) {
      // The same empty-name rule applies here; each element is added at most once because the loop
      // returns after the first accepted class.
      if (nome.isEmpty() || NomeComponente(elemento) != nome) {
        return;
      }
      const TClasse classe = Classe(elemento);
      for (const TClasse aceita : classes) {
        if (classe == aceita) {
          achados.push_back(elemento);
          return;
        }
      }
    });
    return achados;
  }

  // The detail's first group on `coluna`.
  QDomElement Grupo(const QString& coluna) const {
    QDomElement achado;
    Percorrer(fConteudo, [&](const QDomElement& elemento) {
      // The column is compared exactly, letter case included.
      if (achado.isNull() && elemento.tagName() == kGrupo &&
          elemento.attribute(kColunaGrupo) == coluna) {
        achado = elemento;
      }
    });
    return achado;
  }

  // Puts the changed layout into the report.
  void Gravar(TRelatorioImprimivel& relatorio) const {
    // The whole document replaces the report's layout, indented by one space.
    relatorio.CarregarLayout(fDocumento.toString(1).toStdString());
  }

 private:
  template <typename F>
  static void Percorrer(const QDomElement& pai, F&& visitar) {
    for (QDomElement filho = pai.firstChildElement(); !filho.isNull();
         filho = filho.nextSiblingElement()) {
      visitar(filho);
      Percorrer(filho, visitar);
    }
  }

  QDomDocument fDocumento;
  QDomElement fConteudo;
};

// Changes the handle's component with `mudar` (true when it changed it)
// and puts the layout back when it did.
template <typename F>
void MudarComponente(const TComponenteRelatorio& componente, F&& mudar) {
  // A sub-report or region handle never names one of the engine's items.
  if (componente.Relatorio == nullptr || componente.Tipo != TTipoComponente::Item) {
    return;
  }
  // The layout is parsed afresh on each call, so every change sees what earlier calls wrote back.
  const TLayoutComponentes layout(*componente.Relatorio);
  QDomElement elemento = layout.Componente(ParaQString(componente.Nome));
  // When mudar reports no difference, the layout is left as it was and not rewritten.
  if (!elemento.isNull() && mudar(elemento)) {
    layout.Gravar(*componente.Relatorio);
  }
}

// Changes every component of the classes that the report holds under
// `nome`.
template <typename F>
void MudarComponentes(TRelatorioImprimivel& relatorio, const std::string& nome,
                      std::initializer_list<TClasse> classes, F&& mudar) {
  const TLayoutComponentes layout(relatorio);
  bool mudou = false;
  for (QDomElement elemento : layout.Componentes(ParaQString(nome), classes)) {
    // mudar is called before the ||, so every element is changed even after an earlier one already
    // was.
    mudou = mudar(elemento) || mudou;
  }
  if (mudou) {
    layout.Gravar(relatorio);
  }
}

// What `ler` reads from the handle's component; `padrao` when it is missing.
template <typename T, typename F>
T LerComponente(const TComponenteRelatorio& componente, T padrao, F&& ler) {
  // A null report or a non-item handle gives padrao without parsing anything.
  if (componente.Relatorio == nullptr || componente.Tipo != TTipoComponente::Item) {
    return padrao;
  }
  const TLayoutComponentes layout(*componente.Relatorio);
  const QDomElement elemento = layout.Componente(ParaQString(componente.Nome));
  return elemento.isNull() ? padrao : ler(elemento);
}

// ---- sizes and positions, in points ----

enum class TMedida { Topo, Esquerda, Largura, Altura };

// Altura, and any value outside the listed ones, maps to svg:height.
QString Atributo(TMedida medida) {
  switch (medida) {
    case TMedida::Topo:
      return QStringLiteral("svg:y");
    case TMedida::Esquerda:
      return QStringLiteral("svg:x");
    case TMedida::Largura:
      return QStringLiteral("svg:width");
    case TMedida::Altura:
      break;
  }
  return QStringLiteral("svg:height");
}

bool TemMedida(const QDomElement& elemento, TMedida medida) {
  const TClasse classe = Classe(elemento);
  // A section carries only a height. Labels, fields, memos and checkboxes accept all four
  // measures, and other items only those whose attribute they already have.
  if (EhSecao(classe)) {
    return medida == TMedida::Altura;
  }
  // Other items (lines, images...) have what they carry.
  return classe != TClasse::Outro || elemento.hasAttribute(Atributo(medida));
}

double LerMedida(const QDomElement& elemento, TMedida medida) {
  // A measure the element cannot carry reads as 0, and so does an attribute parseValue cannot
  // read.
  return TemMedida(elemento, medida)
             ? KReportUnit::parseValue(elemento.attribute(Atributo(medida)), 0.0)
             : 0.0;
}

bool GravarMedida(QDomElement& elemento, TMedida medida, double pontos) {
  if (!TemMedida(elemento, medida)) {
    return false;
  }
  // This returns true even when the value was already there, so setting a size always rewrites the
  // layout.
  KReportUtils::setAttribute(&elemento, Atributo(medida), pontos);
  return true;
}

// These are the operation names used in ExigirItem's messages.
const char* NomeOperacao(TMedida medida, bool gravar) {
  switch (medida) {
    case TMedida::Topo:
      return gravar ? "SetCompTop" : "GetCompTop";
    case TMedida::Esquerda:
      return gravar ? "SetCompLeft" : "GetCompLeft";
    case TMedida::Largura:
      return gravar ? "SetCompWidth" : "GetCompWidth";
    case TMedida::Altura:
      break;
  }
  return gravar ? "SetCompHeight" : "GetCompHeight";
}

void SetMedida(const TComponenteRelatorio& componente, TMedida medida, double pontos) {
  // A sub-report or region throws before any parsing; a missing item is ignored without an error.
  ExigirItem(componente, NomeOperacao(medida, true));
  MudarComponente(componente,
                  [&](QDomElement& elemento) { return GravarMedida(elemento, medida, pontos); });
}

double GetMedida(const TComponenteRelatorio& componente, TMedida medida) {
  ExigirItem(componente, NomeOperacao(medida, false));
  return LerComponente(componente, 0.0,
                       [&](const QDomElement& elemento) { return LerMedida(elemento, medida); });
}

// ---- values ----

QString TextoDoNumero(double numero) {
  // Example: 12.5 gives "12.5000000000", trailing zeros are dropped to "12.5", and the output is
  // "12,5"; 3.0 goes through "3." to "3". The 'f' format never uses an exponent and rounds past
  // ten decimals.
  QString texto = QString::number(numero, 'f', 10);
  if (texto.contains(QLatin1Char('.'))) {
    while (texto.endsWith(QLatin1Char('0'))) {
      texto.chop(1);
    }
    if (texto.endsWith(QLatin1Char('.'))) {
      texto.chop(1);
    }
  }
  return texto.replace(QLatin1Char('.'), QLatin1Char(','));
}

// A text as a number: a decimal comma or point, thousands points before a
// comma; 0 when it is none.
double NumeroDoTexto(QString texto) {
  // With a comma present, points are group separators: "1.234,56" becomes "1234.56". Without one,
  // the point is decimal: "1.234" reads as 1.234. Text that does not parse gives 0.
  texto = texto.trimmed();
  if (texto.contains(QLatin1Char(','))) {
    texto.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
  }
  bool ok = false;
  const double numero = QLocale::c().toDouble(texto, &ok);
  return ok ? numero : 0.0;
}

bool BooleanoDoTexto(const QString& texto) {
  const QString valor = texto.trimmed().toLower();
  // The text is trimmed and lower-cased, so " Sim " is true; "yes" or "2" is false.
  for (const char* verdadeiro : {"1", "t", "true", "y", "s", "sim"}) {
    if (valor == QLatin1String(verdadeiro)) {
      return true;
    }
  }
  return false;
}

bool BooleanoDoValor(const TValorRtm& valor) {
  if (const auto* booleano = std::get_if<bool>(&valor)) {
    return *booleano;
  }
  if (const auto* numero = std::get_if<double>(&valor)) {
    return *numero != 0.0;
  }
  return BooleanoDoTexto(ParaQString(std::get<std::string>(valor)));
}

QString TextoDoValor(const TValorRtm& valor, TVXLinguas& linguas) {
  if (const auto* booleano = std::get_if<bool>(&valor)) {
    // A boolean prints as the translated "Sim" or "Não".
    return ParaQString(linguas.ObtenhaTextoNoIdioma(*booleano ? kSim : kNao));
  }
  if (const auto* numero = std::get_if<double>(&valor)) {
    return TextoDoNumero(*numero);
  }
  return ParaQString(std::get<std::string>(valor));
}

QString FixarValor(bool valor) {
  // A checkbox stores its state as "1" or "0".
  return valor ? QStringLiteral("1") : QStringLiteral("0");
}

bool MudarAtributo(QDomElement& elemento, const QString& atributo, const QString& valor) {
  // An equal value counts as no change; a missing attribute is set even when the value is empty.
  if (elemento.hasAttribute(atributo) && elemento.attribute(atributo) == valor) {
    return false;
  }
  elemento.setAttribute(atributo, valor);
  return true;
}

// One of our attributes (ScriptLayout.h): set, with the declaration of its
// namespace on the item, or removed when `valor` is empty.
bool MudarAtributoVx(QDomElement& elemento, const char* atributo, const QString& valor) {
  const QString nome = QString::fromLatin1(atributo);
  if (valor.isEmpty()) {
    if (!elemento.hasAttribute(nome)) {
      return false;
    }
    elemento.removeAttribute(nome);
    return true;
  }
  const bool mudou = MudarAtributo(elemento, nome, valor);
  // The namespace declaration is ensured whenever a value is set, but only the attribute's own
  // change counts toward the result.
  MudarAtributo(elemento, QStringLiteral("xmlns:vx"), QString::fromLatin1(kNamespaceVx));
  return mudou;
}

QString MascaraValida(const std::string& mascara) {
  const QString texto = ParaQString(mascara);
  // The mask goes through ValidarMascara before any layout is parsed.
  ValidarMascara(texto);
  return texto;
}

}  // namespace

void TRelatorio::SetCompMascara(const TComponenteRelatorio& componente,
                                const std::string& mascara) {
  const QString texto = MascaraValida(mascara);
  MudarComponente(componente, [&](QDomElement& elemento) {
    // Only a field takes a mask; this handle form calls no ExigirItem, so a sub-report or region
    // handle is skipped without an error.
    return Classe(elemento) == TClasse::Campo && MudarAtributoVx(elemento, kAtributoMascara, texto);
  });
}

void TRelatorio::SetCompMascara(TRelatorioImprimivel& owner, const std::string& nome,
                                const std::string& mascara) {
  const QString texto = MascaraValida(mascara);
  // Every field under this name gets the mask.
  MudarComponentes(owner, nome, {TClasse::Campo}, [&](QDomElement& elemento) {
    return MudarAtributoVx(elemento, kAtributoMascara, texto);
  });
}

void TRelatorio::SetCaptionLabel(TRelatorioImprimivel& owner, const std::string& nome,
                                 const std::string& caption) {
  // Only labels change here, through their caption.
  MudarComponentes(owner, nome, {TClasse::Label}, [&](QDomElement& elemento) {
    return MudarAtributo(elemento, kCaption, ParaQString(caption));
  });
}

void TRelatorio::SetCompTop(const TComponenteRelatorio& componente, double valor) {
  SetMedida(componente, TMedida::Topo, valor);
}

void TRelatorio::SetCompLeft(const TComponenteRelatorio& componente, double valor) {
  SetMedida(componente, TMedida::Esquerda, valor);
}

void TRelatorio::SetCompWidth(const TComponenteRelatorio& componente, double valor) {
  SetMedida(componente, TMedida::Largura, valor);
}

void TRelatorio::SetCompHeight(const TComponenteRelatorio& componente, double valor) {
  SetMedida(componente, TMedida::Altura, valor);
}

void TRelatorio::SetCompHeight(TRelatorioImprimivel& owner, const std::string& nome, double valor) {
  // Labels, memos, fields and the detail section take the height; checkboxes and other sections
  // are left as they are.
  MudarComponentes(
      owner, nome, {TClasse::Label, TClasse::Memo, TClasse::Campo, TClasse::Detalhe},
      [&](QDomElement& elemento) { return GravarMedida(elemento, TMedida::Altura, valor); });
}

void TRelatorio::SetCompVisivel(const TComponenteRelatorio& componente, bool visivel) {
  ExigirItem(componente, "SetCompVisivel");
  MudarComponente(componente, [&](QDomElement& elemento) {
    // Showing removes the vx attribute and hiding sets "0", so a component with no attribute
    // counts as visible.
    return MudarAtributoVx(elemento, kAtributoVisivel, visivel ? QString() : QStringLiteral("0"));
  });
}

void TRelatorio::SetCompVisivel(TRelatorioImprimivel& owner, const std::string& nome,
                                bool visivel) {
  // The name form covers labels, fields, memos and the detail section.
  MudarComponentes(owner, nome, {TClasse::Label, TClasse::Campo, TClasse::Memo, TClasse::Detalhe},
                   [&](QDomElement& elemento) {
                     return MudarAtributoVx(elemento, kAtributoVisivel,
                                            visivel ? QString() : QStringLiteral("0"));
                   });
}

double TRelatorio::GetCompHeight(const TComponenteRelatorio& componente) {
  return GetMedida(componente, TMedida::Altura);
}

double TRelatorio::GetCompLeft(const TComponenteRelatorio& componente) {
  return GetMedida(componente, TMedida::Esquerda);
}

double TRelatorio::GetCompWidth(const TComponenteRelatorio& componente) {
  return GetMedida(componente, TMedida::Largura);
}

bool TRelatorio::GetCompVisivel(const TComponenteRelatorio& componente) {
  ExigirItem(componente, "GetCompVisivel");
  // Anything except "0" reads as visible, but a missing item reads as false.
  return LerComponente(componente, false, [](const QDomElement& elemento) {
    return elemento.attribute(QString::fromLatin1(kAtributoVisivel)) != QLatin1String("0");
  });
}

void TRelatorio::SetDataField(TRelatorioImprimivel& owner, const std::string& nome,
                              const std::string& campo) {
  MudarComponentes(owner, nome, {TClasse::Campo}, [&](QDomElement& elemento) {
    // An empty campo unbinds the field; ligado tells whether there was a binding to remove.
    if (campo.empty()) {
      const bool ligado = elemento.hasAttribute(kFonteDados);
      elemento.removeAttribute(kFonteDados);
      return ligado;
    }
    return MudarAtributo(elemento, kFonteDados, ParaQString(campo));
  });
}

void TRelatorio::StartNewPage(const TGrupoRelatorio& grupo, bool novaPagina) {
  // The group is found by its column; a handle without a report, or a column no group has, does
  // nothing.
  if (grupo.Relatorio == nullptr) {
    return;
  }
  const TLayoutComponentes layout(*grupo.Relatorio);
  QDomElement elemento = layout.Grupo(ParaQString(grupo.Coluna));
  if (elemento.isNull()) {
    return;
  }
  // true sets the only break the pre-renderer carries out; false removes whatever break value is
  // there. The layout is rewritten only when something changed.
  if (novaPagina) {
    if (!MudarAtributo(elemento, kQuebraGrupo, kQuebraAposRodape)) {
      return;
    }
  } else if (elemento.hasAttribute(kQuebraGrupo)) {
    elemento.removeAttribute(kQuebraGrupo);
  } else {
    return;
  }
  layout.Gravar(*grupo.Relatorio);
}

void TRelatorio::ImpToRtm(const TComponenteRelatorio& componente, const TValorRtm& valor) {
  // A label takes the caption, an unbound field and a memo take the value, and a checkbox takes
  // "1" or "0"; any other class is left as it is.
  TVXLinguas& linguas = fFerramentas.VXLinguas();
  MudarComponente(componente, [&](QDomElement& elemento) {
    switch (Classe(elemento)) {
      case TClasse::Label:
        return MudarAtributo(elemento, kCaption, TextoDoValor(valor, linguas));
      case TClasse::Campo:
        // Only a field bound to nothing holds a value.
        return !Ligado(elemento) && MudarAtributo(elemento, kValor, TextoDoValor(valor, linguas));
      case TClasse::Memo:
        return MudarAtributo(elemento, kValor, TextoDoValor(valor, linguas));
      case TClasse::Checkbox:
        return MudarAtributo(elemento, kValor, FixarValor(BooleanoDoValor(valor)));
      default:
        return false;
    }
  });
}

void TRelatorio::ImpToRtm(const TComponenteRelatorio& componente, bool valor) {
  ImpToRtm(componente, TValorRtm(valor));
}

void TRelatorio::ImpToRtm(const TComponenteRelatorio& componente, const TTextoPesquisa& pesquisa) {
  const QString texto = ParaQString(pesquisa.Texto).trimmed();
  std::string valor;
  if (texto.isEmpty()) {
    valor = fFerramentas.VXLinguas().ObtenhaTextoNoIdioma(kTodos);
  } else if (texto == QLatin1String(kTextoMultiSelecao.data(),
                                    static_cast<int>(kTextoMultiSelecao.size()))) {
    valor = fFerramentas.VXLinguas().ObtenhaTextoNoIdioma(kMultiSelecao);
  } else {
    // Codes and descriptions are data: they are no terms of the lists.
    valor = pesquisa.Texto + " - " + pesquisa.Descricao;
  }
  ImpToRtm(componente, TValorRtm(valor));
}

void TRelatorio::ImpToRtm(TRelatorioImprimivel& owner, const std::string& nome,
                          const std::string& texto) {
  // Labels get the caption and memos the value, each with the same text.
  MudarComponentes(owner, nome, {TClasse::Label, TClasse::Memo}, [&](QDomElement& elemento) {
    return MudarAtributo(elemento, Classe(elemento) == TClasse::Label ? kCaption : kValor,
                         ParaQString(texto));
  });
}

void TRelatorio::ImpToRtm(TRelatorioImprimivel& owner, const std::string& nome, bool valor) {
  // Only checkboxes change, to "1" or "0".
  MudarComponentes(owner, nome, {TClasse::Checkbox}, [&](QDomElement& elemento) {
    return MudarAtributo(elemento, kValor, FixarValor(valor));
  });
}

double TRelatorio::RtmToFloat(const TComponenteRelatorio& componente) {
  // Only an unbound field gives its parsed value; any other component, or a missing one, gives 0.
  return LerComponente(componente, 0.0, [](const QDomElement& elemento) {
    return Classe(elemento) == TClasse::Campo && !Ligado(elemento)
               ? NumeroDoTexto(elemento.attribute(kValor))
               : 0.0;
  });
}

std::string TRelatorio::RtmToStr(const TComponenteRelatorio& componente) {
  // A label gives its caption and an unbound field its value; a bound field, any other class or a
  // missing component gives an empty text.
  return LerComponente(componente, std::string(), [](const QDomElement& elemento) {
    switch (Classe(elemento)) {
      case TClasse::Label:
        return elemento.attribute(kCaption).toStdString();
      case TClasse::Campo:
        return Ligado(elemento) ? std::string() : elemento.attribute(kValor).toStdString();
      default:
        return std::string();
    }
  });
}

}  // namespace vx::framework
