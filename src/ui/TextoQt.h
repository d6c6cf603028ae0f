#pragma once

// Where our texts (UTF-8 std::string) meet Qt's QString.

#include <QString>

#include <string>
#include <string_view>

namespace vx::ui {

QString ParaQt(std::string_view texto);
std::string DeQt(const QString& texto);

}  // namespace vx::ui
