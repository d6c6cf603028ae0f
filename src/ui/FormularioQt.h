#pragma once

// A live Qt form seen as our component tree, so that the translation
// component translates it as it translates any form: each widget becomes a
// component of the class its kind stands for (form, frame, label, button,
// check box, radio button, group box, radio group, combo box, tab page, data
// grid, list view, status bar, menu item, edit...), with its texts, and
// Aplicar writes the tree's texts back to the widgets.
//
// A widget chooses its class with the property "vxClasse" (for example
// "TFRAME" for a frame, whose widgets it then owns, or the class of a
// composite widget such as "TPESQUISAREDITBUTTON", whose named parts it
// owns); the others are classed by their Qt kind. As on the platform, the
// form owns every component but those of its frames; the visual parent is
// kept apart.

#include "vxframework/services/VXComponentes.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QWidget;

namespace vx::framework {
class TVXLinguas;
}

namespace vx::ui {

class TFormularioQt {
 public:
  static constexpr const char* kPropriedadeClasse = "vxClasse";

  explicit TFormularioQt(QWidget& formulario);
  ~TFormularioQt();
  TFormularioQt(const TFormularioQt&) = delete;
  TFormularioQt& operator=(const TFormularioQt&) = delete;

  framework::TComponente& Raiz() { return *raiz_; }
  // Writes the texts of the tree back to the widgets that are still alive.
  void Aplicar();

  // The widget a component of this form stands for, or none.
  QWidget* Widget(const framework::TComponente& componente) const;
  // The same across every live form mapped.
  static QWidget* WidgetDe(const framework::TComponente& componente);

  enum class Tipo;
  struct Vinculo;

 private:
  void Mapear(QWidget& widget, framework::TComponente& dono, framework::TComponente* pai);
  framework::TComponente& Novo(QObject& objeto, Tipo tipo, framework::TComponente& dono,
                               framework::TComponente* pai);

  std::unique_ptr<framework::TComponente> raiz_;
  std::vector<std::unique_ptr<Vinculo>> vinculos_;
};

// Translates a live form: maps it, runs TraduzirForm on it and writes the
// translated texts back.
void TraduzirFormulario(framework::TVXLinguas& linguas, QWidget& formulario);
// The same with Internacionalizar (report paper, form, VXLinguas of the parts).
void InternacionalizarFormulario(framework::TVXLinguas& linguas, QWidget& formulario);

}  // namespace vx::ui
