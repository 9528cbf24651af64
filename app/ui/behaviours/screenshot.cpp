#include "ui/behaviours/screenshot.h"

#include "platform/runtime.h"

#include <cmath>

namespace wordvane {

std::string Screenshot::FileName(double realtimeSinceStartup)
{
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    auto hundredths = static_cast<long long>(std::nearbyint(realtimeSinceStartup * 100));
    return std::to_string(hundredths) + ".png";
}

void Screenshot::Update()
{
    platform::Runtime* runtime = object().scene().runtime();
    if (!runtime || !runtime->input().screenshotKeyPressed()) {
        return;
    }
    // A failed capture is only a missed picture; the app goes on.
    runtime->SaveKeyScreenshot(FileName(runtime->clock().realtimeSinceStartup()));
}

} // namespace wordvane
