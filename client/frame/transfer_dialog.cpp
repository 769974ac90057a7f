// The file transfer dialog (transfer_dialog.h).
#include "client/frame/transfer_dialog.h"

#include <cstring>

#include "client/requests/file_transfer.h"
#include "client/text/messages.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/ui/ui.h"

// Runs one file transfer in either direction behind a modal dialog that shows its progress.
// OnInitDialog fills the fields and arms a timer, whose message calls Run; Run blocks in
// SilentFileTransfer, which reports back through UpdateProgress. Run and OnCancel share running_
// and cancelled_, which decide who closes the dialog and whether an error is shown. The free
// functions at the end reduce the outcome to IDOK or IDCANCEL.
FileTransferDialog::FileTransferDialog(UiWindow *parent, const std::string &address,
                                       const std::string &local_path,
                                       const std::string &server_path, bool binary, int direction)
    : ABaseDialog(parent, "FileTransfer", kTemplate), address_(address), local_(local_path),
      server_(server_path), binary_(binary), direction_(direction) {}

bool FileTransferDialog::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog()) return false;
    auto set = [&](int id, const std::string &text) {
        if (UiWindow *w = Item(id)) w->SetText(text);
    };
    set(kBar, "0%");
    set(kMode, binary_ ? "BINARY" : "ASCII");
    // The paths swap roles with the direction: a get reads from the server path and writes the
    // local one, anything else the reverse.
    bool get = direction_ == SilentFileTransfer::kGet;
    set(kSource, get ? server_ : local_);
    set(kTarget, get ? local_ : server_);
    SetLastRequestText("PC-GBL-GET-FILE", 15);
    // The transfer starts once the dialog shows.
    if (UiApp *app = CurrentUi()) app->SetTimer(this, get ? kGetTimer : kPutTimer, 1);
    return true;
}

int64_t FileTransferDialog::OnMessage(const UiEvent &event) {
    if (event.message == UI_TIMER && (event.wparam == kGetTimer || event.wparam == kPutTimer)) {
        // The timer serves as a one-shot start signal, so it is killed before Run blocks; running_
        // also keeps a further tick from starting a second transfer.
        if (UiApp *app = CurrentUi()) app->KillTimer(this, static_cast<int>(event.wparam));
        if (!running_) Run();
        return 0;
    }
    return ABaseDialog::OnMessage(event);
}

void FileTransferDialog::UpdateProgress(long moved, long size) {
    if (first_update_) {
        first_update_ = false;
        if (UiWindow *w = Item(kSize)) w->SetText(size < 1 ? "Unknown" : std::to_string(size));
        // Without a known size no percentage can be computed, so the bar is hidden and only the
        // moved count advances.
        if (size < 1)
            if (UiWindow *bar = Item(kBar)) bar->Show(false);
    }
    if (size > 0) {
        // Integer division rounds down: 1500 of 4000 gives 37, and 100 appears only once moved
        // reaches size.
        percent_ = static_cast<int>(moved * 100 / size);
        if (UiWindow *bar = Item(kBar)) bar->SetText(std::to_string(percent_) + "%");
    }
    if (UiWindow *w = Item(kMoved)) w->SetText(std::to_string(moved));
}

void FileTransferDialog::Run() {
    running_ = true;
    SilentFileTransfer transfer(address_, local_, server_, binary_, direction_, false);
    transfer.SetProgress([this](long moved, long size) { UpdateProgress(moved, size); });
    result_ = transfer.Run();
    running_ = false;
    if (result_ == 0) {
        EndDialog(IDOK);
        return;
    }
    // Only a cancelled result that the user asked for stays silent; another error arriving after
    // Cancel is still reported.
    if (!cancelled_ || result_ != kSocketCancelled) {
        RequestErrorFields f;
        f.error_code = result_;
        ShowRequestError(this, f, true);
    }
    EndDialog(IDCANCEL);
}

void FileTransferDialog::OnCancel() {
    if (!running_) {
        EndDialog(IDCANCEL);
        return;
    }
    // While a transfer runs the dialog must stay open, because the progress callback uses it.
    // Cancel therefore only raises the socket flag, and Run closes the dialog once the transfer
    // returns.
    cancelled_ = true;
    SetSocketCancel(true);
    if (UiWindow *cancel = Item(IDCANCEL)) cancel->Enable(false);
}

int TransferFileWithProgress(UiWindow *parent, const std::string &address,
                             const std::string &local_path, const std::string &server_path,
                             bool binary, int direction) {
    FileTransferDialog dialog(parent, address, local_path, server_path, binary, direction);
    int code = dialog.DoModal(parent);
    return code == IDOK ? IDOK : IDCANCEL;
}

int DownloadFileWithProgress(UiWindow *parent, const std::string &address,
                             const std::string &local_path, const std::string &server_path,
                             bool binary) {
    return TransferFileWithProgress(parent, address, local_path, server_path, binary,
                                    SilentFileTransfer::kGet);
}
