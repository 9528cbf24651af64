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

// FIXME: placeholder until online lands; reports "other failure", so the intro does not wait.
int main::Info()
{
    return -4;
}
// FIXME: placeholder until online lands.
void main::GameLoadInit(bool) { }
// FIXME: placeholder until online lands.
void main::GameLoad() { }
// FIXME: placeholder until online lands.
void main::GameDownload() { }
// FIXME: placeholder until online lands.
void main::GameSyncInit() { }
// FIXME: placeholder until online lands.
void main::GameSync() { }
// FIXME: placeholder until online lands.
void main::InterfaceLoad() { }
// FIXME: placeholder until online lands.
void main::AudioReset() { }
// FIXME: placeholder until online lands.
void main::AudioPlaySound(int) { }

// FIXME: placeholder until voice playback lands.
void main::AudioPause() { }
// FIXME: placeholder until voice playback lands.
void main::AudioResume() { }
// FIXME: placeholder until voice playback lands.
std::string main::GetAppName() const
{
    return "Wordvane Multi";
}
// FIXME: placeholder until languages land; the codes of the default language table.
std::string main::GetLanguagePref(int id) const
{
    static const char* const codes[] = {"en", "ru", "es", "fr", "", "", "pt"};
    return id >= 0 && id < 7 ? codes[id] : "";
}
// FIXME: placeholder until languages land; reports the native language and changes nothing.
int main::MenuLanguagesNative(int)
{
    return gameLangSrc;
}
// FIXME: placeholder until languages land; reports the learned language and changes nothing.
int main::MenuLanguagesLearn(int)
{
    return gameLangDest;
}
// FIXME: placeholder until account sync lands.
void main::GameSyncUser() { }

} // namespace wordvane
