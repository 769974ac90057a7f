// An HTML template and a printout's XML of arbitrary bytes (the template first, then a line
// "----" and the XML): the filling ends, answers 1 or 0, and writes no output when the XML
// does not load; the form header read from the XML is either refused or made of the letters
// a form's file name may hold.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "client/printing/html_template.h"
#include "client/printing/print_utility.h"

namespace {

std::string Scratch(const char *suffix) {
    std::string path = "/tmp/kv-template-fuzz-" + std::to_string(getpid()) + suffix;
    return path;
}

void Put(const std::string &path, std::string_view text) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) __builtin_trap();
    if (!text.empty())
        std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    size_t cut = input.find("\n----\n");
    std::string_view templ = input.substr(0, cut);
    std::string_view xml = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 6);
    static const std::string t = Scratch(".html"), x = Scratch(".xml"), out = Scratch(".out");
    Put(t, templ);
    Put(x, xml);
    std::remove(out.c_str());
    int rc;
    {
        HtmlTemplate filler(x, t, out);
        filler.SetErrorReporter([](const std::string &) {});
        rc = filler.Run();
    }
    if (rc != 0 && rc != 1) __builtin_trap();
    if (rc == 0 && std::fopen(out.c_str(), "r")) __builtin_trap();
    static PrintUtility *utility = [] {
        PrintHooks hooks;
        hooks.report = [](std::FILE *, const std::string &, const std::string &,
                          const MessageArgs &) {};
        hooks.queueExists = [](const std::string &) { return false; };
        return new PrintUtility(hooks);
    }();
    PrintForm form;
    if (utility->ReadFormHeader(x, form) == 1)
        for (const std::string *part : {&form.name, &form.format, &form.language}) {
            if (part->empty() || part->size() > 40) __builtin_trap();
            for (char c : *part)
                if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
                    __builtin_trap();
        }
    return 0;
}
