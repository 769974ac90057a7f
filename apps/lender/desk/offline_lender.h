// The offline desk (dialog 5046, two screens): loans and returns recorded in the chosen
// library's offlender.dat while no server is at hand, the file imported from another
// workstation, uploaded to Server in blocks of C0434, and Server's answers (offlender.log) on
// the second screen. Recording never sends a request.
// Settings, [OfflineLender] of lender.ini: StartMode ("L" or "l" loan mode, else return mode),
// BlockSize (lines per block, 1 to 442; a value outside 1..1000 is 200). The patron range is
// [Loan] LowerBoundary and UpperBoundary of the desk settings ("-1" unset).
#pragma once

#include <memory>
#include <string>

#include "apps/lender/desk/offline_store.h"
#include "client/dialogs/screen_dialog.h"

class OfflineLender : public AScreenDialog {
public:
    static constexpr int kTemplate = 5046;
    static constexpr const char *kSection = "OfflineLender";
    static constexpr const char *kLogColumns = "CIR_OFFLINE_LOG_LIST";
    static constexpr const char *kImportFilter =
        "Offline Circulation Files (offlender.dat)|offlender.dat|All Files (*.*)|*.*|";
    static constexpr int kFocusTimer = 1;
    enum : int {
        kLibraryLabel = 6123, kLibrary = 6487, kPatronLabel = 6076, kPatron = 6558, kItemLabel = 6101,
        kItem = 6600, kModeGroup = 6550, kLoanMode = 6356, kReturnMode = 6380, kOk = 6999, kSend = 7011,
        kClear = 6955, kImport = 6143, kLogList = 7192, kLogClear = 7190, kLogPrint = 7191,
    };
    enum : int { kCmdItemLoan = 34013, kCmdItemReturn = 34019, kCmdEndSession = 34015 };
    static constexpr int kPatronLength = 20, kItemLength = 30;

    explicit OfflineLender(UiWindow *parent);
    ~OfflineLender() override;

    /// Whether the code is a patron code of the range: at least one bound set ("-1" is unset),
    /// the code not below the lower and not above the upper, compared as 80-character fields.
    static bool IsPatronCode(const std::string &code, const std::string &lower, const std::string &upper);

    bool LoanMode() const { return loanMode_; }
    const std::string &Library() const { return library_; }
    const std::string &LibraryName() const { return libraryName_; }
    OfflineStore *Store() const { return store_.get(); }

    void OnOk();
    void OnEndSession();
    void OnPatronEnter();
    void OnSend();
    void OnImport();
    void SetMode(bool loan);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    int64_t OnMessage(const UiEvent &event) override;
    void GoToScreen(int screen, int focus, int force) override;

private:
    void OnLibraryChange();
    void OnClearData();
    void OnClearLog();
    void OnPrintLog();
    void ShowPatronFields();
    void UpdateButtons();
    void UpdateLogButtons();
    void FillLog();
    void ReloadLog();
    void StartOver();
    void FocusOn(int id);
    std::string EditText(int id) const;
    void SetEditText(int id, const std::string &text);
    void ShowFileError(const RequestResult &result);

    bool loanMode_ = true;
    std::string library_, libraryName_;
    std::unique_ptr<OfflineStore> store_;
};

/// Runs the dialog modally without a parent; "NoLibraries" over the owner and 2 when the
/// library directory holds no library.
int RunOfflineLender(UiWindow *owner);
