// The record editor's LOCATE and OBJECT commands. LOCATE looks the record up in the bases of
// the library's locate definition file and opens each record chosen there in an editor of its
// own, or appends the one found record's fields to this record and runs Server's fix routine
// "LOCAT" on the result. OBJECT runs the digital object dialog of the record and refreshes the
// trees when the stored object changed.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/registrar/editor/editor_panes.h"
#include "apps/registrar/editor/locate_list.h"
#include "apps/registrar/editor/object_browse.h"
#include "apps/registrar/editor/record_editor.h"
#include "apps/registrar/editor/scan_list.h"
#include "apps/registrar/record/record_document.h"
#include "client/core/settings.h"
#include "client/requests/cataloguing/catalogue_records.h"
#include "client/shared/record_display.h"
#include "client/text/messages.h"
#include "client/ui/dialog.h"
#include "server/codecs/message_parts.h"

namespace {

LocateListRunner &Runner() {
    static LocateListRunner runner;
    return runner;
}

// A library code as a folder name: only letters, digits, "-" and "_" (blanks around it cut);
// empty for anything else, so that no record's code reaches outside the libs folder.
std::string LibraryFolderName(const std::string &code) {
    const size_t first = code.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    const std::string name = code.substr(first, code.find_last_not_of(' ') - first + 1);
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return "";
    return name;
}

// The locate definition file of the library (libs/<library>/locate.dat of the program's data
// folder); empty when it does not exist, so the dialog takes its default.
std::string LocateFileOf(const std::string &library) {
    const std::string folder = LibraryFolderName(library);
    if (folder.empty()) return "";
    const std::string path = BuildDataProgramPath({"libs", folder, "locate.dat"});
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) ? path : "";
}

// The Z00 part's text is released with the part.
struct PackedRecord {
    PackedRecord() { Z00_Ini(&part, FlatRecordBuffer::kData + 1); }
    ~PackedRecord() { MEM_DataFree(&part.doc_data); }
    PackedRecord(const PackedRecord &) = delete;
    PackedRecord &operator=(const PackedRecord &) = delete;
    Z00Record part{};
};

} // namespace

void SetLocateListRunner(LocateListRunner runner) { Runner() = std::move(runner); }

int RecordEditor::OnLocateObjectCommand(int id) {
    if (id == kLocate) LocateRecord();
    else if (id == kObject) BrowseObject();
    else return 0;
    return 1;
}

void RecordEditor::LocateRecord() {
    if (!document || !Allowed(37)) return;
    RecordDocument &doc = *document;
    auto flat = std::make_unique<FlatRecordBuffer>();
    int32_t position = 0;
    if (!doc.PackRecordForRequest(*flat, position, 0)) return;
    PackedRecord packed;
    FlatToRecord(*flat, packed.part);
    const std::string locateFile = LocateFileOf(doc.libraryCode);

    std::string located;
    int32_t chosen[kShowDocMaxChosen] = {};
    int32_t count = 0;
    const int answer = Runner() ? Runner()(this, doc.libraryCode, &located, 0, &packed.part, locateFile,
                                           chosen, &count, true)
                                : RunLocateList(this, doc.libraryCode, &located, 0, &packed.part,
                                                locateFile, chosen, &count, true);
    if (answer != IDOK || count < 1) return;
    count = std::min<int32_t>(count, kShowDocMaxChosen);

    bool merge = false;
    if (count == 1) {
        char setting[8] = {};
        ReadProgramSetting("Locate", "MergeRecord", "N", setting, int(sizeof setting), 1, false);
        const char decision = char(std::toupper(static_cast<unsigned char>(setting[0])));
        if (decision == 'Q') merge = ShowMessage(this, "LocateMergeRecord", "") == 1;
        else merge = decision != 'N';
    }
    if (!merge) {
        for (int32_t i = 0; i < count; ++i) OpenRecordInFrame(this, located, chosen[i], 4);
        return;
    }

    RecordDocument found(this);
    if (!found.OpenFromServer(located, chosen[0])) return;
    doc.PushUndoSnapshot();
    for (int i = 0; i < found.LineCount(); ++i) doc.InsertLine(found.Line(i), doc.LineCount());
    if (doc.RunFix("LOCAT") && sidePanel) sidePanel->Notify('M', document, 0);
    if (doc.cursorLine >= doc.LineCount()) doc.cursorLine = std::max(0, doc.LineCount() - 1);
    CollapseSelectionAtCaret();
    RefreshAll();
    doc.WriteLocal();
    SetSaved(0);
}

void RecordEditor::BrowseObject() {
    if (!document) return;
    std::string library;
    int32_t number = 0;
    document->GetKey(library, number);
    if (RunObjectBrowse(this, number, library) != IDOK) return;
    // The tree of the main tab's current page, then the navigation tree: the record tree's
    // refresh of the selected record rebuilds it.
    RefreshMainTabPage();
    if (auto *stack = dynamic_cast<EditorPaneStack *>(paneManager))
        if (OpenRecordTree *tree = stack->Tree()) tree->SelectRecord(document);
}
