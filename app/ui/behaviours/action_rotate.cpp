#include "ui/behaviours/action_rotate.h"

#include "ui/behaviours/behaviour_support.h"

#include <cmath>

namespace wordvane {

ActionRotate::ActionRotate(platform::Object& owner)
    : platform::Behaviour(owner)
    , rtr(&owner.rectTransform())
    , mainscript(FindController(owner))
{
    if (mainscript) {
        lastTime = mainscript->gameTime;
    }
}

void ActionRotate::Update()
{
    if (!mainscript) {
        // A spinner made before the controller existed starts turning from the moment it finds it.
        mainscript = FindController(object());
        if (mainscript) {
            lastTime = mainscript->gameTime;
        }
        return;
    }
    // The scene's rotation counts counter-clockwise, so turning about the axis into the screen
    // subtracts. Kept within one turn so that a long wait loses no precision.
    float turned = (mainscript->gameTime - lastTime) * speed;
    rtr->SetRotation(std::fmod(rtr->rotation() - turned, 360.0f));
    lastTime = mainscript->gameTime;
}

} // namespace wordvane
