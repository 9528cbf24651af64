/*
 * Checks the reader of a small text file that may name a site and a dictionary address, and the
 * path where that file is looked for. Each case overwrites the same temporary file and reads it
 * back; one bad line makes the whole file count for nothing, and the reader then gives a reason.
 */
#include "platform/files.h"
#include "platform/service_settings.h"
#include "support/headless_app.h"

#include <gtest/gtest.h>

using namespace wordvane::platform;

TEST(ServiceSettings, OnlyAFileOfKnownLinesWithWebAddressesCounts)
{
    wordvane::test::TempDir dir;
    const std::string path = dir.File("service");
    EXPECT_FALSE(ReadServiceSettings(path)) << "no file, nothing chosen";

    struct Case {
        const char* text;
        bool read;
        const char* site;
        const char* dictionary;
    };
    // Accepted are comments, blank lines, either line ending and a last line without one; an empty
    // file is valid and chooses nothing. Refused are a repeated or unknown key, another scheme, an
    // address without a host, text after the address, and a second space before it.
    const Case cases[] = {
        {"site http://127.0.0.1:8080/\n", true, "http://127.0.0.1:8080/", ""},
        {"# mine\r\nsite https://words.example\r\n\r\ndictionary https://words.example/dict/\r\n", true,
            "https://words.example", "https://words.example/dict/"},
        {"dictionary https://d.example/x", true, "", "https://d.example/x"},
        {"", true, "", ""},
        {"site http://a.example\nsite http://b.example\n", false, "", ""},
        {"site ftp://a.example\n", false, "", ""},
        {"site http://\n", false, "", ""},
        {"site http:///path\n", false, "", ""},
        {"site http://a.example/ x\n", false, "", ""},
        {"site  http://a.example\n", false, "", ""},
        {"site\n", false, "", ""},
        {"Site http://a.example\n", false, "", ""},
        {"site http://a.example\nproxy http://b.example\n", false, "", ""},
        {"site=http://a.example\n", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(files::Write(path, std::string_view(c.text)));
        std::string problem;
        std::optional<ServiceSettings> read = ReadServiceSettings(path, &problem);
        ASSERT_EQ(read.has_value(), c.read) << problem;
        // A reason is given exactly when the file is refused.
        EXPECT_EQ(problem.empty(), c.read);
        if (read) {
            EXPECT_EQ(read->siteUrl, c.site);
            EXPECT_EQ(read->dictionaryUrl, c.dictionary);
        }
    }
    // A comment line is allowed as such, so this one can be refused only for its length.
    ASSERT_TRUE(files::Write(path, std::string(9000, '#')));
    EXPECT_FALSE(ReadServiceSettings(path));
}

TEST(ServiceSettings, TheFileLivesInTheConfigFolder)
{
    setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    EXPECT_EQ(ServiceSettingsPath(), "/somewhere/config/wordvane/service");
    // A relative folder is ignored and the path falls back to .config under the home folder.
    setenv("XDG_CONFIG_HOME", "relative", 1);
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(ServiceSettingsPath(), "/home/someone/.config/wordvane/service");
}
