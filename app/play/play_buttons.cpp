// The play screen's buttons: building them for each question, fitting them between the header
// and the next button, and the line arrangement of the answers.
//
// Sections:
//   --- Building ---
//   --- Next button ---
//   --- Fitting ---
//   --- Answers ---
//   --- Line arrangement ---
//   --- Question and stages box ---

#include "core/controller.h"
#include "play/play_scene.h"
#include "ui/behaviours/action_move.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace wordvane {

namespace {

// Names look like "Button_answer_7". AnswerButtons finds the buttons by this prefix, with its
// length given below, and PlayActionAnswer in play_flow.cpp spells the same text out, so all three
// have to change together.
constexpr const char* kAnswerPrefix = "Button_answer_";
constexpr size_t kAnswerPrefixLength = 14;

// An object without ActionMove stays where it is and done runs at once. The last answer button
// passes PlayActionAnswerReady here; were that dropped, questionState would stay 0 and GamePlay
// would go on waiting.
void SlideIn(platform::Object& object, platform::Vec3 direction, float delay, float time, float distance,
    std::function<void()> done = {})
{
    if (auto* move = object.GetComponent<ActionMove>()) {
        move->Action(direction, true, delay, time, distance, std::move(done));
    } else if (done) {
        done();
    }
}

// Fills lines in the given order: a button that would pass the width starts a new line.
std::vector<std::vector<int>> GreedyLines(
    const std::vector<int>& order, const std::vector<platform::Vec2>& sizes, float width, float gap)
{
    std::vector<std::vector<int>> lines;
    float lineWidth = 0;
    for (int index : order) {
        if (index < 0 || static_cast<size_t>(index) >= sizes.size()) {
            continue;
        }
        const float w = sizes[static_cast<size_t>(index)].x;
        // With width 250, gap 10 and buttons of 100, 120 and 90, the second makes 230 and stays;
        // the third would make 330 and starts a new line. The emptiness test comes first because
        // back() needs a line. A button wider than the width gets a line of its own.
        if (lines.empty() || lineWidth + gap + w > width) {
            lines.push_back({index});
            lineWidth = w;
        } else {
            lines.back().push_back(index);
            lineWidth += gap + w;
        }
    }
    return lines;
}

void Place(platform::Object& object, float x, float y)
{
    object.rectTransform().SetLocalPosition({x, y, 0});
}

} // namespace

// --- Building ---

std::string main::FirstAlternative(const std::string& text)
{
    return text.substr(0, text.find('|'));
}

// The layout and the judging find the button again by the name given here. The id matters for
// answers only. Null when the template or the parent object is missing.
main::Object* main::ButtonCreate(const std::string& text, int style, int type, int id)
{
    if (!buttonPrefab) {
        AttachPlayTemplates(*this);
    }
    if (!buttonPrefab || !gameButtonsObj) {
        return nullptr;
    }
    Object& button = object().scene().Instantiate(*buttonPrefab, gameButtonsObj);
    Action fun;
    switch (type) {
    case 1:
        button.SetName("Button_question");
        fun = [this] { PlayActionQuestion(); };
        break;
    case 2:
        button.SetName(kAnswerPrefix + std::to_string(id));
        // Answers hang from their top-left corner; the others keep the template's bottom-left one.
        button.rectTransform().SetPivot({0, 1});
        fun = [this, id] { PlayActionAnswer(id); };
        break;
    case 3:
        button.SetName("Button_next");
        fun = [this] { PlayActionNext(); };
        break;
    default:
        button.SetName("Button_stages");
        break;
    }
    UIButtonCreate(button, text, style, fun);
    return &button;
}

void main::ButtonQuestionCreate()
{
    std::string label;
    const size_t question = static_cast<size_t>(gameQuestion);
    if (gameQuestionMode == 1) {
        label = "*****";
    } else if (gameMode == kWritingMode || gameQuestionModeReverse) {
        label = question < phrasesSrc.size() ? FirstAlternative(phrasesSrc[question]) : std::string();
    } else {
        label = question < phrasesDest.size() ? phrasesDest[question] : std::string();
    }
    ButtonCreate(label, CurrentSkin().gameButtonQuestionStyle, 1, 0);
}

void main::ButtonAnswerCreate()
{
    const int style = CurrentSkin().gameButtonAnswerStyle;
    for (int entry : gameAnswerList) {
        // An entry indexes gameAnswerStages in the writing mode and the phrase lists otherwise. It
        // also becomes the button's id, by which PlayActionAnswer looks up phrasesDest, so the
        // button's position cannot stand in for it.
        const size_t index = static_cast<size_t>(entry);
        std::string label;
        if (gameMode == kWritingMode) {
            label = index < gameAnswerStages.size() ? gameAnswerStages[index] : std::string();
        } else if (gameQuestionModeReverse) {
            label = index < phrasesDest.size() ? phrasesDest[index] : std::string();
        } else {
            label = index < phrasesSrc.size() ? FirstAlternative(phrasesSrc[index]) : std::string();
        }
        ButtonCreate(label, style, 2, entry);
    }
}

void main::ButtonNextCreate()
{
    ButtonCreate(InterfaceText(5), CurrentSkin().gameButtonNextStyle, 3, 0);
}

void main::ButtonStagesCreate()
{
    ButtonCreate("", CurrentSkin().gameButtonStagesStyle, 4, 0);
}

// buttonSizes and buttonVariantList refer to the answers by their position in this list, not by
// id, so measuring and placing have to use the same list.
std::vector<main::Object*> main::AnswerButtons() const
{
    std::vector<Object*> buttons;
    if (!gameButtonsObj) {
        return buttons;
    }
    for (const auto& child : gameButtonsObj->children()) {
        const std::string& name = child->name();
        if (child->activeSelf() && !child->beingDestroyed() && name.size() >= kAnswerPrefixLength
            && name.compare(0, kAnswerPrefixLength, kAnswerPrefix) == 0) {
            buttons.push_back(child.get());
        }
    }
    return buttons;
}

// --- Next button ---

float main::ButtonNextEstimatedHeight() const
{
    const buttonStyle style = ButtonStyleAt(CurrentSkin().gameButtonNextStyle);
    const float y = std::fabs(screenAreas[2].y);
    const float line = std::floor(baseUnit * style.fontSize) + style.padding.y * baseUnit;
    // With y = 400 and line = 100 this gives 0.1 * 400 * sqrt(4) = 80. The test on line keeps out
    // a division by zero and the root of a negative number.
    return line > 0 ? 0.1f * y * std::sqrt(y / line) : 0.0f;
}

void main::ButtonNextShow(bool first)
{
    if (screenAreas.size() < 6 || !gameButtonsObj) {
        return;
    }
    Vec4& area = screenAreas[2];
    Object* next = gameButtonsObj->Child("Button_next");
    if (!next) {
        // A right answer took the button away; the row keeps a height that looks like it.
        area.w = ButtonNextEstimatedHeight();
        return;
    }
    RectTransform& rect = UIButtonUpdate(*next, CurrentSkin().gameButtonNextStyle, area.z);
    Place(*next, area.x, area.y);
    // The fitting takes area.y + area.w as the upper edge of this button, so the next button has
    // to be laid out before ButtonQuestionAnswerStagesShow runs.
    area.w = rect.size().y;
    if (first) {
        SlideIn(*next, {0, -1, 0}, 0, 0.3f, 0.3f * screenSize.y);
    }
}

// --- Fitting ---

void main::ButtonQuestionAnswerStagesShow(bool first)
{
    if (screenAreas.size() < 6 || !gameButtonsObj) {
        return;
    }
    // Pass 1: the elements of the question.
    const std::vector<Object*> answers = AnswerButtons();
    Object* question = gameButtonsObj->Child("Button_question");
    Object* stages = gameMode == kWritingMode ? gameButtonsObj->Child("Button_stages") : nullptr;
    platform::Text* stagesText = nullptr;
    std::string typedSoFar;
    if (stages) {
        if (Object* label = stages->Child("Text")) {
            stagesText = label->GetComponent<platform::Text>();
        }
        if (stagesText) {
            // Measured with the whole phrase, so the box does not grow while letters are typed.
            typedSoFar = stagesText->text();
            const size_t index = static_cast<size_t>(gameQuestion);
            stagesText->SetText(
                index < phrasesDest.size() ? FirstAlternative(phrasesDest[index]) : std::string());
        }
    }

    // Pass 2: the trial base units.
    const float available = screenAreas[0].y - screenAreas[0].w - (screenAreas[2].y + screenAreas[2].w);
    const float realUnit = baseUnit;
    buttonMeasureCount = 0;
    // The gaps shrink along with the trial unit: x lies above the question, y between question and
    // stages box, z above the answers, w between the answers and the next button.
    auto padAt = [this, realUnit](float unit) {
        const float scale = realUnit > 0 ? unit / realUnit : 1.0f;
        return Vec4 {screenAreas[4].y / 2 * scale, screenAreas[5].y * scale, screenAreas[4].y * scale,
            screenAreas[3].y * scale};
    };
    float measuredAt = -1;
    // Tells whether everything fits at a trial unit. The Show methods read the baseUnit member, so
    // it is overwritten here. They leave their results in buttonSizes, buttonVariantList and the w
    // of the areas, where the placing pass reads them.
    auto measure = [&](float unit) {
        baseUnit = unit;
        measuredAt = unit;
        ++buttonMeasureCount;
        const Vec4 pad = padAt(unit);
        const float answersHeight = ButtonAnswerShow(answers, true, pad, first);
        const float stagesHeight = stages ? ButtonStagesShow(stages, true, pad, first) : 0.0f;
        const float questionHeight = question ? ButtonQuestionShow(question, true, pad, first) : 0.0f;
        float needed = pad.x + questionHeight + pad.z + answersHeight + pad.w;
        if (stagesHeight > 0) {
            needed += pad.y + stagesHeight;
        }
        return needed <= available;
    };

    float chosen = realUnit;
    // A unit already found for this question is used again without a search; PlayQuestion sets it
    // back to 0. It is still measured, because placing needs sizes that belong to it, but the
    // answer is ignored.
    if (baseUnitAdaptive != 0) {
        chosen = baseUnitAdaptive;
        measure(chosen);
    } else if (measure(realUnit)) {
        chosen = realUnit;
    } else {
        float lower = 0;
        float upper = realUnit;
        float best = 0;
        constexpr int kMeasurements = 5;
        // Four halvings follow the failed full size. From 16 the trials may run 8 (fits), 12 (too
        // large), 10 (fits), 11 (too large), and best stays at 10. Only a unit that was seen to
        // fit gets into best.
        for (int trial = 1; trial < kMeasurements; ++trial) {
            const float middle = (lower + upper) / 2;
            if (measure(middle)) {
                best = middle;
                lower = middle;
            } else {
                upper = middle;
            }
        }
        // When nothing fits the full size is used and the elements overflow.
        chosen = best > 0 ? best : realUnit;
        // The search may end on a unit that was too large, such as 11 with 10 as the best. The
        // stored sizes are then those of 11 and have to be taken again.
        if (measuredAt != chosen) {
            measure(chosen);
        }
    }
    baseUnitAdaptive = chosen;

    // Pass 3: place everything at the chosen unit.
    baseUnit = chosen;
    const Vec4 pad = padAt(chosen);
    ButtonAnswerShow(answers, false, pad, first);
    if (stages) {
        // The typed text goes back in before the box is laid out for good; otherwise the whole
        // phrase, which is the answer, would stay on show.
        if (stagesText) {
            stagesText->SetText(typedSoFar);
        }
        ButtonStagesShow(stages, false, pad, first);
    }
    if (question) {
        ButtonQuestionShow(question, false, pad, first);
    }
    // The next call takes baseUnit as the full size, so a trial unit left here would become the
    // new upper bound and scale.
    baseUnit = realUnit;
}

// --- Answers ---

float main::ButtonAnswerShow(const std::vector<Object*>& rtobjs, bool check, Vec4 pad, bool first)
{
    // Used in two steps: with check it measures and fills buttonSizes and buttonVariantList,
    // without it the buttons are placed from those lists. Placing must therefore follow a
    // measurement of the same buttons at the same baseUnit.
    const screenSkin skin = CurrentSkin();
    const float width = screenAreas[3].z;
    const float gapX = skin.gameButtonAnswerMargin.x * baseUnit;
    const float gapY = skin.gameButtonAnswerMargin.y * baseUnit;

    if (check) {
        buttonSizes.clear();
        for (Object* button : rtobjs) {
            // The first update passes 0 for the width to learn the button's own size. Only a
            // button that comes out wider than the line is laid out again, at the full width.
            RectTransform* rect = &UIButtonUpdate(*button, skin.gameButtonAnswerStyle, 0);
            if (rect->size().x > width) {
                rect = &UIButtonUpdate(*button, skin.gameButtonAnswerStyle, width);
            }
            buttonSizes.push_back(rect->size());
        }
        float height = 0;
        if (gameMode == kWritingMode) {
            buttonVariantList.clear();
            for (size_t k = 0; k < buttonSizes.size(); ++k) {
                buttonVariantList.push_back(static_cast<int>(k));
            }
            const auto lines = GreedyLines(buttonVariantList, buttonSizes, width, gapX);
            for (size_t l = 0; l < lines.size(); ++l) {
                float lineHeight = 0;
                for (int k : lines[l]) {
                    lineHeight = std::max(lineHeight, buttonSizes[static_cast<size_t>(k)].y);
                }
                height += lineHeight + (l > 0 ? gapY : 0);
            }
        } else {
            height = BtList(buttonSizes, width);
        }
        screenAreas[3].w = height;
        return height;
    }

    // Pass 1: lines downwards from y0, each centred.
    const float y0 = screenAreas[2].y + screenAreas[2].w + pad.w;
    struct Placed {
        Object* button;
        Vec2 position;
    };
    std::vector<Placed> placed;
    float lineTop = y0;
    float lineHeight = 0;
    const auto lines = GreedyLines(buttonVariantList, buttonSizes, width, gapX);
    for (size_t l = 0; l < lines.size(); ++l) {
        if (l > 0) {
            lineTop -= lineHeight + gapY;
        }
        float lineWidth = 0;
        lineHeight = 0;
        const size_t lineStart = placed.size();
        for (int index : lines[l]) {
            if (static_cast<size_t>(index) >= rtobjs.size()) {
                continue;
            }
            const Vec2 size = buttonSizes[static_cast<size_t>(index)];
            lineWidth += (placed.size() > lineStart ? gapX : 0) + size.x;
            lineHeight = std::max(lineHeight, size.y);
            placed.push_back(
                {rtobjs[static_cast<size_t>(index)], {screenAreas[3].x + lineWidth - size.x, lineTop}});
        }
        // A line can be centred only once its width is known. In a width of 250, buttons of 100
        // and 120 with a gap of 10 start at 0 and 110; the line is 230 wide, so both move right by
        // 10.
        const float shift = (width - lineWidth) / 2;
        for (size_t k = lineStart; k < placed.size(); ++k) {
            placed[k].position.x += shift;
        }
    }
    if (placed.empty()) {
        return 0;
    }

    // Pass 2: the block rests on y0, a little lower when it would sit high on a short screen.
    const float bottom = lineTop - lineHeight;
    // The lines were stacked downwards from y0, and m is the height of that stack. With y0 = -300,
    // lines of 60 and 50 and a gap of 10, the bottom is -420; raising all by 120 puts it on -300.
    float m = y0 - bottom;
    const float nextFromBottom = screenAreas[2].y + screenSize.y / 2;
    if (y0 + m > 0 && pad.w > nextFromBottom) {
        // This makes the gap above the next button equal to nextFromBottom: a pad.w of 60 against
        // 40 lowers the block by 20 and leaves a gap of 40.
        m -= pad.w - nextFromBottom;
    }
    for (size_t k = 0; k < placed.size(); ++k) {
        Place(*placed[k].button, placed[k].position.x, placed[k].position.y + m);
        if (first) {
            // Each slide lasts 0.3 and the last button starts latest, so its arrival means that
            // all answers are in place. Only then may the question start.
            const bool last = k + 1 == placed.size();
            SlideIn(*placed[k].button, {1, 0, 0}, 0.05f * static_cast<float>(k), 0.3f, screenSize.x,
                last ? Action([this] { PlayActionAnswerReady(); }) : Action());
        }
    }
    return 0;
}

// --- Line arrangement ---

void main::BtListLine(const std::vector<Vec2>& items, int inum, int pid, float width, float margin)
{
    // Starting behind the last button taken builds each set once: 0,2 appears, 2,0 does not. The
    // number of sets can double with each button; eight that fit on one line together give 255.
    for (int c = pid; c < static_cast<int>(items.size()); ++c) {
        const Vec2 base = buttonVariantSizes[static_cast<size_t>(inum)];
        const Vec2 item = items[static_cast<size_t>(c)];
        if (base.x + item.x + margin < width) {
            // A copy is extended, so the shorter set remains as a line of its own. Ids and sizes
            // are pushed in pairs because inum is a position in both lists.
            std::vector<int> ids = buttonVariantIds[static_cast<size_t>(inum)];
            ids.push_back(c);
            buttonVariantIds.push_back(std::move(ids));
            buttonVariantSizes.push_back({base.x + item.x + margin, std::max(base.y, item.y)});
            BtListLine(items, static_cast<int>(buttonVariantSizes.size()) - 1, c + 1, width, margin);
        }
    }
}

float main::BtList(const std::vector<Vec2>& items, float width)
{
    const screenSkin skin = CurrentSkin();
    const float gapX = skin.gameButtonAnswerMargin.x * baseUnit;
    const float gapY = skin.gameButtonAnswerMargin.y * baseUnit;

    // Pass 1: every set of buttons, in increasing order, that fits on one line.
    buttonVariantSizes.clear();
    buttonVariantIds.clear();
    // Width 250, gap 10 and buttons of 100, 120 and 90 give 0; 0,1 (230 wide); 0,2 (200); 1; 1,2
    // (220); 2. A single button is entered without a width test, so each button has at least one
    // set.
    for (int b = 0; b < static_cast<int>(items.size()); ++b) {
        buttonVariantIds.push_back({b});
        buttonVariantSizes.push_back(items[static_cast<size_t>(b)]);
        BtListLine(items, static_cast<int>(buttonVariantSizes.size()) - 1, b + 1, width, gapX);
    }

    // Pass 2: up to three arrangements, each from a different widest first line.
    auto widest = [this](const std::set<int>& usedButtons, const std::set<int>& excludedVariants) {
        int choice = -1;
        for (int v = 0; v < static_cast<int>(buttonVariantIds.size()); ++v) {
            if (excludedVariants.count(v)) {
                continue;
            }
            const auto& ids = buttonVariantIds[static_cast<size_t>(v)];
            bool disjoint
                = std::none_of(ids.begin(), ids.end(), [&](int id) { return usedButtons.count(id) > 0; });
            if (disjoint
                && (choice < 0
                    || buttonVariantSizes[static_cast<size_t>(v)].x
                        > buttonVariantSizes[static_cast<size_t>(choice)].x)) {
                choice = v;
            }
        }
        return choice;
    };
    std::vector<std::vector<int>> arrangements;
    std::set<int> usedFirstLines;
    for (int a = 0; a < 3; ++a) {
        const int firstLine = widest({}, usedFirstLines);
        if (firstLine < 0) {
            break;
        }
        usedFirstLines.insert(firstLine);
        std::vector<int> lines {firstLine};
        std::set<int> used(buttonVariantIds[static_cast<size_t>(firstLine)].begin(),
            buttonVariantIds[static_cast<size_t>(firstLine)].end());
        // Each unused button still has its own single set, so every turn finds a line and uses up
        // at least one button, which ends the loop.
        while (used.size() < items.size()) {
            const int line = widest(used, {});
            if (line < 0) {
                break;
            }
            lines.push_back(line);
            used.insert(buttonVariantIds[static_cast<size_t>(line)].begin(),
                buttonVariantIds[static_cast<size_t>(line)].end());
        }
        arrangements.push_back(std::move(lines));
    }

    // Pass 3: the arrangement that fills its lines best, apart from the last.
    buttonVariantList.clear();
    if (arrangements.empty()) {
        return 0;
    }
    size_t chosen = 0;
    float bestScore = -1;
    for (size_t a = 0; a < arrangements.size(); ++a) {
        float score = 0;
        // The last line is not counted. The buttons of the example in pass 1 give first lines of
        // 230, 220 and 200 with one button left over each time, so the first arrangement wins. On
        // a tie the earlier one stays.
        for (size_t l = 0; l + 1 < arrangements[a].size(); ++l) {
            score += buttonVariantSizes[static_cast<size_t>(arrangements[a][l])].x;
        }
        if (score > bestScore) {
            bestScore = score;
            chosen = a;
        }
    }
    float height = 0;
    for (size_t l = 0; l < arrangements[chosen].size(); ++l) {
        const int line = arrangements[chosen][l];
        const auto& ids = buttonVariantIds[static_cast<size_t>(line)];
        // Only the order of the buttons is handed on. The placing call works out the line breaks
        // again with GreedyLines.
        buttonVariantList.insert(buttonVariantList.end(), ids.begin(), ids.end());
        height += buttonVariantSizes[static_cast<size_t>(line)].y + (l > 0 ? gapY : 0);
    }
    return height;
}

// --- Question and stages box ---

float main::ButtonQuestionShow(Object* rtobj, bool check, Vec4 pad, bool first)
{
    if (!rtobj) {
        return 0;
    }
    const screenSkin skin = CurrentSkin();
    RectTransform& rect = UIButtonUpdate(*rtobj, skin.gameButtonQuestionStyle, screenAreas[4].z);
    const float height = rect.size().y;
    if (check) {
        // ButtonStagesShow needs this height to centre the pair, just as this method needs the
        // box's height from screenAreas[5].w, so both are measured before either is placed.
        screenAreas[4].w = height;
        return height;
    }
    const float low = screenAreas[2].y + screenAreas[2].w + pad.w + screenAreas[3].w + pad.z;
    const float top = screenAreas[0].y - screenAreas[0].w - pad.x;
    float bottom = low;
    if (gameMode == kWritingMode) {
        // Question and stages box are centred as one group, the question on top. Between low 0 and
        // top 400, heights of 100 and 60 with a pad.y of 20 make a group of 180: the question
        // takes 190 to 290, the box 110 to 170.
        const float middle = (low + top) / 2;
        const float group = pad.y + height + screenAreas[5].w;
        bottom = middle + group / 2 - height;
        if (bottom + height > top) {
            bottom = top - height;
        }
    } else if (height < top - low) {
        rect.SetHeight(top - low);
    }
    Place(*rtobj, screenAreas[4].x, bottom);
    if (first) {
        SlideIn(*rtobj, {-1, 0, 0}, 0, 0.3f, screenSize.x, [this] { PlayActionQuestionReady(); });
    }
    return 0;
}

float main::ButtonStagesShow(Object* rtobj, bool check, Vec4 pad, bool first)
{
    if (!rtobj) {
        return 0;
    }
    const screenSkin skin = CurrentSkin();
    RectTransform& rect = UIButtonUpdate(*rtobj, skin.gameButtonStagesStyle, screenAreas[4].z);
    if (check) {
        screenAreas[5].w = rect.size().y;
        return screenAreas[5].w;
    }
    // The box keeps the height it was measured at with the whole phrase.
    rect.SetHeight(screenAreas[5].w);
    const float low = screenAreas[2].y + screenAreas[2].w + pad.w + screenAreas[3].w + pad.z;
    const float top = screenAreas[0].y - screenAreas[0].w - pad.x;
    const float middle = (low + top) / 2;
    const float group = pad.y + screenAreas[4].w + screenAreas[5].w;
    // When the group is taller than the room, the box stops at low instead of running into the
    // answers.
    const float bottom = std::max(low, middle - group / 2);
    Place(*rtobj, screenAreas[5].x, bottom);
    if (first) {
        SlideIn(*rtobj, {-1, 0, 0}, 0.1f, 0.3f, screenSize.x, [this] { PlayActionQuestionReady(); });
    }
    return 0;
}

} // namespace wordvane
