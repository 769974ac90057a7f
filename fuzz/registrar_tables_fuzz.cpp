// One file of a library's tab folder of arbitrary bytes (the first byte picks which): every
// table keeps to its capacity and widths, and a damaged permission file never allows a tag.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "apps/registrar/record/library_tables.h"

namespace {

// The first input byte indexes this list, so adding or reordering names changes which file an
// existing input exercises. The ending of the two .ENG names matches the "ENG" passed to Load.
const char *const kFiles[] = {
    "codes.ENG",    "scancode.dat",       "fix_doc.ENG",    "tag_text.dat", "tagonnew.dat",
    "marctype.dat", "remote_catalog.dat", "permission.dat", "doc_type.dat", "blankchar.dat"};

// Makes the scratch folder on the first call and returns the same path afterwards, with a slash so
// that file names can be appended directly. It stays empty if mkdtemp fails, and inputs are then
// skipped.
std::string Folder() {
    static std::string folder = [] {
        char name[] = "/tmp/kv-tables-XXXXXX";
        const char *made = mkdtemp(name);
        return made ? std::string(made) + "/" : std::string();
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0 || Folder().empty()) return 0;
    const std::string folder = Folder();
    // With ten names, 0x03 picks permission.dat and 0x80 (128) picks doc_type.dat; the top bit
    // also sets the layout below, and each file can be reached with both.
    const size_t pick = data[0] % (sizeof kFiles / sizeof kFiles[0]);
    // The folder outlives a single input, so files left by earlier ones must go or the result
    // would depend on them.
    for (const char *f : kFiles)
        unlink((folder + f).c_str());
    {
        // The inner block closes the stream, so the bytes are flushed before Load reads them.
        std::ofstream out(folder + kFiles[pick], std::ios::binary);
        out.write(reinterpret_cast<const char *>(data + 1), std::streamsize(size - 1));
    }
    // Alternate the two scan code layouts.
    LibraryTables tables((data[0] & 0x80) ? "L-BIB" : "BIB01");
    tables.Load(folder, "ENG", "CATA");
    if (tables.codes.size() > LibraryTables::kCodes ||
        tables.scanRows.size() > LibraryTables::kScanRows ||
        tables.fixRoutines.size() > LibraryTables::kFixRoutines ||
        tables.suggestedTexts.size() > LibraryTables::kSuggestedTexts ||
        tables.newRecordLines.size() > LibraryTables::kNewRecordLines ||
        tables.remoteCatalogs.size() > LibraryTables::kRemoteCatalogs ||
        tables.permissions.size() > LibraryTables::kPermissions || tables.documentType.size() > 3)
        __builtin_trap();
    // A tag must be exactly five characters, while alias and description only have upper limits.
    for (const CodesEntry &e : tables.codes)
        if (e.tag.size() != 5 || e.alias.size() > 15 || e.description.size() > 100)
            __builtin_trap();
    for (const ScanRow &r : tables.scanRows)
        for (const std::string &c : r.columns)
            if (c.size() > 6 || r.subfields.size() > 20) __builtin_trap();
    for (const std::string &l : tables.newRecordLines)
        if (l.size() > 29) __builtin_trap();
    // Rows kept from a file reported as unreadable would trap here, even if they were well formed.
    if (tables.permissionSource == PermissionSource::Unreadable && !tables.permissions.empty())
        __builtin_trap();
    return 0;
}
