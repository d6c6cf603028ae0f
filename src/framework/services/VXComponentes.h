#pragma once

// A small tree of user-interface components, as the translation component
// sees them: each has a class name (and the names of the classes it derives
// from), a name, the texts that can be translated and the components it
// owns. The widgets of a real toolkit are mapped onto it.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::framework {

class TVXLinguas;

// A field of a dataset; an empty display label shows the field name.
struct TCampo {
  std::string FieldName;
  std::string DisplayLabel;
};

// A column, band or category with a caption. A grid column whose title was
// never set explicitly shows its field's label instead.
struct TColuna {
  std::string Caption;
  bool CaptionDefinido = true;
};

class TComponente {
 public:
  // Ancestors: the classes the component derives from ("TFORM", "TFRAME",
  // "TDATASET"...); class names compare without regard to letter case.
  TComponente(std::string className, std::string name, std::vector<std::string> ancestrais = {});
  TComponente(const TComponente&) = delete;
  TComponente& operator=(const TComponente&) = delete;

  const std::string& ClassName() const { return className_; }
  const std::string& Name() const { return name_; }
  // True when the class or one of its ancestors is the class named.
  bool Herda(std::string_view classe) const;

  TComponente* Owner() const { return owner_; }
  // The visual parent: the one set, else the owner.
  TComponente* Pai() const { return pai_ ? pai_ : owner_; }
  void SetPai(TComponente* pai) { pai_ = pai; }

  // Takes ownership of the component and returns it.
  TComponente& Adicionar(std::unique_ptr<TComponente> componente);
  TComponente& Criar(std::string className, std::string name,
                     std::vector<std::string> ancestrais = {});
  const std::vector<std::unique_ptr<TComponente>>& Componentes() const { return componentes_; }
  // An owned component by name (letter case ignored), or none.
  TComponente* Buscar(std::string_view name) const;

  // The translatable content; none means the component has no such property.
  std::optional<std::string> Caption;
  std::optional<std::string> Hint;
  std::vector<std::string> Items;
  int ItemIndex = -1;
  std::vector<TColuna> Colunas;  // columns, bands or categories
  std::vector<std::string> Paineis;
  bool SimplePanel = false;
  std::string SimpleText;
  std::vector<TCampo> Campos;      // of a dataset
  TComponente* DataSet = nullptr;  // of a data grid: its data source's dataset; not owned
  std::map<std::string, std::string> Propriedades;  // other published string properties
  // The published property "VXLinguas", for components that have one.
  bool PossuiVXLinguas = false;
  TVXLinguas* VXLinguas = nullptr;

 private:
  std::string className_;
  std::string name_;
  std::vector<std::string> ancestrais_;
  TComponente* owner_ = nullptr;
  TComponente* pai_ = nullptr;
  std::vector<std::unique_ptr<TComponente>> componentes_;
};

}  // namespace vx::framework
