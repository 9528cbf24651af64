#include "course_builder.h"

// Contents: content hashing, the encoding workers, and BuildCourse itself.

#include "course_catalog.h"
#include "pack_writer.h"
#include "source_text.h"
#include "platform/crypto.h"
#include "platform/pack_format.h"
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
    out += std::to_string(field.size());
    out += ':';
    out += field;
}

std::string LevelHash(const CourseBuildOptions& options, int packId, const CourseLevel& level)
{
    std::string text;
    AppendField(text, kBuilderRevision);
    AppendField(text, options.voice);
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
        text += ';';
    }
    return platform::Md5Hex(text);
}

// --- Encoding workers ---

struct EncodeJob {
    size_t levelIndex = 0;
    int packId = 0;
    std::vector<std::string> phrases;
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
    EncodePool(int threads, const CourseBuildOptions& options, std::string packsDir, SpeechSynth* sharedVoice)
        : options_(options)
        , packsDir_(std::move(packsDir))
        , sharedVoice_(sharedVoice)
        , capacity_(static_cast<size_t>(threads) * 2)
    {
        for (int i = 0; i < threads; ++i)
            workers_.emplace_back([this] { Run(); });
    }

    ~EncodePool() { Finish(); }

    // Blocks while the queue is full, so finished synthesis does not pile up in memory.
    void Submit(EncodeJob job)
    {
        std::unique_lock lock(mutex_);
        spaceFree_.wait(lock, [this] { return jobs_.size() < capacity_; });
        jobs_.push_back(std::move(job));
        workAvailable_.notify_one();
    }

    std::vector<EncodeResult> TakeResults()
    {
        std::lock_guard lock(mutex_);
        std::vector<EncodeResult> taken(results_.begin(), results_.end());
        results_.clear();
        return taken;
    }

    void Finish()
    {
        {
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
    void Run()
    {
        for (;;) {
            EncodeJob job;
            {
                std::unique_lock lock(mutex_);
                workAvailable_.wait(lock, [this] { return closed_ || !jobs_.empty(); });
                if (jobs_.empty())
                    return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            spaceFree_.notify_one();
            EncodeResult result {job.levelIndex, Encode(job)};
            std::lock_guard lock(mutex_);
            results_.push_back(std::move(result));
        }
    }

    std::string Encode(EncodeJob& job) const
    {
        if (job.voices.empty()) {
            for (const std::string& phrase : job.phrases) {
                Pcm pcm;
                if (sharedVoice_ == nullptr || !sharedVoice_->Synthesize(phrase, pcm))
                    return "cannot synthesize \"" + phrase + "\"";
                job.voices.push_back(std::move(pcm));
            }
        }
        std::vector<std::string> voices;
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

int PickThreads(int requested)
{
    if (requested > 0)
        return requested;
    unsigned hardware = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(hardware, 1u, 16u));
}

std::vector<TranslationRow> TranslationRows(const std::vector<CourseLevel>& levels)
{
    std::vector<TranslationRow> rows;
    for (const CourseLevel& level : levels) {
        for (const CoursePhrase& phrase : level.phrases) {
            for (const auto& [code, translation] : phrase.translations)
                rows.push_back({kCourseLanguageCode, code, phrase.text, translation});
        }
    }
    return rows;
}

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

bool WriteListing(const std::string& path, const std::vector<CourseLevel>& levels)
{
    std::string text;
    for (const CourseLevel& level : levels) {
        for (const CoursePhrase& phrase : level.phrases) {
            text += std::to_string(level.number) + '\t' + std::to_string(phrase.band) + '\t' + phrase.text;
            for (const std::string& code : CourseNativeCodes()) {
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

} // namespace

bool PrintCourseReport(const std::string& dataDir, std::ostream& out, std::string& error)
{
    std::string text;
    const std::string path = dataDir + "/" + kListingFile;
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
    const size_t columns = 4 + CourseNativeCodes().size();
    while (std::getline(in, line)) {
        std::vector<std::string> fields = SplitTabs(line);
        int level = 0;
        auto [end, parsed] = std::from_chars(fields[0].data(), fields[0].data() + fields[0].size(), level);
        if (fields.size() != columns || parsed != std::errc() || level < 0 || level > 10000) {
            error = path + " is damaged";
            return false;
        }
        rows.push_back({level, std::move(fields)});
    }
    const int levelCount = rows.empty() ? 0 : rows.back().level + 1;
    // Bands of levels: the start in detail, then wider steps.
    std::vector<std::pair<int, int>> bands;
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
        const size_t samples = std::min<size_t>(6, inBand.size());
        for (size_t k = 0; k < samples; ++k) {
            const Row& row = *inBand[k * inBand.size() / samples];
            out << (k == 0 ? " " : "; ") << row.fields[2] << " = " << MainTranslation(row.fields[3]) << " / "
                << MainTranslation(row.fields[4]) << " / " << MainTranslation(row.fields[5]) << " / "
                << MainTranslation(row.fields[6]);
        }
        out << "\n";
    }
    // Main translations a second source confirmed, in the checked first levels and in all.
    out << "main translations a second source confirmed (levels 1-" << kConfirmedUntilLevel
        << " / all levels; phrases written by hand not counted):\n";
    for (const std::string& code : CourseNativeCodes()) {
        int checkedConfirmed = 0, checkedAll = 0, confirmed = 0, all = 0;
        for (const Row& row : rows) {
            const std::string& marks = row.fields.back();
            if (marks == "written")
                continue;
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
    for (size_t c = 0; c < CourseNativeCodes().size(); ++c) {
        size_t have = static_cast<size_t>(std::count_if(
            rows.begin(), rows.end(), [c](const Row& row) { return !row.fields[3 + c].empty(); }));
        out << "  " << CourseNativeCodes()[c] << "  " << have << " of " << rows.size() << "\n";
    }
    return true;
}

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

const std::vector<NativeLanguageSource>& ReverseLanguageSources()
{
    static const std::vector<NativeLanguageSource> sources = {
        {"es", "freedict-spa-eng"},
        {"fr", "freedict-fra-eng"},
        {"pt", "freedict-por-eng"},
    };
    return sources;
}

CourseBuildResult BuildCourse(const CourseBuildOptions& options)
{
    CourseBuildResult result;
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
    if (!mueller)
        return fail(loadError + " (the mueller7-dict package)");
    auto frequencies = LoadWordFrequencies(options.frequencyFile, loadError);
    if (!frequencies)
        return fail(loadError + " (the wordnet-base package)");
    std::string blockText;
    if (!ReadWholeFile(options.blockListFile, blockText))
        return fail("cannot read the block list " + options.blockListFile);

    const std::string localCache = options.dataDir + "/translation-cache.tsv";
    MachineTranslations machine;
    machine.offline = !options.runTranslator;
    machine.Load(options.translationCacheFile);
    machine.Load(localCache);

    CourseSources sources;
    sources.frequencies = &*frequencies;
    sources.mueller = &*mueller;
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
    if (!machine.lastError().empty() && options.progress)
        *options.progress << "wordvane-course: " << machine.lastError() << std::endl;
    // Kept even when the build stops below: what the translator said stays true.
    std::error_code cacheDirError;
    std::filesystem::create_directories(options.dataDir, cacheDirError);
    if (machine.changed() && !machine.Save(localCache))
        return fail("cannot write " + localCache);
    if (static_cast<int>(levels.size()) < options.levels)
        return fail("the dictionaries hold phrases for only " + std::to_string(levels.size()) + " levels");
    if (options.editContent)
        options.editContent(levels);

    // Coverage: a phrase without a translation would show its own text as the answer.
    for (const CourseLevel& level : levels) {
        for (const CoursePhrase& phrase : level.phrases) {
            ++result.phrases;
            for (const std::string& code : CourseNativeCodes())
                result.translated[code] += phrase.translations.count(code) != 0 ? 1 : 0;
        }
    }
    std::string uncovered;
    for (const std::string& code : CourseNativeCodes()) {
        const int have = result.translated[code];
        if (options.progress)
            *options.progress << "wordvane-course: " << code << " translations " << have << " of "
                              << result.phrases << std::endl;
        if (have * 100.0 < options.minCoverage * result.phrases)
            uncovered += " " + code;
    }
    if (!uncovered.empty())
        return fail("translation coverage below " + std::to_string(options.minCoverage) + " % for" + uncovered);

    // Pass 2: which packs differ from what the catalog says was built.
    std::error_code fsError;
    const std::string packsDir = options.dataDir + "/packs";
    std::filesystem::create_directories(packsDir, fsError);
    if (fsError)
        return fail("cannot create " + packsDir + ": " + fsError.message());
    std::string error;
    std::unique_ptr<CourseCatalog> catalog = CourseCatalog::Open(options.dataDir + "/catalog.db", error);
    if (!catalog)
        return fail(error);
    std::map<int, CatalogPack> known = catalog->Packs();
    std::vector<size_t> stale;
    std::vector<std::string> hashes(levels.size());
    for (size_t i = 0; i < levels.size(); ++i) {
        int packId = platform::PackId(levels[i].number, kCourseLanguage);
        hashes[i] = LevelHash(options, packId, levels[i]);
        auto it = known.find(packId);
        bool current = it != known.end() && it->second.contentHash == hashes[i]
            && it->second.file == platform::PackFileName(packId)
            && std::filesystem::is_regular_file(platform::PackFilePath(packsDir, packId), fsError);
        if (!current)
            stale.push_back(i);
    }
    const int newVersion = catalog->Version() + 1;

    // Pass 3: synthesize the stale levels here and encode them on the workers; each level is
    // recorded as soon as its pack is on disk.
    if (!stale.empty()) {
        std::string voiceError;
        std::unique_ptr<SpeechSynth> synth = OpenVoice(options.voice, voiceError);
        if (!synth)
            return fail(voiceError);
        const bool workersSpeak = synth->ThreadSafe();
        EncodePool pool(PickThreads(options.jobs), options, packsDir, workersSpeak ? synth.get() : nullptr);
        std::string workerError;
        auto collect = [&] {
            for (const EncodeResult& done : pool.TakeResults()) {
                const CourseLevel& level = levels[done.levelIndex];
                int packId = platform::PackId(level.number, kCourseLanguage);
                if (!done.error.empty()) {
                    if (workerError.empty())
                        workerError = done.error;
                    continue;
                }
                if (!catalog->RecordPack(
                        packId, platform::PackFileName(packId), hashes[done.levelIndex], newVersion)) {
                    if (workerError.empty())
                        workerError
                            = "cannot record pack " + std::to_string(packId) + ": " + catalog->lastError();
                    continue;
                }
                result.builtPacks.push_back(packId);
                if (options.progress) {
                    *options.progress << "wordvane-course: level " << level.number + 1 << " of "
                                      << levels.size() << " built (" << result.builtPacks.size() << " of "
                                      << stale.size() << " to build)" << std::endl;
                }
            }
        };
        for (size_t index : stale) {
            if (!workerError.empty())
                break;
            EncodeJob job;
            job.levelIndex = index;
            job.packId = platform::PackId(levels[index].number, kCourseLanguage);
            for (const CoursePhrase& phrase : levels[index].phrases) {
                job.phrases.push_back(phrase.text);
                if (workersSpeak)
                    continue;
                Pcm pcm;
                if (!synth->Synthesize(phrase.text, pcm)) {
                    workerError = "cannot synthesize \"" + phrase.text + "\"";
                    break;
                }
                job.voices.push_back(std::move(pcm));
            }
            if (!workerError.empty())
                break;
            pool.Submit(std::move(job));
            collect();
        }
        pool.Finish();
        collect();
        if (!workerError.empty())
            return fail(workerError);
    }

    // Pass 4: the dictionary the service answers from, the listing, and packs of levels no
    // longer built.
    if (!WriteListing(options.dataDir + "/" + kListingFile, levels))
        return fail(std::string("cannot write ") + kListingFile);
    std::vector<TranslationRow> rows = TranslationRows(levels);
    if (!catalog->ReplaceTranslations(kCourseLanguageCode, rows, RowsHash(rows)))
        return fail("cannot store the translations: " + catalog->lastError());
    for (const auto& [packId, pack] : known) {
        if (platform::PackLanguage(packId) != kCourseLanguage || platform::PackLevel(packId) < options.levels)
            continue;
        if (!catalog->RemovePack(packId))
            return fail("cannot remove pack " + std::to_string(packId) + ": " + catalog->lastError());
        // Only names this builder writes are removed; the file column is not trusted as a path.
        std::filesystem::remove(platform::PackFilePath(packsDir, packId), fsError);
        result.removedPacks.push_back(packId);
    }

    std::sort(result.builtPacks.begin(), result.builtPacks.end());
    result.ok = true;
    result.version = catalog->Version();
    if (options.progress) {
        if (result.builtPacks.empty())
            *options.progress << "wordvane-course: all " << levels.size()
                              << " levels are up to date (version " << result.version << ")" << std::endl;
        else
            *options.progress << "wordvane-course: " << result.builtPacks.size() << " of " << levels.size()
                              << " levels built, version " << result.version << std::endl;
    }
    return result;
}

} // namespace wordvane::course
