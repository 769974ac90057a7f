// Bitmap files of arbitrary bytes: a file read gives a picture of the header's size, and no
// read allocates more than the file holds beyond the picture itself.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "client/controls/dib_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<uint8_t> file(data, data + size);
    DibFile dib;
    if (!dib.Read(file)) {
        if (dib.GetBitmap()) __builtin_trap();
        return 0;
    }
    const DibFile::InfoHeader &h = dib.Header();
    if (dib.ColourTableSize() > 256) __builtin_trap();
    dib.CreateBitmap();
    auto image = dib.GetBitmap();
    if (!image) __builtin_trap();
    int rows = h.height < 0 ? -h.height : h.height;
    if (image->width != h.width || image->height != rows) __builtin_trap();
    if (image->rgb.size() != size_t(image->width) * size_t(image->height) * 3) __builtin_trap();
    return 0;
}
