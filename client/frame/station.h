// The station id dialog and the override login.
//
// The station id may be changed only by a user who holds "GUI-ADMIN" / "STATION-ID" at the
// library: the login check with that function runs before the dialog shows. OK stores the new
// id (an empty one removes stationid.dat) and every running client reads it again.
//
// The override login lets another user take over the running client while its modeless window
// is open: OK makes the typed login current and keeps the replaced one; Cancel or closing the
// window gives it back. The main window hears of it by messages 1129 (first parameter 1),
// 1149 and 1335 (the window is to be deleted).
#pragma once

#include <string>

#include "client/frame/base_dialog.h"

constexpr int kMsgShowConnection = 1129;
constexpr int kMsgLoginChanged = 1149;
constexpr int kMsgOverrideClosed = 1335;

/// "SetStationID".
class StationIdDialog : public ABaseDialog {
public:
    static constexpr int kTemplate = 1027;
    enum : int { kCurrent = 6111, kNew = 6112 };
    explicit StationIdDialog(UiWindow *parent);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id, int code) override;

private:
    void UpdateOk();
};

/// 2 when the permission check refused (its error shown, no dialog), else the dialog's result.
int RunStationIdDialog(UiWindow *parent, const std::string &library);

class SiblingReceiver;
/// The answer to a sibling's login query (command 5): "profile/user/password", the replaced
/// login while an override runs.
std::string LoginForSibling();
/// A sibling's login change (command 4, "user/password"): into the replaced login while an
/// override runs, else into the login. False without a "/".
bool TakeLoginFromSibling(const std::string &text);
/// The receiver's handlers of commands 4 (login change), 5 (login query) and 6 (station id
/// read again).
void InstallLoginHandlers(SiblingReceiver &receiver);

/// "Override", modeless; the main window keeps one at a time and deletes it on 1335.
class OverrideDialog : public ABaseDialog {
public:
    static constexpr int kTemplate = 1014;
    enum : int { kUser = 6065, kPassword = 6063, kFocusTimer = 1 };
    /// The window's messages go to main (the main window; null: the interface's).
    explicit OverrideDialog(UiWindow *main = nullptr);
    bool Open();

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnCommand(int id, int code) override;
    int64_t OnMessage(const UiEvent &event) override;

private:
    void UpdateOk();
    void SendToMain(int message, int64_t wparam = 0);
    std::string Collapsed(int id, size_t max);
    UiWindow *main_;
};
