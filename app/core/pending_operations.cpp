// Operations the application core calls whose subsystems have not landed yet. Each entry goes
// away when its subsystem defines the operation for real.

#include "core/controller.h"

namespace wordvane {

// FIXME: placeholder until play lands.
void main::GamePlayLoad() { }
// FIXME: placeholder until play lands.
void main::GamePlay() { }
// FIXME: placeholder until play lands.
void main::PlayActionFav() { }
// FIXME: placeholder until play lands.
void main::PlayActionExclude() { }
// FIXME: placeholder until play lands.
void main::ResultHeadCreate() { }
// FIXME: placeholder until play lands.
void main::ResultContinueCreate() { }
// FIXME: placeholder until play lands.
void main::ResultStateCreate() { }
// FIXME: placeholder until play lands.
void main::ResultDetailsCreate() { }
// FIXME: placeholder until play lands.
void main::ResultTotalCreate() { }


} // namespace wordvane
