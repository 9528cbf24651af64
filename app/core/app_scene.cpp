#include "core/app_scene.h"

#include "online/voice_player.h"
#include "platform/resources.h"
#include "ui/behaviours/screenshot.h"
#include "ui/widgets_templates.h"

namespace wordvane {

namespace {

platform::Object& StretchedChild(platform::Object& parent, const char* name)
{
    platform::Object& child = parent.CreateChild(name);
    child.rectTransform().StretchToParent();
    return child;
}

} // namespace

platform::Object& BuildCanvas(platform::Scene& scene)
{
    platform::Object& canvas = scene.CreateRoot("Canvas");
    canvas.rectTransform().StretchToParent();

    // Children draw in order: the background lies under every screen, the blocking layer on top.
    platform::Object& background = StretchedChild(canvas, "Background");
    background.AddComponent<platform::Image>().raycastTarget = false;

    StretchedChild(canvas, "Intro");
    platform::Object& list = StretchedChild(canvas, "List");
    platform::Object& buttonsArea = StretchedChild(list, "ButtonsArea");
    platform::ScrollView::Build(buttonsArea);
    platform::Object& game = StretchedChild(canvas, "Game");
    StretchedChild(game, "Buttons");
    StretchedChild(canvas, "Result");
    StretchedChild(canvas, "Menu");
    StretchedChild(canvas, "Message");

    // Swallows every press while a menu slides (a transparent picture still takes the pointer);
    // hidden otherwise.
    platform::Object& blocking = StretchedChild(canvas, "BlockingLayer");
    platform::Image& blocker = blocking.AddComponent<platform::Image>();
    blocker.SetColor({0, 0, 0, 0});
    blocker.raycastTarget = true;
    blocking.SetActive(false);
    return canvas;
}

main& AddController(platform::Scene& scene, const Services& services)
{
    platform::Object& owner = scene.CreateRoot("Main");
    // The controller takes the voice player from its own object when it is made.
    AddVoicePlayer(owner, services);
    // F9 saves a picture of the screen from anywhere in the app.
    owner.AddComponent<Screenshot>();
    main& controller = owner.AddComponent<main>(services);
    AttachWidgetTemplates(controller, services.resources ? services.resources->Root() : std::string());
    return controller;
}

} // namespace wordvane
