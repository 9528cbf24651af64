/*
 * Turns dictionaries, word counts and block lists into an English course and an optional Spanish
 * one, and reports on a finished build. BuildCourse gathers the content of each course, checks
 * translation coverage, then hands each to WriteCourse, which hashes the levels, rebuilds only the
 * packs that differ from the catalog and stores listing and translations. Audio goes through
 * EncodePool: the calling thread submits jobs, workers write pack files, and results come back to
 * the calling thread to be recorded. Two courses may be written at once, sharing the catalog, the
 * result and the progress stream under one mutex. PrintCourseReport needs only the listings a
 * build leaves behind.
 */
#include "course_builder.h"

// Contents: content hashing, the encoding workers, and BuildCourse itself.

#include "course_catalog.h"
#include "pack_writer.h"
#include "source_text.h"
#include "platform/crypto.h"
#include "platform/pack_format.h"
#include "spanish_course.h"
#include "speech_synth.h"
#include "voice_shaping.h"
#include "vorbis_encoder.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

namespace wordvane::course {
namespace {

// Bumped whenever the builder would write different packs for the same content.
constexpr const char* kBuilderRevision = "2";

// --- Content hashing ---

void AppendField(std::string& out, const std::string& field)
{
    // The length prefix keeps neighbouring fields apart: "ab" then "c" gives "2:ab1:c", while "a"
    // then "bc" gives "1:a2:bc". Joined bare, both would hash alike.
    out += std::to_string(field.size());
    out += ':';
    out += field;
}

// Covers what goes into a pack file (voice, shaping, quality, product values, pack id, phrases)
// and the translations. A phrase's band, its confirmed marks and its handWritten flag are left
// out, so a change in those alone rewrites the listing but rebuilds no pack. Anything new that
// alters a pack's bytes has to be added here or be covered by a new kBuilderRevision, or old packs
// will pass as current.
std::string LevelHash(const CourseBuildOptions& options, const std::string& voice, int packId, const CourseLevel& level)
{
    std::string text;
    AppendField(text, kBuilderRevision);
    AppendField(text, voice);
    AppendField(text, VoiceShapeKey());
    AppendField(text, std::to_string(options.vorbisQuality));
    AppendField(text, options.product.packKeyConstant);
    AppendField(text, options.product.applicationId);
    AppendField(text, std::to_string(packId));
    for (const CoursePhrase& phrase : level.phrases) {
        AppendField(text, phrase.text);
        // Translations travel with the pack: the app forgets its cached ones only when the
        // pack is named as changed.
        for (const auto& [code, translation] : phrase.translations) {
            AppendField(text, code);
            AppendField(text, translation);
        }
        // Closes the phrase. A field begins with a digit, so the semicolon cannot be taken for
        // one; without it, a phrase with one translation would hash the same as three phrases with
        // the same texts and no translations.
        text += ';';
    }
    return platform::Md5Hex(text);
}

// One course as the builder writes it.
struct CourseSpec {
    int language = 0;
    std::string code;
    std::string name;
    std::string voice;
    // The order matters: it sets the order of the translation columns in the listing, and the
    // report has to read them with the same list.
    std::vector<std::string> natives;
    std::string listingFile;
    // Packs in the catalog whose zero-based level is this number or higher are removed at the end
    // of WriteCourse.
    int levelCount = 0;
};

// The Spanish word counts, merged into their lemmas where the analyser is at hand, and the
// Spanish block list.
bool LoadSpanishSources(const CourseBuildOptions& options, SpanishSources& sources,
    std::unordered_map<std::string, int64_t>& counts, std::set<std::string>& lemmas,
    std::unordered_map<std::string, char>& classes, std::string& error)
{
    // On success sources holds pointers to counts, lemmas and classes, not copies, so the caller
    // must keep all three alive for as long as it uses sources. On failure error says why and
    // sources may be only partly filled.
    std::string text;
    if (!ReadWholeFile(options.spanishFrequencyFile, text)) {
        error = "cannot read " + options.spanishFrequencyFile + " (the onboard-data package)";
        return false;
    }
    std::unordered_map<std::string, int64_t> forms = ParseUnigramCounts(text);
    if (forms.empty()) {
        error = options.spanishFrequencyFile + " holds no word counts";
        return false;
    }
    // Without an analyser the raw word forms serve as the counts, and the lemmas and classes
    // pointers in sources are left as the caller set them.
    counts = forms;
    if (!options.spanishAnalyser.empty()) {
        std::vector<std::string> words;
        for (const auto& [word, count] : forms) {
            // Words with white space or characters that the apertium stream format reserves would
            // break up the analyser's input, so they are not sent. They stay in forms, which
            // LemmaCounts also receives.
            if (word.find_first_of(" \t\r\n[]\\^$@/<>") == std::string::npos)
                words.push_back(word);
        }
        // An unordered_map has no dependable order; sorting sends the analyser the same input for
        // the same word list.
        std::sort(words.begin(), words.end());
        std::vector<char> wordClasses;
        auto analysed = AnalyseSpanishWords(options.spanishAnalyser, words, error, &wordClasses);
        if (!analysed) {
            error += " (the apertium-eng-spa package)";
            return false;
        }
        counts = LemmaCounts(forms, words, *analysed);
        for (const std::vector<std::string>& of : *analysed) {
            for (const std::string& lemma : of) {
                // kProperNoun is a marker among the analyses and not a lemma, so it must not enter
                // the set.
                if (lemma != kProperNoun)
                    lemmas.insert(lemma);
            }
        }
        sources.lemmas = &lemmas;
        // Classes are matched to words by position, so words must not be reordered after the
        // analysis. The second bound covers a shorter class list, and a zero class is not stored:
        // a word missing from the map has no class.
        for (size_t i = 0; i < words.size() && i < wordClasses.size(); ++i) {
            if (wordClasses[i] != 0)
                classes[words[i]] = wordClasses[i];
        }
        sources.classes = &classes;
    }
    sources.counts = &counts;
    std::string blockText;
    if (!ReadWholeFile(options.spanishBlockListFile, blockText)) {
        error = "cannot read the block list " + options.spanishBlockListFile;
        return false;
    }
    // The Spanish list holds words alone; the English list's rules are about English words.
    const BlockList blockList = ParseBlockList(blockText);
    // A rule in this list stops the build instead of being skipped, because only the plain words
    // are passed on below and the rule would otherwise have no effect without a notice.
    if (!blockList.unknownRules.empty() || blockList.hyphenated || blockList.participles || blockList.lateNumbers) {
        error = "the Spanish block list " + options.spanishBlockListFile + " holds rules, which are for English words";
        return false;
    }
    sources.blocked = blockList.words;
    return true;
}

// --- Encoding workers ---

struct EncodeJob {
    // Index into the levels vector of WriteCourse, not the level number. It travels through to
    // EncodeResult so that the collector finds the level and its hash again.
    size_t levelIndex = 0;
    int packId = 0;
    std::vector<std::string> phrases;
    // When filled, runs parallel to phrases: voices[k] speaks phrases[k].
    std::vector<Pcm> voices; // empty: the worker synthesises them
};

struct EncodeResult {
    size_t levelIndex = 0;
    std::string error; // empty on success
};

// Synthesis runs on the workers with a voice that allows it, otherwise on the calling thread
// (espeak-ng is not thread-safe); shaping, encoding, zipping and writing run on the workers.
class EncodePool {
public:
    // The pool keeps a reference to options and a bare pointer to the voice, so both must outlive
    // it. A null sharedVoice means that each job with phrases must bring its voices along. The
    // queue holds two waiting jobs per thread: with 4 threads, 8 wait while up to 4 more are being
    // worked on.
    EncodePool(int threads, const CourseBuildOptions& options, std::string packsDir, SpeechSynth* sharedVoice)
        : options_(options)
        , packsDir_(std::move(packsDir))
        , sharedVoice_(sharedVoice)
        , capacity_(static_cast<size_t>(threads) * 2)
    {
        for (int i = 0; i < threads; ++i)
            workers_.emplace_back([this] { Run(); });
    }

    // Joins the workers on early exits as well; destroying a std::thread that is still joinable
    // would end the program.
    ~EncodePool() { Finish(); }

    // Blocks while the queue is full, so finished synthesis does not pile up in memory.
    void Submit(EncodeJob job)
    {
        // Must not be called after Finish: the workers have gone by then and the job would stay in
        // the queue.
        std::unique_lock lock(mutex_);
        spaceFree_.wait(lock, [this] { return jobs_.size() < capacity_; });
        jobs_.push_back(std::move(job));
        workAvailable_.notify_one();
    }

    // Hands over what has finished since the last call, in order of completion and not of
    // submission. It does not wait, so an empty vector only means that nothing new is done.
    std::vector<EncodeResult> TakeResults()
    {
        std::lock_guard lock(mutex_);
        std::vector<EncodeResult> taken(results_.begin(), results_.end());
        results_.clear();
        return taken;
    }

    // Closes the queue and waits until the jobs already in it are done; nothing queued is dropped.
    // Calling it twice does no harm, which matters because WriteCourse calls it and the destructor
    // calls it again.
    void Finish()
    {
        {
            // The flag is set under the mutex so that a worker cannot test it, find it false and
            // go to sleep just after the notification has passed.
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        workAvailable_.notify_all();
        for (std::thread& worker : workers_) {
            if (worker.joinable())
                worker.join();
        }
    }

private:
    // The loop of one worker. The mutex is held only to take a job and to store a result, so the
    // slow work in Encode runs in parallel.
    void Run()
    {
        for (;;) {
            EncodeJob job;
            {
                std::unique_lock lock(mutex_);
                workAvailable_.wait(lock, [this] { return closed_ || !jobs_.empty(); });
                // Reached with an empty queue only once the pool is closed, since the wait lets
                // nothing else through. Testing the queue and not closed_ is what makes the
                // workers drain it first.
                if (jobs_.empty())
                    return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // Sent before encoding starts, so that the submitting thread can fill the free place
            // while this job is still being worked on.
            spaceFree_.notify_one();
            EncodeResult result {job.levelIndex, Encode(job)};
            std::lock_guard lock(mutex_);
            results_.push_back(std::move(result));
        }
    }

    // Takes one level from text or raw voices to a pack file on disk and returns an empty text, or
    // else the first failure. Several workers run it at once, so it may touch only its own job and
    // members that do not change. It does not record the pack: that is left to the collector in
    // WriteCourse, which does so only after a success here.
    std::string Encode(EncodeJob& job) const
    {
        if (job.voices.empty()) {
            for (const std::string& phrase : job.phrases) {
                Pcm pcm;
                // With no shared voice, a job that has phrases but no voices fails here instead of
                // writing a silent pack.
                if (sharedVoice_ == nullptr || !sharedVoice_->Synthesize(phrase, pcm))
                    return "cannot synthesize \"" + phrase + "\"";
                job.voices.push_back(std::move(pcm));
            }
        }
        std::vector<std::string> voices;
        // The serial is the pack id times 100 plus the position: the fourth phrase (k = 3) of pack
        // 12 gets 1203. Serials of different packs stay apart as long as a pack has no more than
        // 100 phrases.
        for (size_t k = 0; k < job.voices.size(); ++k) {
            if (!ShapeVoice(job.voices[k]))
                return "the voice of \"" + job.phrases[k] + "\" is silent";
            // A fixed serial number keeps the bytes of an unchanged voice the same.
            voices.push_back(
                EncodeVorbis(job.voices[k], options_.vorbisQuality, job.packId * 100 + static_cast<int>(k)));
            if (voices.back().empty())
                return "cannot encode the voice of \"" + job.phrases[k] + "\"";
        }
        std::optional<std::vector<uint8_t>> pack
            = BuildPackFile(options_.product, job.packId, job.phrases, voices);
        // Nothing has been written up to this point, so a failure in any earlier step leaves an
        // existing pack file as it was.
        if (!pack)
            return "cannot assemble pack " + std::to_string(job.packId);
        std::string path = platform::PackFilePath(packsDir_, job.packId);
        if (!WriteFileAtomically(path, *pack))
            return "cannot write " + path;
        return {};
    }

    const CourseBuildOptions& options_;
    const std::string packsDir_;
    SpeechSynth* const sharedVoice_;
    const size_t capacity_;
    std::mutex mutex_;
    std::condition_variable workAvailable_;
    std::condition_variable spaceFree_;
    std::deque<EncodeJob> jobs_;
    std::deque<EncodeResult> results_;
    bool closed_ = false;
    std::vector<std::thread> workers_;
};

// A positive request is taken as it is, even above 16. Otherwise the machine's count is held
// between 1 and 16: 32 gives 16, and 0, which the standard library returns when it cannot tell,
// gives 1.
int PickThreads(int requested)
{
    if (requested > 0)
        return requested;
    unsigned hardware = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(hardware, 1u, 16u));
}

// Flattens the levels to one row for each translation a phrase has: a phrase with Russian and
// Spanish gives two rows, a phrase without any gives none.
std::vector<TranslationRow> TranslationRows(const std::vector<CourseLevel>& levels, const std::string& learned)
{
    std::vector<TranslationRow> rows;
    for (const CourseLevel& level : levels) {
        for (const CoursePhrase& phrase : level.phrases) {
            for (const auto& [code, translation] : phrase.translations)
                rows.push_back({learned, code, phrase.text, translation});
        }
    }
    return rows;
}

// The learned language is not part of the hash; WriteCourse passes it to the catalog beside the
// hash. Each row adds exactly three fields, so no row separator is needed. The order of the rows
// counts.
std::string RowsHash(const std::vector<TranslationRow>& rows)
{
    std::string text;
    for (const TranslationRow& row : rows) {
        AppendField(text, row.native);
        AppendField(text, row.phrase);
        AppendField(text, row.translation);
    }
    return platform::Md5Hex(text);
}

// One line per phrase: zero-based level, band, phrase, one column for each code in the order
// given, then the confirmation marks. PrintListing relies on this layout, on the number of columns
// and on the levels being in rising order, so the two have to change together.
bool WriteListing(
    const std::string& path, const std::vector<CourseLevel>& levels, const std::vector<std::string>& codes)
{
    std::string text;
    for (const CourseLevel& level : levels) {
        for (const CoursePhrase& phrase : level.phrases) {
            text += std::to_string(level.number) + '\t' + std::to_string(phrase.band) + '\t' + phrase.text;
            for (const std::string& code : codes) {
                // A missing translation still gets its tab and leaves an empty column. This keeps
                // the columns aligned, and the report counts empty columns as uncovered.
                auto it = phrase.translations.find(code);
                text += '\t';
                text += it != phrase.translations.end() ? it->second : std::string();
            }
            // The languages whose main translation a second source confirmed; "written" for
            // the phrases written by hand.
            text += '\t';
            if (phrase.handWritten) {
                text += "written";
            } else {
                std::string codes;
                for (const std::string& code : phrase.confirmed)
                    codes += (codes.empty() ? "" : ",") + code;
                text += codes;
            }
            text += '\n';
        }
    }
    return WriteFileAtomically(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Keeps empty fields, also a last one: "a", tab, tab, "b" gives three fields, and "a" with a
// closing tab gives two. Listing lines end in a tab when no language was confirmed, so that last
// empty field has to survive. The result has at least one field, even for an empty line.
std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// Coverage: a phrase without a translation would show its own text as the answer. Counts the
// course's translations into result; an empty text when every native language is covered enough.
std::string CoverageShortfall(const CourseBuildOptions& options, const CourseSpec& course,
    const std::vector<CourseLevel>& levels, CourseBuildResult& result)
{
    // References into the result's maps, so the counting below adds straight to them. A second
    // call for the same course would count its phrases twice.
    int& phrases = result.phrasesByCourse[course.language];
    std::map<std::string, int>& translated = result.translatedByCourse[course.language];
    for (const CourseLevel& level : levels) {
        for (const CoursePhrase& phrase : level.phrases) {
            ++phrases;
            // Adding zero still creates the entry, so a language without a single translation
            // appears in the map with 0.
            for (const std::string& code : course.natives)
                translated[code] += phrase.translations.count(code) != 0 ? 1 : 0;
        }
    }
    std::string uncovered;
    for (const std::string& code : course.natives) {
        const int have = translated[code];
        if (options.progress)
            *options.progress << "wordvane-course: " << course.name << ": " << code << " translations " << have
                              << " of " << phrases << std::endl;
        // Compares without dividing: with a minimum of 95 and 200 phrases, 189 translations fail
        // (18900 < 19000) and 190 pass. A course without phrases compares 0 with 0 and passes.
        if (have * 100.0 < options.minCoverage * phrases)
            uncovered += " " + code;
    }
    // The plain totals in the result describe the course in kCourseLanguage alone; other courses
    // are found only in the maps by language.
    if (course.language == kCourseLanguage) {
        result.phrases = phrases;
        result.translated = translated;
    }
    if (!uncovered.empty())
        return "translation coverage of the " + course.name + " course below " + std::to_string(options.minCoverage)
            + " % for" + uncovered;
    return {};
}

// Passes 2 to 4 for one course: its packs, listing and translations, and the removal of packs
// of levels it no longer has. An empty text when all went well, else what failed.
// shared guards the catalog, the result and the progress lines: the two courses may be written at
// the same time.
std::string WriteCourse(const CourseBuildOptions& options, const CourseSpec& course, const std::vector<CourseLevel>& levels,
    CourseCatalog& catalog_, int newVersion, CourseBuildResult& result, std::mutex& shared)
{
    CourseCatalog* catalog = &catalog_;
    const std::string packsDir = options.dataDir + "/packs";
    // Counts this course's packs alone; result.builtPacks may be growing from the other course at
    // the same time.
    int built = 0;
    // Pass 2: which packs differ from what the catalog says was built.
    std::error_code fsError;
    // A copy taken under the lock. It can be read without the lock afterwards, and pass 4 can walk
    // it while it removes packs from the catalog. It may hold packs of the other course too.
    std::map<int, CatalogPack> known;
    {
        std::lock_guard lock(shared);
        known = catalog->Packs();
    }
    std::vector<size_t> stale;
    // Runs parallel to levels and is kept for pass 3, which records the same hash that was
    // compared here.
    std::vector<std::string> hashes(levels.size());
    for (size_t i = 0; i < levels.size(); ++i) {
        int packId = platform::PackId(levels[i].number, course.language);
        hashes[i] = LevelHash(options, course.voice, packId, levels[i]);
        auto it = known.find(packId);
        // The hash alone is not enough: a pack whose file was deleted or is recorded under another
        // name is built again. The error_code form makes a failed file check count as missing
        // instead of throwing.
        bool current = it != known.end() && it->second.contentHash == hashes[i]
            && it->second.file == platform::PackFileName(packId)
            && std::filesystem::is_regular_file(platform::PackFilePath(packsDir, packId), fsError);
        if (!current)
            stale.push_back(i);
    }

    // Pass 3: synthesize the stale levels here and encode them on the workers; each level is
    // recorded as soon as its pack is on disk.
    if (!stale.empty()) {
        std::string voiceError;
        // Declared before the pool on purpose: locals are destroyed in reverse order, so the
        // workers are joined before the voice they may be using goes away.
        std::unique_ptr<SpeechSynth> synth = OpenVoice(course.voice, voiceError);
        if (!synth)
            return voiceError;
        const bool workersSpeak = synth->ThreadSafe();
        EncodePool pool(PickThreads(options.jobs), options, packsDir, workersSpeak ? synth.get() : nullptr);
        std::string workerError;
        // Runs only on the thread of this WriteCourse call, so workerError and built need no lock;
        // the mutex is for what both courses share. Only the first error is kept, but later
        // successes are still recorded, so that the next build can skip those levels.
        auto collect = [&] {
            for (const EncodeResult& done : pool.TakeResults()) {
                const CourseLevel& level = levels[done.levelIndex];
                int packId = platform::PackId(level.number, course.language);
                std::lock_guard lock(shared);
                if (!done.error.empty()) {
                    if (workerError.empty())
                        workerError = done.error;
                    continue;
                }
                // Comes after the worker has written the file. In the other order, an interrupted
                // build could leave the catalog claiming a pack that is not on disk.
                if (!catalog->RecordPack(
                        packId, platform::PackFileName(packId), hashes[done.levelIndex], newVersion)) {
                    if (workerError.empty())
                        workerError
                            = "cannot record pack " + std::to_string(packId) + ": " + catalog->lastError();
                    continue;
                }
                result.builtPacks.push_back(packId);
                ++built;
                if (options.progress) {
                    // Levels finish out of order on several threads: the count, not the level, says
                    // how far the build is.
                    *options.progress << "wordvane-course: " << course.name << " " << built << " of "
                                      << stale.size() << " levels to build done (level " << level.number + 1
                                      << " of " << levels.size() << ")" << std::endl;
                }
            }
        };
        // Stops handing out levels at the first error. Jobs already in the queue are still
        // finished and collected below.
        for (size_t index : stale) {
            if (!workerError.empty())
                break;
            EncodeJob job;
            job.levelIndex = index;
            job.packId = platform::PackId(levels[index].number, course.language);
            for (const CoursePhrase& phrase : levels[index].phrases) {
                job.phrases.push_back(phrase.text);
                // Leaves job.voices empty, which tells the worker to synthesise the phrases
                // itself.
                if (workersSpeak)
                    continue;
                Pcm pcm;
                if (!synth->Synthesize(phrase.text, pcm)) {
                    workerError = "cannot synthesize \"" + phrase.text + "\"";
                    break;
                }
                job.voices.push_back(std::move(pcm));
            }
            // The break above leaves only the phrase loop; this one keeps a job with too few
            // voices from being submitted.
            if (!workerError.empty())
                break;
            pool.Submit(std::move(job));
            // Collecting after each submission records packs early and lets a worker's error stop
            // the loop before many more levels are spoken.
            collect();
        }
        // Finish has to come before the last collect: results of jobs still running would
        // otherwise be lost, and their packs would be on disk without a record.
        pool.Finish();
        collect();
        // Leaves before pass 4, so after a failed level the listing, the stored translations and
        // the packs of dropped levels remain as they were.
        if (!workerError.empty())
            return workerError;
    }

    // Pass 4: the dictionary the service answers from, the listing, and packs of levels no
    // longer built.
    if (!WriteListing(options.dataDir + "/" + course.listingFile, levels, course.natives))
        return "cannot write " + course.listingFile;
    std::vector<TranslationRow> rows = TranslationRows(levels, course.code);
    // Held to the end of the function, as the catalog, result.removedPacks and the progress line
    // are all shared. The listing is written before it because each course has its own file.
    std::lock_guard lock(shared);
    if (!catalog->ReplaceTranslations(course.code, rows, RowsHash(rows)))
        return "cannot store the translations: " + catalog->lastError();
    for (const auto& [packId, pack] : known) {
        // Skips the other course's packs and the levels still in use. With 50 levels, numbers 0 to
        // 49 stay and 50 upwards are removed.
        if (platform::PackLanguage(packId) != course.language || platform::PackLevel(packId) < course.levelCount)
            continue;
        // The record goes before the file: a stop between the two leaves a stray file and not a
        // catalog entry whose file is gone.
        if (!catalog->RemovePack(packId))
            return "cannot remove pack " + std::to_string(packId) + ": " + catalog->lastError();
        // Only names this builder writes are removed; the file column is not trusted as a path.
        std::filesystem::remove(platform::PackFilePath(packsDir, packId), fsError);
        result.removedPacks.push_back(packId);
    }

    if (options.progress) {
        *options.progress << "wordvane-course: " << course.name << ": " << built << " of " << levels.size()
                          << " levels built" << std::endl;
    }
    return {};
}


} // namespace

namespace {

// The report of one course from its listing.
bool PrintListing(const std::string& path, const std::vector<std::string>& codes, std::ostream& out, std::string& error)
{
    std::string text;
    if (!ReadWholeFile(path, text)) {
        error = "cannot read " + path + " (build the course first)";
        return false;
    }
    struct Row {
        int level = 0;
        std::vector<std::string> fields;
    };
    std::vector<Row> rows;
    std::istringstream in(text);
    std::string line;
    // Level, band, phrase and marks, plus one column per language: 8 for four languages. The check
    // below refuses any other number, which is what makes the later indexing by 3 + c and the use
    // of the last field valid.
    const size_t columns = 4 + codes.size();
    while (std::getline(in, line)) {
        std::vector<std::string> fields = SplitTabs(line);
        int level = 0;
        auto [end, parsed] = std::from_chars(fields[0].data(), fields[0].data() + fields[0].size(), level);
        // The upper limit matches the largest level count BuildCourse accepts. One bad line
        // rejects the whole listing.
        if (fields.size() != columns || parsed != std::errc() || level < 0 || level > 10000) {
            error = path + " is damaged";
            return false;
        }
        rows.push_back({level, std::move(fields)});
    }
    // Takes the last row's level as the highest, which holds because WriteListing goes through the
    // levels in order. An empty listing gives 0, and then no bands.
    const int levelCount = rows.empty() ? 0 : rows.back().level + 1;
    // Bands of levels: the start in detail, then wider steps.
    std::vector<std::pair<int, int>> bands;
    // Each band first runs to the end, then the loop below cuts it off where the next begins. With
    // 50 levels the bands are 0-2, 2-12, 12-40 and 40-50, end not included, printed as 1-2, 3-12,
    // 13-40 and 41-50.
    for (int begin : {0, 2, 12, 40, 80, 120, 160}) {
        if (begin < levelCount)
            bands.push_back({begin, levelCount});
    }
    for (size_t b = 0; b + 1 < bands.size(); ++b)
        bands[b].second = bands[b + 1].first;
    for (const auto& [first, last] : bands) {
        std::vector<const Row*> inBand;
        for (const Row& row : rows) {
            if (row.level >= first && row.level < last)
                inBand.push_back(&row);
        }
        out << "levels " << first + 1 << "-" << last << ":";
        // Up to six phrases spread evenly over the band: of 20 phrases, those at 0, 3, 6, 10, 13
        // and 16. For an empty band samples is 0 and the loop with the division is not entered.
        const size_t samples = std::min<size_t>(6, inBand.size());
        for (size_t k = 0; k < samples; ++k) {
            const Row& row = *inBand[k * inBand.size() / samples];
            out << (k == 0 ? " " : "; ") << row.fields[2] << " =";
            for (size_t c = 0; c < codes.size(); ++c)
                out << (c == 0 ? " " : " / ") << MainTranslation(row.fields[3 + c]);
        }
        out << "\n";
    }
    // Main translations a second source confirmed, in the checked first levels and in all.
    out << "main translations a second source confirmed (levels 1-" << kConfirmedUntilLevel
        << " / all levels; phrases written by hand not counted):\n";
    for (const std::string& code : codes) {
        int checkedConfirmed = 0, checkedAll = 0, confirmed = 0, all = 0;
        for (const Row& row : rows) {
            const std::string& marks = row.fields.back();
            if (marks == "written")
                continue;
            // Commas on both sides make the search match whole codes only: "ru,es" becomes
            // ",ru,es," and is searched for ",es,". Empty marks become ",," and match no code.
            const bool yes = ("," + marks + ",").find("," + code + ",") != std::string::npos;
            ++all;
            confirmed += yes ? 1 : 0;
            if (row.level < kConfirmedUntilLevel) {
                ++checkedAll;
                checkedConfirmed += yes ? 1 : 0;
            }
        }
        out << "  " << code << "  " << checkedConfirmed << " of " << checkedAll << " / " << confirmed << " of "
            << all << "\n";
    }
    out << "coverage (phrases with a translation):\n";
    // Unlike the confirmation figures, this counts the phrases written by hand as well, so the
    // total is the number of rows.
    for (size_t c = 0; c < codes.size(); ++c) {
        size_t have = static_cast<size_t>(std::count_if(
            rows.begin(), rows.end(), [c](const Row& row) { return !row.fields[3 + c].empty(); }));
        out << "  " << codes[c] << "  " << have << " of " << rows.size() << "\n";
    }
    return true;
}

} // namespace

// Prints straight to out as it goes, so when it returns false with a text in error, part of the
// report may already have been written.
bool PrintCourseReport(const std::string& dataDir, std::ostream& out, std::string& error)
{
    out << "English course (" << CourseNativeCodes().size() << " native languages: ru / es / fr / pt)\n";
    if (!PrintListing(dataDir + "/" + kListingFile, CourseNativeCodes(), out, error))
        return false;
    // A folder built before the Spanish course existed has only the English listing.
    const std::string spanish = dataDir + "/" + kSpanishListingFile;
    if (!std::filesystem::exists(spanish))
        return true;
    out << "\nSpanish course (" << SpanishNativeCodes().size() << " native languages: en / ru / fr / pt)\n";
    return PrintListing(spanish, SpanishNativeCodes(), out, error);
}

// BuildCourse loads the dictionaries in this order and pairs them with the codes by position. The
// second text is the file name without its ending, looked up in the dictionary folder.
const std::vector<NativeLanguageSource>& NativeLanguageSources()
{
    static const std::vector<NativeLanguageSource> sources = {
        {"ru", "freedict-eng-rus"},
        {"es", "freedict-eng-spa"},
        {"fr", "freedict-eng-fra"},
        {"pt", "freedict-eng-por"},
    };
    return sources;
}

// Russian has no entry in this list. As above, the order is what links a code to its loaded
// dictionary.
const std::vector<NativeLanguageSource>& ReverseLanguageSources()
{
    static const std::vector<NativeLanguageSource> sources = {
        {"es", "freedict-spa-eng"},
        {"fr", "freedict-fra-eng"},
        {"pt", "freedict-por-eng"},
    };
    return sources;
}

// Owns all that the content builders read: the source structs hold bare pointers to locals of this
// function. Work that can be refused on content grounds comes first, so a bad block list, too few
// levels or poor coverage stops the build before any pack, listing or catalog entry is touched.
CourseBuildResult BuildCourse(const CourseBuildOptions& options)
{
    CourseBuildResult result;
    // Returns a copy of the result as it stands, so a failed build still reports the coverage
    // counted and the packs built before the failure.
    auto fail = [&result](std::string error) {
        result.ok = false;
        result.error = std::move(error);
        return result;
    };
    if (options.dataDir.empty())
        return fail("no data folder given");
    if (options.levels < 1 || options.levels > 10000)
        return fail("the level count must be between 1 and 10000");

    // Pass 1: what the course says.
    std::vector<DictdDictionary> dictionaries;
    dictionaries.reserve(NativeLanguageSources().size() + 1);
    for (const NativeLanguageSource& source : NativeLanguageSources()) {
        std::string error;
        std::optional<DictdDictionary> dictionary
            = DictdDictionary::Load(options.dictionaryDir + "/" + source.stem, error);
        if (!dictionary)
            return fail(error);
        dictionaries.push_back(std::move(*dictionary));
    }
    std::vector<DictdDictionary> reverseDictionaries;
    reverseDictionaries.reserve(ReverseLanguageSources().size());
    for (const NativeLanguageSource& source : ReverseLanguageSources()) {
        std::string error;
        std::optional<DictdDictionary> dictionary
            = DictdDictionary::Load(options.dictionaryDir + "/" + source.stem, error);
        if (!dictionary)
            return fail(error);
        reverseDictionaries.push_back(std::move(*dictionary));
    }
    std::string loadError;
    std::optional<DictdDictionary> mueller = DictdDictionary::Load(options.dictionaryDir + "/mueller7", loadError);
    // The loop above builds on files named by the language lists; this dictionary and the next are
    // required too, and a missing one ends the build with the package to install.
    if (!mueller)
        return fail(loadError + " (the mueller7-dict package)");
    std::optional<DictdDictionary> frenchRussian
        = DictdDictionary::Load(options.dictionaryDir + "/freedict-fra-rus", loadError);
    if (!frenchRussian)
        return fail(loadError + " (the dict-freedict-fra-rus package)");
    auto frequencies = LoadWordFrequencies(options.frequencyFile, loadError);
    if (!frequencies)
        return fail(loadError + " (the wordnet-base package)");
    std::string blockText;
    if (!ReadWholeFile(options.blockListFile, blockText))
        return fail("cannot read the block list " + options.blockListFile);

    // Both caches are read, the supplied one first, but new answers are saved only to this one in
    // the data folder; the supplied file is not written here.
    const std::string localCache = options.dataDir + "/translation-cache.tsv";
    MachineTranslations machine;
    machine.offline = !options.runTranslator;
    machine.Load(options.translationCacheFile);
    machine.Load(localCache);

    CourseSources sources;
    sources.frequencies = &*frequencies;
    sources.mueller = &*mueller;
    sources.frenchRussian = &*frenchRussian;
    // The pointers are taken only now that the vectors are complete; taken while they were still
    // being filled, they could be left dangling by a reallocation.
    for (size_t i = 0; i < NativeLanguageSources().size(); ++i)
        sources.dictionaries.push_back({NativeLanguageSources()[i].code, &dictionaries[i]});
    for (size_t i = 0; i < ReverseLanguageSources().size(); ++i)
        sources.reverse.push_back({ReverseLanguageSources()[i].code, &reverseDictionaries[i]});
    sources.blocked = ParseBlockList(blockText);
    if (!sources.blocked.unknownRules.empty())
        return fail("the block list " + options.blockListFile + " has an unknown rule \""
            + sources.blocked.unknownRules.front() + "\"");
    sources.machine = &machine;
    std::vector<CourseLevel> levels = BuildCourseContent(sources, options.levels);
    // A translator problem is reported but does not stop the build by itself; whether too much is
    // missing is decided later by the level count and the coverage check.
    if (!machine.lastError().empty() && options.progress)
        *options.progress << "wordvane-course: " << machine.lastError() << std::endl;
    // Kept even when the build stops below: what the translator said stays true.
    std::error_code cacheDirError;
    std::filesystem::create_directories(options.dataDir, cacheDirError);
    if (machine.changed() && !machine.Save(localCache))
        return fail("cannot write " + localCache);
    // Too little material is an error and not a shorter course: 160 levels asked for and 150 found
    // builds nothing.
    if (static_cast<int>(levels.size()) < options.levels)
        return fail("the dictionaries hold phrases for only " + std::to_string(levels.size()) + " levels");
    // Runs before coverage and hashing, so edits made here count in both and lead to a rebuild of
    // the levels whose phrases or translations they change.
    if (options.editContent)
        options.editContent(levels);

    // Coverage, then passes 2 to 4, for each course.
    const CourseSpec english {kCourseLanguage, kCourseLanguageCode, "English", options.voice, CourseNativeCodes(),
        kListingFile, options.levels};
    std::vector<std::pair<CourseSpec, std::vector<CourseLevel>>> courses;
    // Moves the levels away; from here on they are reached through courses.
    courses.emplace_back(english, std::move(levels));
    if (options.spanishLevels > 0) {
        SpanishSources spanish;
        // Points into the courses vector. Adding the Spanish course below may move its elements,
        // so spanish.english must not be used after that.
        spanish.english = &courses.front().second;
        // The Spanish course draws on the English course's pairs: a short English course
        // (a test's) still lends it all of them.
        std::vector<CourseLevel> wider;
        // Built afresh from the sources, so edits made by editContent do not show in it. It is
        // declared outside this block because spanish keeps a pointer to it.
        if (options.levels < kDefaultLevelCount) {
            wider = BuildCourseContent(sources, kDefaultLevelCount);
            spanish.english = &wider;
        }
        std::string spanishError;
        std::unordered_map<std::string, int64_t> spanishCounts;
        std::set<std::string> spanishLemmas;
        std::unordered_map<std::string, char> spanishClasses;
        if (!LoadSpanishSources(options, spanish, spanishCounts, spanishLemmas, spanishClasses, spanishError))
            return fail(spanishError);
        std::optional<DictdDictionary> spanishEnglish
            = DictdDictionary::Load(options.dictionaryDir + "/freedict-spa-eng", spanishError);
        if (!spanishEnglish)
            return fail(spanishError + " (the dict-freedict-spa-eng package)");
        spanish.spanishEnglish = &*spanishEnglish;
        spanish.mueller = &*mueller;
        spanish.machine = &machine;
        std::vector<CourseLevel> spanishLevels = BuildSpanishContent(spanish, options.spanishLevels);
        // Saved a second time because building the Spanish content may have added answers to the
        // cache since the first save.
        if (machine.changed() && !machine.Save(localCache))
            return fail("cannot write " + localCache);
        if (static_cast<int>(spanishLevels.size()) < options.spanishLevels)
            return fail("the sources hold Spanish phrases for only " + std::to_string(spanishLevels.size()) + " levels");
        if (options.editSpanishContent)
            options.editSpanishContent(spanishLevels);
        const CourseSpec spanishCourse {kSpanishCourseLanguage, kSpanishCourseLanguageCode, "Spanish",
            options.spanishVoice, SpanishNativeCodes(), kSpanishListingFile, options.spanishLevels};
        courses.emplace_back(spanishCourse, std::move(spanishLevels));
    }
    // Coverage is checked for every course before any pack is written.
    for (const auto& [course, courseLevels] : courses) {
        std::string uncovered = CoverageShortfall(options, course, courseLevels, result);
        if (!uncovered.empty())
            return fail(uncovered);
    }
    std::error_code fsError;
    const std::string packsDir = options.dataDir + "/packs";
    std::filesystem::create_directories(packsDir, fsError);
    if (fsError)
        return fail("cannot create " + packsDir + ": " + fsError.message());
    std::string error;
    std::unique_ptr<CourseCatalog> catalog = CourseCatalog::Open(options.dataDir + "/catalog.db", error);
    if (!catalog)
        return fail(error);
    // Both courses' packs share one new catalog version.
    const int newVersion = catalog->Version() + 1;
    // espeak-ng speaks on one thread at a time, in the thread that opened it: the Spanish course's
    // voices are made on a thread of their own while the English course's engine uses the workers,
    // unless both courses speak through espeak-ng.
    std::mutex shared;
    auto espeak = [](const std::string& voice) { return voice.rfind("espeak-ng:", 0) == 0; };
    // The two courses run side by side unless both voices start with "espeak-ng:". A single
    // course, or two such voices, takes the branch below, one course after the other.
    if (courses.size() == 2 && !(espeak(courses[0].first.voice) && espeak(courses[1].first.voice))) {
        std::string secondFailed;
        std::thread second([&] {
            secondFailed = WriteCourse(options, courses[1].first, courses[1].second, *catalog, newVersion, result, shared);
        });
        std::string firstFailed = WriteCourse(options, courses[0].first, courses[0].second, *catalog, newVersion, result, shared);
        // Has to come before any return: the thread writes to secondFailed, result and the
        // catalog, and leaving while it is still joinable would end the program. A failure in one
        // course does not stop the other, and when both fail only the first course's error is
        // reported.
        second.join();
        if (!firstFailed.empty())
            return fail(firstFailed);
        if (!secondFailed.empty())
            return fail(secondFailed);
    } else {
        for (const auto& [course, courseLevels] : courses) {
            std::string failed = WriteCourse(options, course, courseLevels, *catalog, newVersion, result, shared);
            if (!failed.empty())
                return fail(failed);
        }
    }

    // Packs are added as workers finish, so their order differs from run to run; sorting gives the
    // caller a steady one.
    std::sort(result.builtPacks.begin(), result.builtPacks.end());
    std::sort(result.removedPacks.begin(), result.removedPacks.end());
    result.ok = true;
    // Read back from the catalog and not taken from newVersion, since in a build with no stale
    // level no pack was recorded under that number.
    result.version = catalog->Version();
    if (options.progress) {
        if (result.builtPacks.empty())
            *options.progress << "wordvane-course: all levels are up to date (version " << result.version << ")"
                              << std::endl;
        else
            *options.progress << "wordvane-course: " << result.builtPacks.size() << " packs built, version "
                              << result.version << std::endl;
    }
    return result;
}

} // namespace wordvane::course
