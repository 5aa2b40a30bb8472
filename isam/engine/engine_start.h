// The engine's unit start and its close-all step.
#pragma once

#include <cstdint>

namespace isam {

// Installs the critical-error handler and the exit procedure and resets
// the engine's state. Runs once, during static initialisation.
void IsamUnitStart();
// Closes every open fileblock; the first error met stays in the status.
void CloseAll();

}  // namespace isam
