/*
 * Provides zlib as the reference peer. deflateStream compresses the payload once into a buffer
 * sized by deflateBound. inflateStreamBench keeps one inflate state and a 32 KB output buffer,
 * resets the state every iteration and inflates until the stream ends, checking the total against
 * the expected size.
 */
#include "zlib_peer.h"

#include <zlib.h>

#include <stdexcept>

namespace {

constexpr uInt kOutputStep = 32768;

void check(bool ok, const char *what) {
    if (!ok) throw std::runtime_error(what);
}

} // namespace

std::vector<uint8_t> deflateStream(const std::vector<uint8_t> &data) {
    z_stream z{};
    // A window-bits value of -15 selects raw deflate with a 32 KB window and no header or
    // checksum.
    check(deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK,
          "deflateInit2");
    // deflateBound is the worst case, so a single Z_FINISH call must reach Z_STREAM_END.
    std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(data.size())));
    z.next_in = const_cast<uint8_t *>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    check(deflate(&z, Z_FINISH) == Z_STREAM_END, "deflate");
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

void inflateStreamBench(benchmark::State &state, const std::vector<uint8_t> &stream, size_t size) {
    z_stream z{};
    check(inflateInit2(&z, -15) == Z_OK, "inflateInit2");
    std::vector<uint8_t> out(kOutputStep);
    for (auto _ : state) {
        // Reset keeps the allocated state, so setup stays out of the timed loop.
        inflateReset(&z);
        z.next_in = const_cast<uint8_t *>(stream.data());
        z.avail_in = static_cast<uInt>(stream.size());
        int result = Z_OK;
        // Each round overwrites the same buffer; only the total output is checked.
        while (result == Z_OK) {
            z.next_out = out.data();
            z.avail_out = kOutputStep;
            result = inflate(&z, Z_NO_FLUSH);
            benchmark::DoNotOptimize(out.data());
        }
        if (result != Z_STREAM_END || z.total_out != size) state.SkipWithError("inflate failed");
    }
    inflateEnd(&z);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
