#pragma once

// The report engine's own texts in the framework's language: the designer's
// toolbar, its item toolbox, the names and values of the properties come
// from the engine (KReport) and its property editor (KProperty), which
// carry English texts and ship catalogues of translations (Debian puts
// them in the locale folders, "<dados>/locale/pt_BR/LC_MESSAGES/
// kreport_qt.qm"). The designer loads the catalogues of the framework's
// language (TVXLinguas::Idioma: "PT-BR", "ES-MX"...) before it makes its
// widgets; a language without catalogues leaves the engine in English.

#include <QStringList>

#include <array>
#include <string_view>

namespace vx::ui {

// The catalogues of the engine and of its property editor.
inline constexpr std::array<std::string_view, 3> kCatalogosMotorRelatorio = {
    "kreport_qt", "kpropertycore_qt", "kpropertywidgets_qt"};

// The locale folders tried for a language code of the framework, most
// precise first: "PT-BR" gives "pt_BR" and "pt", "ES-MX" "es_MX" and "es",
// "EN" "en". Empty for an empty code.
QStringList PastasLocaleIdioma(std::string_view idioma);

// The name of the engine's item `id` (the plugin of a toolbox entry:
// "org.kde.kreport.label") as its description gives it for `idioma` (those
// names are in the plugin, not in the catalogues); empty when it gives none
// for that language.
QString NomeItemMotorRelatorio(const QString& id, std::string_view idioma);

// Puts in the application the catalogues found for `idioma` (each
// catalogue from the first of its folders that has it, among the data
// folders of the system: XDG_DATA_DIRS), in place of those this function
// put before; a language without catalogues removes them. Gives the files
// loaded. Needs a QCoreApplication.
QStringList CarregarTraducoesMotorRelatorio(std::string_view idioma);

}  // namespace vx::ui
