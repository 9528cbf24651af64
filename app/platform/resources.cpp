/*
 * Finds the resources root and turns relative names into paths below it. PathOf is the one gate:
 * Exists, ReadText and ReadBytes go through it before they touch the disk, so an empty root makes
 * each of them fail for any name.
 */
#include "platform/resources.h"

#include "platform/files.h"

#include <SDL.h>
#include <cstdlib>

namespace wordvane::platform {
namespace {

// Empty when SDL can't tell the folder; FindRoot then skips both places it looks for near the
// executable.
std::string ExecutableFolder()
{
    // SDL_GetBasePath needs no SDL_Init; it answers with a trailing separator.
    char* base = SDL_GetBasePath();
    if (!base)
        return {};
    std::string folder = base;
    SDL_free(base);
    return folder;
}

std::string WithoutTrailingSlash(std::string path)
{
    // The size test keeps a lone "/" whole, while "data//" becomes "data".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

std::string Resources::FindRoot(std::string_view configuredRoot)
{
    if (const char* fromEnvironment = std::getenv("WORDVANE_RESOURCES"); fromEnvironment && *fromEnvironment)
        return WithoutTrailingSlash(fromEnvironment);
    std::string beside = ExecutableFolder();
    if (!beside.empty() && files::IsFolder(beside + "resources"))
        return beside + "resources";
    // Installed: bin/wordvane with its resources in share/wordvane/resources.
    if (!beside.empty() && files::IsFolder(beside + "../share/wordvane/resources"))
        return beside + "../share/wordvane/resources";
    // Like the environment value, the configured root is returned without checking that the folder
    // exists.
    return WithoutTrailingSlash(std::string(configuredRoot));
}

Resources::Resources(std::string root)
    : root_(WithoutTrailingSlash(std::move(root)))
{
}

std::optional<std::string> Resources::PathOf(std::string_view relativePath) const
{
    if (root_.empty() || relativePath.empty() || relativePath.front() == '/')
        return std::nullopt;
    // Resource names are the app's own, but a name built from data must still stay inside the root.
    size_t start = 0;
    // Compares whole segments: "a/../b" is refused at its second segment, while "a..b" passes.
    // With a trailing slash, start equals the size once, which substr allows and which gives an
    // empty segment.
    while (start <= relativePath.size()) {
        size_t end = relativePath.find('/', start);
        if (end == std::string_view::npos)
            end = relativePath.size();
        if (relativePath.substr(start, end - start) == "..")
            return std::nullopt;
        start = end + 1;
    }
    return root_ + "/" + std::string(relativePath);
}

bool Resources::Exists(std::string_view relativePath) const
{
    auto path = PathOf(relativePath);
    // A folder doesn't count as a resource, and the two readers refuse one as well.
    return path && files::Exists(*path) && !files::IsFolder(*path);
}

std::optional<std::string> Resources::ReadText(std::string_view relativePath) const
{
    auto path = PathOf(relativePath);
    if (!path || files::IsFolder(*path))
        return std::nullopt;
    return files::ReadText(*path);
}

std::optional<std::vector<uint8_t>> Resources::ReadBytes(std::string_view relativePath) const
{
    auto path = PathOf(relativePath);
    if (!path || files::IsFolder(*path))
        return std::nullopt;
    return files::ReadBytes(*path);
}

} // namespace wordvane::platform
