// What the real binary has loaded when its first frame is out: the libraries of pictures, text,
// archives, digests, text comparison and requests come with their first use, and they do come when it is there.

#include "control/app_process.h"
#include "support/closed_port.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace wordvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::AppProcess;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Mapped(const std::string& maps, const std::string& library)
{
    return maps.find("/" + library) != std::string::npos;
}

TEST(StartLibraries, TheFirstFrameLoadsNoneOfTheLibrariesItDoesNotUseAndLaterFramesLoadThem)
{
    std::string pattern = (fs::temp_directory_path() / "wordvane-start-libraries-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    const fs::path folder = pattern;
    {
        AppProcess app;
        ASSERT_TRUE(app.Start(std::string(WORDVANE_BINARY_DIR) + "/bin/wordvane",
            {"--control", "--data-dir", (folder / "data").string(), "--cache-dir", (folder / "cache").string(),
                "--site-url", test::ClosedLoopbackUrl(), "--lang", "en"},
            (folder / "stderr.txt").string()));
        ASSERT_TRUE(app.Command("frames 1", 60s)) << ReadFile(folder / "stderr.txt");
        const fs::path maps = "/proc/" + std::to_string(app.pid()) + "/maps";
        const std::string first = ReadFile(maps);
        ASSERT_TRUE(Mapped(first, "libSDL2-2.0.so")) << first;
        for (const char* late : {"libSDL2_image-2.0.so", "libSDL2_ttf-2.0.so", "libzip.so", "libcrypto.so",
                 "libicuuc.so", "libicui18n.so", "libcurl.so", "libfontconfig.so"}) {
            EXPECT_FALSE(Mapped(first, late)) << late << " is loaded before the first frame";
        }

        // The intro shows its logo, then the first start's language menu its texts.
        ASSERT_TRUE(app.Command("frames 300", 60s)) << ReadFile(folder / "stderr.txt");
        const std::string later = ReadFile(maps);
        EXPECT_TRUE(Mapped(later, "libSDL2_image-2.0.so"));
        EXPECT_TRUE(Mapped(later, "libSDL2_ttf-2.0.so"));
        EXPECT_TRUE(app.Command("quit", 60s));
        EXPECT_EQ(app.Wait(60s), 0);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

} // namespace
} // namespace wordvane
