// A settings store found damaged at start: what still reads comes back, and the learner is told
// once where the damaged file was kept.

#include "journeys/journey_fixture.h"

#include <cstdio>
#include <fstream>
#include <sqlite3.h>

namespace wordvane::journeys {
namespace {

// One way to spoil a store file and what should survive it. The salvaged flag settles three
// expectations: whether the name "Ana" reads back, whether the native language is 2 or 0, and
// whether the app goes on to state 105 or 35.
struct DamageCase {
    const char* name;
    void (*damage)(const fs::path& file);
    // The profile's keys read back: the app goes on where the learner was.
    bool salvaged;
};

void WriteBytes(const fs::path& file, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the app opens it.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const DamageCase kCases[] = {
    {"truncated", [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); }, true},
    {"random bytes",
        [](const fs::path& file) {
            std::string bytes(32 * 1024, '\0');
            // A fixed seed gives the same bytes on every run. The unsigned product wraps by
            // definition, and the top byte is taken because the low bits of such a generator
            // repeat quickly.
            uint32_t x = 99;
            for (char& c : bytes) {
                x = x * 1103515245u + 12345u;
                c = static_cast<char>(x >> 24);
            }
            WriteBytes(file, bytes);
        },
        false},
    {"header only", [](const fs::path& file) { WriteBytes(file, ReadBytes(file).substr(0, 100)); }, false},
    {"a page overwritten",
        [](const fs::path& file) {
            // Opening for both reading and writing keeps the rest of the file; output alone would
            // truncate it.
            std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
            // Integer division finds the start of the middle page, taking pages as 4096 bytes: a
            // file of 81920 bytes has 20 pages, so writing starts at page 10, offset 40960.
            out.seekp(static_cast<std::streamoff>(fs::file_size(file) / 4096 / 2 * 4096));
            const std::string garbage(4096, '\x5a');
            out.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
        },
        true},
    {"a settings table of another shape",
        [](const fs::path& file) {
            // Without the removal SQLite would open the existing database. The new file is valid
            // SQLite, but its columns have neither types nor a key.
            fs::remove(file);
            sqlite3* db = nullptr;
            sqlite3_open(file.c_str(), &db);
            sqlite3_exec(db,
                "CREATE TABLE settings(key, value);"
                "INSERT INTO settings VALUES('0_src', 2), ('0_dest', 0), ('0_name', 'Ana');",
                nullptr, nullptr, nullptr);
            sqlite3_close(db);
        },
        true},
};

TEST_F(JourneyTest, ADamagedStoreKeepsWhatStillReadsAndSaysSoOnce)
{
    for (const DamageCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // The case's index in the table names its folder, device-0 to device-4, so no case starts
        // from another's files.
        const std::string folder = std::string("device-") + std::to_string(&c - kCases);
        // A profile that chose Spanish and a name, and enough else to fill many pages.
        Preset(folder, [](platform::SettingsStore& store) {
            platform::SettingsBatch batch(&store);
            store.SetInt("0_src", 2);
            store.SetInt("0_dest", 0);
            store.SetString("0_name", "Ana");
            // 300 values of 120 characters make 36000 bytes before keys, more than eight pages of
            // 4096, so halving the file or overwriting a page leaves others intact.
            for (int i = 0; i < 300; ++i) {
                char key[32];
                std::snprintf(key, sizeof key, "level_%05d_1", i * 100);
                store.SetString(key, std::string(120, 'x'));
            }
            ASSERT_TRUE(batch.Commit());
        });
        const fs::path file = root_ / folder / "data" / "settings.db";
        // The order matters: the profile is committed first, then the file is damaged, and only
        // then does the app open it.
        c.damage(file);

        JourneyApp& a = Launch(folder, "fr");
        ASSERT_TRUE(a.ok()) << a.error();
        const std::string kept = a.store().DamagedCopy();
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(fs::path(kept).parent_path(), file.parent_path());
        // Compares two truths, so a case that is not salvaged fails if the name does come back.
        EXPECT_EQ(a.store().GetString("0_name") == "Ana", c.salvaged);

        // Stops at whichever comes first, a message or state 30. The next check then fails if the
        // app got that far without telling the learner.
        ASSERT_TRUE(a.StepUntil([&a] { return a.app().stateMessage != 0 || a.app().state >= 30; }, 600));
        ASSERT_NE(a.app().stateMessage, 0) << "state " << a.app().state;
        const std::string text = a.MessageText();
        EXPECT_NE(text.find(kept), std::string::npos) << text;
        // Spanish when the native language came back; a fresh profile has not chosen one yet.
        const std::string said = a.app().InterfaceText(190);
        // Only the part before the first '#' is compared, as the shown message carries the path.
        // With no '#', find gives npos and substr keeps the whole text.
        EXPECT_NE(text.find(said.substr(0, said.find('#'))), std::string::npos) << text;
        EXPECT_EQ(a.app().gameLangSrc, c.salvaged ? 2 : 0);
        EXPECT_EQ(text.find(a.app().InterfaceText(189).substr(0, 20)), std::string::npos)
            << "not the message of a folder that cannot be written";

        // Nothing moves on behind it until it was read.
        a.Step(120);
        // After 120 more steps the app must still be waiting behind the open message, with no menu
        // started.
        EXPECT_LE(a.app().state, 30);
        EXPECT_EQ(a.app().stateMenu, 0);
        ASSERT_EQ(a.PressMessageButton(a.app().InterfaceText(54)), "");
        const int next = c.salvaged ? 105 : 35;
        bool again = false;
        ASSERT_TRUE(a.StepUntil(
            [&] {
                // Once set, the flag stays set, so a repeat seen at any step of the wait still
                // fails the check after it.
                again
                    = again || (a.app().stateMessage != 0 && a.MessageText().find(kept) != std::string::npos);
                // Other hints are dismissed to let the app move on; a repeated damage message is
                // left standing.
                if (a.app().stateMessage != 0 && !again) {
                    a.DismissHints(1);
                }
                return a.app().state == next;
            },
            3000))
            << "state " << a.app().state;
        EXPECT_FALSE(again) << "said twice";

        // The next start finds a sound store and says nothing.
        JourneyApp& b = Launch(folder, "fr");
        EXPECT_TRUE(b.store().DamagedCopy().empty());
        EXPECT_EQ(b.store().GetString("0_name") == "Ana", c.salvaged);
        ASSERT_TRUE(b.StepUntil([&b] { return b.app().stateMessage != 0 || b.app().state >= 30; }, 600));
        // Another message may be open here; it just must not name the kept copy.
        EXPECT_TRUE(b.app().stateMessage == 0 || b.MessageText().find(kept) == std::string::npos)
            << b.MessageText();
    }
}

} // namespace
} // namespace wordvane::journeys
