// wordvane-tool: looks into a user's settings store when something goes wrong.
//
//   wordvane-tool records decode [TEXT | -]      stored level text -> JSON (stdin when "-" or absent)
//   wordvane-tool records encode [FILE | -]      JSON -> stored level text
//   wordvane-tool store dump --store FILE        every key with its type and value
//   wordvane-tool store get --store FILE KEY     one value as stored
//
// The store is opened only when it already is a settings database, so a mistyped path neither creates
// a store nor moves a file aside. Account credentials are never printed.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings_store.h"
#include "storage/object_encoding.h"
#include "storage/records_json.h"
#include "storage/store_dump.h"

namespace {

using wordvane::platform::SettingsStore;

// Printed to stdout with exit code 0 for --help, and through Usage to stderr with code 2 for a
// malformed command.
constexpr std::string_view kUsage = "usage:\n"
                                    "  wordvane-tool records decode [TEXT | -]\n"
                                    "  wordvane-tool records encode [FILE | -]\n"
                                    "  wordvane-tool store dump --store FILE\n"
                                    "  wordvane-tool store get --store FILE KEY\n";

int Usage()
{
    std::cerr << kUsage;
    return 2;
}

// Stream buffer iterators copy every character, whitespace included, which formatted reading with
// >> would skip.
std::string ReadAll(std::istream& in)
{
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Trimmed(std::string text)
{
    const size_t end = text.find_last_not_of(" \t\r\n");
    // Text made only of blanks is erased completely here, and the second search then finds nothing
    // and returns an empty string.
    text.erase(end == std::string::npos ? 0 : end + 1);
    const size_t start = text.find_first_not_of(" \t\r\n");
    return start == std::string::npos ? std::string() : text.substr(start);
}

// Takes input from stdin when the argument at this position is absent or "-". Otherwise argIsFile
// decides whether the argument is the text itself, as for decode, or a path to open, as for
// encode.
bool ReadInput(const std::vector<std::string>& args, size_t at, bool argIsFile, std::string& out)
{
    if (at >= args.size() || args[at] == "-") {
        out = ReadAll(std::cin);
        return true;
    }
    if (!argIsFile) {
        out = args[at];
        return true;
    }
    std::ifstream in(args[at], std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << args[at] << "\n";
        return false;
    }
    out = ReadAll(in);
    return true;
}

int Records(const std::vector<std::string>& args)
{
    if (args.size() < 2) {
        return Usage();
    }
    std::string input;
    if (args[1] == "decode") {
        if (!ReadInput(args, 2, false, input)) {
            return 1;
        }
        // Piped or pasted text often ends in a line break, and encode prints one itself, so the
        // blanks are removed before decoding.
        input = Trimmed(input);
        if (input.empty()) {
            // Only the JSON goes to stdout and the remark goes to stderr, so the output can be
            // piped on. RecordsFromJson accepts this short form and gives it capacity 0 and
            // version 0.
            std::cout << "{\"records\": []}\n";
            std::cerr << "an empty text is a level without records\n";
            return 0;
        }
        std::string error;
        const auto list = wordvane::storage::StringToObject(input, error);
        if (!list) {
            std::cerr << error << "\n";
            return 1;
        }
        std::cout << wordvane::storage::RecordsToJson(*list);
        return 0;
    }
    if (args[1] == "encode") {
        if (!ReadInput(args, 2, true, input)) {
            return 1;
        }
        std::string error;
        const auto list = wordvane::storage::RecordsFromJson(input, error);
        if (!list) {
            std::cerr << error << "\n";
            return 1;
        }
        std::cout << wordvane::storage::ObjectToString(*list) << "\n";
        return 0;
    }
    return Usage();
}

// Compares the first 16 bytes with the SQLite 3 file header. A file that is missing or shorter
// fails the read and counts as no database.
bool IsSettingsDatabase(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char header[16] = {};
    // The explicit length of 16 includes the terminating zero byte, which belongs to the header; a
    // view built from the literal alone would stop at 15.
    return in.read(header, sizeof header)
        && std::string_view(header, sizeof header) == std::string_view("SQLite format 3\0", 16);
}

// Arguments are positional: the subcommand is args[1], "--store" must follow it directly, and the
// path comes next. A bad path or a failed open gives 1, wrong usage gives 2.
int Store(const std::vector<std::string>& args)
{
    if (args.size() < 4 || args[2] != "--store") {
        return Usage();
    }
    const std::string& path = args[3];
    // This must come before SettingsStore::Open, as it is what keeps a mistyped path from reaching
    // the store code.
    if (!IsSettingsDatabase(path)) {
        std::cerr << path << " is not a settings store\n";
        return 1;
    }
    const std::unique_ptr<SettingsStore> store = SettingsStore::Open(path);
    if (!store) {
        std::cerr << "cannot open " << path << "\n";
        return 1;
    }
    // The exact argument counts make a surplus argument a usage error: dump takes no key and get
    // takes one.
    if (args[1] == "dump" && args.size() == 4) {
        std::cout << wordvane::storage::DumpStore(*store);
        return 0;
    }
    if (args[1] == "get" && args.size() == 5) {
        std::string value;
        // A missing key is reported on stderr with code 1, so a script can tell it from a key
        // whose value is empty.
        if (!wordvane::storage::DumpValue(*store, args[4], value)) {
            std::cerr << "no key " << args[4] << "\n";
            return 1;
        }
        std::cout << value << "\n";
        return 0;
    }
    return Usage();
}

} // namespace

// Drops the program name, so args[0] is the command group. The whole list is passed on, which is
// why Records and Store look for their subcommand at index 1.
int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        return Usage();
    }
    if (args[0] == "records") {
        return Records(args);
    }
    if (args[0] == "store") {
        return Store(args);
    }
    if (args[0] == "--help" || args[0] == "-h") {
        std::cout << kUsage;
        return 0;
    }
    return Usage();
}
