/*
 * Sends a file to the library server for conversion, brings the result back into a local output
 * folder and lets the user browse its records and open some for editing. Converted files are plain
 * text in which a line beginning "###" starts a record. RecordConvert keeps three levels in step:
 * choosing an output file refills the record list, and choosing a record refills the
 * RecordConvertExpand pane. The parsing functions reread the file on each call, so the path and a
 * record's place in the file are what link the lists to the data.
 */
#include "apps/registrar/editor/record_convert.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <strings.h>

#include "apps/registrar/record/registrar_settings.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/request_fields.h"
#include "client/controls/screen_line.h"
#include "client/core/date_format.h"
#include "client/core/files.h"
#include "client/core/settings.h"
#include "client/frame/server_wait.h"
#include "client/requests/cataloguing/catalogue_requests.h"
#include "client/requests/cataloguing/common_requests.h"
#include "client/requests/file_transfer.h"
#include "client/requests/request_base.h"
#include "client/text/messages.h"
#include "client/transport/library_directory.h"
#include "client/ui/message_box.h"

namespace {

// Upper bound of the numbered settings that ReadConvertProcedures reads, Convert1 to Convert20.
constexpr int kProcedures = 20;
constexpr size_t kProcedureLine = 200;
constexpr size_t kFileLine = 1999;

// A function-local static is built on first use, so the opener can be set before this file's own
// globals would have been initialised.
ConvertedRecordOpener &Opener() {
    static ConvertedRecordOpener opener;
    return opener;
}

// A line of a converted file: at most 1999 characters, line end and trailing blanks cut.
bool ReadLine(std::ifstream &in, std::string &line) {
    if (!std::getline(in, line)) return false;
    // The rest of an overlong line is dropped, since getline has already consumed it; it does not
    // come back as a further line. Cutting before trimming also removes blanks that end up at the
    // cut.
    if (line.size() > kFileLine) line.resize(kFileLine);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return true;
}

// Comparing from position 0 accepts a line shorter than three characters, even an empty one, and
// simply finds it unequal.
bool StartsRecord(const std::string &line) { return line.compare(0, 3, "###") == 0; }

bool IsControl(const std::string &line) {
    for (const char *tag : {"DB   ", "SYSID", "CAT  ", "FMT  "})
        if (line.compare(0, 5, tag) == 0) return true;
    return false;
}

// Columns 0 to 4 hold the tag, column 6 the script code and the data starts at column 8, which is
// the layout NormaliseConvertedFile writes. A line of eight characters or fewer has no data and
// gives an empty string.
std::string Data(const std::string &line) { return line.size() > 8 ? line.substr(8) : std::string(); }

// The value of subfield code in a field's data ("$$" and the code; up to the next "$$").
bool Subfield(const std::string &data, char code, std::string *value) {
    // In "$$aLIB1$$b20", looking for b, the mark at 0 is followed by a, so the search resumes at 2
    // and finds the mark at 7; the value runs from 10 to the end, "20". When the code is absent,
    // value is left untouched.
    for (size_t at = data.find("$$"); at != std::string::npos; at = data.find("$$", at + 2)) {
        // The length test keeps a "$$" at the very end of the data from being read past.
        if (at + 2 < data.size() && data[at + 2] == code) {
            const size_t end = data.find("$$", at + 3);
            *value = data.substr(at + 3, end == std::string::npos ? std::string::npos : end - at - 3);
            return true;
        }
    }
    return false;
}

// Both separators count, so "C:\in\books.txt" and "/in/books.txt" each give "books.txt".
std::string BaseName(const std::string &path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// [ConvertFile] key, or the folder of the program's data folder (made when missing).
std::string ConvertFolder(const char *key, const char *fallback) {
    char value[256] = "";
    ReadProgramSetting("ConvertFile", key, "", value, sizeof value, 1, false);
    // An empty setting is treated like an absent one. Trailing slashes are cut because users of
    // the folder append "/" and a name themselves; a lone "/" stays as it is.
    std::string folder = value;
    if (folder.empty()) folder = BuildDataProgramPath({fallback, ""});
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

void NotThere(const char *what) { std::fprintf(stderr, "registrar: %s is not there\n", what); }

} // namespace

// ---- The files ----

bool ParseConvertProcedure(const std::string &raw, ConvertProcedure *out) {
    // The expected form is one character, a comma, the name, a comma and the spec.
    // "R,Books,REMOTE,proc1" gives the name "Books" and the spec "REMOTE,proc1": later commas stay
    // in the spec for SplitConvertSpec. The first character is not examined. An empty name or spec
    // is refused, and out may be null when just the check is wanted.
    const std::string line = raw.substr(0, kProcedureLine);
    if (line.size() < 2 || line[1] != ',') return false;
    const size_t comma = line.find(',', 2);
    if (comma == std::string::npos) return false;
    ConvertProcedure p{line.substr(2, comma - 2), line.substr(comma + 1)};
    if (p.name.empty() || p.spec.empty()) return false;
    if (out) *out = p;
    return true;
}

std::vector<ConvertProcedure> ReadConvertProcedures() {
    std::vector<ConvertProcedure> out;
    for (int i = 1; i <= kProcedures; ++i) {
        char key[16], value[kProcedureLine + 1] = "";
        std::snprintf(key, sizeof key, "Convert%d", i);
        // The first absent or malformed entry ends the list, so the numbering must have no gaps:
        // without Convert3, Convert4 is not read.
        if (ReadProgramSetting("ConvertFile", key, "", value, sizeof value, 1, false) ==
            SettingsLevel::Default)
            break;
        ConvertProcedure p;
        if (!ParseConvertProcedure(value, &p)) break;
        out.push_back(p);
    }
    return out;
}

// Commas and blanks separate alike and runs of them count as one, so "REMOTE,proc1" and "REMOTE
// proc1" both give "REMOTE" and "proc1". Words after the second are ignored, missing ones come
// back empty, and either output pointer may be null.
void SplitConvertSpec(const std::string &spec, std::string *kind, std::string *procedure) {
    std::string text = spec;
    std::replace(text.begin(), text.end(), ',', ' ');
    std::vector<std::string> words;
    size_t at = 0;
    // After a last word with nothing behind it, at is npos; the next search from there finds
    // nothing and ends the loop.
    while (words.size() < 2 && (at = text.find_first_not_of(" \t", at)) != std::string::npos) {
        const size_t end = text.find_first_of(" \t", at);
        words.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end;
    }
    if (kind) *kind = words.size() > 0 ? words[0] : "";
    if (procedure) *procedure = words.size() > 1 ? words[1] : "";
}

// Returns the path of a new, empty file that the caller then owns and must remove if it cannot
// fill it. The name is the input's base name, a dot and fourteen digits of local time, followed by
// "-1" to "-999" when that is taken. An empty result means that no file was created.
std::string ReserveConvertOutput(const std::string &folder, const std::string &input, std::time_t when) {
    const std::string name = BaseName(input);
    if (name.empty() || name == "." || name == "..") return "";
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
    const std::string base = folder + "/" + name + "." + stamp;
    for (int n = 0; n < 1000; ++n) {
        const std::string path = n == 0 ? base : base + "-" + std::to_string(n);
        // O_EXCL makes the existence check and the creation one step, so a file already there is
        // not overwritten even when two conversions fall in the same second. Mode 0600 limits
        // access to the user.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Just a taken name is worth another suffix; an error such as a missing folder would recur
        // with each one.
        if (errno != EEXIST) return "";
    }
    return "";
}

// Titles come in file order, so entry i of the result is record i + 1 for ReadConvertedRecord and
// position i for ReadConvertedRecordLines. An unreadable file gives an empty list.
std::vector<std::string> ConvertedRecordTitles(const std::string &path) {
    std::vector<std::string> out;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (in && ReadLine(in, line))
        if (StartsRecord(line)) out.push_back(line.substr(3));
    return out;
}

// Numbers count from 1. A number below 1, a number past the last record or an unreadable file
// gives a record with hasLibrary and hasNumber unset, which ShowRecord takes as nothing to show.
ConvertedRecord ReadConvertedRecord(const std::string &path, int number) {
    ConvertedRecord r;
    if (number < 1) return r;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    int count = 0, level = -1;
    while (in && ReadLine(in, line)) {
        if (StartsRecord(line)) {
            // The header after the wanted record ends the reading, so the rest of a long file is
            // not scanned.
            if (++count > number) break;
            continue;
        }
        // Lines ahead of the first "###" are skipped too, because count is still 0 there and
        // number is at least 1.
        if (count != number || line.empty()) continue;
        if (line.compare(0, 5, "DB   ") == 0) {
            r.hasLibrary = true;
            r.library = Data(line);
        } else if (line.compare(0, 5, "SYSID") == 0) {
            r.hasNumber = true;
            char digits[16];
            // Pads to nine digits: "123" becomes "000000123", and data that does not start with a
            // number becomes "000000000".
            std::snprintf(digits, sizeof digits, "%09ld", std::atol(Data(line).c_str()));
            r.number = digits;
        } else if (line.compare(0, 5, "FMT  ") == 0) {
            r.format = Data(line);
        } else if (line.compare(0, 5, "CAT  ") == 0) {
            std::string b, a, c;
            // A CAT line without subfield b has no level to compare and is passed over.
            if (!Subfield(Data(line), 'b', &b)) continue;
            const int value = std::atoi(b.c_str());
            // With levels 10, 30, 30 and 20 in file order, the third line supplies the cataloguer:
            // 20 is below 30, but an equal level replaces the earlier one.
            if (value < level) continue;  // a later line of the same level wins
            level = value;
            Subfield(Data(line), 'a', &a);
            r.cataloguer = a;
            if (Subfield(Data(line), 'c', &c)) r.cataloguer += " - " + c;
        } else {
            ConvertedRecord::Field f;
            f.tag = line.substr(0, 5);
            // Lines too short to reach column 6 have no script code and fall back to 'L'.
            f.script = line.size() > 6 ? line[6] : 'L';
            f.data = Data(line);
            r.fields.push_back(f);
        }
    }
    return r;
}

// Positions count from 0, unlike the numbers of ReadConvertedRecord, and must be ascending without
// duplicates: the file is read once, forwards, and a position already passed would block those
// after it. The "###" header itself is not part of the returned lines. Positions beyond the last
// record add nothing, so the result can be shorter than the request.
std::vector<std::vector<std::string>> ReadConvertedRecordLines(const std::string &path,
                                                               const std::vector<int> &positions) {
    std::vector<std::vector<std::string>> out;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    int position = -1;
    size_t next = 0;
    std::vector<std::string> *current = nullptr;
    while (next <= positions.size() && in && ReadLine(in, line)) {
        if (StartsRecord(line)) {
            ++position;
            current = nullptr;
            if (next < positions.size() && positions[next] == position) {
                out.emplace_back();
                current = &out.back();
                ++next;
            } else if (next == positions.size()) {
                // This header follows the last wanted record, whose lines are now complete. With
                // no positions at all the first header ends the loop.
                break;
            }
            continue;
        }
        if (current) current->push_back(line);
    }
    return out;
}

// Splits lines in which several fields are packed, each as a four-digit length, a five-character
// tag, a script character and data. "0010245  LABCD###Next" holds one field of 10 characters and
// becomes the two lines "245   L ABCD" and "###Next". Returns 1 once the file is rewritten and 0
// when it could not be read or replaced.
int NormaliseConvertedFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    std::string out, line;
    auto emit = [&out](const std::string &l) { out += l + "\n"; };
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        while (true) {
            size_t pos = 0;
            std::vector<std::string> fields;
            while (pos + 4 <= line.size() && std::isdigit((unsigned char)line[pos]) &&
                   std::isdigit((unsigned char)line[pos + 1]) && std::isdigit((unsigned char)line[pos + 2]) &&
                   std::isdigit((unsigned char)line[pos + 3])) {
                const size_t n = size_t(std::atoi(line.substr(pos, 4).c_str()));
                // Tag and script character take six characters, so a smaller length cannot be a
                // field; a length running past the line's end is refused as well.
                if (n < 6 || pos + 4 + n > line.size()) break;
                const std::string f = line.substr(pos + 4, n);
                fields.push_back(f.substr(0, 5) + " " + f[5] + " " + f.substr(6));
                pos += 4 + n;
            }
            const std::string rest = line.substr(pos);
            // Splitting is all or nothing. If anything but a record header remains after the
            // fields, the digits were not reliable lengths and the whole line is kept unchanged.
            if (fields.empty() || (!rest.empty() && !StartsRecord(rest))) {
                emit(line);
                break;
            }
            for (const std::string &f : fields) emit(f);
            if (rest.empty()) break;
            emit(rest.substr(0, rest.find('\n')));
            break;
        }
    }
    in.close();
    // The new text goes to a second file that replaces the first by rename, so a failed write
    // leaves the original contents in place.
    const std::string fresh = path + ".new";
    std::ofstream o(fresh, std::ios::binary | std::ios::trunc);
    o << out;
    o.close();
    // The stream is tested after close, which flushes it, so a write error that shows up late
    // still prevents the rename.
    if (!o || std::rename(fresh.c_str(), path.c_str()) != 0) {
        ::unlink(fresh.c_str());
        return 0;
    }
    return 1;
}

// An empty opener is accepted; EditFile then writes a note to stderr instead of opening the
// record.
void SetConvertedRecordOpener(ConvertedRecordOpener opener) { Opener() = std::move(opener); }

// ---- RecordConvertExpand ----

RecordConvertExpand::RecordConvertExpand() : ABaseFormView("RecordConvertExpand", kTemplate) {
    AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
}

void RecordConvertExpand::OnInitialUpdate() { ABaseFormView::OnInitialUpdate(); }

void RecordConvertExpand::OnFormInitialized() {
    for (int id : {kTabs, kList})
        FormResizer().AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
}

void RecordConvertExpand::ShowRecord(const std::string &path, int number) {
    AListBox *list = GetAListBox(kList);
    if (!list) return;
    // Clearing comes before the checks, so a call with an empty path and 0 blanks the pane.
    list->ClearLines();
    if (path.empty() || number < 1) return;
    const ConvertedRecord r = ReadConvertedRecord(path, number);
    // A record without its library or system number is no record of a converted file.
    if (!r.hasLibrary || !r.hasNumber) return;
    TabColLine line;
    line.EnsureColumnTable();
    {
        const std::pair<const char *, const std::string *> header[] = {
            {"Library - ", &r.library}, {"System Number - ", &r.number},
            {"Format - ", &r.format}, {"Cataloger - ", &r.cataloguer}};
        // The four header lines appear even when the format or cataloguer is empty.
        for (const auto &h : header) {
            line.Clear();
            line.AddField('L', h.first);
            line.AddField('L', *h.second);
            list->AddLine(line.BuildLine("CAT_DIR_DOC_HEADER", 'L'));
        }
        list->AddLine(kSeparatorLine);
    }
    for (const ConvertedRecord::Field &f : r.fields) {
        line.Clear();
        line.AddField('L', f.tag);
        // The data carries the field's own script code, while the tag is added as 'L'.
        line.AddField(f.script, f.data);
        list->AddLine(line.BuildLine("CAT_DIR_DOC_BODY", 'L'));
    }
}

// ---- RecordConvert ----

RecordConvert::RecordConvert() : ABaseFormView("RecordConvert", kTemplate) {
    AddControl(kOutputList, std::make_unique<AListBox>(this, kOutputList), BDLG_ALISTBOX);
    AddControl(kRecordList, std::make_unique<AListBox>(this, kRecordList), BDLG_ALISTBOX);
}

void RecordConvert::SetExpandPane(RecordConvertExpand *expand) {
    expand_ = expand;
    // Fills the pane at once from whatever is selected; a null pane is accepted and is skipped by
    // UpdateExpand.
    UpdateExpand();
}

void RecordConvert::OnInitialUpdate() {
    ABaseFormView::OnInitialUpdate();
    // Both folders must be set before RefreshOutputList below, which lists outputFolder_.
    inputFolder_ = ConvertFolder("DefaultInputDir", "ConvertIn");
    outputFolder_ = ConvertFolder("DefaultOutputDir", "ConvertOut");
    if (UiWindow *w = Item(kInput)) w->SetTextLimit(255);
    if (UiWindow *combo = Item(kProcedures)) {
        combo->ClearItems();
        specs_.clear();
        for (const ConvertProcedure &p : ReadConvertProcedures()) {
            // The combo and specs_ are filled side by side because Convert uses the combo's
            // selection as an index into specs_; the two orders must stay equal.
            combo->AddItem(p.name);
            specs_.push_back(p.spec);
        }
        if (!specs_.empty()) combo->SetSelection(0);
    }
    UpdateConvertButton();
    RefreshOutputList();
}

void RecordConvert::OnFormInitialized() {
    Resizer &r = FormResizer();
    r.AddToResizer(this, kTabs, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {kInputGroup, kInputLabel, kProcLabel, kInput, kBrowse, kProcedures, kConvert})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_TOP);
    for (int id : {kOutputGroup, kOutputList}) r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {kRemoveFile, kEditFile}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    r.AddToResizer(this, kRecordList, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
}

// OnCommand asks this before acting, so a click code that arrives for a disabled or hidden button
// does nothing.
bool RecordConvert::Usable(int id) const {
    UiWindow *w = Item(id);
    return w && w->Enabled() && w->Visible();
}

void RecordConvert::UpdateConvertButton() {
    UiWindow *input = Item(kInput);
    if (UiWindow *convert = Item(kConvert)) convert->Enable(input && !input->Text().empty());
}

bool RecordConvert::OnCommand(int id, int code) {
    if (id == kInput && code == UI_EN_CHANGE) {
        UpdateConvertButton();
        return true;
    }
    if (id == kProcedures && code == UI_CBN_SELCHANGE) {
        UpdateConvertButton();
        return true;
    }
    if (id == kOutputList && code == UI_LBN_SELCHANGE) {
        RefreshRecordList();
        return true;
    }
    if (id == kRecordList && code == UI_LBN_SELCHANGE) {
        UpdateExpand();
        return true;
    }
    if (code != UI_BN_CLICKED) return ABaseFormView::OnCommand(id, code);
    switch (id) {
    case kBrowse: ChooseInputFile(); return true;
    case kConvert: if (Usable(kConvert)) Convert(); return true;
    case kEditFile: if (Usable(kEditFile)) EditFile(); return true;
    case kRemoveFile: if (Usable(kRemoveFile)) RemoveFile(); return true;
    default: return ABaseFormView::OnCommand(id, code);
    }
}

int64_t RecordConvert::OnMessage(const UiEvent &event) {
    // The Delete key in the output list.
    if (event.message == kDeleteKeyMessage && event.wparam == kOutputList && event.lparam == 46) {
        // RemoveFile checks the selection itself, so the key does nothing in a list with no line
        // selected.
        RemoveFile();
        return 1;
    }
    return ABaseFormView::OnMessage(event);
}

void RecordConvert::ChooseInputFile() {
    std::string path = inputFolder_ + "/";
    if (!ChooseFile(this, "Open an Input File", "All Files (*.*)|*.*|", false, &path) || path.empty()) return;
    if (UiWindow *w = Item(kInput)) w->SetText(path.substr(0, 255));
    UpdateConvertButton();
}

// Works in four server steps: obtain a file name on the server, upload the input under it, run the
// procedure on it, and download the result. Each step has its own wait scope and a failure ends
// the conversion there.
void RecordConvert::Convert() {
    UiWindow *combo = Item(kProcedures);
    const int chosen = combo ? combo->Selection() : -1;
    const std::string spec = chosen >= 0 && size_t(chosen) < specs_.size() ? specs_[size_t(chosen)] : "";
    UiWindow *input = Item(kInput);
    const std::string inputPath = input ? input->Text().substr(0, 256) : "";
    std::string kind, procedure;
    SplitConvertSpec(spec, &kind, &procedure);
    // Without a chosen procedure the spec and the kind are empty, so that case also ends here with
    // the message. The comparison ignores case.
    if (::strcasecmp(kind.c_str(), "REMOTE") != 0) {
        ShowMessage(this, "CatConvLocalType", "");
        return;
    }
    RegistrarSettings *settings = CurrentRegistrarSettings();
    const std::string library = settings ? settings->currentLibrary : "";
    std::string address;
    if (LibraryDirectory *directory = RequestDirectory()) directory->GetServerAddress(library, address);

    auto failed = [this](const RequestResult &out) {
        // The wait is ended before the result is shown, since the wait scope of the failed step is
        // still open at this point.
        EndServerWait();
        LastRequestResult = out;
        ShowRequestResult(this, out);
    };
    RequestResult out;
    RequestC0173 &name = *RequestC0173::Instance();
    ServerWaitScope wait;
    name.Send(out, library, BaseName(inputPath));
    if (out.error_code != 0) return failed(out);
    wait.End();
    // Upload and download both use this name, so the result is fetched from the path that received
    // the input.
    const std::string serverFile = name.FileName();
    ServerWaitScope wait2;
    TransferFile(out, address, inputPath, serverFile, true, false, SilentFileTransfer::kPut);
    if (out.error_code != 0) return failed(out);
    wait2.End();
    // Server takes the bare name in its temporary folder.
    ServerWaitScope wait3;
    RequestC0213::Instance()->Send(out, library, procedure, name.BaseName());
    if (out.error_code != 0) return failed(out);
    wait3.End();
    // Must come before the reservation, which creates a file but not the folder it belongs in.
    CreateFolderPath(outputFolder_.c_str());
    const std::string output = ReserveConvertOutput(outputFolder_, inputPath, std::time(nullptr));
    if (output.empty()) {
        ShowMessage(this, "CanNotOpenDocument", "s", {outputFolder_});
        return;
    }
    ServerWaitScope wait4;
    TransferFile(out, address, output, serverFile, false, true, SilentFileTransfer::kGet);
    // The reserved file already exists, so it is removed on failure; otherwise an empty or partial
    // result would turn up in the output list.
    if (out.error_code != 0) {
        ::unlink(output.c_str());
        return failed(out);
    }
    wait4.End();
    // Must run before the refresh, which reads the record titles: a header still packed behind
    // fields does not start a line and its record would not be listed.
    NormaliseConvertedFile(output);
    RefreshOutputList();
}

void RecordConvert::RefreshOutputList() {
    AListBox *list = GetAListBox(kOutputList);
    if (!list) return;
    list->ClearLines();
    std::vector<std::pair<std::string, std::string>> rows; // (data, line) newest first
    // A folder that cannot be opened leaves the list empty, and the steps after the loop still
    // disable the remove button and clear the record list.
    if (DIR *dir = ::opendir(outputFolder_.c_str())) {
        TabColLine line;
        line.EnsureColumnTable();
        while (dirent *e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            const std::string path = outputFolder_ + "/" + name;
            struct stat st {};
            if (::stat(path.c_str(), &st) != 0) continue;
            std::tm local{};
            localtime_r(&st.st_mtime, &local);
            // tm_year counts from 1900 and tm_mon from 0, hence the additions. The time is packed
            // the same way: 14:05 gives 14 * 100 + 5 = 1405.
            const long date = (local.tm_year + 1900) * 10000L + (local.tm_mon + 1) * 100L + local.tm_mday;
            const long time = local.tm_hour * 100L + local.tm_min;
            line.Clear();
            line.AddField('L', name);
            line.AddField('L', ControlDates().FormatDateNumber(date));
            line.AddField('L', ControlDates().FormatTimeNumber(time));
            // The full path is the line's key, which SelectedOutputFile reads back to find the
            // file.
            line.SetKey(path);
            // Seconds as decimal text order like numbers as long as they have equally many digits.
            // Files of the same second keep the order in which the folder was read.
            const std::string data = std::to_string(long(st.st_mtime));
            const std::string text = line.BuildLine("CONVERT_FILE_LIST", 'L');
            // Before the first line whose time compares lower (as text).
            auto at = std::find_if(rows.begin(), rows.end(), [&](const auto &r) { return r.first < data; });
            rows.insert(at, {data, text});
        }
        ::closedir(dir);
    }
    // The length passed includes the terminating zero of the data string.
    for (const auto &r : rows) list->AddLine(r.second, r.first.c_str(), int(r.first.size() + 1));
    if (list->Count() > 0) list->SetSelection(0);
    if (UiWindow *remove = Item(kRemoveFile)) remove->Enable(list->Count() > 0);
    RefreshRecordList();
}

// An empty string stands for no selection, and the callers test for it. Blanks at the end of the
// key are cut before it is used as a path.
std::string RecordConvert::SelectedOutputFile() {
    AListBox *list = GetAListBox(kOutputList);
    if (!list || list->Selection() < 0) return "";
    std::string key;
    list->GetLineKey(&key, list->Selection());
    while (!key.empty() && key.back() == ' ') key.pop_back();
    return key;
}

void RecordConvert::RefreshRecordList() {
    AListBox *records = GetAListBox(kRecordList);
    if (!records) return;
    records->ClearLines();
    const std::string file = SelectedOutputFile();
    if (!file.empty()) {
        TabColLine line;
        line.EnsureColumnTable();
        int count = 0;
        for (const std::string &title : ConvertedRecordTitles(file)) {
            line.Clear();
            line.AddField('L', title);
            // The key numbers records from 1, but UpdateExpand and EditFile go by line index, so
            // the lines must stay in file order.
            line.SetKey(std::to_string(++count));
            records->AddLine(line.BuildLine("CAT_CONV_FILE_LIST", 'L'));
        }
        if (records->Count() > 0) records->SetSelection(0);
    }
    UpdateExpand();
}

void RecordConvert::UpdateExpand() {
    AListBox *records = GetAListBox(kRecordList);
    std::vector<int> selected;
    for (int i = 0; records && i < records->Count(); ++i)
        if (records->IsSelected(i)) selected.push_back(i);
    // Set before the test for a pane, so the edit button follows the selection even when no pane
    // is attached.
    if (UiWindow *edit = Item(kEditFile)) edit->Enable(!selected.empty());
    const std::string file = SelectedOutputFile();
    if (!expand_) return;
    if (selected.size() == 1 && !file.empty())
        expand_->ShowRecord(file, selected[0] + 1);
    else
        expand_->ShowRecord("", 0);
}

void RecordConvert::EditFile() {
    AListBox *records = GetAListBox(kRecordList);
    std::vector<int> selected;
    for (int i = 0; records && i < records->Count(); ++i)
        if (records->IsSelected(i)) selected.push_back(i);
    // Too large a selection is refused as a whole, before any temporary file is made.
    if (int(selected.size()) > kMaxEdited) {
        ShowMessage(this, "ToManyConvertedRecords", "d", {long(kMaxEdited)});
        return;
    }
    // The loop above collects the lines in ascending order, as ReadConvertedRecordLines needs.
    // With nothing selected no copies come back and nothing is opened.
    const std::vector<std::vector<std::string>> copies =
        ReadConvertedRecordLines(SelectedOutputFile(), selected);
    for (const std::vector<std::string> &lines : copies) {
        // Each record goes to a fresh file of its own in the user's temporary folder.
        std::string path;
        if (!MakeUniqueTempPath(path)) {
            ShowMessage(this, "CanNotOpenDocument", "s", {std::string("convert")});
            return;
        }
        std::FILE *out = std::fopen(path.c_str(), "w");
        bool ok = out != nullptr;
        for (const std::string &l : lines)
            if (ok && (std::fputs(l.c_str(), out) < 0 || std::fputc('\n', out) == EOF)) ok = false;
        // Buffered output may fail only when it is flushed at close, so the result of fclose
        // counts towards success.
        if (out && std::fclose(out) != 0) ok = false;
        if (!ok) {
            ::unlink(path.c_str());
            ShowMessage(this, "CanNotOpenDocument", "s", {path});
            return;
        }
        // The temporary file is deleted as soon as this call returns, so the opener must have
        // finished reading it by then.
        if (Opener())
            Opener()(path);
        else
            NotThere("the main frame's OpenRecord for a converted record");
        ::unlink(path.c_str());
    }
}

void RecordConvert::RemoveFile() {
    AListBox *list = GetAListBox(kOutputList);
    if (!list || list->Selection() < 0) return;
    const int line = list->Selection();
    // The path has to be read before the line is deleted, because it comes from the key of the
    // selected line.
    const std::string file = SelectedOutputFile();
    list->DeleteLine(line);
    if (!file.empty()) ::unlink(file.c_str());
    if (list->Count() > 0) list->SetSelection(line > 0 ? line - 1 : 0);
    if (UiWindow *remove = Item(kRemoveFile)) remove->Enable(list->Count() > 0);
    RefreshRecordList();
}
