// Peak memory of the app during a 30-question lesson, against the goal of 80 MiB. The app runs in
// a child process forked before the course is built, so that its resident high-water mark
// (VmHWM) holds the app alone, not the builder's or the service's memory.

#include <benchmark/benchmark.h>

#include "journeys/journey_app.h"
#include "support/closed_port.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace wordvane;

constexpr double kGoalMiB = 80;

// A "VmHWM" or "VmRSS" line of /proc/self/status, in MiB; -1 when it cannot be read.
double StatusMiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stod(line.substr(field.size() + 1)) / 1024.0;
        }
    }
    return -1;
}

std::string ReadLine(int fd)
{
    std::string line;
    char c = 0;
    while (read(fd, &c, 1) == 1 && c != '\n') {
        line += c;
    }
    return line;
}

void WriteLine(int fd, const std::string& text)
{
    std::string line = text + "\n";
    if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        _exit(3);
    }
}

// The child: waits for the service's address and a data folder, plays the lesson and answers
// "peak rssAtStart" in MiB, or "error <reason>".
[[noreturn]] void PlayInChild(int in, int out)
{
    const std::string base = ReadLine(in);
    const std::string folder = ReadLine(in);
    const double atStart = StatusMiB("VmRSS");
    std::string fault;
    {
        journeys::JourneyApp app(folder + "/data", folder + "/cache", base, "fr");
        if (!app.ok()) {
            fault = app.error();
        } else {
            app.app().gameLevelsMax.at(journeys::kLearned) = journeys::kCourseLevels;
            fault = app.FirstStart(journeys::kLanguageMenuRows);
            if (fault.empty()) {
                fault = app.OpenLesson(journeys::kListContent, 0, 0, 1);
            }
            if (fault.empty() && app.app().gameProgressMax != 30) {
                fault = "the lesson has " + std::to_string(app.app().gameProgressMax) + " questions, not 30";
            }
            if (fault.empty()) {
                fault = app.AnswerAll();
            }
        }
    }
    if (!fault.empty()) {
        WriteLine(out, "error " + fault);
    } else {
        WriteLine(out, std::to_string(StatusMiB("VmHWM")) + " " + std::to_string(atStart));
    }
    _exit(0);
}

void BM_ThirtyQuestionLessonPeakMemory(benchmark::State& state)
{
    setenv("WORDVANE_RESOURCES", WORDVANE_SOURCE_DIR "/app/resources", 0);
    double peak = 0;
    double atStart = 0;
    for (auto _ : state) {
        int toChild[2];
        int fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            close(toChild[1]);
            close(fromChild[0]);
            PlayInChild(toChild[0], fromChild[1]);
        }
        close(toChild[0]);
        close(fromChild[1]);
        journeys::LoopbackCourse course;
        const std::string folder = course.DataFolder("device");
        if (course.ok()) {
            // The profile's lesson length: the third choice, 30 questions.
            journeys::fs::create_directories(folder + "/data");
            auto store = platform::SettingsStore::Open(folder + "/data/settings.db");
            store->SetInt(storage::ProfileKey(0, storage::kNameLesson), 2);
        }
        WriteLine(toChild[1], course.ok() ? course.BaseUrl() : test::ClosedLoopbackUrl());
        WriteLine(toChild[1], folder);
        const std::string answer = ReadLine(fromChild[0]);
        close(toChild[1]);
        close(fromChild[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (!course.ok()) {
            state.SkipWithError(course.error.c_str());
            return;
        }
        double childPeak = 0;
        double childStart = 0;
        if (answer.rfind("error", 0) == 0 || std::sscanf(answer.c_str(), "%lf %lf", &childPeak, &childStart) != 2) {
            state.SkipWithError(("the lesson did not run: " + answer).c_str());
            return;
        }
        peak = std::max(peak, childPeak);
        atStart = childStart;
    }
    state.counters["peak_MiB"] = peak;
    state.counters["rss_before_app_MiB"] = atStart;
    state.counters["ratio_to_goal_80MiB"] = peak / kGoalMiB;
}
BENCHMARK(BM_ThirtyQuestionLessonPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
