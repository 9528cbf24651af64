#pragma once
// A started headless controller with the widget templates, and a menu layer built the way the
// menu template lays one out, for the widget and layout tests.

#include "core/controller_rig.h"
#include "platform/resources.h"
#include "ui/widgets_templates.h"

#include <string>

namespace wordvane::testing {

struct UiRig : ControllerRig {
    explicit UiRig(platform::Vec2 screen = {1080, 1920})
    {
        Start();
        AttachWidgetTemplates(app(), platform::Resources::FindRoot());
        scene.SetScreenSize(screen);
        app().ScreenInit();
    }

    // A layer "Menu_<id>" under the menu root with "Bg", "Area", "Area/Bg" and the scrolling
    // "Area/ItemsArea" between the head and the bottom of the screen; it becomes the open menu and
    // the items area's height is stored as the layout reads it.
    platform::Object& OpenMenu(int id)
    {
        main& a = app();
        a.stateMenu = id;
        a.ScreenInit();
        a.InterfaceSwitch();
        platform::Object& layer = a.interfaceMenuObj->CreateChild("Menu_" + std::to_string(id));
        layer.rectTransform().StretchToParent();
        const main::screenSkin skin = a.CurrentSkin();
        layer.CreateChild("Bg").AddComponent<platform::Image>().SetColor(skin.menuColorMask);
        platform::Object& area = layer.CreateChild("Area");
        area.rectTransform().StretchToParent();
        platform::Object& panel = area.CreateChild("Bg");
        panel.rectTransform().StretchToParent();
        panel.AddComponent<platform::Image>().SetColor(skin.menuColorBg);

        platform::Object& items = area.CreateChild("ItemsArea");
        platform::ScrollView::Build(items);
        const float u = a.baseUnit;
        const platform::Vec4 head = a.screenAreasMenu[2];
        const platform::Vec4 bottom = a.screenAreasMenu[5];
        const float headHeight = skin.headIconButtonSize.y * u;
        const float lower = bottom.y + bottom.w;
        const float height = head.y - headHeight - a.screenAreasMenu[4].y - lower;
        platform::RectTransform& rect = items.rectTransform();
        rect.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
        rect.SetPivot({0, 0});
        rect.SetAnchoredPosition({a.screenAreasMenu[4].x, lower});
        rect.SetSizeDelta({a.screenAreasMenu[0].z, height});
        a.screenAreasMenu[4].w = height;
        return *layer.Find("Area/ItemsArea/Viewport/Content");
    }

    // Appends a row as the menu builder does before the row builder runs; returns its index.
    int AddRow(int type, int col, int align, platform::Vec2 padding = {1, 0.5f})
    {
        main::menuItem row;
        row.type = type;
        row.col = col;
        row.align = align;
        row.padding = padding;
        app().menuItems.push_back(row);
        return static_cast<int>(app().menuItems.size()) - 1;
    }
};

} // namespace wordvane::testing
