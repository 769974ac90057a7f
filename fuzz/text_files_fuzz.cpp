// The client's definition files as arbitrary bytes: each line read as a line of window.dat,
// message.dat, error.dat, conv_lng.dat, font.ini and spacer.ini, as a key text and as a message
// format; the whole input as UTF-8 shaped and put into visual order. Fields stay within their
// limits and nothing reads past its input.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "client/core/encoding.h"
#include "client/text/accelerators.h"
#include "client/text/bidi.h"
#include "client/text/fonts.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"

// Takes one input through two separate passes. First each line goes to every line parser in turn,
// and limits are checked only where a parser reports success, since refusing a line is a normal
// outcome. Then the input up to its first zero byte is widened to UTF-16, shaped and reordered. A
// broken limit traps, which the fuzzer records as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string input(reinterpret_cast<const char *>(data), size);
    std::istringstream lines(input);
    std::string line;
    while (std::getline(lines, line)) {
        TextEntry text;
        if (ParseTextLine(line, &text) && (text.id.size() > 40 || text.text.size() > 1000))
            __builtin_trap();
        MessageEntry message;
        if (ParseMessageLine(line, &message) &&
            (message.id.size() > 30 || message.title.size() > 20 || message.text.size() > 255 ||
             message.buttons.size() > 3))
            __builtin_trap();
        ErrorEntry error;
        if (ParseErrorLine(line, &error) && (error.title.size() > 20 || error.text.size() > 255))
            __builtin_trap();
        std::string code, name;
        // Starts as neither 'L' nor 'R', so a parser that accepts a line without setting the
        // direction traps below.
        char direction = 0;
        if (ParseLanguageLine(line, &code, &direction, &name) &&
            (code.size() > 3 || name.size() > 50 || (direction != 'L' && direction != 'R')))
            __builtin_trap();
        FontSpec font;
        if (ParseFontLine(line, &font) && (font.key.size() > 20 || font.face.size() > 30))
            __builtin_trap();
        SpacerEntry spacer;
        ParseSpacerLine(line, &spacer);
        uint8_t flags = 0;
        uint16_t key = 0;
        // Passed as a C string, so a zero byte inside the line ends it here, while the parsers
        // above get the whole line.
        AcceleratorTable::ParseKeyText(line.c_str(), &flags, &key);
        std::string shown;
        AcceleratorTable::KeyTextForDisplay(line.c_str(), &shown);
        TextResources::FormatMatches(line, "s d s");
        std::string formatted;
        if (FormatArguments(line, {"text", 42, "more", 7, "last"}, &formatted) &&
            formatted.size() > 255)
            __builtin_trap();
    }
    std::string terminated = input.substr(0, input.find('\0'));
    // Well-formed UTF-8 never needs more UTF-16 units than bytes (four bytes give two units), and
    // the extra zeroed element ends the string read back below.
    std::vector<char16_t> wide(terminated.size() + 1);
    Utf8ToUtf16(wide.data(), terminated.c_str(), int(terminated.size()));
    std::u16string logical(wide.data());
    TextDirection(logical);
    ShapeArabic(logical);
    std::u16string visual;
    std::vector<int> map, directions;
    // The parity of the whole input's size picks the flag, so 3 bytes pass true and 4 pass false.
    LogicalToVisualText(logical, size % 2 == 1, &visual, &map, &directions);
    if (visual.size() != logical.size() || map.size() != logical.size()) __builtin_trap();
    for (int index : map)
        if (index < 0 || size_t(index) >= logical.size()) __builtin_trap();
    return 0;
}
