// Feeds Server's decode path: frame head, decryption in the mode chosen by the first byte,
// decompression, envelope, error reply and the encode of the reply. With the first byte's top
// bit set, the rest is a payload that is first encoded and then damaged in one byte, so that
// the decoders also see bodies that are nearly right.
#include <cstdint>
#include <cstring>
#include <vector>

#include "server/core/srv.h"

namespace {
std::vector<char> work(SRV_BUFSIZE + SRV_BUFROOM);
std::vector<char> payload(SRV_BUFSIZE + SRV_BUFROOM);
std::vector<char> body(SRV_BUFSIZE + SRV_BUFROOM);
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > static_cast<size_t>(SRV_BUFSIZE)) return 0;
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
