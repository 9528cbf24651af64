/*
 * Lets a program drive the headless app through text: each input line is a command and gets one
 * JSON object on one line as its answer. RunControlLoop reads a line, ControlSession::Handle cuts
 * off the command word and picks a method, and that method checks its arguments, acts through the
 * driver and writes the answer with JsonWriter. A bad command is answered with an "error" key and
 * the session goes on. The app stands still between commands, as frames run only while a command
 * is being handled. The session borrows the driver, controller and store, which must outlive it.
 */
#include "core/control_protocol.h"

#include "core/controller.h"
#include "core/json_writer.h"
#include "platform/headless_driver.h"
#include "platform/input.h"
#include "platform/settings_store.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

namespace wordvane {

// --- Parsing ---

struct ControlSession::Arguments {
    // Views into the line passed to Handle, so they are valid only while that call lasts.
    std::vector<std::string_view> words;
    size_t size() const { return words.size(); }
    // Does no bounds check; the commands test size() before they index.
    std::string_view operator[](size_t index) const { return words[index]; }
};

namespace {

using platform::Object;

// Only the blank and the tab separate words. Handle removes line ends beforehand, and any other
// byte belongs to a word or path.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t';
}

// Paths are the rest of the line without surrounding blanks, since object names may hold blanks.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Runs of blanks produce no empty words: "  10   20 " gives "10" and "20". The results point into
// text and copy nothing.
std::vector<std::string_view> SplitWords(std::string_view text)
{
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsSpace(text[i])) {
            ++i;
        }
        size_t start = i;
        while (i < text.size() && !IsSpace(text[i])) {
            ++i;
        }
        // Trailing blanks leave start at the end of the text with nothing behind it; that is not a
        // word.
        if (i > start) {
            words.push_back(text.substr(start, i - start));
        }
    }
    return words;
}

// The whole text has to be a number within the bounds, both included. from_chars stops at the
// first foreign character, so "12x" fails the end test, while empty text and overflow come back as
// an error code. A leading plus sign is refused too.
std::optional<long long> ParseInteger(std::string_view text, long long lowest, long long highest)
{
    long long value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value < lowest
        || value > highest) {
        return std::nullopt;
    }
    return value;
}

// Fractions and negative values pass. from_chars also reads "nan" and "inf", and a NaN would slip
// through the size comparison, hence the separate finiteness test. The limit of one million keeps
// the value well inside the range of a float.
std::optional<float> ParseCoordinate(std::string_view text)
{
    double value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value)
        || std::fabs(value) > 1e6) {
        return std::nullopt;
    }
    return static_cast<float>(value);
}

// Folds only the letters A to Z, independent of the locale. The sizes are compared first because
// std::equal reads as many characters from b as a holds.
bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// The default key is only a placeholder; KeyByName fills in both members or returns nothing.
struct NamedKey {
    platform::Key key = platform::Key::Back;
    bool shift = false;
};

// Looks a name up in a fixed table, ignoring case, so "pageup" finds PageUp. A modifier is part of
// the name: "Shift+Tab" yields Tab with shift set, while "Ctrl+R" maps to a key value of its own
// and passes no modifier on.
std::optional<NamedKey> KeyByName(std::string_view name)
{
    struct Named {
        const char* name;
        platform::Key key;
        bool shift = false;
    };
    // Entries without a third value leave shift false. "Return" and "Enter" are two names for one
    // key.
    static const Named kKeys[] = {
        {"Escape", platform::Key::Escape},
        {"Back", platform::Key::Back},
        {"Return", platform::Key::Enter},
        {"Enter", platform::Key::Enter},
        {"Backspace", platform::Key::Backspace},
        {"Delete", platform::Key::Delete},
        {"Left", platform::Key::Left},
        {"Right", platform::Key::Right},
        {"Home", platform::Key::Home},
        {"End", platform::Key::End},
        {"Tab", platform::Key::Tab},
        {"Shift+Tab", platform::Key::Tab, true},
        {"Up", platform::Key::Up},
        {"Down", platform::Key::Down},
        {"PageUp", platform::Key::PageUp},
        {"PageDown", platform::Key::PageDown},
        {"Space", platform::Key::Space},
        {"F9", platform::Key::Screenshot},
        {"Ctrl+R", platform::Key::Replay},
        {"Ctrl+F", platform::Key::QuestionMenu},
    };
    for (const Named& entry : kKeys) {
        if (EqualsIgnoringCase(name, entry.name)) {
            return NamedKey {entry.key, entry.shift};
        }
    }
    return std::nullopt;
}

// A digit or a letter key types its character, as the window's text input does.
bool IsCharacterKey(std::string_view name)
{
    // The size is in bytes, so a letter that takes several bytes in UTF-8 is not a character key;
    // the type command can enter it.
    if (name.size() != 1) {
        return false;
    }
    char c = name[0];
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// --- Answer pieces ---

std::string Hex(platform::Color color)
{
    // Gives eight digits in the order red, green, blue, alpha. Each channel is clamped to 0..1 and
    // rounded: 0.5 * 255 = 127.5 becomes 128, written "80", so (1, 0.5, 0, 1) reads "FF8000FF". A
    // channel that is not finite counts as 0, which also keeps the table index within range.
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    for (float channel : {color.r, color.g, color.b, color.a}) {
        int value = static_cast<int>(
            std::lround(std::clamp(std::isfinite(channel) ? channel : 0.0f, 0.0f, 1.0f) * 255));
        out.push_back(kHex[value >> 4]);
        out.push_back(kHex[value & 0x0F]);
    }
    return out;
}

// Adds its keys to an object the caller has already opened and must close, so answers can put
// further keys behind them.
void WriteStateFields(JsonWriter& json, const main& controller)
{
    json.Key("state").Int(controller.state);
    json.Key("stateMenu").Int(controller.stateMenu);
    json.Key("stateMessage").Int(controller.stateMessage);
    json.Key("gameTime").Float(controller.gameTime);
}

// Reads the controller at the moment of the call, so commands call it after they have stepped the
// app.
std::string StateAnswer(const main& controller)
{
    JsonWriter json;
    json.BeginObject();
    WriteStateFields(json, controller);
    json.EndObject();
    return json.text();
}

// Writes a complete object as a value: the caller must have written a key just before, or be
// inside an array.
void WriteLevelState(JsonWriter& json, const main::levelState& level)
{
    json.BeginObject();
    json.Key("progressX").Float(level.progressX);
    json.Key("progressY").Float(level.progressY);
    json.Key("total").Int(level.total);
    json.Key("state").Int(level.state);
    json.EndObject();
}

// An empty list is written as an empty array, so the key in front of it always gets a value.
void WriteInts(JsonWriter& json, const std::vector<int>& values)
{
    json.BeginArray();
    for (int value : values) {
        json.Int(value);
    }
    json.EndArray();
}

void WriteStrings(JsonWriter& json, const std::vector<std::string>& values)
{
    json.BeginArray();
    for (const std::string& value : values) {
        json.String(value);
    }
    json.EndArray();
}

// Writes the object and everything below it, depth first, calling itself for the children.
// Inactive objects are included and marked by "active". Keys that depend on a component are left
// out when the object lacks it, so a reader must not expect them everywhere. The bounds are those
// of the last layout, which is why Tree refreshes it first.
void WriteObject(JsonWriter& json, const Object& object)
{
    json.BeginObject();
    json.Key("name").String(object.name());
    json.Key("path").String(object.Path());
    json.Key("active").Bool(object.activeInHierarchy());
    platform::Rect bounds = object.rectTransform().CanvasBounds();
    json.Key("x").Float(bounds.x);
    json.Key("y").Float(bounds.y);
    json.Key("w").Float(bounds.width);
    json.Key("h").Float(bounds.height);
    const auto* text = object.GetComponent<platform::Text>();
    const auto* image = object.GetComponent<platform::Image>();
    const auto* field = object.GetComponent<platform::InputField>();
    // An input field's own text is preferred over that of a text component on the same object.
    if (field) {
        json.Key("text").String(field->text());
    } else if (text) {
        json.Key("text").String(text->text());
    }
    // There is one "color" key, so the picture's colour wins where an object has both a picture
    // and a text.
    if (image) {
        json.Key("color").String(Hex(image->color()));
        json.Key("fill").Float(image->fillAmount());
    } else if (text) {
        json.Key("color").String(Hex(text->color()));
    }
    if (const auto* button = object.GetComponent<platform::Button>()) {
        json.Key("interactable").Bool(button->interactable);
    }
    json.Key("children").BeginArray();
    for (const auto& child : object.children()) {
        // An object on its way out is left out along with its whole subtree.
        if (!child->beingDestroyed()) {
            WriteObject(json, *child);
        }
    }
    json.EndArray();
    json.EndObject();
}

// An empty path stands for "nothing took the click" and becomes null, so the key is present either
// way.
std::string HitAnswer(const std::string& path)
{
    JsonWriter json;
    json.BeginObject().Key("hit");
    if (path.empty()) {
        json.Null();
    } else {
        json.String(path);
    }
    json.EndObject();
    return json.text();
}

// Makes a misuse an ordinary error answer: Usage("quit") gives {"error":"usage: quit"}.
std::string Usage(std::string_view usage)
{
    return ErrorAnswer("usage: " + std::string(usage));
}

} // namespace

// The message goes through the writer's String, not plain joining, since it can hold quotes or
// text taken from the command line of the session.
std::string ErrorAnswer(std::string_view message)
{
    JsonWriter json;
    json.BeginObject().Key("error").String(message).EndObject();
    return json.text();
}

// --- The session ---

ControlSession::ControlSession(
    platform::HeadlessDriver& driver, main& controller, platform::SettingsStore& store)
    : driver_(driver)
    , controller_(controller)
    , store_(store)
{
}

// Splits the line into a command word and the rest, then hands the rest on in the form the command
// needs: as words, trimmed for object paths, or untouched for free text. For "type  hi" with two
// blanks, rest is " hi": one blank ends the command and the second is typed. Command names are
// matched with their case, unlike key names.
ControlSession::Answer ControlSession::Handle(std::string_view line)
{
    // std::getline removes the newline but leaves the carriage return of a CR LF line end, which
    // would otherwise become part of the last word.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.remove_suffix(1);
    }
    size_t start = 0;
    while (start < line.size() && IsSpace(line[start])) {
        ++start;
    }
    size_t end = start;
    while (end < line.size() && !IsSpace(line[end])) {
        ++end;
    }
    std::string_view command = line.substr(start, end - start);
    // Free text (typed text, file names) is everything after the one blank behind the command.
    std::string_view rest = end < line.size() ? line.substr(end + 1) : std::string_view {};
    Arguments arguments {SplitWords(rest)};

    Answer answer;
    // A blank line gets an answer as well, so answers stay in step with the lines sent.
    if (command.empty()) {
        answer.json = ErrorAnswer("empty command");
    } else if (command == "frames") {
        answer.json = Frames(arguments);
    } else if (command == "until-state") {
        answer.json = UntilState(arguments);
    } else if (command == "tree") {
        answer.json = Tree(Trimmed(rest));
    } else if (command == "click") {
        answer.json = Click(Trimmed(rest));
    } else if (command == "press" || command == "move" || command == "release") {
        answer.json = Pointer(command, arguments);
    } else if (command == "back") {
        answer.json = Back(arguments);
    } else if (command == "key") {
        answer.json = KeyPress(arguments);
    } else if (command == "type") {
        answer.json = Type(rest);
    } else if (command == "resize") {
        answer.json = Resize(arguments);
    } else if (command == "screenshot") {
        answer.json = Screenshot(rest);
    } else if (command == "inspect") {
        answer.json = Inspect(arguments);
    } else if (command == "store") {
        answer.json = Store(arguments);
    } else if (command == "quit") {
        // With extra words quit is refused and the session continues.
        if (arguments.size() != 0) {
            answer.json = Usage("quit");
        } else {
            answer.json = R"({"bye":true})";
            // Only a flag: the loop still sends this answer before it ends.
            answer.quit = true;
        }
    } else {
        answer.json = ErrorAnswer("unknown command \"" + std::string(command) + "\"");
    }
    return answer;
}

// The upper bound limits how long one command can keep the caller waiting. A wrong number of words
// and a bad number both end in the usage answer.
std::string ControlSession::Frames(const Arguments& arguments)
{
    std::optional<long long> count
        = arguments.size() == 1 ? ParseInteger(arguments[0], 0, kMaxFramesPerCommand) : std::nullopt;
    if (!count) {
        return Usage("frames N (0 to " + std::to_string(kMaxFramesPerCommand) + ")");
    }
    driver_.Step(static_cast<int>(*count));
    return StateAnswer(controller_);
}

// Steps one frame at a time and compares the state before each, so an app already in the wanted
// state answers with 0 frames. A state entered and left again within a single frame goes
// unnoticed.
std::string ControlSession::UntilState(const Arguments& arguments)
{
    std::optional<long long> target;
    std::optional<long long> limit = kUntilStateDefaultLimit;
    if (arguments.size() == 1 || arguments.size() == 2) {
        target = ParseInteger(arguments[0], INT32_MIN, INT32_MAX);
        if (arguments.size() == 2) {
            // A bad limit clears the default and so is refused instead of being quietly replaced
            // by it.
            limit = ParseInteger(arguments[1], 0, kMaxFramesPerCommand);
        }
    }
    if (!target || !limit) {
        return Usage(
            "until-state STATE [MAXFRAMES] (MAXFRAMES 0 to " + std::to_string(kMaxFramesPerCommand) + ")");
    }
    long long frames = 0;
    while (controller_.state != *target && frames < *limit) {
        driver_.Step();
        ++frames;
    }
    JsonWriter json;
    json.BeginObject();
    // Running out of frames adds an error but keeps the state and the frame count, so the caller
    // can see where the app stopped.
    if (controller_.state != *target) {
        json.Key("error").String(
            "state " + std::to_string(*target) + " not reached within " + std::to_string(*limit) + " frames");
    }
    WriteStateFields(json, controller_);
    json.Key("frames").Int(frames);
    json.EndObject();
    return json.text();
}

// Looks without stepping a frame. With no path it starts at "Canvas", the root that BuildCanvas
// creates.
std::string ControlSession::Tree(std::string_view path)
{
    if (path.empty()) {
        path = "Canvas";
    }
    Object* root = driver_.Find(path);
    if (!root) {
        return ErrorAnswer("no object at \"" + std::string(path) + "\"");
    }
    // Rectangles as the user sees them, after the last frame's layout.
    driver_.scene().RefreshLayout();
    JsonWriter json;
    WriteObject(json, *root);
    return json.text();
}

std::string ControlSession::Click(std::string_view path)
{
    if (path.empty()) {
        return Usage("click PATH");
    }
    // Tested first, so that a wrong path gives an error, while a click that nothing took gives a
    // null hit.
    if (!driver_.Find(path)) {
        return ErrorAnswer("no object at \"" + std::string(path) + "\"");
    }
    platform::ClickResult result = driver_.Click(path);
    // Reports the object that took the click, which may be another than the one asked for, for
    // example a layer lying on top of it.
    return HitAnswer(result.found ? result.takenBy : std::string());
}

// Handles press, move and release: queues the event, runs one frame so that the app takes it in,
// then reports the state. A drag is therefore a press, some moves and a release, each lasting a
// frame.
std::string ControlSession::Pointer(std::string_view command, const Arguments& arguments)
{
    std::optional<float> x = arguments.size() == 2 ? ParseCoordinate(arguments[0]) : std::nullopt;
    std::optional<float> y = arguments.size() == 2 ? ParseCoordinate(arguments[1]) : std::nullopt;
    if (!x || !y) {
        return Usage(std::string(command) + " X Y");
    }
    using Kind = platform::InputEvent::Kind;
    // Handle passes only these three words, so whatever is left is a release.
    Kind kind = command == "press" ? Kind::PointerDown
        : command == "move"        ? Kind::PointerMove
                                   : Kind::PointerUp;
    platform::Input& input = driver_.runtime().input();
    // Has to be read before the frame runs, as the release is judged by whether this count
    // changes.
    int clicksBefore = input.clickCount();
    platform::Vec2 point {*x, *y};
    // A press or release first moves the pointer to its point, so it does not act from wherever
    // the previous command left it.
    if (kind != Kind::PointerMove) {
        input.Queue(platform::InputEvent(Kind::PointerMove, point));
    }
    input.Queue(platform::InputEvent(kind, point));
    driver_.Step();
    JsonWriter json;
    json.BeginObject();
    WriteStateFields(json, controller_);
    if (kind == Kind::PointerUp) {
        json.Key("hit");
        // lastClickPath may still name an earlier click, so it is used only if the count has
        // changed. A release that made no click answers null.
        if (input.clickCount() != clicksBefore && !input.lastClickPath().empty()) {
            json.String(input.lastClickPath());
        } else {
            json.Null();
        }
    }
    json.EndObject();
    return json.text();
}

// Sends the driver's back press and answers with the state that follows it.
std::string ControlSession::Back(const Arguments& arguments)
{
    if (arguments.size() != 0) {
        return Usage("back");
    }
    driver_.PressBack();
    return StateAnswer(controller_);
}

std::string ControlSession::KeyPress(const Arguments& arguments)
{
    // Single letters and digits go in as typed text, with their case kept: "key A" types a
    // capital. Longer names are looked up in the key table instead.
    if (arguments.size() == 1 && IsCharacterKey(arguments[0])) {
        driver_.Type(arguments[0]);
        return StateAnswer(controller_);
    }
    std::optional<NamedKey> key = arguments.size() == 1 ? KeyByName(arguments[0]) : std::nullopt;
    if (!key) {
        return Usage("key Escape|Back|Return|Space|Backspace|Delete|Up|Down|Left|Right|Home|End|PageUp|"
                     "PageDown|Tab|Shift+Tab|F9|0-9|a-z");
    }
    driver_.PressKey(key->key, key->shift);
    return StateAnswer(controller_);
}

// The text comes untrimmed from Handle, so blanks at its end are typed too. "field" in the answer
// is the input field that had the focus, or null if none did.
std::string ControlSession::Type(std::string_view text)
{
    if (text.empty()) {
        return Usage("type TEXT");
    }
    // Checked before typing, so a refused text changes nothing in the app.
    if (!JsonWriter::IsValidUtf8(text)) {
        return ErrorAnswer("the text is not UTF-8");
    }
    // The path is copied before typing, because the typed text may move the focus or remove the
    // field.
    platform::InputField* field = driver_.scene().focusedField();
    std::string fieldPath = field ? field->object().Path() : std::string();
    driver_.Type(text);
    JsonWriter json;
    json.BeginObject();
    WriteStateFields(json, controller_);
    json.Key("field");
    if (fieldPath.empty()) {
        json.Null();
    } else {
        json.String(fieldPath);
    }
    json.EndObject();
    return json.text();
}

std::string ControlSession::Resize(const Arguments& arguments)
{
    // Bounds each side, which also makes the casts to int below exact.
    constexpr long long kLargest = 16384;
    std::optional<long long> width
        = arguments.size() == 2 ? ParseInteger(arguments[0], 1, kLargest) : std::nullopt;
    std::optional<long long> height
        = arguments.size() == 2 ? ParseInteger(arguments[1], 1, kLargest) : std::nullopt;
    if (!width || !height) {
        return Usage("resize W H (1 to " + std::to_string(kLargest) + ")");
    }
    driver_.Resize(static_cast<int>(*width), static_cast<int>(*height));
    // One frame lets the app lay its screen out again before the next command looks at it.
    driver_.Step();
    JsonWriter json;
    json.BeginObject();
    // Answers with the size the runtime reports, not with the numbers that were asked for.
    json.Key("w").Int(driver_.runtime().screenWidth());
    json.Key("h").Int(driver_.runtime().screenHeight());
    json.EndObject();
    return json.text();
}

// The name is everything behind the first blank, so "screenshot a b.png" writes to "a b.png". A
// relative name is resolved against the process's working folder.
std::string ControlSession::Screenshot(std::string_view file)
{
    if (file.empty()) {
        return Usage("screenshot FILE");
    }
    std::string path(file);
    if (!driver_.SaveScreenshot(path)) {
        return ErrorAnswer("could not write \"" + path + "\"");
    }
    JsonWriter json;
    json.BeginObject();
    json.Key("file").String(path);
    json.Key("w").Int(driver_.runtime().screenWidth());
    json.Key("h").Int(driver_.runtime().screenHeight());
    json.EndObject();
    return json.text();
}

// Reads the controller's fields without running a frame, so two calls in a row give the same
// answer. The keys carry the names of the fields; a field added to the controller shows up only
// once it is written here.
std::string ControlSession::Inspect(const Arguments& arguments)
{
    if (arguments.size() != 0) {
        return Usage("inspect");
    }
    const main& c = controller_;
    JsonWriter json;
    json.BeginObject();
    json.Key("state").Int(c.state);
    json.Key("stateMenu").Int(c.stateMenu);
    json.Key("stateMessage").Int(c.stateMessage);
    json.Key("gameTime").Float(c.gameTime);
    json.Key("focus");
    // The focused object of the input's focus, which is asked separately from the scene's focused
    // text field that Type reports.
    if (const Object* focused = driver_.runtime().input().focus().focused()) {
        json.String(focused->Path());
    } else {
        json.Null();
    }
    json.Key("gameUser").Int(c.gameUser);
    json.Key("gameLangSrc").Int(c.gameLangSrc);
    json.Key("gameLangDest").Int(c.gameLangDest);
    json.Key("gamePart").Int(c.gamePart);
    json.Key("gameLevel").Int(c.gameLevel);
    json.Key("gameMode").Int(c.gameMode);
    json.Key("gameIter").Int(c.gameIter);
    json.Key("gameQuestion").Int(c.gameQuestion);
    json.Key("gameQuestionMode").Int(c.gameQuestionMode);
    json.Key("gameQuestionModeReverse").Bool(c.gameQuestionModeReverse);
    json.Key("gameAnswerList");
    WriteInts(json, c.gameAnswerList);
    json.Key("gameAnswerStages");
    WriteStrings(json, c.gameAnswerStages);
    json.Key("gameAnswerStage").Int(c.gameAnswerStage);
    json.Key("gameProgress").Int(c.gameProgress);
    json.Key("gameProgressMax").Int(c.gameProgressMax);
    json.Key("questionState").Int(c.questionState);
    json.Key("phrasesLoc");
    WriteInts(json, c.phrasesLoc);
    json.Key("phrasesDest");
    WriteStrings(json, c.phrasesDest);
    json.Key("phrasesSrc");
    WriteStrings(json, c.phrasesSrc);
    json.Key("gameActiveLevels").Int(c.gameActiveLevels);
    json.Key("levelStates").BeginArray();
    for (const main::levelState& level : c.levelStates) {
        // Each entry has the same shape as "favState" below, and the array keeps the order of the
        // vector.
        WriteLevelState(json, level);
    }
    json.EndArray();
    json.Key("favState");
    WriteLevelState(json, c.favState);
    json.EndObject();
    return json.text();
}

// Dumps the whole settings store as one flat object, numbers as numbers and the rest as strings.
std::string ControlSession::Store(const Arguments& arguments)
{
    if (arguments.size() != 0) {
        return Usage("store");
    }
    JsonWriter json;
    json.BeginObject();
    for (const auto& [key, value] : store_.All()) {
        json.Key(key);
        if (const auto* number = std::get_if<int32_t>(&value)) {
            json.Int(*number);
        } else {
            // A value is taken to be either a 32-bit integer or a string. std::get throws on
            // anything else, so a further kind of value would need its own branch.
            json.String(std::get<std::string>(value));
        }
    }
    json.EndObject();
    return json.text();
}

// --- The loop ---

int RunControlLoop(ControlSession& session, std::istream& in, std::FILE* out)
{
    std::string line;
    // getline also returns a last line that lacks its newline, so that command is still carried
    // out.
    while (std::getline(in, line)) {
        ControlSession::Answer answer = session.Handle(line);
        std::fputs(answer.json.c_str(), out);
        std::fputc('\n', out);
        // Flushed after every answer, since the other side may wait for it before it sends the
        // next command. RunApp ignores SIGPIPE, so a closed reader shows up here as an error, and
        // the 1 becomes the exit code.
        if (std::fflush(out) != 0) {
            return 1; // nobody reads the answers any more
        }
        if (answer.quit) {
            return 0;
        }
    }
    // The end of the input ends the session as quit does.
    return 0;
}

} // namespace wordvane
