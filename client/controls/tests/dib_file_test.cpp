// The bitmap reader against Debian's netpbm decoder (bmptopnm) on pictures ImageMagick wrote
// in each depth and in the OS/2 form, and on crafted and faulty files.
#include "client/controls/dib_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

#include "client/controls/tests/controls_support.h"

namespace {

// ImageMagick's own program: /usr/local/bin may hold a stand-in of the same name.
const char *kConvert = "/usr/bin/convert";

std::vector<uint8_t> ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                std::streamsize(bytes.size()));
}

// Returns the command's exit status, or -1 when it did not exit normally, for example when a
// signal ended it.
int Shell(const std::string &command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A binary PPM's pixels (netpbm's answer), as an image.
UiImage ReadPpm(const std::string &path) {
    std::vector<uint8_t> f = ReadAll(path);
    UiImage image;
    size_t at = 0;
    auto number = [&] {
        while (at < f.size() && std::isspace(f[at])) ++at;
        int v = 0;
        while (at < f.size() && std::isdigit(f[at])) v = v * 10 + (f[at++] - '0');
        return v;
    };
    // Anything but a P6 file, an empty one included, gives back the image as constructed, so the
    // caller's comparison fails instead of reading stray bytes.
    if (f.size() < 2 || f[0] != 'P' || f[1] != '6') return image;
    at = 2;
    image.width = number();
    image.height = number();
    number();  // maximum value, 255
    // Exactly one whitespace byte ends the header. Skipping more would be wrong, since the first
    // pixel byte may itself have the value of a space or newline.
    ++at;
    image.rgb.assign(f.begin() + long(at), f.end());
    return image;
}

// Each colour is 0xRRGGBB, written out as red, green, blue, with the top row first.
void WritePpm(const std::string &path, int w, int h, uint32_t (*colour)(int x, int y)) {
    std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    std::vector<uint8_t> bytes(head.begin(), head.end());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t c = colour(x, y);
            bytes.push_back(uint8_t(c >> 16));
            bytes.push_back(uint8_t(c >> 8));
            bytes.push_back(uint8_t(c));
        }
    WriteAll(path, bytes);
}

class DibTest : public ControlsTest {
protected:
    void SetUp() override {
        // The base goes first: it makes root and the install folder that the resources are copied
        // into.
        ControlsTest::SetUp();
        std::filesystem::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install",
                              root + "/install", std::filesystem::copy_options::recursive |
                                                     std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(std::filesystem::exists(kConvert)) << "ImageMagick (imagemagick) is needed";
        ASSERT_EQ(Shell("command -v bmptopnm ppmtoppm >/dev/null"), 0) << "netpbm is needed";
    }
    std::string Path(const std::string &name) const { return root + "/" + name; }
    // The picture as netpbm decodes it.
    UiImage Netpbm(const std::string &bmp) {
        // bmptopnm may answer with a PBM or PGM for black-and-white or grey pictures; ppmtoppm
        // turns either into the P6 form that ReadPpm takes.
        EXPECT_EQ(Shell("bmptopnm '" + bmp + "' 2>/dev/null | ppmtoppm > '" + bmp + ".ppm' 2>/dev/null"), 0) << bmp;
        return ReadPpm(bmp + ".ppm");
    }
    std::shared_ptr<const UiImage> Load(const std::string &path, int expected = 0) {
        // Starts at a value that no caller expects, so a constructor that never sets the result
        // fails the check.
        int result = 7;
        DibFile dib(path, nullptr, &result);
        EXPECT_EQ(result, expected) << path;
        return dib.GetBitmap();
    }
};

uint32_t TwoColours(int x, int y) { return (x + y) % 3 == 0 ? 0xFFFFFF : 0x000000; }
// At most ten colours: more than one bit can hold, but within the 16 of a 4-bit table. The largest
// step adds 0x90 to a channel, so no channel carries into the next.
uint32_t TenColours(int x, int y) { return 0x101010u * uint32_t((x * 3 + y) % 10) + 0x200000; }
// More than 16 and at most 40 colours, which takes a picture past 4 bits and into an 8-bit table.
uint32_t FortyColours(int x, int y) { return 0x050301u * uint32_t((x * 7 + y * 3) % 40) + 0x000040; }
uint32_t ManyColours(int x, int y) { return uint32_t(x * 37 + y * 11) << 8 | uint32_t(x * y % 251); }

TEST_F(DibTest, EachDepthDecodesAsNetpbmDecodesIt) {
    struct Case {
        const char *name;
        uint32_t (*colour)(int, int);
        const char *options;
        int bits;
    } cases[] = {
        {"one", TwoColours, "-type Bilevel", 1},
        {"four", TenColours, "-type Palette -compress None", 4},
        {"eight", FortyColours, "-type Palette -compress None", 8},
        {"twentyfour", ManyColours, "-type TrueColor", 24},
    };
    for (const Case &c : cases) {
        std::string ppm = Path(std::string(c.name) + ".ppm"), bmp = Path(std::string(c.name) + ".bmp");
        // Rows fill up to a multiple of four bytes, so 9 pixels take 2 of 4 bytes at 1 bit, 5 of 8
        // at 4 bits, 9 of 12 at 8 bits and 27 of 28 at 24 bits.
        WritePpm(ppm, 9, 7, c.colour);  // an odd width: rows are padded
        ASSERT_EQ(Shell(std::string(kConvert) + " '" + ppm + "' " + c.options + " BMP3:'" + bmp + "'"), 0);
        DibFile reader;
        ASSERT_EQ(reader.Read(ReadAll(bmp)), 1) << c.name;
        // Proves that the converter wrote the depth this case is meant to cover; otherwise two
        // cases could silently test the same one.
        EXPECT_EQ(reader.Header().bit_count, c.bits) << c.name;
        auto image = Load(bmp);
        ASSERT_TRUE(image) << c.name;
        UiImage expected = Netpbm(bmp);
        EXPECT_EQ(image->width, expected.width) << c.name;
        EXPECT_EQ(image->height, expected.height) << c.name;
        EXPECT_EQ(image->rgb, expected.rgb) << c.name;
    }
    EXPECT_TRUE(driver->Boxes().empty());
}

TEST_F(DibTest, TheOs2TwinGivesTheSamePicture) {
    WritePpm(Path("w.ppm"), 9, 7, FortyColours);
    ASSERT_EQ(Shell(std::string(kConvert) + " '" + Path("w.ppm") + "' -type Palette -compress None BMP3:'" + Path("w.bmp") + "'"), 0);
    // Made from the Windows file and not from the PPM, so both files start from the same palette
    // picture.
    ASSERT_EQ(Shell(std::string(kConvert) + " '" + Path("w.bmp") + "' BMP2:'" + Path("os2.bmp") + "'"), 0);
    DibFile os2;
    ASSERT_EQ(os2.Read(ReadAll(Path("os2.bmp"))), 1);
    EXPECT_TRUE(os2.CoreFormat());
    EXPECT_EQ(os2.Header().bit_count, 8);
    // The OS/2 core header has no colours-used field, so an 8-bit file has the full 256 entries
    // even though the picture uses at most 40.
    EXPECT_EQ(os2.ColourTableSize(), 256u);
    auto windows = Load(Path("w.bmp")), core = Load(Path("os2.bmp"));
    ASSERT_TRUE(windows && core);
    EXPECT_EQ(core->rgb, windows->rgb);
    EXPECT_EQ(core->rgb, Netpbm(Path("os2.bmp")).rgb);
}

// A Windows bitmap of 8 bits by hand: 3 by 2 pixels, the colours given, colours-used as given.
std::vector<uint8_t> Crafted(uint32_t colours_used, const std::vector<uint32_t> &table, int32_t width,
                             int32_t height, int bits_offset_delta = 0) {
    std::vector<uint8_t> f;
    auto u16 = [&](uint32_t v) { f.push_back(uint8_t(v)); f.push_back(uint8_t(v >> 8)); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    // 14 bytes of file header and 40 of info header make 54, then four bytes for each colour: two
    // colours put the bits at 62. The delta changes only the stated offset; the bits themselves
    // stay where they are.
    uint32_t offset = 54 + uint32_t(table.size()) * 4 + uint32_t(bits_offset_delta);
    f.push_back('B');
    f.push_back('M');
    u32(0);
    u32(0);
    u32(offset);
    u32(40);
    u32(uint32_t(width));
    u32(uint32_t(height));
    u16(1);
    u16(8);
    // Compression (0, none), image size and the two resolutions.
    for (int i = 0; i < 4; ++i) u32(0);
    u32(colours_used);
    u32(0);
    // Little-endian output stores an entry as blue, green, red, reserved: 0x0000FF becomes FF 00
    // 00 00, which is blue.
    for (uint32_t c : table) u32(c);
    // Two rows of 4 bytes (3 pixels and padding), the bottom row first.
    for (uint8_t b : {1, 0, 1, 0, 0, 1, 0, 0}) f.push_back(b);
    return f;
}

TEST_F(DibTest, ColoursUsedTwoAtEightBitsReadsTwoColours) {
    auto file = Crafted(2, {0x0000FF, 0x00FF00}, 3, 2);
    WriteAll(Path("two.bmp"), file);
    DibFile reader;
    ASSERT_EQ(reader.Read(file), 1);
    EXPECT_EQ(reader.ColourTableSize(), 2u);
    auto image = Load(Path("two.bmp"));
    ASSERT_TRUE(image);
    // Pixel returns blue in the high byte, the reverse of a table entry, so entry 0x0000FF comes
    // back as 0xFF0000.
    EXPECT_EQ(image->Pixel(0, 0), 0xFF0000u);  // top row: 0 1 0 = blue green blue
    EXPECT_EQ(image->Pixel(1, 0), 0x00FF00u);
    // The file's first row, 1 0 1, is the bottom one, so its first pixel has index 1, green.
    EXPECT_EQ(image->Pixel(0, 1), 0x00FF00u);
}

TEST_F(DibTest, FaultyFilesGiveTheirMessages) {
    WritePpm(Path("r.ppm"), 16, 8, FortyColours);
    ASSERT_EQ(Shell(std::string(kConvert) + " '" + Path("r.ppm") + "' -type Palette -compress RLE BMP3:'" +
                  Path("rle.bmp") + "'"),
              0);
    auto good = Crafted(2, {0, 0xFFFFFF}, 3, 2);
    // 30 bytes hold the file header and only 16 of the info header's 40 bytes.
    WriteAll(Path("short.bmp"), std::vector<uint8_t>(good.begin(), good.begin() + 30));
    std::vector<uint8_t> not_bm = good;
    not_bm[0] = 'X';
    WriteAll(Path("notbm.bmp"), not_bm);
    std::vector<uint8_t> bad_size = good;
    bad_size[14] = 20;  // info header size 20
    WriteAll(Path("size.bmp"), bad_size);
    // Crafted headers: more colours than the depth or 256 allow, the bits outside the file, or
    // a picture far larger than its bits.
    WriteAll(Path("colours.bmp"), Crafted(300, std::vector<uint32_t>(300, 0), 3, 2));
    // The stated offset becomes 62 + 5000 = 5062 in a file of 70 bytes.
    WriteAll(Path("offset.bmp"), Crafted(2, {0, 0xFFFFFF}, 3, 2, 5000));
    // At 8 bits this claims 3,600,000,000 bytes of pixels, more than a signed 32-bit number holds,
    // while the file carries 8.
    WriteAll(Path("huge.bmp"), Crafted(2, {0, 0xFFFFFF}, 60000, 60000));

    // Compression raises two boxes for one load: the reason, and the general message with the
    // file's name. Expectations are set before the load that raises them, and one that is not met
    // fails the test in TearDown.
    driver->ExpectBox("Compressed (RLE) DIBs are not supported", IDOK);
    driver->ExpectBox("rle.bmp cannot be read", IDOK);
    EXPECT_FALSE(Load(Path("rle.bmp"), -1));
    for (const char *name : {"short.bmp", "notbm.bmp", "size.bmp", "colours.bmp", "offset.bmp", "huge.bmp"}) {
        driver->ExpectBox(std::string(name) + " cannot be read", IDOK);
        EXPECT_FALSE(Load(Path(name), -1)) << name;
    }
    driver->ExpectBox("missing.bmp cannot be opened", IDOK);
    EXPECT_FALSE(Load(Path("missing.bmp"), -1));
}

TEST_F(DibTest, ACancelledChooserShowsNothing) {
    // Starts at the value of success, so the -1 below can only come from the constructor.
    int result = 0;
    DibFile dib("", nullptr, &result);  // no answer queued: cancelled
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(driver->Boxes().empty());
}

}  // namespace
