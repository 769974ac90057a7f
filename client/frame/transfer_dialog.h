// The file transfer with its progress shown: a modal dialog over the silent transfer, with
// the bar (its percentage), the size, the bytes moved, and Cancel, which sets the socket
// layer's cancel flag so that the running piece ends at once. The interface's events run
// between pieces.
#pragma once

#include <string>

#include "client/frame/base_dialog.h"

class FileTransferDialog : public ABaseDialog {
public:
    static constexpr int kTemplate = 3031;
    enum : int { kBar = 6209, kSize = 6260, kMoved = 6261, kMode = 6247, kSource = 6229,
                 kTarget = 6231, kGetTimer = 1, kPutTimer = 2 };
    /// direction 1 get, 2 put.
    FileTransferDialog(UiWindow *parent, const std::string &address, const std::string &local_path,
                       const std::string &server_path, bool binary, int direction);
    /// 0, or the transfer's code (-22 after Cancel).
    int Result() const { return result_; }
    int Percent() const { return percent_; }
    /// The display after a piece: size on the first call ("Unknown", the bar hidden, below 1).
    void UpdateProgress(long moved, long size);

protected:
    bool OnInitDialog() override;
    void OnCancel() override;
    int64_t OnMessage(const UiEvent &event) override;

private:
    void Run();
    std::string address_, local_, server_;
    bool binary_;
    int direction_;
    bool cancelled_ = false, first_update_ = true, running_ = false;
    int result_ = 0;
    int percent_ = 0;
};

/// Runs the dialog modally: 1 (OK) when the file was moved, 2 (Cancel) when it was cancelled
/// or failed (a failure has been shown).
int TransferFileWithProgress(UiWindow *parent, const std::string &address,
                             const std::string &local_path, const std::string &server_path,
                             bool binary, int direction);
int DownloadFileWithProgress(UiWindow *parent, const std::string &address,
                             const std::string &local_path, const std::string &server_path,
                             bool binary);
