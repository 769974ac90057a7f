/*
 * Loads an uncompressed bitmap file and turns it into a top-down RGB image. Open finds and reads
 * the whole file and passes its bytes to Read, which checks them and fills the header, palette and
 * pixel bits. CreateBitmap then builds the image from those members alone, relying on the bounds
 * Read has proved instead of checking again. The constructor runs these steps in order, while a
 * caller that uses Open or Read directly must call CreateBitmap itself before GetBitmap has a
 * picture to return.
 */
#include "client/controls/dib_file.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "client/text/messages.h"
#include "client/ui/message_box.h"

namespace {

// Neither reader checks bounds, so the caller must know that the bytes exist. The low byte comes
// first: 0x42, 0x4D gives 0x4D42, which is 19778.
uint32_t U16(const std::vector<uint8_t> &f, size_t at) {
    return uint32_t(f[at]) | uint32_t(f[at + 1]) << 8;
}
uint32_t U32(const std::vector<uint8_t> &f, size_t at) {
    return U16(f, at) | U16(f, at + 2) << 16;
}

}  // namespace

DibFile::DibFile(const std::string &path, UiWindow *parent, int *result) : parent_(parent) {
    int ok = Open(path);
    if (ok) CreateBitmap();
    // A caller that passes no result can still tell failure by GetBitmap returning null.
    if (result) *result = ok ? 0 : -1;
}

int DibFile::Open(const std::string &given) {
    std::string path = given;
    if (path.empty()) {
        if (!ChooseFile(parent_, "", "Image files (*.DIB, *.BMP)|*.DIB;*.BMP|All files (*.*)|*.*||",
                        false, &path))
            return 0;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ShowMessage(nullptr, "IDE_FAILED_TO_OPEN_BITMAP", "s", {MessageArg(path)});
        return 0;
    }
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int ok = Read(file);
    if (!ok) ShowMessage(nullptr, "IDE_FAILED_TO_LOAD_BITMAP", "s", {MessageArg(path)});
    return ok;
}

uint32_t DibFile::ColourCount(const InfoHeader &h) {
    if (h.colours_used != 0) return h.colours_used;
    switch (h.bit_count) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

int DibFile::Read(const std::vector<uint8_t> &f) {
    // Old contents go first, so a failed read leaves no picture of the previous file behind.
    bits_.clear();
    palette_.clear();
    bitmap_.reset();
    if (f.size() < 14 || U16(f, 0) != 19778) return 0;  // "BM"
    bits_offset_ = U32(f, 10);
    // Both header forms must have 54 bytes, so every fixed offset read below lies inside the file.
    if (f.size() < 14 + 40) return 0;
    InfoHeader h;
    h.size = U32(f, 14);
    size_t table_at = 0;
    if (h.size == 40) {
        core_ = false;
        h.width = int32_t(U32(f, 18));
        h.height = int32_t(U32(f, 22));
        h.planes = uint16_t(U16(f, 26));
        h.bit_count = uint16_t(U16(f, 28));
        h.compression = U32(f, 30);
        h.image_size = U32(f, 34);
        h.x_per_metre = int32_t(U32(f, 38));
        h.y_per_metre = int32_t(U32(f, 42));
        h.colours_used = U32(f, 46);
        h.colours_important = U32(f, 50);
        table_at = 54;
    } else if (h.size == 12) {
        core_ = true;
        // The core form is stored as if it were the 40-byte one; the fields it lacks keep their
        // zero defaults. Its sizes are unsigned 16-bit, so its rows always run from the bottom.
        h.size = 40;
        h.width = int32_t(U16(f, 18));
        h.height = int32_t(U16(f, 20));
        h.planes = uint16_t(U16(f, 22));
        h.bit_count = uint16_t(U16(f, 24));
        table_at = 26;
    } else {
        return 0;
    }
    if (h.compression != 0) {
        if (UiApp *app = CurrentUi())
            app->MessageBox(parent_, "", "Compressed (RLE) DIBs are not supported", UiBoxStyle{});
        return 0;
    }
    if (h.bit_count != 1 && h.bit_count != 4 && h.bit_count != 8 && h.bit_count != 24) return 0;
    uint32_t colours = ColourCount(h);
    if (h.bit_count < 24 && colours > (1u << h.bit_count)) return 0;
    // This matters for 24 bits, where the check above does not apply. It also keeps the table
    // arithmetic small: at most 54 + 256 * 4 = 1078.
    if (colours > 256) return 0;
    h.colours_used = colours;
    size_t entry = core_ ? 3 : 4;
    if (table_at + colours * entry > f.size()) return 0;
    palette_.resize(size_t(colours) * 4);
    for (uint32_t i = 0; i < colours; ++i) {
        const uint8_t *e = &f[table_at + i * entry];
        palette_[i * 4] = e[0];
        palette_[i * 4 + 1] = e[1];
        palette_[i * 4 + 2] = e[2];
    }
    // The bits must lie in the file and be as long as the picture needs.
    if (h.width <= 0 || h.height == 0 || h.height == INT32_MIN) return 0;
    uint64_t rows = uint64_t(h.height < 0 ? -int64_t(h.height) : h.height);
    // Rows are padded to whole 32-bit units: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 =
    // 8 units, so 32 bytes.
    uint64_t stride = (uint64_t(h.width) * h.bit_count + 31) / 32 * 4;
    if (bits_offset_ < table_at || bits_offset_ > f.size()) return 0;
    uint64_t have = f.size() - bits_offset_;
    if (stride * rows > have) return 0;
    bits_.assign(f.begin() + bits_offset_, f.end());
    // Header and colour count are stored once every check has passed, so CreateBitmap can index
    // bits_ by them.
    info_ = h;
    colours_ = colours;
    return 1;
}

void DibFile::CreateBitmap() {
    if (bitmap_ || bits_.empty() || info_.width <= 0) return;
    auto image = std::make_shared<UiImage>();
    int w = info_.width;
    // Read refuses INT32_MIN, so the negation cannot overflow.
    int rows = info_.height < 0 ? -info_.height : info_.height;
    image->width = w;
    image->height = rows;
    image->rgb.resize(size_t(w) * size_t(rows) * 3);
    size_t stride = (size_t(w) * info_.bit_count + 31) / 32 * 4;
    for (int y = 0; y < rows; ++y) {
        // Rows come from the bottom unless the height is negative.
        const uint8_t *row = &bits_[(info_.height < 0 ? size_t(y) : size_t(rows - 1 - y)) * stride];
        uint8_t *out = &image->rgb[size_t(y) * size_t(w) * 3];
        for (int x = 0; x < w; ++x) {
            uint8_t b, g, r;
            if (info_.bit_count == 24) {
                b = row[x * 3];
                g = row[x * 3 + 1];
                r = row[x * 3 + 2];
            } else {
                unsigned bits = info_.bit_count, per = 8 / bits;
                unsigned byte = row[size_t(x) / per];
                // The leftmost pixel sits in the highest bits. With 4 bits, x = 0 shifts by 4 and
                // x = 1 by 0.
                unsigned shift = 8 - bits * (unsigned(x) % per + 1);
                unsigned index = (byte >> shift) & ((1u << bits) - 1);
                if (index >= colours_) index = 0;  // a pixel past the table shows colour 0
                if (colours_ == 0) {
                    b = g = r = 0;
                } else {
                    b = palette_[index * 4];
                    g = palette_[index * 4 + 1];
                    r = palette_[index * 4 + 2];
                }
            }
            // The file stores blue first and the image red first, so the order is swapped here.
            out[x * 3] = r;
            out[x * 3 + 1] = g;
            out[x * 3 + 2] = b;
        }
    }
    bitmap_ = std::move(image);
}
