// The desk's settings, event sounds, session logs and return patron (lender_settings.h).
#include "apps/lender/desk/lender_settings.h"

#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_frame.h"
#include "client/core/settings.h"
#include "client/requests/circulation/patron_requests.h"
#include "client/controls/request_fields.h"
#include "client/frame/server_wait.h"
#include "client/requests/request_base.h"
#include "client/ui/helpers.h"

namespace {

// Loads the loan and return options into plain members when the object is made, and writes those
// of ZadIvi.ini back when a save is called. Event sounds are looked up lazily and cached in a
// list. The two session logs start empty; their paths follow the library of the current context,
// and a LogState beside each ring records whether its file was loaded, missing or unreadable. The
// load, save and destructor code all consult that state, so an unreadable file is not overwritten.
// This pointer leads other code to the one object, from its constructor to its destructor.
LenderSettings *g_settings = nullptr;

constexpr int kReadSize = 201;  // longer than any value a rule accepts

// The value of a key of the program's ZadIvi.ini (zadivi) or lender.ini, or fallback. Only
// a value of minLength to maxLength characters counts (an empty one never does).
std::string Read(bool zadivi, const char *section, const char *key, const char *fallback, int maxLength,
                 bool exact) {
    // Filled with NULs so that the text can be cut at the first one after the call.
    std::string out(size_t(kReadSize), '\0');
    int minLength = exact ? maxLength : 1;
    SettingsLevel level =
        zadivi ? ReadProgramZadIviSetting(section, key, fallback, out.data(), kReadSize, minLength, exact)
               : ReadProgramSetting(section, key, fallback, out.data(), kReadSize, minLength, exact);
    out.resize(out.find('\0'));
    // The upper limit is checked here as well: with maxLength 30, a stored value of 31 characters
    // gives way to the fallback.
    if (level != SettingsLevel::Default && int(out.size()) > maxLength) out = fallback;
    return out;
}

// One character: true only for "Y" or "y" (exactY), or when it begins with Y or y.
bool Flag(const char *section, const char *key, const char *fallback, bool exactY) {
    // The limit of one character means that a longer word does not count: "No" stored for IllLoan
    // gives its fallback "Y", so the flag is true.
    std::string value = Read(true, section, key, fallback, 1, true);
    if (exactY) return value == "Y" || value == "y";
    return !value.empty() && (value[0] == 'Y' || value[0] == 'y');
}

// One character gives 0 to 9. A stored character that is no digit gives 0 through atoi, not the
// fallback.
int Digit(const char *section, const char *key, const char *fallback) {
    return std::atoi(Read(true, section, key, fallback, 1, true).c_str());
}

// A number of lender.ini within low..high, else fallback.
long Number(const char *section, const char *key, long fallback, int maxLength, long low, long high) {
    // The fallback goes in as text, so a missing key takes the same path as a stored number.
    char text[16];
    std::snprintf(text, sizeof text, "%ld", fallback);
    std::string value = Read(false, section, key, text, maxLength, false);
    char *end = nullptr;
    long n = std::strtol(value.c_str(), &end, 10);
    // Text that does not start with a number, or a number out of range, gives the fallback;
    // trailing text is ignored. With 1 to 1440 and fallback 5, "1441" gives 5 and "12x" gives 12.
    if (end == value.c_str() || n < low || n > high) return fallback;
    return n;
}

// Writes the single letters that Flag accepts when the option is read again.
void WriteFlag(const char *section, const char *key, bool on) { WriteProgramZadIviSetting(section, key, on ? "Y" : "N"); }

// The value must stay within 0 to 9: Digit accepts one character only, so a stored "10" would be
// read back as the fallback.
void WriteDigit(const char *section, const char *key, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    WriteProgramZadIviSetting(section, key, text);
}

// A library code that may name a folder: 1 to 5 letters, digits or "-" (empty when allowed).
bool FolderCode(const std::string &code, bool emptyAllowed) {
    // The code becomes one part of a path. Dots and slashes fail the test below, so a code cannot
    // lead out of the files folder.
    if (code.empty()) return emptyAllowed;
    if (code.size() > 5) return false;
    for (char c : code)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    return true;
}

// Asked anew at each use, so log paths and requests follow a change of library; without a context
// the code is empty.
std::string CurrentLibrary() {
    LenderContext *context = CurrentLenderContext();
    return context ? context->library : std::string();
}

// Only cuts to width characters; blanks at either end stay.
std::string Trim(std::string text, size_t width) { return text.substr(0, width); }

}  // namespace

// Null before the constructor has run and after the destructor, so callers have to check it.
LenderSettings *CurrentLenderSettings() { return g_settings; }

// Everything but the event name is reset first and enabled is set last, so each early return
// leaves a silent entry. "Y,S,Beep" gives an enabled entry of kind kSystem with the argument
// "Beep"; "Y,S" has two fields and stays disabled.
void ParseErrorAction(const std::string &value, ErrorActionEntry *entry) {
    entry->enabled = false;
    entry->kind = ErrorActionEntry::kSystem;
    entry->argument.clear();
    entry->soundFile.clear();
    std::vector<std::string> fields;
    size_t start = 0;
    // Empty fields are kept, so positions hold: "Y,,x" gives three fields with an empty kind.
    // Fields after the third are ignored.
    for (;;) {
        size_t comma = value.find(',', start);
        fields.push_back(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // Any first field other than an empty one or "N" in either case counts as enabled.
    if (fields.size() < 3 || fields[0].empty() || !strcasecmp(fields[0].c_str(), "N")) return;
    const std::string &kind = fields[1];
    if (!strcasecmp(kind.c_str(), "S")) entry->kind = ErrorActionEntry::kSystem;
    else if (!strcasecmp(kind.c_str(), "R")) entry->kind = ErrorActionEntry::kNamed;
    else if (!strcasecmp(kind.c_str(), "F")) entry->kind = ErrorActionEntry::kFile;
    else return;
    if (fields[2].empty()) return;
    entry->argument = Trim(fields[2], 50);
    if (entry->kind == ErrorActionEntry::kFile) {
        // Only a plain name of the common sound folder: nothing outside it is played.
        const std::string &name = entry->argument;
        // The argument is already stored at this point, but soundFile stays empty and the entry
        // disabled.
        if (name == "." || name == ".." || name.find('/') != std::string::npos ||
            name.find('\\') != std::string::npos)
            return;
        entry->soundFile = Trim(BuildInstallCommonPath({"sound", name}), 100);
    }
    entry->enabled = true;
}

LenderSettings::LenderSettings() {
    // Registered first; an object made later would take the place of this one.
    g_settings = this;
    loanPrintReceipt = Digit("Loan", "PrintReceipt", "0");
    // The boundaries are kept as text of up to 30 characters and are not checked as numbers here.
    lowerBoundary = Read(true, "Loan", "LowerBoundary", "-1", 30, false);
    upperBoundary = Read(true, "Loan", "UpperBoundary", "-1", 30, false);
    wantOnHoldMessage = Flag("Loan", "WantOnHoldMessage", "N", true);
    wantRequestedMessage = Flag("Loan", "WantRequestedMessage", "N", true);
    loanCirculationNote = Flag("Loan", "CirculationNote", "N", true);
    userVerification = Flag("Loan", "UserVerification", "N", true);
    loanProcessStatus = Flag("Loan", "ProcessStatus", "N", false);
    overrideAsDefault = Flag("Loan", "OverrideAsDefault", "N", false);
    returnPrintReceipt = Flag("Return", "PrintReceipt", "N", false);
    printReceiptTransfer = Flag("Return", "PrintReceiptTransfer", "N", false);
    showHoldList = Flag("Return", "ShowHoldList", "N", false);
    lateReturnMessage = Digit("Return", "ReturnOptions.LateReturnMessage", "0");
    showLoanMessage = Flag("Return", "ShowLoanMessage", "N", false);
    showRecallMessage = Flag("Return", "ShowRecallMessage", "N", false);
    returnCirculationNote = Flag("Return", "CirculationNote", "N", true);
    returnProcessStatus = Flag("Return", "ProcessStatus", "N", false);
    illLoan = Flag("Return", "IllLoan", "Y", false);
    // Stored in minutes, kept in seconds: the default 5 gives 300, the upper limit 1440 gives
    // 86400.
    dateOverrideSeconds =
        int(Number("Return", "DateOverrideActive", kDefaultDateOverrideMinutes, 10, 1, 1440)) * 60;
    // A size outside 1 to kMaxCapacity, or of more than four characters, gives the default
    // capacity.
    loanLog_ = std::make_unique<LoanLog>(
        int(Number("Loan", "LogSize", SessionLog::kDefaultCapacity, 4, 1, SessionLog::kMaxCapacity)));
    returnLog_ = std::make_unique<ReturnLog>(
        int(Number("Return", "LogSize", SessionLog::kDefaultCapacity, 4, 1, SessionLog::kMaxCapacity)));
}

LenderSettings::~LenderSettings() {
    // A ring appended to without a load first takes the file's records before its own.
    auto writeBack = [this](SessionLog &ring, LogState &state, const std::string &current) {
        // Neither loaded, saved nor appended to: there is nothing to write, and the file is left
        // alone.
        if (!state.used && ring.Count() == 0) return;
        // The file the log was loaded from comes first, so its records go back there even if the
        // library has changed since.
        std::string path = state.loadedFrom.empty() ? current : state.loadedFrom;
        if (path.empty()) return;
        if (!state.used) {
            // The records are copied out because LoadLog clears the ring before it reads the file.
            std::vector<std::string> own;
            for (int i = 0; i < ring.Count(); ++i) own.push_back(*ring.Get(i));
            // LoadLog also returns -1 when there is no file yet, which is fine here; only a file
            // that is there but unreadable stops the write.
            if (LoadLog(ring, state, path) != 0 && state.blocked) return;
            for (const std::string &record : own) ring.Append(record.data(), record.size());
        }
        SaveLog(ring, state, path);
    };
    // A log never loaded takes its path from the current library, so the context must still exist:
    // without one the loan log would go to files/loan.log and the return log would have no path.
    writeBack(*loanLog_, loanState_, LoanLogPath());
    writeBack(*returnLog_, returnState_, ReturnLogPath());
    // The pointer is left alone if another object has registered since.
    if (g_settings == this) g_settings = nullptr;
}

void LenderSettings::SaveLoanSettings() {
    WriteDigit("Loan", "PrintReceipt", loanPrintReceipt);
    // Cut to the 30 characters the constructor accepts; a longer text would be read back as "-1".
    WriteProgramZadIviSetting("Loan", "LowerBoundary", lowerBoundary.substr(0, 30).c_str());
    WriteProgramZadIviSetting("Loan", "UpperBoundary", upperBoundary.substr(0, 30).c_str());
    WriteFlag("Loan", "WantOnHoldMessage", wantOnHoldMessage);
    WriteFlag("Loan", "WantRequestedMessage", wantRequestedMessage);
    WriteFlag("Loan", "CirculationNote", loanCirculationNote);
    WriteFlag("Loan", "UserVerification", userVerification);
    WriteFlag("Loan", "ProcessStatus", loanProcessStatus);
    WriteFlag("Loan", "OverrideAsDefault", overrideAsDefault);
}

// The date override time and the log sizes are not written: they come from lender.ini and are only
// read.
void LenderSettings::SaveReturnSettings() {
    WriteFlag("Return", "PrintReceipt", returnPrintReceipt);
    WriteFlag("Return", "PrintReceiptTransfer", printReceiptTransfer);
    WriteFlag("Return", "ShowHoldList", showHoldList);
    WriteDigit("Return", "ReturnOptions.LateReturnMessage", lateReturnMessage);
    WriteFlag("Return", "ShowLoanMessage", showLoanMessage);
    WriteFlag("Return", "ShowRecallMessage", showRecallMessage);
    WriteFlag("Return", "CirculationNote", returnCirculationNote);
    WriteFlag("Return", "ProcessStatus", returnProcessStatus);
    WriteFlag("Return", "IllLoan", illLoan);
}

// Compares the whole name, case included. Stored names are cut to 33 characters, so a longer one
// finds nothing unless cut first. The pointer leads into actions_ and may dangle once
// PlayEventSound adds an entry.
const ErrorActionEntry *LenderSettings::ErrorAction(const std::string &event) const {
    for (const ErrorActionEntry &entry : actions_)
        if (entry.event == event) return &entry;
    return nullptr;
}

bool LenderSettings::PlayEventSound(const std::string &event) {
    const ErrorActionEntry *entry = ErrorAction(event.substr(0, 33));
    if (!entry) {
        // Only new names are refused when the list is full; events already in it keep their
        // sounds.
        if (int(actions_.size()) >= kErrorActionSlots) return false;
        ErrorActionEntry fresh;
        fresh.event = event.substr(0, 33);
        // A missing setting reads as "N". The disabled entry is stored too, so the file is not
        // read again for that event.
        ParseErrorAction(Read(false, "ErrorAction", fresh.event.c_str(), "N", 200, false), &fresh);
        actions_.push_back(fresh);
        // Taken after push_back, which may move the entries.
        entry = &actions_.back();
    }
    if (!entry->enabled) return false;
    switch (entry->kind) {
    case ErrorActionEntry::kSystem: return PlaySystemSound(entry->argument.c_str()) != 0;
    case ErrorActionEntry::kNamed: return PlaySoundFile(entry->argument.c_str());
    default: return PlaySoundFile(entry->soundFile.c_str());
    }
}

// ---- Session logs ----

std::string LenderSettings::LoanLogPath() const {
    std::string library = CurrentLibrary();
    // An empty path makes both LoadLog and SaveLog return -1. A code "MAIN1" leads to
    // files/MAIN1/loan.log, while "MAIN12" has six characters and gives no path.
    if (!FolderCode(library, true)) return "";
    return library.empty() ? BuildDataProgramPathFor(ProgramNumber(), {"files", "loan.log"})
                           : BuildDataProgramPathFor(ProgramNumber(), {"files", library, "loan.log"});
}

std::string LenderSettings::ReturnLogPath() const {
    std::string library = CurrentLibrary();
    // Unlike the loan log, the return log has no file outside a library's folder.
    if (!FolderCode(library, false)) return "";
    return BuildDataProgramPathFor(ProgramNumber(), {"files", library, "return.log"});
}

int LenderSettings::LoadLog(SessionLog &ring, LogState &state, const std::string &path) {
    // The ring is emptied even when there is no path, so records of another library do not stay in
    // it.
    ring.Clear();
    if (path.empty()) return -1;
    // Noted before the attempt, because SaveLog compares its path with this one to spare a file
    // that could not be read.
    state.loadedFrom = path;
    struct stat there {};
    if (ring.Load(path) == 0) {
        state.blocked = false;
        state.used = true;
        return 0;
    }
    if (::stat(path.c_str(), &there) != 0) {  // no file yet: an empty log
        state.blocked = false;
        // Counts as used although -1 is returned, so the destructor will create the file.
        state.used = true;
        return -1;
    }
    // There but unreadable: the log stays unloaded and its file is never written over.
    state.blocked = true;
    state.used = false;
    // Reported once for each log in a run, however often the load is tried again.
    if (!state.reported) {
        std::fprintf(stderr, "lender: the session log %s cannot be read; it is left as it is\n", path.c_str());
        state.reported = true;
    }
    return -1;
}

int LenderSettings::SaveLog(const SessionLog &ring, LogState &state, const std::string &path) {
    // The block holds for the unreadable file only; after a change of library the log can be saved
    // to the other path.
    if (path.empty() || (state.blocked && path == state.loadedFrom)) return -1;
    // The folders on the way are made (files/<library>/ of the program's data folder).
    std::error_code ignored;
    // An error here is not reported; the result of Save decides what the caller gets.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    return ring.Save(path);
}

int LenderSettings::LoadLoanLog() { return LoadLog(*loanLog_, loanState_, LoanLogPath()); }

int LenderSettings::LoadReturnLog() {
    // Cleared here as well, since the return without a library comes before LoadLog.
    returnLog_->Clear();
    if (CurrentLibrary().empty()) return -1;
    return LoadLog(*returnLog_, returnState_, ReturnLogPath());
}

int LenderSettings::SaveLoanLog() {
    int rc = SaveLog(*loanLog_, loanState_, LoanLogPath());
    // Without this mark the destructor would take the log for unloaded, read the file just saved
    // and append the same records to it again.
    if (rc == 0) loanState_.used = true;
    return rc;
}

int LenderSettings::SaveReturnLog() {
    int rc = SaveLog(*returnLog_, returnState_, ReturnLogPath());
    // Marked for the same reason as in SaveLoanLog.
    if (rc == 0) returnState_.used = true;
    return rc;
}

// ---- The return session's patron ----

void LenderSettings::SetReturnPatron(const std::string &id, const std::string &sublibrary) {
    if (!id.empty()) {
        // The cut id is also what the request sends, so the stored patron and the one asked for
        // agree.
        returnPatronId = id.substr(0, 12);
        returnSublibrary = sublibrary.substr(0, 5);
        RequestC0463 &request = *RequestC0463::Instance();
        RequestResult out;
        ServerWaitScope wait;
        request.Send(out, CurrentLibrary(), returnPatronId);
        // The wait ends before a failure is shown to the operator.
        wait.End();
        if (out.error_code != 0) {
            ShowRequestResult(CurrentLenderFrame(), out);
            // Only the picture is dropped: id and sublibrary stay, so the session still has its
            // patron after a failed request.
            returnPicture.clear();
        } else {
            returnPicture = request.PictureFileName().substr(0, 254);
        }
    } else {
        returnPatronId.clear();
        returnSublibrary.clear();
        returnPicture.clear();
    }
    // Reached from both branches, so no mark of the previous patron carries over to the next.
    returnPictureChanged = false;
    lateReturnMark = 0;
}
