// Decompression and decryption of arbitrary received bodies: every method and type must either
// refuse the body or decode it within the destination's capacity; a body that decodes is also
// checked to survive the way back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "server/foundation/compress.h"
#include "server/foundation/crypt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    // First byte: method, type and whether the prefix is taken from the data; second: capacity.
    int method = data[0] & 3;
    int type = (data[0] >> 2) % 3;
    int32_t capacity = static_cast<int32_t>(data[1]) * 64 + (data[0] >> 4);
    const char *body = reinterpret_cast<const char *>(data + 2);
    int32_t length = static_cast<int32_t>(size - 2);

    // Exactly sized destinations: any write past them is a sanitizer report. new[] gives a
    // valid pointer for a capacity of 0 as well (a vector's data() would be null there).
    std::unique_ptr<char[]> clear(new char[static_cast<size_t>(capacity)]);
    int32_t clearLength = -1;
    int rc = ENC_Decrypt(body, length, clear.get(), clearLength, type, "fuzzkey", capacity);
    if (rc != 0 && clearLength != 0) __builtin_trap();
    if (clearLength < 0 || clearLength > capacity) __builtin_trap();

    std::unique_ptr<char[]> plain(new char[static_cast<size_t>(capacity)]);
    int32_t plainLength = CPR_Decompress(body, length, plain.get(), 0, method, capacity);
    if (plainLength > capacity) __builtin_trap();

    // The way out and back again gives the same bytes.
    if (plainLength >= 0) {
        std::vector<char> packed(static_cast<size_t>(plainLength) + CPR_ROOM);
        int32_t packedLength = CPR_Compress(plain.get(), plainLength, packed.data(), method);
        if (packedLength < 0) return 0;
        std::vector<char> wire(static_cast<size_t>(packedLength) + 64);
        int32_t wireLength = 0;
        if (ENC_Encrypt(packed.data(), packedLength, wire.data(), wireLength, type, "fuzzkey",
                        static_cast<int32_t>(wire.size())) != 0)
            return 0;
        std::vector<char> back(static_cast<size_t>(packedLength) + 64);
        int32_t backLength = 0;
        if (ENC_Decrypt(wire.data(), wireLength, back.data(), backLength, type, "fuzzkey",
                        static_cast<int32_t>(back.size())) != 0)
            __builtin_trap();
        if (backLength != packedLength) __builtin_trap();
        std::vector<char> again(static_cast<size_t>(plainLength) + 1);
        int32_t againLength = CPR_Decompress(back.data(), backLength, again.data(), 0, method,
                                             plainLength);
        if (againLength != plainLength ||
            std::memcmp(again.data(), plain.get(), static_cast<size_t>(plainLength)) != 0)
            __builtin_trap();
    }
    return 0;
}
