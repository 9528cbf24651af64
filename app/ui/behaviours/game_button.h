#pragma once
// The feedback of a lesson's answer button: right and wrong colours for a while, then the end of
// the answer.

#include "platform/scene.h"

#include <functional>

namespace wordvane {

class main;

class GameButton : public platform::Behaviour {
public:
    using Callback = std::function<void()>;

    explicit GameButton(platform::Object& owner);

    // Shows the answer outcome code action: 0 normal colours (back to idle), 1 right, 2 and 3 right
    // steps, 11 and 13 wrong, 12 wrong in a test; any other code only keeps fun. When the feedback
    // time is over, fun runs and the button stays; without fun the controller learns the code and
    // the button removes itself; code 13 only returns to the normal colours. Returns false and
    // does nothing when a non-zero code comes while a feedback has already started.
    bool Action(int action, Callback fun = {});

    void Update() override;

    float lifeTimeOk = 1.5f;
    float lifeTimeOkShort = 0.5f;
    float lifeTimeFail = 0.5f;
    // 0 idle, 1 showing feedback, 2 done.
    int state = 0;
    float actTime = 0;
    int act = 0;
    platform::Image* img = nullptr;
    platform::Text* txt = nullptr;
    Callback uAction;
    main* mainscript = nullptr;

private:
    enum class Look { Normal, Ok, Fail };
    void Paint(Look look);
    void FindParts();
};

} // namespace wordvane
