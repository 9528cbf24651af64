/*
 * Packs a list of phrase records into text by writing the record buffer and encoding it in Base64;
 * reading takes the two steps in reverse and gives nothing if either fails. The reader with an
 * error text looks for the cause only after a step has failed. The controller's methods forward to
 * the free functions.
 */
#include "storage/object_encoding.h"

#include "core/controller.h"
#include "platform/crypto.h"

namespace wordvane::storage {

std::string ObjectToString(const platform::NrbfPhraseList& item)
{
    const std::vector<uint8_t> buffer = platform::NrbfWritePhraseListBuffer(item);
    return platform::Base64Encode(std::span<const uint8_t>(buffer));
}

std::optional<platform::NrbfPhraseList> StringToObject(std::string_view text)
{
    const std::optional<std::vector<uint8_t>> bytes = platform::Base64Decode(text);
    // An empty buffer is refused here, before the record reader sees it.
    if (!bytes || bytes->empty()) {
        return std::nullopt;
    }
    return platform::NrbfReadPhraseList(bytes->data(), bytes->size());
}

namespace {

bool IsBase64Letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Why a text is not Base64, naming the first offending character.
std::string Base64Fault(std::string_view text)
{
    // Up to two closing "=" count as padding; one elsewhere is reported. In "A=B=" the fault is
    // '=' at offset 1.
    const size_t padding = text.size() >= 2 && text.substr(text.size() - 2) == "==" ? 2
        : !text.empty() && text.back() == '='                                       ? 1
                                                                                    : 0;
    for (size_t i = 0; i + padding < text.size(); ++i) {
        if (!IsBase64Letter(text[i])) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            // Spaces, control characters and bytes from 0x7F up are given by number, so a line
            // feed reads "byte 10".
            const std::string shown
                = c > 0x20 && c < 0x7F ? std::string("'") + text[i] + "'" : "byte " + std::to_string(c);
            return "not Base64: " + shown + " at offset " + std::to_string(i) + " of the text";
        }
    }
    // Reached when every character before the padding is a valid letter, which leaves the length
    // as the reason.
    return "not Base64: " + std::to_string(text.size()) + " characters, not a multiple of 4";
}

} // namespace

std::optional<platform::NrbfPhraseList> StringToObject(std::string_view text, std::string& error)
{
    const std::optional<std::vector<uint8_t>> bytes = platform::Base64Decode(text);
    if (!bytes) {
        error = Base64Fault(text);
        return std::nullopt;
    }
    if (bytes->empty()) {
        error = "an empty text holds no records";
        return std::nullopt;
    }
    // The offset counts decoded bytes: byte 30 lies at character 40 of the text.
    platform::NrbfError fault;
    std::optional<platform::NrbfPhraseList> list
        = platform::NrbfReadPhraseList(bytes->data(), bytes->size(), &fault);
    // On success the caller's error is left as it was.
    if (!list) {
        error = "not a stored list of phrase records: " + fault.what + " at byte offset "
            + std::to_string(fault.offset) + " of the decoded bytes";
    }
    return list;
}

} // namespace wordvane::storage

namespace wordvane {

std::string main::ObjectToString(const platform::NrbfPhraseList& item)
{
    return storage::ObjectToString(item);
}

std::optional<platform::NrbfPhraseList> main::StringToObject(const std::string& text)
{
    // Uses the form without a reason, so the caller learns only that there is no list.
    return storage::StringToObject(text);
}

} // namespace wordvane
