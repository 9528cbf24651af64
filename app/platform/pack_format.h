#pragma once
// Level packs: their ids, file names and the scrambling of their bytes with the pack key.
// One implementation for the app (which unscrambles), the course builder (which scrambles) and the
// service (which only names them).

#include "platform/product_settings.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wordvane::platform {

// Language indices are written with two digits, so there are at most this many.
inline constexpr int kPackLanguageCount = 100;
// Each block of this many bytes begins with the scrambled bytes.
inline constexpr uint64_t kPackScrambleBlock = 10000;
// Packs are read and unscrambled in chunks of this size, never whole.
inline constexpr size_t kPackReadChunk = 16384;

// level × 100 + learned-language index. Level ≥ 0, 0 ≤ language < 100.
int PackId(int level, int language);
int PackLevel(int packId);
int PackLanguage(int packId);

// The file name without ".dat": the level in decimal, then the language with two digits (1203, 000, 700).
std::string PackFileStem(int packId);
std::string PackFileName(int packId);
// The pack id a file name stands for, when it has exactly that form (no sign, no extra zeros).
std::optional<int> PackIdFromFileName(std::string_view fileName);
// The pack's file directly in folder (with or without a trailing "/").
std::string PackFilePath(std::string_view folder, int packId);

// Base64 of constant + application id, a line feed, and the file stem; as bytes.
std::vector<uint8_t> PackKey(
    std::string_view packKeyConstant, std::string_view applicationId, std::string_view fileStem);
std::vector<uint8_t> PackKey(const ProductSettings& settings, int packId);

// XORs the bytes lying at file offset fileOffset onwards with the key, the same way whatever chunking
// the caller reads the file in. Scrambling and unscrambling are the same operation. The key must be
// shorter than a block.
void ScramblePackBytes(std::span<uint8_t> bytes, std::span<const uint8_t> key, uint64_t fileOffset = 0);

// Reads source in kPackReadChunk pieces, scrambles (or unscrambles) them and writes them to a new file
// target, which must not exist yet. A target left by a failure is removed. False on any failure.
bool ScramblePackFile(
    const std::string& sourcePath, const std::string& targetPath, std::span<const uint8_t> key);

} // namespace wordvane::platform
