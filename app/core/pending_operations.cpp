// Operations the application core calls whose subsystems have not landed yet. Each entry goes
// away when its subsystem defines the operation for real.

#include "core/controller.h"

namespace wordvane {


} // namespace wordvane
