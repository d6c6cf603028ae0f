#pragma once

// The desk's version, taken from the build: set once, at the program's
// start, as the executable's version that the report function
// AplicativoVersao answers and the message boxes' information strip shows.

#include <string>

namespace vx::desk {

// The version of this build ("0.1.0").
std::string VersaoDesk();
// Makes VersaoDesk the executable's version for the whole process.
void IniciarVersaoDesk();

}  // namespace vx::desk
