/*
 * Checks the tree of objects and the life of the behaviours on it: lookup by path, templates,
 * reparenting, enabling and disabling, and deletion. The lifecycle tests attach a behaviour that
 * writes its calls to a log and compare the whole log, so a missing, extra or misplaced call fails
 * alike. Calling Update on the scene is one frame; it runs the behaviours and then deletes the
 * objects destroyed before or during it.
 */
#include "platform/scene.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace wordvane::platform;

namespace {

// Records its calls so that the order of the lifecycle can be checked.
class Recorder : public Behaviour {
public:
    // The log belongs to the test and is shared by pointer. Entries have the form "Child.Start",
    // so the object's name is part of what is compared.
    Recorder(Object& owner, std::vector<std::string>* log)
        : Behaviour(owner)
        , log_(log)
    {
    }
    void Start() override { log_->push_back(object().name() + ".Start"); }
    void Update() override { log_->push_back(object().name() + ".Update"); }
    void OnEnable() override { log_->push_back(object().name() + ".OnEnable"); }
    void OnDisable() override { log_->push_back(object().name() + ".OnDisable"); }

private:
    std::vector<std::string>* log_;
};

} // namespace

TEST(SceneTree, FindsByPathAndByNameAmongChildren)
{
    Scene scene;
    Object& canvas = scene.CreateRoot("Canvas");
    Object& content = canvas.CreateChild("List")
                          .CreateChild("ButtonsArea")
                          .CreateChild("Viewport")
                          .CreateChild("Content");
    // A path given to the scene begins with the root's own name; one given to an object begins
    // with its children.
    EXPECT_EQ(scene.Find("Canvas/List/ButtonsArea/Viewport/Content"), &content);
    EXPECT_EQ(canvas.Find("List/ButtonsArea/Viewport/Content"), &content);
    EXPECT_EQ(content.parent()->Child("Content"), &content);
    EXPECT_EQ(scene.Find("Canvas/List/Missing"), nullptr);
    EXPECT_EQ(scene.Find("Nothing"), nullptr);
    EXPECT_EQ(content.Path(), "Canvas/List/ButtonsArea/Viewport/Content");

    // Inactive objects are still found; a renamed one only under its new name.
    content.SetActive(false);
    EXPECT_EQ(scene.Find("Canvas/List/ButtonsArea/Viewport/Content"), &content);
    content.SetName("Object_for_remove");
    EXPECT_EQ(scene.Find("Canvas/List/ButtonsArea/Viewport/Content"), nullptr);
    EXPECT_EQ(scene.Find("Canvas/List/ButtonsArea/Viewport/Object_for_remove"), &content);
}

TEST(SceneTree, TemplatesBuildNamedSubtreesUnderTheParent)
{
    Scene scene;
    Object& list = scene.CreateRoot("List");
    // The function fills in a root that is already named after the template, and runs again for
    // each instance, so two instances share no objects.
    scene.RegisterTemplate("row", [](Object& root) {
        root.AddComponent<Image>();
        root.CreateChild("Title").AddComponent<Text>().SetText("title");
        root.CreateChild("Icon");
    });
    Object* first = scene.Instantiate("row", &list);
    Object* second = scene.Instantiate("row", &list);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->name(), "row");
    // Siblings may have the same name; both rows are kept.
    EXPECT_EQ(list.childCount(), 2u);
    ASSERT_NE(second->Find("Title"), nullptr);
    EXPECT_EQ(second->Find("Title")->GetComponent<Text>()->text(), "title");
    EXPECT_NE(first->GetComponent<Image>(), nullptr);
    // An unknown name gives null instead of an empty object.
    EXPECT_EQ(scene.Instantiate("unknown", &list), nullptr);
}

// Screens keep the templates they found at start-up; later registrations must not move them.
TEST(SceneTree, HeldTemplatesSurviveLaterRegistrations)
{
    Scene scene;
    Object& list = scene.CreateRoot("List");
    scene.RegisterTemplate("row", [](Object& root) { root.CreateChild("Title"); });
    const Template* row = scene.FindTemplate("row");
    ASSERT_NE(row, nullptr);
    for (int i = 0; i < 200; ++i) {
        // Enough registrations to make a container grow many times. If growing moved its entries,
        // the pointer held from before would dangle.
        scene.RegisterTemplate("other_" + std::to_string(i), [](Object&) {});
    }
    EXPECT_EQ(row, scene.FindTemplate("row"));
    EXPECT_EQ(row->name, "row");
    // Taking the template itself leaves no name to look up, so the result is a reference and needs
    // no null check.
    Object& made = scene.Instantiate(*row, &list);
    EXPECT_NE(made.Find("Title"), nullptr);
}

TEST(SceneTree, ReparentKeepsLocalLayoutAndAppendsAsLastChild)
{
    Scene scene;
    Object& a = scene.CreateRoot("A");
    Object& b = scene.CreateRoot("B");
    b.CreateChild("Existing");
    Object& moving = a.CreateChild("Moving");
    moving.rectTransform().SetAnchoredPosition({12, 34});
    moving.SetParent(&b);
    EXPECT_EQ(moving.parent(), &b);
    EXPECT_EQ(a.childCount(), 0u);
    EXPECT_EQ(b.child(1).name(), "Moving");
    // The offset is kept as a local value, so the object may appear elsewhere on the canvas under
    // its new parent.
    EXPECT_EQ(moving.rectTransform().anchoredPosition(), (Vec2 {12, 34}));
    moving.SetAsFirstSibling();
    EXPECT_EQ(moving.siblingIndex(), 0);
}

TEST(SceneTree, BehavioursStartOnceAndFollowTheActiveHierarchy)
{
    Scene scene;
    std::vector<std::string> log;
    Object& root = scene.CreateRoot("Root");
    Object& child = root.CreateChild("Child");
    child.AddComponent<Recorder>(&log);
    // Enabling happens as the component is added; Start waits for the first frame and comes just
    // before the first Update.
    EXPECT_EQ(log, (std::vector<std::string> {"Child.OnEnable"}));

    scene.Update();
    scene.Update();
    EXPECT_EQ(
        log, (std::vector<std::string> {"Child.OnEnable", "Child.Start", "Child.Update", "Child.Update"}));

    // Deactivating an ancestor disables the behaviour below it; no updates while inactive.
    log.clear();
    root.SetActive(false);
    scene.Update();
    // The child is already inactive through its root, so switching off its own flag logs nothing.
    // Switching the root on again then logs nothing either, as the child's flag still holds it
    // back.
    child.SetActive(false);
    root.SetActive(true);
    scene.Update();
    EXPECT_EQ(log, (std::vector<std::string> {"Child.OnDisable"}));
    child.SetActive(true);
    scene.Update();
    // Enabled a second time, but Start is not repeated.
    EXPECT_EQ(log, (std::vector<std::string> {"Child.OnDisable", "Child.OnEnable", "Child.Update"}));
}

TEST(SceneTree, DestroyedObjectsLeaveAtOnceAndAreDeletedAfterTheFrame)
{
    Scene scene;
    std::vector<std::string> log;
    Object& root = scene.CreateRoot("Root");
    Object& doomed = root.CreateChild("Doomed");
    doomed.CreateChild("Inner").AddComponent<Recorder>(&log);
    // A reference that can be asked whether its object still exists, which a plain C++ reference
    // cannot after the deletion.
    ObjectRef ref = doomed.ref();
    scene.Update();
    log.clear();

    doomed.Destroy();
    // Destroying a parent disables the behaviours below it right away, not at the end of the
    // frame.
    EXPECT_EQ(log, (std::vector<std::string> {"Inner.OnDisable"}));
    EXPECT_EQ(scene.Find("Root/Doomed"), nullptr);
    EXPECT_EQ(root.Child("Doomed"), nullptr);
    EXPECT_TRUE(ref) << "still owned until the frame ends";
    int drawn = 0;
    scene.VisitDrawOrder([&](Object& object, const Rect*) { drawn += object.name() == "Doomed" ? 1 : 0; });
    EXPECT_EQ(drawn, 0);

    // This frame deletes the object; the behaviour inside it gets no last update.
    scene.Update();
    EXPECT_FALSE(ref);
    EXPECT_EQ(root.childCount(), 0u);
    EXPECT_EQ(log, (std::vector<std::string> {"Inner.OnDisable"})) << "no update after removal";
}

TEST(SceneTree, ABehaviourMayDestroyAndCreateObjectsWhileTheFrameRuns)
{
    struct Spawner : Behaviour {
        using Behaviour::Behaviour;
        void Update() override
        {
            Object& parent = *object().parent();
            if (Object* old = parent.Child("Spawned")) {
                // A destroyed object leaves the lookup at once, so the next frame's search finds
                // the replacement and not the old one.
                old->Destroy();
            }
            parent.CreateChild("Spawned");
        }
    };
    Scene scene;
    Object& root = scene.CreateRoot("Root");
    root.CreateChild("Spawner").AddComponent<Spawner>();
    for (int frame = 0; frame < 3; ++frame) {
        scene.Update();
    }
    // The spawner and one spawned object. Three were created and two destroyed, and none of the
    // dead ones is still counted.
    EXPECT_EQ(root.childCount(), 2u);
    EXPECT_NE(root.Child("Spawned"), nullptr);
}
