// Operations the application core calls whose subsystems have not landed yet. Each entry goes
// away when its subsystem defines the operation for real.

#include "core/controller.h"

namespace wordvane {

// FIXME: placeholder until screens land.
void main::IntroCreate() { }
// FIXME: placeholder until screens land.
void main::PartHeadCreate() { }
// FIXME: placeholder until screens land.
void main::PartListCreate() { }
// FIXME: placeholder until screens land.
void main::LevelHeadCreate() { }
// FIXME: placeholder until screens land.
void main::LevelListCreate() { }
// FIXME: placeholder until screens land.
void main::ModeHeadCreate() { }
// FIXME: placeholder until screens land.
void main::ModeListCreate() { }

// FIXME: placeholder until ui lands.
void main::MenuOpen(int, int) { }
// FIXME: placeholder until ui lands.
void main::MenuClose() { }
// FIXME: placeholder until ui lands.
void main::MenuRemove() { }
// FIXME: placeholder until ui lands; shows nothing.
void main::Message(const std::string&, const std::string&, Action, const std::string&, Action) { }
// FIXME: placeholder until ui lands.
void main::MessageOff() { }
// FIXME: placeholder until ui lands.
void main::MessageExt() { }

} // namespace wordvane
