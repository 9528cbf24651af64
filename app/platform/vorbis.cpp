/*
 * Decodes an Ogg Vorbis clip from memory into interleaved float samples. The vorbisfile library
 * pulls its bytes through three callbacks that share one MemorySource cursor. DecodeVorbis opens
 * the stream, checks its format and declared length, then appends block after block until the end;
 * DecodeVorbisFile loads a file and passes it on. A failure part way can leave samples in the
 * result, so callers must look at the status before the audio.
 */
#include "platform/vorbis.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vorbis/vorbisfile.h>

namespace wordvane::platform {

namespace {

// Borrows the bytes. position never exceeds size, which keeps the subtraction in ReadMemory from
// wrapping.
struct MemorySource {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
};

// Works like fread and hands out whole items only: with 10 bytes left, size 4 and count 5 it
// copies 2 items and leaves 2 bytes.
size_t ReadMemory(void* destination, size_t size, size_t count, void* source)
{
    auto* memory = static_cast<MemorySource*>(source);
    // The decoder takes a zero-byte read with errno set as a read error; memory never fails.
    errno = 0;
    // Also keeps the division below from dividing by zero.
    if (size == 0) {
        return 0;
    }
    size_t wanted = std::min(count, (memory->size - memory->position) / size);
    if (wanted == 0) {
        return 0;
    }
    std::memcpy(destination, memory->data + memory->position, wanted * size);
    memory->position += wanted * size;
    return wanted;
}

int SeekMemory(void* source, ogg_int64_t offset, int whence)
{
    auto* memory = static_cast<MemorySource*>(source);
    ogg_int64_t base = 0;
    switch (whence) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = static_cast<ogg_int64_t>(memory->position);
        break;
    case SEEK_END:
        base = static_cast<ogg_int64_t>(memory->size);
        break;
    default:
        return -1;
    }
    ogg_int64_t target = base + offset;
    // The end itself is a valid target: the decoder seeks there and asks TellMemory for the
    // position to learn the length. A refused seek leaves the position unchanged.
    if (target < 0 || target > static_cast<ogg_int64_t>(memory->size)) {
        return -1;
    }
    memory->position = static_cast<size_t>(target);
    return 0;
}

long TellMemory(void* source)
{
    return static_cast<long>(static_cast<MemorySource*>(source)->position);
}

// ov_clear frees what the decoder holds but not the structure itself, so the delete must follow
// it.
struct VorbisFileCloser {
    void operator()(OggVorbis_File* file) const
    {
        ov_clear(file);
        delete file;
    }
};

// Sorts the decoder's codes into a failed read, data that is not usable Vorbis, and damage for
// everything else.
VorbisStatus OpenFailure(int code)
{
    switch (code) {
    case OV_EREAD:
        return VorbisStatus::InputOutputError;
    case OV_ENOTVORBIS:
    case OV_EVERSION:
    case OV_EBADHEADER:
        return VorbisStatus::NotVorbis;
    default:
        return VorbisStatus::Damaged;
    }
}

} // namespace

VorbisDecodeResult DecodeVorbis(const uint8_t* data, size_t size, size_t maxSamples)
{
    // A caller can lower the bound but not raise it. It counts samples over all channels, not
    // frames.
    maxSamples = std::min(maxSamples, kMaxVorbisSamples);
    VorbisDecodeResult result;
    // Null data counts as empty whatever size says. source is declared before file, so it is still
    // there when the decoder is cleared.
    MemorySource source {data, data == nullptr ? 0 : size, 0};
    // The null entry is the close callback: the bytes belong to the caller.
    ov_callbacks callbacks {ReadMemory, SeekMemory, nullptr, TellMemory};

    auto file = std::unique_ptr<OggVorbis_File, VorbisFileCloser>(new OggVorbis_File {});
    int opened = ov_open_callbacks(&source, file.get(), nullptr, 0, callbacks);
    if (opened != 0) {
        // The decoder clears the structure itself when opening fails.
        delete file.release();
        result.status = OpenFailure(opened);
        return result;
    }

    vorbis_info* info = ov_info(file.get(), -1);
    if (info == nullptr || info->channels <= 0 || info->rate <= 0) {
        result.status = VorbisStatus::Damaged;
        return result;
    }
    DecodedAudio& audio = result.audio;
    audio.channels = info->channels;
    audio.sampleRate = static_cast<int>(info->rate);

    // A declared length beyond the bound is refused before any work; the count below still holds
    // for streams whose declared length is wrong.
    ogg_int64_t total = ov_pcm_total(file.get(), -1);
    if (total > 0) {
        // Dividing the bound avoids a product that could overflow: with a bound of 1000 and two
        // channels, 500 frames pass and 501 are refused.
        if (static_cast<uint64_t>(total) > maxSamples / static_cast<size_t>(audio.channels)) {
            result.status = VorbisStatus::Damaged;
            return result;
        }
        audio.samples.reserve(static_cast<size_t>(total) * static_cast<size_t>(audio.channels));
    }

    while (true) {
        float** pcm = nullptr;
        int link = 0;
        // Gives up to 4096 frames, often fewer, so only 0 marks the end. pcm points into the
        // decoder's own buffers, which the next call reuses, so the samples are copied before
        // that.
        long frames = ov_read_float(file.get(), &pcm, 4096, &link);
        if (frames == 0) {
            break;
        }
        if (frames == OV_HOLE) {
            // A gap in the data; the decoder resynchronises on the next page.
            continue;
        }
        if (frames < 0) {
            result.status = VorbisStatus::Damaged;
            return result;
        }
        vorbis_info* linkInfo = ov_info(file.get(), link);
        if (linkInfo == nullptr || linkInfo->channels != audio.channels
            || linkInfo->rate != audio.sampleRate) {
            // A chained stream whose format changes cannot be one clip.
            result.status = VorbisStatus::Damaged;
            return result;
        }
        size_t added = static_cast<size_t>(frames) * static_cast<size_t>(audio.channels);
        // Checked before the copy, so samples never grows past the bound.
        if (audio.samples.size() + added > maxSamples) {
            result.status = VorbisStatus::Damaged;
            return result;
        }
        // The decoder keeps one array per channel; the output alternates them, for stereo left 0,
        // right 0, left 1, right 1.
        for (long frame = 0; frame < frames; ++frame) {
            for (int channel = 0; channel < audio.channels; ++channel) {
                audio.samples.push_back(pcm[channel][frame]);
            }
        }
    }
    // A frame is one sample per channel: 8820 stereo samples are 4410 frames. A stream without
    // audio is Ok with 0 frames.
    audio.frames = static_cast<int64_t>(audio.samples.size() / static_cast<size_t>(audio.channels));
    result.status = VorbisStatus::Ok;
    return result;
}

VorbisDecodeResult DecodeVorbisFile(const std::string& path, size_t maxSamples)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        VorbisDecodeResult result;
        result.status = VorbisStatus::InputOutputError;
        return result;
    }
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A read error would otherwise look like a shorter file and be reported as damage.
    if (in.bad()) {
        VorbisDecodeResult result;
        result.status = VorbisStatus::InputOutputError;
        return result;
    }
    return DecodeVorbis(data.data(), data.size(), maxSamples);
}

const char* VorbisStatusName(VorbisStatus status)
{
    switch (status) {
    case VorbisStatus::Ok:
        return "ok";
    case VorbisStatus::InputOutputError:
        return "input/output error";
    case VorbisStatus::NotVorbis:
        return "not Ogg Vorbis";
    case VorbisStatus::Damaged:
        return "damaged Ogg Vorbis";
    }
    // Reached only by a value outside the enumerators; without a default case, a compiler can warn
    // when a new status has no name here.
    return "unknown";
}

} // namespace wordvane::platform
