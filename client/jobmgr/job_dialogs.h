// The two small dialogs of the job manager's file-list page over the local print folder
// files/<library>/print: the rename of one local print file, and the local name a server print
// file is stored under, with its overwrite question. Names that are not one plain file name
// (a "/", "\", "..", a control character, empty) are refused with "BadLclFileName".
#pragma once

#include <string>

#include "client/frame/base_dialog.h"

/// "JobMgrRenameFile": OK after a successful rename, the new name then in the buffer.
class JobMgrRenameFile : public ABaseDialog {
public:
    static constexpr int kTemplate = 4030;
    enum : int { kLibrary = 6821, kOldName = 6824, kNewName = 6825, kOk = 6826,
                 kLibraryLabel = 6822, kFromLabel = 6820, kToLabel = 6823 };
    /// name holds the old name and receives the new one on success.
    JobMgrRenameFile(UiWindow *parent, const std::string &library, std::string *name);
    int Run() { return DoModal(ParentWindow()); }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    int64_t OnMessage(const UiEvent &event) override;
    void OnOK() override;

private:
    void OnNewNameChanged();
    void OnOk();
    std::string library_;
    std::string *name_;
};

/// "JobMgrRmtLclDialog": OK when the user confirmed a local name, which is then in the buffer.
class JobMgrRmtLclDialog : public ABaseDialog {
public:
    static constexpr int kTemplate = 4020;
    enum : int { kRemoteName = 6738, kLocalName = 6739, kOk = 6737, kRemoteLabel = 6740,
                 kLocalLabel = 6830 };
    /// Reloads the local print list of the library; an empty local name starts as the remote
    /// one.
    JobMgrRmtLclDialog(UiWindow *parent, const std::string &library, const std::string &remote,
                       std::string *local);
    int Run() { return DoModal(ParentWindow()); }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    int64_t OnMessage(const UiEvent &event) override;
    void OnOK() override;

private:
    void OnLocalNameChanged();
    void OnOk();
    std::string library_, remote_;
    std::string *local_;
};
