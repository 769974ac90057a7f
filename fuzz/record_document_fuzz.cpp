// Arbitrary bytes as each input the record document parses (the first byte picks which): a
// local record file, a packed record of a reply, a field expansion table. Every load keeps to
// the document's limits and invariants, and what loads packs again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "apps/registrar/record/field_expansion.h"
#include "apps/registrar/record/record_document.h"
#include "client/ui/backend.h"
#include "client/ui/ui.h"

namespace {

/// The files' folder, removed when the process ends.
struct ScratchFolder {
    std::string path;
    ScratchFolder() {
        char name[] = "/tmp/kv-record-XXXXXX";
        if (const char *made = mkdtemp(name)) path = std::string(made) + "/";
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

std::string Folder() {
    static ScratchFolder folder;
    return folder.path;
}

void CheckInvariants(const RecordDocument &doc) {
    if (doc.LineCount() > RecordDocument::kMaxLines || doc.CatCount() > RecordDocument::kMaxCatLines ||
        doc.libraryCode.size() > RecordDocument::kLibraryChars || doc.formatCode.size() > 2)
        __builtin_trap();
    for (int i = 0; i < doc.LineCount(); ++i) {
        const std::u16string &l = doc.Line(i);
        if (l.size() < 8 || l.size() > size_t(RecordDocument::kLineUnits)) __builtin_trap();
        if (i > 0 && l.compare(1, 3, u"LDR") == 0) __builtin_trap();
        if (l.compare(1, 5, u"FMT  ") == 0 || l.compare(1, 5, u"DB   ") == 0 ||
            l.compare(1, 5, u"SYSID") == 0)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The title of a stored record read from a file is never asked of a server here.
    static const int offline = setenv("OffLine", "Y", 1);
    (void)offline;
    static UiApp app{std::make_unique<HeadlessBackend>()};
    static auto flat = std::make_unique<FlatRecordBuffer>();
    if (size == 0 || Folder().empty()) return 0;
    const std::string folder = Folder();
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    const size_t length = size - 1;
    RecordDocument doc;
    switch (data[0] % 3) {
    case 0: {
        {
            std::ofstream out(folder + "fuzz.mrc", std::ios::binary);
            out.write(bytes, std::streamsize(length));
        }
        if (doc.ReadLocalRecordFile(folder + "fuzz.mrc", "fuzz.mrc") == 1) CheckInvariants(doc);
        break;
    }
    case 1: {
        std::memset(flat->doc_data, 0, sizeof flat->doc_data);
        flat->doc_number = 1;
        size_t n = std::min(length, sizeof flat->doc_data);
        std::memcpy(flat->doc_data, bytes, n);
        flat->doc_nr_lines = int32_t(n / 8 + 1);
        flat->doc_dlen = int32_t(n);
        if (doc.UnpackRecordReply(*flat) == 1) CheckInvariants(doc);
        break;
    }
    default: {
        {
            std::ofstream out(folder + "marc_exp.dat", std::ios::binary);
            out.write(bytes, std::streamsize(length));
        }
        FieldExpansionTable table;
        table.Load(folder + "marc_exp.dat");
        if (table.Count() > FieldExpansionTable::kEntries) __builtin_trap();
        doc.InsertLine(u"L650 0a ", 0);
        doc.formatCode = "BK";
        doc.cursorLine = 0;
        table.ExpandField(doc, 0);
        break;
    }
    }
    int32_t position = 0;
    doc.PackRecordForRequest(*flat, position, 0);
    if (flat->doc_dlen > RecordDocument::kMaxRecordBytes) __builtin_trap();
    return 0;
}
