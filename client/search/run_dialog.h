// The run of an external link's outside program: the program of the link's key from section
// [External] of the common ini, its command line shown for confirmation (RunDlg), the linked
// file fetched first when the link names a server of library.ini, then the program started as
// an argument vector (no shell).
#pragma once

#include <string>

#include "client/frame/base_dialog.h"

/// A new file for a fetched link in files/external of the program's data folder: a unique name
/// "rmt<six characters>.rmt", created empty with mode 0600 (never executable). Empty when it
/// cannot be made.
std::string MakeExternalDownloadFile();

/// Reaps the outside programs started here that have ended (wait: waits for every one); the
/// count reaped. Each start reaps the ended ones first, so no program stays a zombie for long.
int ReapExternalPrograms(bool wait);

/// Whether the address ("host:port") names the server of a library in library.ini.
bool IsKnownLibraryServer(const std::string &address);

class RunDlg : public ABaseDialog {
public:
    static constexpr int kTemplate = 4015;
    static constexpr size_t kMaxTemplate = 1000;
    enum : int { kLabel = 6704, kEdit = 6705, kBrowse = 6706 };
    /// On OK the edited text (at most 1000 characters) goes back into *command.
    RunDlg(UiWindow *parent, std::string *command);

    /// Runs the link's program (no_question set: without RunDlg); failures are shown.
    static void RunExternal(UiWindow *owner, const std::string &link, int no_question);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    int64_t OnMessage(const UiEvent &event) override;
    void OnOK() override;

private:
    void Browse();
    void UpdateOk();
    std::string *command_;
};
