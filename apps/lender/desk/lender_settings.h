// The desk's settings: the loan and return options ([Loan], [Return] of the program's ZadIvi.ini
// and lender.ini), the sounds of the desk's events ([ErrorAction] of lender.ini), the loan and
// return session logs and the patron of the current return session. One object a process, made
// by the main frame after the context and deleted by it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "apps/lender/desk/session_log.h"

class UiWindow;

/// The sound of one desk event, parsed from "<enabled>,<kind>,<argument>".
struct ErrorActionEntry {
    enum Kind : int { kSystem = 0, kNamed = 1, kFile = 2 };
    int kind = kSystem;
    bool enabled = false;
    std::string argument;   // at most 50 characters
    std::string soundFile;  // kind F: <installation root>/vembacom/sound/<argument>
    std::string event;      // at most 33 characters
};

/// Parses an [ErrorAction] value into *entry (the event name stays). Blanks around the commas
/// belong to the fields. A first field missing or "N", a kind other than S, R or F or a missing
/// argument leaves the entry disabled; so does a file name of kind F that is not a plain name.
void ParseErrorAction(const std::string &value, ErrorActionEntry *entry);

class LenderSettings {
public:
    static constexpr int kErrorActionSlots = 100;
    static constexpr int kDefaultDateOverrideMinutes = 5;

    /// Reads every option; the logs are made empty with their capacities and not loaded.
    LenderSettings();
    /// Writes back each log that was loaded or appended to during the run.
    ~LenderSettings();
    LenderSettings(const LenderSettings &) = delete;
    LenderSettings &operator=(const LenderSettings &) = delete;

    // [Loan]
    int loanPrintReceipt = 0;  // 0 none, 1 after each loan, 2 one for the list
    std::string lowerBoundary = "-1", upperBoundary = "-1";
    bool wantOnHoldMessage = false, wantRequestedMessage = false, loanCirculationNote = false,
         userVerification = false, loanProcessStatus = false, overrideAsDefault = false;
    // [Return]
    bool returnPrintReceipt = false, printReceiptTransfer = false, showHoldList = false,
         returnCirculationNote = false, showLoanMessage = false, showRecallMessage = false,
         returnProcessStatus = false, illLoan = true;
    int lateReturnMessage = 0;        // 0 none, 1 at once, 2 when the session is cleared
    int dateOverrideSeconds = 300;    // [Return] DateOverrideActive, 1 to 1440 minutes

    /// Writes the [Loan] or [Return] options to the data root's ZadIvi.ini.
    void SaveLoanSettings();
    void SaveReturnSettings();

    /// Plays the sound of the event; true when one was played. Each name's setting is read at
    /// its first use in the run; past 100 names every new one is silent.
    bool PlayEventSound(const std::string &event);
    /// The entry of an event already used, or null.
    const ErrorActionEntry *ErrorAction(const std::string &event) const;

    // Session logs.
    LoanLog &Loans() { return *loanLog_; }
    ReturnLog &Returns() { return *returnLog_; }
    /// Empties the ring and loads files/<library>/loan.log of the program's data folder (also
    /// without a library: files/loan.log). 0, or -1 when nothing was loaded.
    int LoadLoanLog();
    /// Empties the ring and, with a library set, loads files/<library>/return.log.
    int LoadReturnLog();
    /// Write the ring to its file, making the folders; -1 when it was not written: no library
    /// folder, a file there that could not be read when loaded (it is never overwritten), or
    /// a failed write.
    int SaveLoanLog();
    int SaveReturnLog();
    /// The log's file for the current library; empty when the library code names no folder
    /// (it must be 1 to 5 letters, digits or "-"; the loan log also takes an empty code).
    std::string LoanLogPath() const;
    std::string ReturnLogPath() const;

    // The return session's patron.
    /// With an id: C0463 for the current library gives the picture name (a failure is shown
    /// and leaves it empty); without one, id, sublibrary and picture are emptied. The picture
    /// mark and the late-return mark are cleared either way.
    void SetReturnPatron(const std::string &id, const std::string &sublibrary);
    bool ReturnSessionHasPatron() const { return !returnPatronId.empty(); }
    std::string returnPatronId, returnSublibrary, returnPicture;
    bool returnPictureChanged = false;
    char lateReturnMark = 0;

    /// The due-date list's last selected row (0 none).
    int selectedDueDateRow = 0;

private:
    struct LogState {
        std::string loadedFrom;  // the file last loaded (or tried)
        bool used = false;       // loaded or appended to in this run
        bool blocked = false;    // the file was there but could not be read
        bool reported = false;
    };
    int LoadLog(SessionLog &ring, LogState &state, const std::string &path);
    int SaveLog(const SessionLog &ring, LogState &state, const std::string &path);

    std::unique_ptr<LoanLog> loanLog_;
    std::unique_ptr<ReturnLog> returnLog_;
    LogState loanState_, returnState_;
    std::vector<ErrorActionEntry> actions_;
};

LenderSettings *CurrentLenderSettings();
