/*
 * Generates sine samples and passes them through libvorbis and libogg into one byte vector.
 * Samples become blocks, blocks become packets and packets become pages, and each stage is drained
 * before more samples go in. The header packets come first, and the end of the stream has to be
 * announced to get the last packets out.
 */
#pragma once
// Encodes a quiet tone as Ogg Vorbis with libvorbisenc. Free of the test framework, so the
// benchmarks make their voices the same way as the tests.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>
#include <vorbis/vorbisenc.h>

namespace wordvane::test {

struct ToneShape {
    float amplitude = 0.25f;
    // Phase step per frame of channel 0; channel c steps c+1 times as fast.
    float step = 0.05f;
    // Number of the logical Ogg stream.
    int serial = 1234;
};

// `frames` sample frames per channel; empty when the encoder refuses the channel count or rate.
inline std::vector<uint8_t> EncodeTone(int channels, long rate, long frames, const ToneShape& shape)
{
    std::vector<uint8_t> out;
    // The page points into memory owned by the stream, which later calls reuse, so its bytes are
    // copied at once.
    auto append = [&out](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.3f) != 0) {
        // At this point only the info struct is set up, so it alone needs clearing.
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, shape.serial);

    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    // Flushing closes the header pages early: Vorbis in Ogg requires the audio to begin on a new
    // page.
    while (ogg_stream_flush(&stream, &page) != 0) {
        append(page);
    }

    long written = 0;
    bool ended = false;
    while (!ended) {
        // Samples go in by chunks: 2500 frames are passed as 1024, 1024 and 452, and the next
        // round finds 0 left.
        const long count = std::min(1024L, frames - written);
        if (count > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            for (long i = 0; i < count; ++i) {
                for (int c = 0; c < channels; ++c) {
                    // The phase comes from the frame's position in the whole tone, so the wave has
                    // no jump between chunks.
                    buffer[c][i] = shape.amplitude
                        * std::sin(static_cast<float>(written + i) * shape.step * static_cast<float>(c + 1));
                }
            }
            vorbis_analysis_wrote(&dsp, static_cast<int>(count));
            written += count;
        } else {
            // Writing zero samples tells the encoder that the input is over, which makes it mark
            // the final packet.
            vorbis_analysis_wrote(&dsp, 0);
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    append(page);
                    // The page carrying the end mark finishes the outer loop.
                    ended = ended || ogg_page_eos(&page) != 0;
                }
            }
        }
        // With the input over and no end page seen, what is still buffered is forced out and the
        // loop is ended here.
        if (count <= 0 && !ended) {
            while (ogg_stream_flush(&stream, &page) != 0) {
                append(page);
            }
            ended = true;
        }
    }
    // Cleared in reverse order of setup; the info struct goes last because the encoder state
    // refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

} // namespace wordvane::test
