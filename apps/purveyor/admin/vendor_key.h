// The vendor (or one of its sub-library records) that the vendor list hands to its form:
// code 20 | name 150 at the start of a list line's key. In Purveyor's namespace: the shared
// parser's result has the same name.
#pragma once

#include <string>

namespace purveyor {

struct VendorKey {
    std::string code;        // at most 20 characters
    std::string name;        // at most 150 characters
    std::string subLibrary;  // at most 5; empty: the vendor's main record
    /// The shared parser's reading; the sub-library always empty; a null key gives an empty key.
    static VendorKey Parse(const char *key);
    /// The vendor of a list line: its key, or for a line without one (Server's vendor list)
    /// its first two columns, code and name.
    static VendorKey FromLine(const std::string &line);
};

}  // namespace purveyor
