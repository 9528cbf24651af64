// The control protocol on the app's own scene and controller, in process: every command, its
// answers and its refusals.

#include "control/json_reader.h"
#include "core/app_scene.h"
#include "core/control_protocol.h"
#include "core/controller.h"
#include "platform/headless_driver.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/settings_store.h"
#include "support/headless_app.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace wordvane {
namespace {

using platform::Object;
using testing::Json;
using testing::JsonReader;

// Counts what the keyboard delivered, frame by frame.
class KeyProbe : public platform::Behaviour {
public:
    using Behaviour::Behaviour;
    // Each flag adds at most one per frame, so a key that stayed reported for two frames would be
    // counted twice and fail the exact counts in the test.
    void Update() override
    {
        platform::Input& input = object().scene().runtime()->input();
        backs += input.backPressed() ? 1 : 0;
        screenshotKeys += input.screenshotKeyPressed() ? 1 : 0;
    }
    int backs = 0;
    int screenshotKeys = 0;
};

// Moves the controller to a state of its choosing after a number of frames, so that waiting for
// a state does not depend on which screens exist.
class StateSetter : public platform::Behaviour {
public:
    // Keeps a reference to the controller, which must outlive this behaviour. The frame count
    // should be at least 1.
    StateSetter(Object& owner, main& controller, int frames, int state)
        : Behaviour(owner)
        , controller_(controller)
        , frames_(frames)
        , state_(state)
    {
    }
    void Update() override
    {
        // The counter is lowered before the comparison, so a value of 25 acts in the 25th Update.
        // Later calls take it below zero, and the state is set just once.
        if (--frames_ == 0) {
            controller_.state = state_;
        }
    }

private:
    main& controller_;
    int frames_;
    int state_;
};

// Options shared by every rig. Coordinates in the tests start at the centre of this 200 by 160
// screen, so visible points lie between -100 and 100 across and -80 and 80 up.
platform::RuntimeOptions SmallScreen(const std::string& screenshots)
{
    platform::RuntimeOptions options;
    // A small screen keeps the thousands of frames of the waiting tests quick.
    options.width = 200;
    options.height = 160;
    // An uncommon step, so that the frames test, which reads it back, can tell it from an ordinary
    // 1/60.
    options.fixedStep = 1.0 / 61;
    options.screenshotDirectory = screenshots;
    return options;
}

// Members are initialised in the order they are declared, and the order matters here. The driver's
// constructor leads to Build, which uses the store and resources and sets the two pointers; the
// session then dereferences the controller. Were the pointers declared after the driver, their
// null initialisers would wipe what Build had set.
struct SessionRig {
    test::TempDir folder;
    // Kept in memory, so each rig begins without settings from another test.
    std::unique_ptr<platform::SettingsStore> store = platform::SettingsStore::OpenInMemory();
    platform::Resources resources = platform::Resources::Find();
    main* controller = nullptr;
    // A root that lies over the app's own screens; the tests hang their boxes and behaviours on
    // it.
    Object* probe = nullptr;
    platform::HeadlessDriver driver;
    // Comes last because it takes references to the driver, the controller and the store, which
    // must all exist by then.
    ControlSession session;

    SessionRig()
        : driver(SmallScreen(folder.path()), [this](platform::Runtime& runtime) { Build(runtime); })
        , session(driver, *controller, *store)
    {
    }

    void Build(platform::Runtime& runtime)
    {
        BuildCanvas(runtime.scene());
        Services services;
        services.store = store.get();
        services.clock = &runtime.clock();
        services.input = &runtime.input();
        services.resources = &resources;
        services.random = &platform::Random::Shared();
        services.deviceLanguage.language = "en";
        controller = &AddController(runtime.scene(), services);
        // The last root lies over the app's screens, so its objects take the pointer first.
        probe = &runtime.scene().CreateRoot("Probe");
        // Filling the screen puts the probe's centre at the screen's centre, so positions given to
        // its children are also screen coordinates.
        probe->rectTransform().StretchToParent();
    }

    // Runs a command; the answer must be one line of valid JSON.
    Json Run(const std::string& line)
    {
        // An answer may not contain a line break, since the loop separates answers by lines. If
        // parsing fails, an empty Json is returned and the test goes on with the failure recorded.
        ControlSession::Answer answer = session.Handle(line);
        EXPECT_EQ(answer.json.find('\n'), std::string::npos) << line;
        std::optional<Json> parsed = JsonReader::Parse(answer.json);
        EXPECT_TRUE(parsed) << line << " answered " << answer.json;
        return parsed.value_or(Json {});
    }

    // The cast lets a const rig reach the runtime; the frame count is merely read.
    int64_t frame() const { return const_cast<SessionRig*>(this)->driver.runtime().clock().frameCount(); }
};

// Compares with the live controller, so it must be called before another command changes it. The
// time is a float there and a double in the JSON, hence the cast back and the tolerant comparison.
void ExpectStateFields(const Json& answer, const main& controller)
{
    EXPECT_EQ(answer["state"].kind, Json::Kind::Number);
    EXPECT_EQ(answer["state"].Int(), controller.state);
    EXPECT_EQ(answer["stateMenu"].Int(), controller.stateMenu);
    EXPECT_EQ(answer["stateMessage"].Int(), controller.stateMessage);
    EXPECT_FLOAT_EQ(static_cast<float>(answer["gameTime"].number), controller.gameTime);
}

TEST(ControlSession, FramesStepsTheClockAndReportsTheState)
{
    SessionRig rig;
    Json answer = rig.Run("frames 3");
    EXPECT_EQ(rig.frame(), 3);
    ExpectStateFields(answer, *rig.controller);
    EXPECT_FALSE(answer.Has("error"));
    // Zero is a valid count: it runs no frame, yet is answered like any other.
    rig.Run("frames 0");
    EXPECT_EQ(rig.frame(), 3);
    EXPECT_DOUBLE_EQ(rig.driver.runtime().clock().fixedStep(), 1.0 / 61);
}

TEST(ControlSession, BadCommandsAnswerAnErrorAndChangeNothing)
{
    SessionRig rig;
    // The lines cover blanks, unknown or wrongly cased names, missing and surplus arguments,
    // numbers that are malformed, not finite or out of range, unknown keys, and paths that name no
    // object.
    const std::vector<std::string> lines = {"", "   ", "bogus", "Frames 2", "frames", "frames -1",
        "frames two", "frames 1 2", "frames 1000001", "frames 0x10", "until-state", "until-state x",
        "until-state 5 -1", "until-state 5 1 2", "tree a b", "click", "click a b", "press 1", "move 1 x",
        "release 1 2 3", "press nan 0", "move inf 0", "back now", "key", "key Spacebar", "key ab", "key !",
        "key Return Return", "type", "resize 10", "resize 0 10", "resize 10 100000", "screenshot",
        "inspect all", "store x", "quit now", "click Canvas/Nowhere", "tree Nowhere"};
    for (const std::string& line : lines) {
        Json answer = rig.Run(line);
        EXPECT_EQ(answer["error"].kind, Json::Kind::String) << line;
        EXPECT_FALSE(answer["error"].string.empty()) << line;
    }
    // A refusal must come before any work: had one of the lines run even a single frame, the count
    // would no longer be 0.
    EXPECT_EQ(rig.frame(), 0);
    // The session goes on after every refusal.
    EXPECT_FALSE(rig.Run("frames 1").Has("error"));
    EXPECT_EQ(rig.frame(), 1);
}

TEST(ControlSession, UntilStateStopsOnTheStateOrAtTheLimit)
{
    SessionRig rig;
    // Sets the state in the 25th frame. The command has to look after each frame and stop there,
    // well short of its limit of 100.
    rig.probe->AddComponent<StateSetter>(*rig.controller, 25, 4242);
    Json reached = rig.Run("until-state 4242 100");
    EXPECT_FALSE(reached.Has("error")) << reached["error"].string;
    EXPECT_EQ(reached["state"].Int(), 4242);
    EXPECT_EQ(reached["frames"].Int(), 25);
    EXPECT_EQ(rig.frame(), 25);

    // Already there: no frame runs.
    EXPECT_EQ(rig.Run("until-state 4242")["frames"].Int(), 0);
    EXPECT_EQ(rig.frame(), 25);

    Json missed = rig.Run("until-state 77 10");
    EXPECT_EQ(missed["error"].kind, Json::Kind::String);
    // At the limit the answer is an error, but it still tells how many frames ran and where the
    // controller stands. The clock moves from 25 to 35.
    EXPECT_EQ(missed["frames"].Int(), 10);
    ExpectStateFields(missed, *rig.controller);
    EXPECT_EQ(rig.frame(), 35);

    Json defaultLimit = rig.Run("until-state 77");
    EXPECT_TRUE(defaultLimit.Has("error"));
    // Without a second argument the default limit applies, and all of its frames are run when the
    // state is not reached.
    EXPECT_EQ(defaultLimit["frames"].Int(), kUntilStateDefaultLimit);
    EXPECT_EQ(rig.frame(), 35 + kUntilStateDefaultLimit);
}

TEST(ControlSession, TreeDescribesTheSceneBelowThePath)
{
    SessionRig rig;
    int clicks = 0;
    Object& panel = test::AddBox(*rig.probe, "Panel", {10, 20}, {100, 60});
    Object& label = test::AddBox(panel, "Label", {0, 0}, {80, 20});
    auto& text = label.AddComponent<platform::Text>();
    text.SetText("Say \"hé\"\nnow");
    // The alpha of 0.5 is 127.5 of 255 and is rounded up to 128, so the colour below ends in 80.
    text.SetColor({1, 0, 0, 0.5f});
    Object& button = test::AddButton(panel, "Ok", {0, -20}, {40, 10}, &clicks);
    // A disabled button must still be listed with the field set to false, which differs from an
    // object with no button, where the field is absent.
    button.GetComponent<platform::Button>()->interactable = false;
    auto* image = button.GetComponent<platform::Image>();
    image->SetColor({0, 1, 0, 1});
    image->SetFillAmount(0.25f);
    test::AddBox(panel, "Hidden", {0, 0}, {5, 5}).SetActive(false);
    rig.Run("frames 1");

    Json tree = rig.Run("tree Probe/Panel");
    EXPECT_EQ(tree["name"].string, "Panel");
    EXPECT_EQ(tree["path"].string, "Probe/Panel");
    EXPECT_TRUE(tree["active"].boolean);
    // The screen's centre is the origin and y grows upwards: the box is centred on (10, 20).
    EXPECT_EQ(tree["x"].number, -40);
    EXPECT_EQ(tree["y"].number, -10);
    EXPECT_EQ(tree["w"].number, 100);
    EXPECT_EQ(tree["h"].number, 60);
    // The panel has neither a text nor a button, and such fields are left out rather than given as
    // null.
    EXPECT_FALSE(tree.Has("text"));
    EXPECT_FALSE(tree.Has("interactable"));
    ASSERT_EQ(tree["children"].items.size(), 3u);
    const Json& labelNode = tree["children"][0];
    EXPECT_EQ(labelNode["path"].string, "Probe/Panel/Label");
    EXPECT_EQ(labelNode["text"].string, "Say \"hé\"\nnow");
    EXPECT_EQ(labelNode["color"].string, "FF000080");
    const Json& buttonNode = tree["children"][1];
    EXPECT_EQ(buttonNode["name"].string, "Ok");
    EXPECT_EQ(buttonNode["color"].string, "00FF00FF");
    EXPECT_FLOAT_EQ(static_cast<float>(buttonNode["fill"].number), 0.25f);
    EXPECT_EQ(buttonNode["interactable"].kind, Json::Kind::Bool);
    EXPECT_FALSE(buttonNode["interactable"].boolean);
    // Positions are on the screen, not relative to the parent. The button's centre is the panel's
    // (10, 20) plus (0, -20), and half its size of 40 by 10 is taken off: -10 and -5.
    EXPECT_EQ(buttonNode["x"].number, 10 - 20);
    EXPECT_EQ(buttonNode["y"].number, 20 - 20 - 5);
    // Inactive objects stay in the tree, so a reader has to check "active" before treating a node
    // as visible.
    EXPECT_FALSE(tree["children"][2]["active"].boolean);

    // Without a path the tree starts at the app's canvas.
    Json canvas = rig.Run("tree");
    EXPECT_EQ(canvas["path"].string, "Canvas");
    EXPECT_EQ(canvas["w"].number, 200);
    EXPECT_EQ(canvas["h"].number, 160);
    bool hasIntro = false;
    for (const Json& child : canvas["children"].items) {
        hasIntro = hasIntro || child["path"].string == "Canvas/Intro";
    }
    EXPECT_TRUE(hasIntro);
}

TEST(ControlSession, ClickHitsTheTopmostButtonAtTheObjectsCentre)
{
    SessionRig rig;
    int plain = 0;
    int covered = 0;
    int cover = 0;
    test::AddButton(*rig.probe, "Plain", {-60, 0}, {30, 30}, &plain);
    test::AddButton(*rig.probe, "Covered", {40, 0}, {30, 30}, &covered);
    // Shares its centre with Covered and is added after it, so it lies on top.
    test::AddButton(*rig.probe, "Cover", {40, 0}, {50, 50}, &cover);
    Object& gone = test::AddButton(*rig.probe, "Gone", {0, 60}, {10, 10}, &plain);
    // Inactive, so the click at the end must find nothing, though the path still resolves.
    gone.SetActive(false);
    // A child with an image but no button of its own.
    Object& inner = test::AddBox(*rig.probe->Find("Plain"), "Icon", {0, 0}, {10, 10});
    inner.AddComponent<platform::Image>();

    Json hit = rig.Run("click Probe/Plain");
    EXPECT_EQ(hit["hit"].string, "Probe/Plain");
    EXPECT_EQ(plain, 1);
    // The part of a button passes the click to the button.
    EXPECT_EQ(rig.Run("click Probe/Plain/Icon")["hit"].string, "Probe/Plain");
    EXPECT_EQ(plain, 2);

    // The command clicks the point at the object's centre and does not press the object itself.
    // The cover therefore takes the click, and the answer says so.
    Json coveredHit = rig.Run("click Probe/Covered");
    EXPECT_EQ(coveredHit["hit"].string, "Probe/Cover");
    EXPECT_EQ(covered, 0);
    EXPECT_EQ(cover, 1);

    // A path is the rest of the line, so names may hold blanks.
    int spaced = 0;
    test::AddButton(*rig.probe, "Two words", {-60, 60}, {20, 20}, &spaced);
    // Blanks before and after the path are dropped, while the one inside the name is kept.
    EXPECT_EQ(rig.Run("click   Probe/Two words ")["hit"].string, "Probe/Two words");
    EXPECT_EQ(spaced, 1);
    EXPECT_EQ(rig.Run("tree Probe/Two words")["name"].string, "Two words");

    int64_t before = rig.frame();
    // An inactive object is answered with a null hit and no frame, unlike a path that does not
    // exist, which is an error.
    EXPECT_TRUE(rig.Run("click Probe/Gone")["hit"].IsNull());
    EXPECT_EQ(rig.frame(), before);
}

TEST(ControlSession, PointerCommandsPressMoveAndRelease)
{
    SessionRig rig;
    int clicks = 0;
    // The button covers 40 to 60 across and 30 to 50 up, so the release at (51.5, 41) is still
    // inside it and (-50, -40) is well outside.
    test::AddButton(*rig.probe, "Target", {50, 40}, {20, 20}, &clicks);
    EXPECT_FALSE(rig.Run("press 50 40").Has("hit"));
    Json released = rig.Run("release 51.5 41");
    ExpectStateFields(released, *rig.controller);
    EXPECT_EQ(released["hit"].string, "Probe/Target");
    EXPECT_EQ(clicks, 1);

    // Leaving the button before the release is no click.
    rig.Run("press 50 40");
    rig.Run("move -50 -40");
    EXPECT_TRUE(rig.Run("release -50 -40")["hit"].IsNull());
    EXPECT_EQ(clicks, 1);
    // Each of the five pointer commands ran one frame: two presses, one move and two releases.
    EXPECT_EQ(rig.frame(), 5);
}

TEST(ControlSession, BackKeysAndTypedText)
{
    SessionRig rig;
    // Watches the input from inside the scene, so the counts show what behaviours really receive.
    auto& keys = rig.probe->AddComponent<KeyProbe>();
    Object& box = test::AddBox(*rig.probe, "Field", {0, 0}, {150, 30});
    box.AddComponent<platform::Image>();
    auto& field = box.AddComponent<platform::InputField>();
    Object& text = box.CreateChild("Text");
    text.rectTransform().StretchToParent();
    field.SetTextComponent(&text.AddComponent<platform::Text>());

    ExpectStateFields(rig.Run("back"), *rig.controller);
    rig.Run("key Escape");
    // The back command and the Escape key each deliver one back press.
    EXPECT_EQ(keys.backs, 2);
    // The lower-case name shows that key names are matched without regard to case.
    rig.Run("key f9");
    EXPECT_EQ(keys.screenshotKeys, 1);

    // With no field in focus the text goes nowhere, and the answer reports a null field instead of
    // an error.
    Json unfocused = rig.Run("type lost");
    EXPECT_TRUE(unfocused["field"].IsNull());
    EXPECT_EQ(field.text(), "");

    // The click gives the field the focus, which typing needs.
    rig.Run("click Probe/Field");
    Json typed = rig.Run("type  Ёжик \"x\"");
    EXPECT_EQ(typed["field"].string, "Probe/Field");
    // Only the one blank after the command separates; the rest of the line is the text.
    EXPECT_EQ(field.text(), " Ёжик \"x\"");
    // Backspace removes the closing quote, Left puts the caret before the x, and the mark is
    // inserted there rather than at the end.
    rig.Run("key Backspace");
    rig.Run("key Left");
    rig.Run("type !");
    EXPECT_EQ(field.text(), " Ёжик \"!x");
    // The byte ff never occurs in valid UTF-8. The whole line is refused, so not even the readable
    // part before it reaches the field.
    EXPECT_TRUE(rig.Run("type bad \xff").Has("error"));
    EXPECT_EQ(field.text(), " Ёжик \"!x");
}

TEST(ControlSession, ResizeAndScreenshot)
{
    SessionRig rig;
    Json resized = rig.Run("resize 120 90");
    EXPECT_EQ(resized["w"].Int(), 120);
    EXPECT_EQ(resized["h"].Int(), 90);
    // The scene already has the new size when the command answers, without a frame in between
    // being asked for.
    EXPECT_EQ(rig.driver.scene().screenSize().x, 120);
    EXPECT_EQ(rig.Run("tree")["w"].number, 120);

    // The blank in the name shows that the path is the rest of the line.
    std::string file = rig.folder.File("shot one.png");
    Json shot = rig.Run("screenshot " + file);
    EXPECT_EQ(shot["file"].string, file);
    EXPECT_EQ(shot["w"].Int(), 120);
    EXPECT_EQ(shot["h"].Int(), 90);
    std::ifstream png(file, std::ios::binary);
    char signature[8] = {};
    png.read(signature, 8);
    // A PNG file starts with one byte that is not text, followed by the letters PNG, so the
    // comparison begins at offset 1.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");

    // Missing folders are not created; the command answers with an error.
    EXPECT_TRUE(rig.Run("screenshot " + rig.folder.File("missing/folder/shot.png")).Has("error"));
}

TEST(ControlSession, InspectShowsTheControllersFieldsByName)
{
    SessionRig rig;
    // The frames run before the fields are filled in. No frame follows until inspect, so the
    // controller cannot overwrite the values.
    rig.Run("frames 2");
    main& c = *rig.controller;
    c.gameUser = 2;
    c.gameLangSrc = 1;
    c.gameLangDest = 0;
    c.gameLevel = 3;
    c.gameMode = 4;
    c.gameIter = 17;
    c.gameQuestion = 5;
    c.gameQuestionMode = 2;
    c.gameQuestionModeReverse = true;
    c.gameAnswerList = {4, 0, 9};
    // The quote here and the tab in phrasesSrc must be escaped in the answer and come back
    // unchanged.
    c.gameAnswerStages = {"a", "b\"c"};
    c.gameProgress = 3;
    c.gameProgressMax = 8;
    c.questionState = 1;
    c.phrasesLoc = {3000, 3004};
    c.phrasesSrc = {"привет|здравствуй", "tab\there"};
    c.phrasesDest = {"hello", "there"};
    c.gameActiveLevels = 2;
    // The values stand for progressX, progressY, total and state, in that order, as the checks
    // below read them.
    c.levelStates = {{0.5f, 0.25f, 38, 1}, {0, 0, 0, 0}};
    c.favState = {0.1f, 0.2f, 15, 2};

    Json inspect = rig.Run("inspect");
    for (const char* name : {"state", "stateMenu", "stateMessage", "gameUser", "gameLangSrc", "gameLangDest",
             "gamePart", "gameLevel", "gameMode", "gameIter", "gameQuestion", "gameQuestionMode",
             "gameQuestionModeReverse", "gameAnswerList", "gameAnswerStages", "gameAnswerStage",
             "gameProgress", "gameProgressMax", "questionState", "phrasesLoc", "phrasesDest", "phrasesSrc",
             "gameActiveLevels", "levelStates", "favState"}) {
        EXPECT_TRUE(inspect.Has(name)) << name;
    }
    EXPECT_EQ(inspect["gameUser"].Int(), 2);
    EXPECT_EQ(inspect["gameLangSrc"].Int(), 1);
    EXPECT_EQ(inspect["gameLevel"].Int(), 3);
    EXPECT_EQ(inspect["gameMode"].Int(), 4);
    EXPECT_EQ(inspect["gameIter"].Int(), 17);
    EXPECT_EQ(inspect["gameQuestion"].Int(), 5);
    EXPECT_EQ(inspect["gameQuestionMode"].Int(), 2);
    EXPECT_TRUE(inspect["gameQuestionModeReverse"].boolean);
    ASSERT_EQ(inspect["gameAnswerList"].items.size(), 3u);
    EXPECT_EQ(inspect["gameAnswerList"][2].Int(), 9);
    EXPECT_EQ(inspect["gameAnswerStages"][1].string, "b\"c");
    EXPECT_EQ(inspect["gameProgressMax"].Int(), 8);
    EXPECT_EQ(inspect["phrasesLoc"][1].Int(), 3004);
    EXPECT_EQ(inspect["phrasesSrc"][0].string, "привет|здравствуй");
    EXPECT_EQ(inspect["phrasesSrc"][1].string, "tab\there");
    EXPECT_EQ(inspect["phrasesDest"][0].string, "hello");
    EXPECT_EQ(inspect["gameActiveLevels"].Int(), 2);
    ASSERT_EQ(inspect["levelStates"].items.size(), 2u);
    EXPECT_EQ(inspect["levelStates"][0]["progressX"].number, 0.5);
    EXPECT_EQ(inspect["levelStates"][0]["progressY"].number, 0.25);
    EXPECT_EQ(inspect["levelStates"][0]["total"].Int(), 38);
    EXPECT_EQ(inspect["levelStates"][0]["state"].Int(), 1);
    // A float 0.1 widened to double is about 0.1000000015, so this exact comparison holds only if
    // the number is written in its short float form.
    EXPECT_EQ(inspect["favState"]["progressX"].number, 0.1);
    EXPECT_EQ(inspect["favState"]["state"].Int(), 2);
}

TEST(ControlSession, StoreListsEveryKeyWithItsKindOfValue)
{
    SessionRig rig;
    rig.store->SetInt("count", -7);
    rig.store->SetString("name", "Zoë \"Z\"");
    // Stored as a string on purpose, to see that the kind comes from the store and not from the
    // look of the value.
    rig.store->SetString("digits", "42");
    Json store = rig.Run("store");
    EXPECT_EQ(store["count"].kind, Json::Kind::Number);
    EXPECT_EQ(store["count"].Int(), -7);
    EXPECT_EQ(store["name"].string, "Zoë \"Z\"");
    // A string of digits stays a string.
    EXPECT_EQ(store["digits"].kind, Json::Kind::String);
    // Compared with the store itself and not with 3, so that any keys the app has added are
    // expected too.
    EXPECT_EQ(store.members.size(), rig.store->All().size());
}

TEST(ControlSession, TheLoopAnswersEachLineUntilQuit)
{
    SessionRig rig;
    // The input mixes a Windows line ending, an unknown command and an empty line, and puts a
    // command after quit that must not run.
    std::istringstream in("frames 1\r\nbogus\n\ninspect\nquit\nframes 5\n");
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(RunControlLoop(rig.session, in, out), 0);
    std::rewind(out);
    std::vector<std::string> lines;
    // A longer answer would be split by fgets and counted as two lines, so the buffer has to be
    // larger than the answer to inspect.
    char buffer[65536];
    while (std::fgets(buffer, sizeof buffer, out)) {
        lines.emplace_back(buffer);
    }
    std::fclose(out);
    // One answer each for frames, bogus, the empty line, inspect and quit.
    ASSERT_EQ(lines.size(), 5u);
    // Offset 1 is right after the opening brace, so the error is the first member of the answer.
    EXPECT_EQ(lines[1].find("\"error\""), 1u);
    EXPECT_EQ(lines[2].find("\"error\""), 1u);
    EXPECT_EQ(lines[4], "{\"bye\":true}\n");
    for (const std::string& line : lines) {
        EXPECT_TRUE(JsonReader::Parse(line)) << line;
    }
    // Nothing after quit ran.
    EXPECT_EQ(rig.frame(), 1);
}

TEST(ControlSession, TheLoopEndsWhenTheAnswersCannotBeWritten)
{
    SessionRig rig;
    std::istringstream in("frames 1\nframes 1\nframes 1\n");
    // This Linux device can be opened, but writing to it fails as on a full disk.
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(RunControlLoop(rig.session, in, full), 1);
    std::fclose(full);
    // The failure must be noticed after the first answer. Since stdio buffers its output, the loop
    // has to flush each answer to see it; otherwise the other two commands would run as well.
    EXPECT_EQ(rig.frame(), 1);
}

TEST(ControlSession, NavigationKeysMoveTheFocusThatInspectReports)
{
    SessionRig rig;
    int ones = 0, twos = 0;
    // The three targets stand in a column, at 50, 0 and -50, so moving down visits One, Two and
    // Field in turn.
    test::AddButton(*rig.probe, "One", {0, 50}, {120, 30}, &ones);
    test::AddButton(*rig.probe, "Two", {0, 0}, {120, 30}, &twos);
    Object& box = test::AddBox(*rig.probe, "Field", {0, -50}, {150, 30});
    box.AddComponent<platform::Image>();
    auto& field = box.AddComponent<platform::InputField>();
    Object& text = box.CreateChild("Text");
    text.rectTransform().StretchToParent();
    field.SetTextComponent(&text.AddComponent<platform::Text>());
    rig.Run("frames 1");

    EXPECT_TRUE(rig.Run("inspect")["focus"].IsNull()) << "no focus before a navigation key";
    struct Step {
        const char* line;
        const char* focus;
    };
    // The first Down enters at the top instead of skipping to Two. Shift+Tab goes backwards,
    // PageDown jumps past Two to the last target, and Space presses the focused button without
    // moving the focus.
    const Step steps[] = {
        {"key Down", "Probe/One"},
        {"key Down", "Probe/Two"},
        {"key Shift+Tab", "Probe/One"},
        {"key PageDown", "Probe/Field"},
        {"key up", "Probe/Two"},
        {"key Space", "Probe/Two"},
    };
    for (const Step& step : steps) {
        ExpectStateFields(rig.Run(step.line), *rig.controller);
        EXPECT_EQ(rig.Run("inspect")["focus"].string, step.focus) << step.line;
    }
    EXPECT_EQ(twos, 1) << "Space pressed the focused button";
    EXPECT_EQ(ones, 0);

    // Digits and letters are typed, as the window's text input types them.
    rig.Run("key Down");
    // Reaching the field by key must also make it the one that takes typed text, with no click.
    EXPECT_EQ(rig.driver.scene().focusedField(), &field);
    rig.Run("key 7");
    rig.Run("key Q");
    EXPECT_EQ(field.text(), "7Q");
    rig.Run("click Probe/One");
    EXPECT_TRUE(rig.Run("inspect")["focus"].IsNull()) << "the pointer hides the focus";
}

} // namespace
} // namespace wordvane
