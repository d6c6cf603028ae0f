/*
 * Converts text between the program's UTF-8 std::string and Qt's QString, in both directions,
 * passing explicit lengths so that embedded null characters are kept.
 */
#include "ui/TextoQt.h"

#include <QByteArray>

namespace vx::ui {

QString ParaQt(std::string_view texto) {
  return QString::fromUtf8(texto.data(), static_cast<int>(texto.size()));
}

std::string DeQt(const QString& texto) {
  const QByteArray utf8 = texto.toUtf8();
  return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

}  // namespace vx::ui
