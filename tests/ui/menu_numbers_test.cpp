// The sizes and places the layout rules give the real menus and message boxes in Spanish (and one
// in Russian), at the
// phone's two orientations: each row of the table is one object's number as the rule computes it
// (fonts and texts fixed, so the numbers are too). A row wider than the screen is the one case laid
// again at the area's width; it is checked where it happens and where it does not.

#include "ui/menu_rig.h"

#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <string>

namespace wordvane {
namespace {

using testing::MenuRig;

enum class What { X, Width, Height, Top };

constexpr int kSpanish = 2;
constexpr int kRussian = 1;

struct Expect {
    const char* screen; // what is shown, for the failure message
    int language;
    int width, height, scale;
    std::function<void(MenuRig&)> open;
    std::function<platform::Object*(MenuRig&)> object;
    const char* objectName;
    What what;
    float value;
};

void OpenMenu(MenuRig& rig, int id)
{
    rig.app->MenuOpen(id, 0);
    rig.Settle();
}

std::function<void(MenuRig&)> Menu(int id)
{
    return [id](MenuRig& rig) { OpenMenu(rig, id); };
}

std::function<platform::Object*(MenuRig&)> Row(int menu, int row)
{
    return [menu, row](MenuRig& rig) { return rig.Row(menu, row); };
}

std::function<platform::Object*(MenuRig&)> MessageRow(int row)
{
    return [row](MenuRig& rig) {
        return rig.app->interfaceMessageObj->Find("Area/Items/Item_" + std::to_string(row));
    };
}

// Canvas bounds: x the left edge, Top the upper edge (y up, origin at the screen's centre).
float Measure(platform::Object& object, What what)
{
    const platform::Rect r = object.rectTransform().CanvasBounds();
    switch (what) {
    case What::X:
        return r.x;
    case What::Width:
        return r.width;
    case What::Height:
        return r.height;
    case What::Top:
        return r.yMax();
    }
    return 0;
}

TEST(MenuNumbers, SelectorsRowsAndMessageButtonsTakeTheirRuleSizes)
{
    auto breakLesson = [](MenuRig& rig) {
        rig.app->gameMode = 1;
        rig.app->GameBreak();
        rig.driver.Step();
    };
    auto restore = [](MenuRig& rig) {
        rig.app->gameMode = 1;
        rig.app->GameRestore();
        rig.driver.Step();
    };
    // u = 32.4 at 540 x 960 and 960 x 540 at 100 % (scale step 3), 38.88 at 120 % (step 5).
    const std::vector<Expect> table {
        // Each selector as wide as its own widest option + padding + two arrows.
        {"settings", kSpanish, 540, 960, 3, Menu(130), Row(130, 1), "skin selector", What::Width, 290.2f},
        {"settings", kSpanish, 540, 960, 3, Menu(130), Row(130, 1), "skin selector", What::X, -145.1f},
        {"settings", kSpanish, 540, 960, 3, Menu(130), Row(130, 3), "scale selector", What::Width, 279.2f},
        {"settings", kSpanish, 540, 960, 3, Menu(130), Row(130, 9), "lesson length selector", What::Width, 325.2f},
        {"settings", kSpanish, 960, 540, 3, Menu(130), Row(130, 1), "skin selector", What::Width, 290.2f},
        {"settings", kSpanish, 960, 540, 3, Menu(130), Row(130, 9), "lesson length selector", What::Width, 325.2f},
        {"languages", kSpanish, 540, 960, 3, Menu(120), Row(120, 4), "learned language selector", What::Width, 273.2f},
        {"languages", kSpanish, 540, 960, 3, Menu(120), Row(120, 1), "native language selector", What::Width, 339.2f},
        // At 120 % in landscape the labels stay at their own width, inside the screen.
        {"settings", kSpanish, 960, 540, 5, Menu(130), Row(130, 2), "interface size label", What::Width, 436.44f},
        {"settings", kSpanish, 960, 540, 5, Menu(130), Row(130, 2), "interface size label", What::Height, 64.44f},
        {"settings", kSpanish, 960, 540, 5, Menu(130), Row(130, 2), "interface size label", What::X, -455.88f},
        {"settings", kSpanish, 960, 540, 5, Menu(130), Row(130, 8), "lesson length label", What::Width, 441.44f},
        // A row of width 0 is sized to its content, wider than the area but inside the screen.
        {"about", kSpanish, 540, 960, 3, Menu(140), Row(140, 0), "title", What::Width, 514},
        {"about", kSpanish, 540, 960, 3, Menu(140), Row(140, 0), "title", What::Height, 56},
        {"about", kSpanish, 540, 960, 3, Menu(140), Row(140, 0), "title", What::X, -257},
        // At 120 % in portrait the title (622 wide) would leave the 540 px screen: it is laid at
        // the area's width (540 - 2 x 38.88) and wraps.
        {"about", kSpanish, 540, 960, 5, Menu(140), Row(140, 0), "title", What::Width, 462.24f},
        {"about", kSpanish, 540, 960, 5, Menu(140), Row(140, 0), "title", What::X, -231.12f},
        // The Russian privacy link: 577 wide at 120 %, laid at the area's width; its own width at 100 %.
        {"about", kRussian, 540, 960, 3, Menu(140), Row(140, 4), "privacy link", What::Width, 492},
        {"about", kRussian, 540, 960, 5, Menu(140), Row(140, 4), "privacy link", What::Width, 462.24f},
        // Each button of a line as high as its own text plus padding.
        {"leave lesson", kSpanish, 540, 960, 3, breakLesson, MessageRow(2), "Cancelar", What::Height, 50.2f},
        {"leave lesson", kSpanish, 960, 540, 3, breakLesson, MessageRow(2), "Cancelar", What::Height, 50.2f},
        {"leave lesson", kSpanish, 960, 540, 3, breakLesson, MessageRow(2), "Cancelar", What::Width, 243.96f},
        {"restore phrases", kSpanish, 540, 960, 3, restore, MessageRow(2), "Cancelar", What::Height, 50.2f},
    };
    // Consecutive rows of one screen, size and scale share one app.
    std::unique_ptr<MenuRig> rig;
    const Expect* shown = nullptr;
    for (const Expect& e : table) {
        if (!shown || std::string(shown->screen) != e.screen || shown->language != e.language
            || shown->width != e.width || shown->height != e.height || shown->scale != e.scale) {
            rig = std::make_unique<MenuRig>(e.width, e.height);
            rig->store->SetInt("0_src", e.language);
            rig->store->SetInt("0_scale", e.scale);
            rig->Start();
            rig->ShowPartList();
            e.open(*rig);
            shown = &e;
        }
        platform::Object* object = e.object(*rig);
        ASSERT_NE(object, nullptr) << e.screen << " " << e.objectName;
        EXPECT_NEAR(Measure(*object, e.what), e.value, 0.01f)
            << e.screen << " at " << e.width << "x" << e.height << " scale step " << e.scale << ": "
            << e.objectName << " " << static_cast<int>(e.what);
    }
}

} // namespace
} // namespace wordvane
