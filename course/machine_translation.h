#pragma once
// Word translations from the Apertium command-line translator, kept in a cache file so that
// rebuilds and machines without Apertium give the same course.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wordvane::course {

// Runs "apertium <pair>" once on many short texts (one line each, no tabs): they travel on its
// standard input as paragraphs, never through a shell. The answers come back in order; a word
// Apertium does not know keeps its "*" mark. nullopt and error set when it cannot run.
// Runs `program argument` without a shell, its standard input fed from another thread while its
// answer is read, standard error dropped. False when it cannot run (error says why) or ends
// with a failure (error empty).
bool RunFilter(const std::string& program, const std::string& argument, const std::string& input,
    std::string& output, std::string& error);

std::optional<std::vector<std::string>> RunApertium(
    const std::string& pair, const std::vector<std::string>& texts, std::string& error);

class MachineTranslations {
public:
    // Reads "pair<TAB>text<TAB>translation" lines; a missing file is an empty cache.
    bool Load(const std::string& path);
    bool Save(const std::string& path) const;

    // The translations of texts, from the cache, asking Apertium for the ones not cached yet
    // unless offline. A text without an answer gets an empty one.
    std::vector<std::string> Translate(const std::string& pair, const std::vector<std::string>& texts);

    bool offline = false;
    bool changed() const { return changed_; }
    size_t size() const { return cache_.size(); }
    const std::string& lastError() const { return lastError_; }

private:
    std::map<std::pair<std::string, std::string>, std::string> cache_;
    bool changed_ = false;
    std::string lastError_;
};

} // namespace wordvane::course
