#pragma once

// The raw AT&M answer as the desk shows it: the stored text is one unbroken
// line of XML; shown, every element starts a line of its own, indented by
// its depth.

#include <string>
#include <string_view>

namespace vx::desk {

// The answer with one element a line, two blanks a level, its declaration
// and comments kept, its texts as they are (entities written back escaped).
// Text that is not well-formed XML (a cut answer, a gateway's HTML error page
// in plain text, nothing at all) comes back unchanged.
std::string IndentarXml(std::string_view xml);

}  // namespace vx::desk
