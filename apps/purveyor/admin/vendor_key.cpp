// The vendor list's key (vendor_key.h).
#include "apps/purveyor/admin/vendor_key.h"

#include "client/controls/screen_line.h"
#include "client/shared/key_parsers.h"

namespace purveyor {

// Turns a vendor list line or its key into a vendor code and name; FromLine prefers the line's
// key, read through Parse, and takes the visible columns itself only when that key is blank.
VendorKey VendorKey::Parse(const char *key) {
    ::VendorKey shared;
    ParseVendorKey(&shared, key);
    VendorKey out;
    out.code = shared.vendor_code;
    out.name = shared.vendor_name;
    return out;
}

namespace {

// The cut comes before the trim, so blanks that become last through cutting go too.
std::string trimmedCut(std::string s, size_t width) {
    if (s.size() > width) s.resize(width);
    size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

}  // namespace

VendorKey VendorKey::FromLine(const std::string &line) {
    const std::string key = ScreenLineKey(line.c_str());
    if (key.find_first_not_of(' ') != std::string::npos) return Parse(key.c_str());
    VendorKey out;
    out.code = trimmedCut(ScreenLineSegmentText(line.c_str(), 0), 20);
    out.name = trimmedCut(ScreenLineSegmentText(line.c_str(), 1), 150);
    return out;
}

}  // namespace purveyor
