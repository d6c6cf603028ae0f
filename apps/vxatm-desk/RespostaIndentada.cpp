#include "RespostaIndentada.h"

#include <pugixml.hpp>

#include <sstream>

namespace vx::desk {

std::string IndentarXml(std::string_view xml) {
  pugi::xml_document documento;
  const unsigned leitura = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments |
                           pugi::parse_doctype | pugi::parse_pi;
  const auto lido = documento.load_buffer(xml.data(), xml.size(), leitura, pugi::encoding_utf8);
  if (!lido || !documento.document_element()) {
    return std::string(xml);
  }
  std::ostringstream saida;
  // A declaration is written only when the answer had one (it is a node of
  // the document then).
  documento.save(saida, "  ", pugi::format_indent | pugi::format_no_declaration,
                 pugi::encoding_utf8);
  std::string texto = saida.str();
  while (!texto.empty() && texto.back() == '\n') {
    texto.pop_back();
  }
  return texto;
}

}  // namespace vx::desk
