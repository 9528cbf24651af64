/*
 * Runs the built command-line tool through the shell and looks at its exit status, standard output
 * and standard error. Each run gets a temporary folder, where the redirected streams land as files
 * that are read back for comparison.
 */
#include "support/headless_app.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace wordvane {
namespace {

const std::string kTool = std::string(WORDVANE_BINARY_DIR) + "/bin/wordvane-tool";

std::string ReadText(const std::string& path)
{
    // Binary mode keeps the bytes as they are; a file that cannot be opened reads as an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs a shell pipeline in dir; its status.
int RunIn(const test::TempDir& dir, const std::string& command)
{
    // The cd and the command share one shell, so relative file names fall in dir, and a failed cd
    // skips the command and gives a nonzero status.
    return std::system(("cd '" + dir.path() + "' && " + command).c_str());
}

// Decoding a stored text and encoding the JSON again gives the text back byte for byte.
TEST(RecordsTool, DecodeThenEncodeGivesTheStoredTextBack)
{
    test::TempDir dir;
    const std::string fixture = std::string(WORDVANE_FIXTURES_DIR) + "/nrbf/reading_without_listening.txt";
    ASSERT_EQ(
        RunIn(dir, "'" + kTool + "' records decode - < '" + fixture + "' > records.json 2> decode.err"), 0)
        << ReadText(dir.File("decode.err"));
    ASSERT_EQ(RunIn(dir, "'" + kTool + "' records encode records.json > again.txt 2> encode.err"), 0)
        << ReadText(dir.File("encode.err"));
    EXPECT_EQ(ReadText(dir.File("again.txt")), ReadText(fixture));
}

TEST(RecordsTool, RefusalsNameTheFaultAndExitWithOne)
{
    struct Case {
        const char* command;
        const char* input;
        const char* message;
    };
    const Case cases[] = {
        {"records decode -", "AQAA\n",
            "not a stored list of phrase records: no stream header at byte offset 0 of the decoded bytes\n"},
        {"records decode -", "AA=A\n", "not Base64: '=' at offset 2 of the text\n"},
        {"records encode -", "{\"records\": [{\"btme\": 1}]}", "unknown key \"btme\" in record 0\n"},
        {"records encode -", "{\"records\": [], \"capacity\": 6000}",
            "\"capacity\" in the document must be a whole number from 0 to 4096\n"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        // The temporary stream is destroyed at the end of this statement, which writes the file
        // out before the tool reads it.
        std::ofstream(dir.File("input")) << c.input;
        const int status = RunIn(dir, "'" + kTool + "' " + c.command + " < input > output 2> error");
        // The value from std::system is a wait status; its exit code has meaning only after a
        // normal exit.
        ASSERT_TRUE(WIFEXITED(status)) << c.input;
        EXPECT_EQ(WEXITSTATUS(status), 1) << c.input;
        EXPECT_EQ(ReadText(dir.File("error")), c.message) << c.input;
        // A refused input must leave standard output empty, so nothing half converted reaches a
        // pipeline.
        EXPECT_EQ(ReadText(dir.File("output")), "") << c.input;
    }
}

} // namespace
} // namespace wordvane
