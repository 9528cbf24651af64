/*
 * Turns PCM samples into a complete Ogg Vorbis stream held in a string. EncodeVorbis sets up the
 * libvorbis state in an Encoder, writes the header pages, then feeds samples in chunks; finished
 * blocks become packets, packets become pages, and AppendPage copies the pages out. The Encoder's
 * destructor releases the state on every return path.
 */
#include "vorbis_encoder.h"

#include <algorithm>
#include <vorbis/vorbisenc.h>

namespace wordvane::course {
namespace {

// Owns the whole libvorbis/libogg encoder state; the clear functions tolerate zeroed structs
// only after init, so each is flagged when it has been initialised.
struct Encoder {
    vorbis_info info {};
    vorbis_comment comment {};
    vorbis_dsp_state dsp {};
    vorbis_block block {};
    ogg_stream_state stream {};
    bool infoReady = false, commentReady = false, dspReady = false, blockReady = false, streamReady = false;
    ~Encoder()
    {
        // Released in the reverse order of setup, because the block refers to the dsp state and
        // that refers to info.
        if (streamReady)
            ogg_stream_clear(&stream);
        if (blockReady)
            vorbis_block_clear(&block);
        if (dspReady)
            vorbis_dsp_clear(&dsp);
        if (commentReady)
            vorbis_comment_clear(&comment);
        if (infoReady)
            vorbis_info_clear(&info);
    }
};

void AppendPage(const ogg_page& page, std::string& out)
{
    out.append(reinterpret_cast<const char*>(page.header), page.header_len);
    out.append(reinterpret_cast<const char*>(page.body), page.body_len);
}

} // namespace

std::string EncodeVorbis(const Pcm& pcm, float quality, int serialNumber)
{
    if (pcm.sampleRate <= 0 || pcm.samples.empty())
        return {};
    Encoder enc;
    vorbis_info_init(&enc.info);
    // Each flag is set right after its setup succeeds, so an early return clears just what exists.
    enc.infoReady = true;
    if (vorbis_encode_init_vbr(&enc.info, 1, pcm.sampleRate, quality) != 0)
        return {};
    vorbis_comment_init(&enc.comment);
    enc.commentReady = true;
    if (vorbis_analysis_init(&enc.dsp, &enc.info) != 0)
        return {};
    enc.dspReady = true;
    if (vorbis_block_init(&enc.dsp, &enc.block) != 0)
        return {};
    enc.blockReady = true;
    if (ogg_stream_init(&enc.stream, serialNumber) != 0)
        return {};
    enc.streamReady = true;

    std::string out;
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&enc.dsp, &enc.comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&enc.stream, &header);
    ogg_stream_packetin(&enc.stream, &headerComment);
    ogg_stream_packetin(&enc.stream, &headerCode);
    ogg_page page;
    // The audio must start on a fresh page after the headers.
    while (ogg_stream_flush(&enc.stream, &page) != 0)
        AppendPage(page, out);

    constexpr size_t kChunk = 4096;
    size_t position = 0;
    bool lastChunk = false;
    while (!lastChunk) {
        // 5000 samples go in as 4096, then 904; the third pass finds 0 left and ends the stream.
        size_t count = std::min(kChunk, pcm.samples.size() - position);
        if (count == 0) {
            // Telling the encoder about zero samples marks the end of the stream.
            vorbis_analysis_wrote(&enc.dsp, 0);
            lastChunk = true;
        } else {
            float** buffer = vorbis_analysis_buffer(&enc.dsp, static_cast<int>(count));
            // Scales to the range libvorbis expects: -32768 becomes -1.0 and 16384 becomes 0.5.
            for (size_t i = 0; i < count; ++i)
                buffer[0][i] = pcm.samples[position + i] / 32768.0f;
            vorbis_analysis_wrote(&enc.dsp, static_cast<int>(count));
            position += count;
        }
        // A chunk may complete no block or several, so everything ready is drained before more
        // samples go in.
        while (vorbis_analysis_blockout(&enc.dsp, &enc.block) == 1) {
            vorbis_analysis(&enc.block, nullptr);
            vorbis_bitrate_addblock(&enc.block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&enc.dsp, &packet) == 1) {
                ogg_stream_packetin(&enc.stream, &packet);
                while (ogg_stream_pageout(&enc.stream, &page) != 0)
                    AppendPage(page, out);
            }
        }
    }
    // The page loop above hands out pages only as they fill up; this forces out whatever is still
    // queued.
    while (ogg_stream_flush(&enc.stream, &page) != 0)
        AppendPage(page, out);
    return out;
}

} // namespace wordvane::course
