// A full display line's link key and an external link of arbitrary bytes: the link's data are
// read within the key (libraries and a sub-library of at most five characters), the
// buttons follow the kinds; the external link splits within its text and its command line
// keeps the inserted text whole in one argument; a remembered locate value matches a code only
// as one of its comma-separated parts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "client/search/full_view.h"
#include "client/search/locate_dialog.h"
#include "client/search/run_external.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    SearchLink link = ParseSearchLink(text);
    if (link.flags != LinkTypeFlags(text)) __builtin_trap();
    if (link.sub_library.size() > 5 || link.library.size() > 5 || link.set_library.size() > 5) __builtin_trap();
    if (link.external.size() > size) __builtin_trap();
    SearchLinkButtons ext = LinkButtonsFor(link, "EXT01");
    if (ext.ok || ext.scan || ext.external || ext.link || (ext.items && link.flags != 64)) __builtin_trap();
    SearchLinkButtons local = LinkButtonsFor(link, "L-BIB");
    if (local.ok && !local.scan) __builtin_trap();

    ExternalLink external = SplitExternalLink(text);
    if (external.server.size() > 30 || external.key.size() > 3 || external.argument.size() > size) __builtin_trap();
    const std::string inserted = "a \"b\" %s\tc";
    std::vector<std::string> argv;
    if (ExternalCommandArgs(text, inserted, &argv) == 0) {
        if (argv.empty()) __builtin_trap();
        size_t whole = 0;
        for (const std::string &a : argv)
            if (a.find(inserted) != std::string::npos) ++whole;
        bool marked = text.find("%s") != std::string::npos;
        if (marked && whole == 0) __builtin_trap();
    }

    size_t comma = text.find(',');
    std::string first = comma == std::string::npos ? text : text.substr(0, comma);
    if (LocateCodeRemembered(text, "") ) __builtin_trap();
    (void)LocateCodeRemembered(text, first);
    return 0;
}
