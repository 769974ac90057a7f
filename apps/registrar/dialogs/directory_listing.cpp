/*
 * Lists the record files of the document folder or, in mode 1, the library's central templates and
 * the local ones, and previews the selected file. OnInitDialog fills the list through AddFile,
 * which keeps paths_ in step with the list lines, so that the selected index leads the other
 * methods to the path. ShowPreview reads that file and decides which buttons may be used; the
 * button handlers test this again before they act. Edit and New hand back a bare file name through
 * fileName_, and a template is first copied into the document folder.
 */
#include "apps/registrar/dialogs/directory_listing.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "apps/registrar/dialogs/dialog_support.h"
#include "apps/registrar/record/record_document.h"
#include "apps/registrar/record/registrar_settings.h"
#include "client/controls/list_box.h"
#include "client/controls/screen_line.h"
#include "client/core/settings.h"
#include "client/frame/help.h"
#include "client/text/messages.h"

namespace fs = std::filesystem;
using namespace registrar_dialogs;

namespace {

EditedFileTest g_editedTest;
constexpr const char *kSeparatorLine = "001L0018100LI0CI0 ##  ";

std::string folderOf(bool templates) {
    RegistrarSettings *settings = CurrentRegistrarSettings();
    if (settings != nullptr) return templates ? settings->templateFolder : settings->documentFolder;
    return BuildDataProgramPath({templates ? "template" : "doc", ""});
}

std::string centralFolder(const std::string &library) {
    // An empty result makes filesOf return nothing, so a code that is empty or could lead to
    // another folder adds no central templates.
    if (library.empty() || library == "." || library == ".." ||
        library.find_first_of("/\\") != std::string::npos)
        return "";
    return BuildDataProgramPath({"libs", library, "tab", ""});
}

bool endsWithMrc(const std::string &name) {
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    for (char &c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".mrc";
}

// The regular files of a folder (never "." and ".."); none when it cannot be read.
std::vector<fs::path> filesOf(const std::string &folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    if (folder.empty()) return out;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) out.push_back(it->path());
    return out;
}

std::string lineText(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// Record lines hold their content from index 8 and a letter at index 6: "SYSID L 123" gives "123".
// A line with nothing there gives an empty text.
std::string afterColumn9(const std::string &line) { return line.size() > 8 ? line.substr(8) : ""; }

bool startsWith(const std::string &line, const char *prefix) { return line.rfind(prefix, 0) == 0; }

// The text after "$$<code>" up to the next "$$" or the end; empty without the subfield.
std::string subfieldText(const std::string &line, char code) {
    const char tag[4] = {'$', '$', code, '\0'};
    size_t at = line.find(tag);
    if (at == std::string::npos) return "";
    size_t end = line.find("$$", at + 3);
    // In "$$aABCD$$b20" the subfield a starts at 0 and the next "$$" is at 7, so 7 - 0 - 3 = 4
    // characters, "ABCD", are taken.
    return line.substr(at + 3, end == std::string::npos ? std::string::npos : end - at - 3);
}

std::string nameOf(const std::string &path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// Reads to the end of the stream, so a caller who wants the lines again must clear and rewind it.
// For library, number and format the last line with content wins; a line of 8 characters or fewer
// after trimming is ignored, so a bare "DB    L" does not set hasLibrary.
RecordFileHeader ReadRecordFileHeader(std::istream &in) {
    RecordFileHeader h;
    std::string raw;
    int highest = 0;
    while (std::getline(in, raw)) {
        std::string text = TrimRightBlanks(lineText(raw));
        if (text.size() <= 8) continue;
        if (startsWith(text, "DB   ")) {
            h.library = afterColumn9(text);
            h.hasLibrary = true;
        } else if (startsWith(text, "SYSID")) {
            h.number = afterColumn9(text);
            h.hasNumber = true;
        } else if (startsWith(text, "FMT  ")) {
            h.format = afterColumn9(text);
        } else if (startsWith(text, "CAT  ")) {
            size_t b = text.find("$$b");
            if (b == std::string::npos) continue;
            int level = std::atoi(text.substr(b + 3, 2).c_str());
            // The cataloguer with the highest level is kept, and of equal levels the later one:
            // levels 20, 30, 10, 30 end with the fourth line. A level that is no number counts as
            // 0.
            if (level < highest) continue;
            highest = level;
            h.cataloguer = subfieldText(text, 'a');
            if (text.find("$$c") != std::string::npos) h.cataloguer += " - " + subfieldText(text, 'c');
        }
    }
    return h;
}

void SetEditedFileTest(EditedFileTest test) { g_editedTest = std::move(test); }

bool IsFileBeingEdited(const std::string &path) {
    if (g_editedTest) return g_editedTest(path);
    static bool logged = false;
    // Without a test the answer is false for every file, and the notice is written only once per
    // run.
    if (!logged)
        std::fprintf(stderr, "DirectoryListing: no record editor lists its open files; every "
                             "file counts as not open\n");
    logged = true;
    return false;
}

DirectoryListing::DirectoryListing(UiWindow *parent, std::string *fileName, int mode,
                                   const std::string &library)
    : ABaseDialog(parent, "DirectoryListing", kTemplate), fileName_(fileName), mode_(mode) {
    library_ = library;
    if (library_.empty())
        if (RegistrarSettings *settings = CurrentRegistrarSettings())
            library_ = settings->currentLibrary;
    library_ = library_.substr(0, 5);
    Controls().AddControl(kFiles, std::make_unique<AListBox>(this, kFiles), BDLG_ALISTBOX);
    Controls().AddControl(kPreview, std::make_unique<AListBox>(this, kPreview), BDLG_ALISTBOX);
    for (int id : {kEdit, kNew, kDelete, int(IDCANCEL), kHelpButton})
        Controls().AddButton(id);
}

void DirectoryListing::ShowHelp() {
    ::ShowHelp(this, mode_ == 1 ? "TemplateListing" : "DirectoryListing");
}

void DirectoryListing::AddFile(AListBox &list, const std::string &path, const std::string &text) {
    // The place is found by comparing full paths: mode 1 sorts ascending, the other mode
    // descending. With c and a listed in the latter, b stops at the first smaller path, a, and
    // goes in at index 1. Equal paths are stepped over.
    size_t at = 0;
    if (mode_ == 1)
        while (at < paths_.size() && !(paths_[at] > path)) ++at;
    else
        while (at < paths_.size() && !(paths_[at] < path)) ++at;
    TabColLine line;
    line.EnsureColumnTable();
    line.AddField('L', text);
    line.SetKey(path);
    // paths_ grows only when the list took the line; otherwise later indexes would point to the
    // wrong file.
    if (list.InsertLine(line.BuildLine("CAT_DIR_DOC_LIST", Direction()), int(at)) >= 0)
        paths_.insert(paths_.begin() + long(at), path);
}

bool DirectoryListing::OnInitDialog() {
    Resizer &r = DialogResizer();
    for (int id : {kEdit, kNew, kDelete})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(IDCANCEL), kHelpButton})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kPreview, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    r.AddToResizer(this, kFiles, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    r.AddToResizer(this, 98, ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    if (!ABaseDialog::OnInitDialog())
        return false;
    std::string title;
    if (mode_ == 1) {
        // Hidden buttons fail Usable, so OnNew and OnDelete do nothing for templates even though
        // ShowPreview enables the buttons.
        for (int id : {kNew, kDelete})
            if (UiWindow *w = Item(id)) w->Show(false);
        if (UiWindow *edit = Item(kEdit))
            edit->SetText(ControlText(Name(), "Btn", "EditTemplate", ""));
        FormatArguments(WindowText(Name(), "TitleTemplate", "s s"), {library_, folderOf(true)},
                        &title);
    } else {
        FormatArguments(WindowText(Name(), "TitleDocument", "s"), {folderOf(false)}, &title);
    }
    if (!title.empty()) SetTitle(title);
    AListBox *list = GetAListBox(kFiles);
    if (list == nullptr) return true;
    TabColLine header;
    header.EnsureColumnTable();
    list->SetCaptionLine(header.BuildHeaderLine("CAT_DIR_DOC_LIST", Direction()));
    list->ClearLines();
    paths_.clear();
    if (mode_ == 1) {
        // The central tab folder is filtered by extension, whereas the local template folder is
        // listed whole.
        for (const fs::path &p : filesOf(centralFolder(library_))) {
            if (!endsWithMrc(p.filename().string())) continue;
            std::string text;
            FormatArguments(ControlText(Name(), "Static", "Central", "s s"),
                            {p.filename().string(), library_}, &text);
            AddFile(*list, p.string(), text);
        }
        for (const fs::path &p : filesOf(folderOf(true))) {
            std::string text;
            FormatArguments(ControlText(Name(), "Static", "Local", "s"), {p.filename().string()},
                            &text);
            AddFile(*list, p.string(), text);
        }
    } else {
        for (const fs::path &p : filesOf(folderOf(false)))
            AddFile(*list, p.string(), p.filename().string());
    }
    if (list->Count() > 0) list->SetSelection(0);
    ShowPreview();
    return true;
}

void DirectoryListing::AddErrorLine(AListBox &preview, const std::string &key, bool atTop) {
    TabColLine line;
    line.EnsureColumnTable();
    line.AddField(' ', ControlText(Name(), "Error", key, ""));
    std::string text = line.BuildLine("CAT_DIR_DOC_HEADER", Direction());
    if (atTop) preview.InsertLine(text, 0);
    else preview.AddLine(text);
}

void DirectoryListing::ShowPreview() {
    AListBox *list = GetAListBox(kFiles);
    AListBox *preview = GetAListBox(kPreview);
    if (list == nullptr || preview == nullptr) return;
    TabColLine line;
    line.EnsureColumnTable();
    preview->SetCaptionLine(line.BuildHeaderLine("CAT_DIR_DOC_BODY", Direction()));
    preview->ClearLines();
    bool empty = list->Count() == 0;
    // The buttons are first set by the line count alone; the cases below only switch some off
    // again, so a state left from the previous file does not stay.
    for (int id : {kEdit, kNew, kDelete})
        registrar_dialogs::Enable(Item(id), !empty);
    int index = list->Selection();
    if (empty || index < 0 || size_t(index) >= paths_.size()) return;
    const std::string &path = paths_[size_t(index)];
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        AddErrorLine(*preview, "CanNotOpen", false);
        for (int id : {kEdit, kNew, kDelete})
            registrar_dialogs::Enable(Item(id), false);
        return;
    }
    const RecordFileHeader header = ReadRecordFileHeader(in);
    // Without library and number the file can be neither edited nor copied, but Delete stays on so
    // that it can still be removed from here.
    if (!header.hasLibrary || !header.hasNumber) {
        AddErrorLine(*preview, "NotValid", false);
        registrar_dialogs::Enable(Item(kEdit), false);
        registrar_dialogs::Enable(Item(kNew), false);
        return;
    }
    char nine[16];
    std::snprintf(nine, sizeof nine, "%09ld", std::strtol(header.number.c_str(), nullptr, 10));
    const std::pair<const char *, std::string> rows[] = {
        {"Library - ", header.library}, {"System Number -", nine}, {"Format -", header.format},
        {"Cataloger -", header.cataloguer}};
    for (const auto &[label, value] : rows) {
        line.Clear();
        line.AddField('L', label);
        line.AddField('L', value);
        preview->AddLine(line.BuildLine("CAT_DIR_DOC_HEADER", Direction()));
    }
    preview->AddLine(kSeparatorLine);
    // Reading the header ran to the end and left the fail state set; seekg would do nothing until
    // clear has removed it.
    in.clear();
    in.seekg(0);
    std::string raw;
    while (std::getline(in, raw)) {
        std::string text = TrimRightBlanks(lineText(raw));
        // The kinds of line summed up above are skipped, and the length test keeps index 6 and
        // substr(8) below within the text.
        if (text.size() <= 8 || startsWith(text, "DB   ") || startsWith(text, "SYSID") ||
            startsWith(text, "CAT  ") || startsWith(text, "FMT  "))
            continue;
        line.Clear();
        line.AddField('L', text.substr(0, 5));
        line.AddField(text[6], text.substr(8));
        preview->AddLine(line.BuildLine("CAT_DIR_DOC_BODY", Direction()));
    }
    // Tested last, since the warning goes in above the finished preview and its button states must
    // not be overwritten. New stays on: copying leaves the open file as it is.
    if (IsFileBeingEdited(path)) {
        AddErrorLine(*preview, "AlreadyEdited", true);
        registrar_dialogs::Enable(Item(kEdit), false);
        registrar_dialogs::Enable(Item(kDelete), false);
    }
}

// Writes the selected file as a new record of library_ into the document folder. The out name is
// set only after the whole file is written; on false it is unchanged and both callers keep the
// dialog open.
bool DirectoryListing::CopyToNewLocalRecord() {
    AListBox *list = GetAListBox(kFiles);
    int index = list != nullptr ? list->Selection() : -1;
    if (index < 0 || size_t(index) >= paths_.size()) return false;
    const std::string source = paths_[size_t(index)];
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        ShowMessage(this, "CanNotOpenDocument", "s", {source});
        return false;
    }
    std::string name;
    if (!NewLocalName(name, this)) return false;
    const std::string target = folderOf(false) + name;
    // "x": never over a file that appeared since the name was taken.
    std::FILE *out = std::fopen(target.c_str(), "wbx");
    if (out == nullptr) {
        ShowMessage(this, "CanNotOpenDocument", "s", {target});
        return false;
    }
    // The copy gets its own DB and SYSID lines with number 0, so the source's are dropped below.
    // The blanks put L at index 6 and the value at index 8, where ReadRecordFileHeader expects it.
    std::fprintf(out, "DB    L %s\r\nSYSID L 0\r\n", library_.c_str());
    std::string raw;
    while (std::getline(in, raw)) {
        // Only the carriage return is cut here, so trailing blanks of the content are carried
        // over; CAT and FMT lines are copied too.
        std::string text = lineText(raw);
        if (text.size() <= 6 || startsWith(text, "DB   ") || startsWith(text, "SYSID")) continue;
        std::fprintf(out, "%s\r\n", text.c_str());
    }
    // Buffered text may fail to reach the disk as late as the flush or the close, so both results
    // count. fclose comes first in its expression so that it runs even after a failed flush.
    bool written = std::fflush(out) == 0;
    written = std::fclose(out) == 0 && written;
    if (!written) {
        std::error_code ec;
        fs::remove(target, ec);
        ShowMessage(this, "CanNotOpenDocument", "s", {target});
        return false;
    }
    if (fileName_ != nullptr) *fileName_ = name;
    return true;
}

void DirectoryListing::OnEdit() {
    // A double click on the list comes here even while Edit is off, so the button's state has to
    // be tested.
    if (!Usable(Item(kEdit))) return;
    AListBox *list = GetAListBox(kFiles);
    int index = list != nullptr ? list->Selection() : -1;
    if (index < 0 || size_t(index) >= paths_.size()) return;
    if (mode_ == 1) {
        // A failed copy stays here: the caller opens the out name after every OK.
        if (!CopyToNewLocalRecord()) return;
    } else if (fileName_ != nullptr) {
        *fileName_ = nameOf(paths_[size_t(index)]);
    }
    EndDialog(IDOK);
}

void DirectoryListing::OnNew() {
    if (!Usable(Item(kNew))) return;
    if (CopyToNewLocalRecord()) EndDialog(IDOK);
}

bool DirectoryListing::Deletable(const std::string &path) const {
    std::error_code ec;
    // Links and dot parts are resolved before the comparison, so only a file lying directly in one
    // of the two folders passes; one in a subfolder, or a link leading out of them, is refused.
    fs::path file = fs::weakly_canonical(path, ec);
    if (ec) return false;
    for (bool templates : {false, true}) {
        std::string folder = folderOf(templates);
        if (folder.empty()) continue;
        fs::path base = fs::weakly_canonical(folder, ec);
        if (ec) continue;
        // A folder ending in a separator has an empty last part; parent_path turns "/x/doc/" into
        // "/x/doc", which can then equal the file's parent.
        if (base.has_filename() == false) base = base.parent_path();
        if (file.parent_path() == base && fs::is_regular_file(file, ec)) return true;
    }
    return false;
}

void DirectoryListing::OnDelete() {
    if (!Usable(Item(kDelete))) return;
    AListBox *list = GetAListBox(kFiles);
    int index = list != nullptr ? list->Selection() : -1;
    if (index < 0 || size_t(index) >= paths_.size()) return;
    const std::string path = paths_[size_t(index)];
    if (ShowMessage(this, "DeleteDocument", "s", {path}) != 1) return;
    if (!Deletable(path)) {
        std::fprintf(stderr, "DirectoryListing: %s is not a file of the record or template "
                             "folder; not deleted\n", path.c_str());
        return;
    }
    std::error_code ec;
    // The read-only state is the owner's write bit; nothing else is widened.
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
    if (fs::remove(path, ec) && !ec) {
        // List line and path go together, so the indexes still match. The selection stays at the
        // same index or falls back to the new last line: deleting index 2 of 3 selects 1, deleting
        // the only line gives -1.
        list->DeleteLine(index);
        paths_.erase(paths_.begin() + index);
        int count = list->Count();
        list->SetSelection(count == 0 ? -1 : (index < count ? index : count - 1));
    }
    // Runs after a failed removal too, so the preview and buttons follow the file's present state.
    ShowPreview();
}

bool DirectoryListing::OnCommand(int id, int code) {
    if ((id == kEdit && code == UI_BN_CLICKED) || (id == kFiles && code == UI_LBN_DBLCLK)) {
        OnEdit();
        return true;
    }
    if (id == kNew && code == UI_BN_CLICKED) {
        OnNew();
        return true;
    }
    if (id == kDelete && code == UI_BN_CLICKED) {
        OnDelete();
        return true;
    }
    if (id == kFiles && code == UI_LBN_SELCHANGE) {
        ShowPreview();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}
