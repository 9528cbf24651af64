/*
 * Runs short texts through an outside translator and remembers the answers in a tab-separated
 * cache. Translate looks in the cache first and sends what is left in one batch to RunApertium,
 * which joins the texts into paragraphs, has RunFilter pipe them through the program, and splits
 * the output back into answers matched by position. Load and Save move the cache between memory
 * and disk; Translate itself touches no file, so the caller loads before and saves after. A failed
 * run costs only the new answers, as cached ones are still returned.
 */
#include "machine_translation.h"

#include "source_text.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace wordvane::course {
namespace {

// Tabs and line ends would break both the cache's lines and the paragraph format; the other
// characters carry meaning in Apertium's stream format. An empty text is refused because its blank
// paragraph would merge with the break around it and leave the batch one answer short.
bool Clean(const std::string& text)
{
    return !text.empty() && text.find_first_of("\t\r\n[]\\^$@") == std::string::npos;
}

void WriteAll(int fd, const std::string& data)
{
    // A program that quits early must not take the builder with it: the write fails instead.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    // The mask belongs to this thread alone, which ends with this function, so it need not be
    // restored.
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    size_t written = 0;
    while (written < data.size()) {
        ssize_t n = write(fd, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    // Closing is what tells the program its input is over. Without it the program would wait for
    // more and the reader in RunFilter would never see the end of the output.
    close(fd);
}

} // namespace

bool RunFilter(const std::string& program, const std::string& argument, const std::string& input,
    std::string& output, std::string& error)
{
    error.clear();
    output.clear();
    int toChild[2], fromChild[2];
    // Close-on-exec keeps the pipe's original descriptors out of the program; the copies made by
    // dup2 below stay open. If the program inherited the write end of its own input, it would
    // never reach the end of that input.
    if (pipe2(toChild, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        close(toChild[0]);
        close(toChild[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string name = program;
    std::string word = argument;
    std::vector<char*> argv = {name.data(), word.data(), nullptr};
    pid_t child = 0;
    // Returns the error number itself instead of setting errno, hence strerror(spawned) below. The
    // program is looked up in PATH.
    int spawned = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent lets go of the program's ends. Were fromChild[1] still open here, the read loop
    // would not end when the program exits.
    close(toChild[0]);
    close(fromChild[1]);
    if (spawned != 0) {
        close(toChild[1]);
        close(fromChild[0]);
        error = "cannot run " + program + ": " + std::strerror(spawned);
        return false;
    }
    // Written from a second thread: the program answers while it reads, and both pipes fill.
    std::thread writer(WriteAll, toChild[1], std::cref(input));
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = read(fromChild[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        output.append(buffer, static_cast<size_t>(n));
    }
    // Closed before the join: should reading have stopped on an error, a program still writing now
    // fails instead of blocking, so the writer can finish too.
    close(fromChild[0]);
    writer.join();
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A program ended by a signal counts as failed, like one with a nonzero exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::optional<std::vector<std::string>> RunApertium(
    const std::string& pair, const std::vector<std::string>& texts, std::string& error)
{
    std::string input;
    for (const std::string& text : texts) {
        if (!Clean(text)) {
            error = "not a text for the translator: \"" + text + "\"";
            return std::nullopt;
        }
        input += text;
        // The blank line makes each text a paragraph of its own, so the translator does not read
        // neighbours as one sentence and the answers can be told apart.
        input += "\n\n";
    }
    std::string output;
    if (!RunFilter("apertium", pair, input, output, error)) {
        if (error.empty())
            error = "apertium " + pair + " failed (is the language pair installed?)";
        return std::nullopt;
    }
    std::vector<std::string> answers;
    size_t start = 0;
    // Cuts the output at blank lines: "gato\n\nperro\n\n" gives "gato" from 0 to 4, continues at
    // 6, gives "perro" up to 11 and stops at 13, the end. Further line ends after a break are
    // skipped, and a last answer without a break runs to the end.
    while (start < output.size()) {
        size_t end = output.find("\n\n", start);
        if (end == std::string::npos)
            end = output.size();
        answers.push_back(TrimBlanks(output.substr(start, end - start)));
        start = end + 2;
        while (start < output.size() && output[start] == '\n')
            ++start;
    }
    // Answers are matched to texts by position only, so one merged or split paragraph would shift
    // the ones after it; the whole batch is dropped instead.
    if (answers.size() != texts.size()) {
        error = "apertium " + pair + " gave " + std::to_string(answers.size()) + " answers for "
            + std::to_string(texts.size()) + " texts";
        return std::nullopt;
    }
    return answers;
}

bool MachineTranslations::Load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        size_t tab1 = line.find('\t');
        size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        // Only lines with exactly two tabs are kept. In "en-es<TAB>cat<TAB>gato" the tabs are at 5
        // and 9, so the text is the 3 characters from 6. A repeated key keeps its last line.
        if (tab2 == std::string::npos || line.find('\t', tab2 + 1) != std::string::npos)
            continue;
        cache_[{line.substr(0, tab1), line.substr(tab1 + 1, tab2 - tab1 - 1)}] = line.substr(tab2 + 1);
    }
    return true;
}

bool MachineTranslations::Save(const std::string& path) const
{
    // Written beside the real file and renamed over it only after a good flush, so a failed write
    // leaves the old cache whole. The inner block closes the stream before the rename.
    std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        for (const auto& [key, translation] : cache_)
            out << key.first << '\t' << key.second << '\t' << translation << '\n';
        if (!out.flush())
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

std::vector<std::string> MachineTranslations::Translate(
    const std::string& pair, const std::vector<std::string>& texts)
{
    std::vector<std::string> answers(texts.size());
    std::vector<std::string> missing;
    // Positions in texts of the entries in missing. With "dog" cached out of "cat", "dog", "sun",
    // missing holds "cat" and "sun" and this holds 0 and 2. A text Clean refuses is left out,
    // since RunApertium would turn down the whole batch for it.
    std::vector<size_t> missingAt;
    for (size_t i = 0; i < texts.size(); ++i) {
        auto it = cache_.find({pair, texts[i]});
        if (it != cache_.end()) {
            answers[i] = it->second;
        } else if (Clean(texts[i])) {
            missing.push_back(texts[i]);
            missingAt.push_back(i);
        }
    }
    if (missing.empty() || offline)
        return answers;
    std::string error;
    std::optional<std::vector<std::string>> fresh = RunApertium(pair, missing, error);
    if (!fresh) {
        // Nothing is cached on failure, so a later call asks again. The message stays until
        // another failure replaces it.
        lastError_ = error;
        return answers;
    }
    for (size_t k = 0; k < missing.size(); ++k) {
        std::string answer = (*fresh)[k];
        // A line break inside an answer would spoil the cache file. The emptied answer is still
        // cached, so the text is not sent again.
        if (answer.find_first_of("\t\r\n") != std::string::npos)
            answer.clear();
        answers[missingAt[k]] = answer;
        cache_[{pair, missing[k]}] = answer;
        changed_ = true;
    }
    return answers;
}

} // namespace wordvane::course
