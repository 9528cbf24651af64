#pragma once
// A progress bar: sits on the bar's unfilled background and shows a fraction by shrinking it
// horizontally from the bar's right end.

#include "platform/scene.h"

namespace wordvane {

class main;

class GameProgress : public platform::Behaviour {
public:
    explicit GameProgress(platform::Object& owner);

    // Shows the fraction val (0 to 1) at once.
    void SetVal(float val);
    // Moves to the fraction val over 1 / speed seconds, linearly; at once when animations are off
    // and alwaysAnimate is clear.
    void MoveVal(float val);

    void Update() override;
    void OnDisable() override;

    bool alwaysAnimate = false;
    // Per second.
    float speed = 2;
    // 0 idle, 1 moving.
    int state = 0;
    float startTime = 0;
    float startVal = 0;
    float val = 0;
    platform::RectTransform* rtr = nullptr;
    main* mainscript = nullptr;
};

} // namespace wordvane
