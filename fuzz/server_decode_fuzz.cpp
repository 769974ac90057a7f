// Feeds Server's decode path: frame head, decryption in the mode chosen by the first byte,
// decompression, envelope, error reply and the encode of the reply. With the first byte's top
// bit set, the rest is a payload that is first encoded and then damaged in one byte, so that
// the decoders also see bodies that are nearly right.
//
// The same bytes also go through the incremental frame reader as a connection would deliver
// them, cut at points chosen from the input: the frames it finds, and where it finds a bad
// head, must be those of a reader that is given everything at once.
#include <cstdint>
#include <cstring>
#include <vector>

#include "server/core/srv.h"
#include "server/core/srv_frame.h"

namespace {
std::vector<char> work(SRV_BUFSIZE + SRV_BUFROOM);
std::vector<char> payload(SRV_BUFSIZE + SRV_BUFROOM);
std::vector<char> body(SRV_BUFSIZE + SRV_BUFROOM);
// Frames of the whole stream read at once: their sizes, then -1 when a bad head ends it.
std::vector<int32_t> framesAtOnce(const char *bytes, int32_t length) {
    std::vector<int32_t> frames;
    int32_t at = 0;
    for (;;) {
        int32_t n = SRV_FrameScan(bytes + at, length - at);
        if (n == SRV_FRAME_BAD) frames.push_back(-1);
        if (n <= 0) return frames;
        if (n < SRV_HEAD_LEN || n > SRV_FRAME_MAX) __builtin_trap();
        frames.push_back(n);
        at += n;
    }
}

// The same stream delivered in pieces whose sizes come from a generator seeded by the input.
std::vector<int32_t> framesInPieces(const char *bytes, int32_t length, uint32_t seed) {
    std::vector<int32_t> frames;
    SrvInput input;
    int32_t at = 0;
    uint32_t x = seed | 1;
    while (at < length) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        int32_t piece = static_cast<int32_t>(x % 64) + 1;
        if ((x >> 8) % 16 == 0)
            piece = static_cast<int32_t>(x % 70000) + 1; // now and then a big one
        if (piece > length - at) piece = length - at;
        std::memcpy(input.space(piece), bytes + at, static_cast<size_t>(piece));
        input.added(piece);
        at += piece;
        int32_t n;
        while ((n = input.frame()) > 0) {
            frames.push_back(n);
            input.consume(n);
        }
        if (n == SRV_FRAME_BAD) {
            frames.push_back(-1);
            return frames;
        }
    }
    return frames;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > static_cast<size_t>(SRV_BUFSIZE)) return 0;
    {
        const char *stream = reinterpret_cast<const char *>(data);
        int32_t n = static_cast<int32_t>(size);
        uint32_t seed = 0;
        for (size_t i = 0; i < size && i < 4; ++i)
            seed = seed * 256 + data[i];
        if (framesInPieces(stream, n, seed) != framesAtOnce(stream, n)) __builtin_trap();
    }
    int mode = data[0] % 3;
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    int32_t length = static_cast<int32_t>(size - 1);

    if (length >= SRV_HEAD_LEN) {
        char version[SRV_VERSION_MAX + 1];
        int32_t announced = 0;
        if (SRV_ParseFrameHead(bytes, version, announced) == 0 && announced > SRV_BUFSIZE)
            __builtin_trap();
    }

    int32_t raw = 0;
    if ((data[0] & 0x80) != 0 && length >= 2) {
        size_t damageAt = static_cast<unsigned char>(bytes[0]);
        char damage = bytes[1];
        int32_t encoded =
            SRV_EncodeBody(bytes + 2, length - 2, mode, "fuzzkey", work.data(), body.data(), raw);
        if (encoded < 0) __builtin_trap();
        if (damageAt < static_cast<size_t>(encoded)) body[damageAt] ^= damage;
        length = encoded;
    } else {
        std::memcpy(body.data(), bytes, static_cast<size_t>(length));
    }
    int32_t n =
        SRV_DecodeBody(body.data(), length, mode, "fuzzkey", work.data(), payload.data(), raw);
    if (n < 0) return 0;
    if (n > SRV_BUFSIZE) __builtin_trap();

    ConnectionSlot slot;
    std::memset(&slot, 0, sizeof slot);
    slot.slot_number = 1;
    slot.buffer = payload.data();
    slot.length = n;
    SRV_ReadEnvelope(&slot);
    if (std::strlen(slot.application_id) > SRV_TEXT_MAX ||
        std::strlen(slot.session_id) > SRV_TEXT_MAX)
        __builtin_trap();
    SRV_ErrorReply(&slot, "fuzz line\n");
    int32_t out =
        SRV_EncodeBody(payload.data(), slot.length, mode, "fuzzkey", work.data(), body.data(), raw);
    if (out < 0) __builtin_trap();
    return 0;
}
