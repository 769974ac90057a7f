// The reader of device-independent bitmap files: the Windows and the OS/2 core form, 1, 4, 8
// or 24 bits per pixel, uncompressed, into an RGB image of the interface.
//
//   offset 0   14 bytes  file header: "BM", file size (4), reserved (2 + 2), bits offset (4)
//   offset 14  40 or 12  info header: size 40 (Windows) or 12 (OS/2: width 2, height 2,
//                        planes 2, bits 2); Windows: width 4, height 4 (negative: rows from
//                        the top), planes 2, bits 2, compression 4, image size 4, x and y
//                        resolution 4 + 4, colours used 4, colours important 4
//   then                 colour table: Windows 4 bytes (blue, green, red, 0), OS/2 3 bytes
//   bits offset          rows of pixels padded to 4 bytes, the bottom row first
// All numbers little-endian. The header's values are checked against the file: colours at
// most 2^bits and 256, the bits inside the file and as long as width, height and depth need.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/painter.h"
#include "client/ui/ui.h"

class DibFile {
public:
    struct InfoHeader {
        uint32_t size = 0;
        int32_t width = 0, height = 0;
        uint16_t planes = 0, bit_count = 0;
        uint32_t compression = 0, image_size = 0;
        int32_t x_per_metre = 0, y_per_metre = 0;
        uint32_t colours_used = 0, colours_important = 0;
    };

    DibFile() = default;
    /// Open (an empty path: the file chooser) and, when read, CreateBitmap; result 0 or -1.
    DibFile(const std::string &path, UiWindow *parent, int *result);

    /// 1 read; 0 not, after the message that says why (none when the chooser was cancelled).
    int Open(const std::string &path);
    /// 1 read from the file's bytes; 0 not (no message of its own but the RLE box).
    int Read(const std::vector<uint8_t> &file);
    /// The picture from header, colour table and bits, once.
    void CreateBitmap();
    /// Colours-used when not 0, else 2, 16 or 256 for 1, 4 and 8 bits, else 0.
    static uint32_t ColourCount(const InfoHeader &header);
    std::shared_ptr<const UiImage> GetBitmap() const { return bitmap_; }

    const InfoHeader &Header() const { return info_; }
    bool CoreFormat() const { return core_; }
    uint32_t ColourTableSize() const { return colours_; }

private:
    InfoHeader info_;
    bool core_ = false;
    uint32_t colours_ = 0;
    uint32_t bits_offset_ = 0;
    std::vector<uint8_t> palette_;  // blue, green, red, 0 per colour
    std::vector<uint8_t> bits_;
    std::shared_ptr<const UiImage> bitmap_;
    UiWindow *parent_ = nullptr;
};
