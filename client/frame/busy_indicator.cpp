// The status bar's busy indicator (busy_indicator.h).
#include "client/frame/busy_indicator.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "client/controls/dib_file.h"
#include "client/frame/status_bar.h"
#include "client/frame/wait_message.h"
#include "client/text/fonts.h"
#include "client/transport/socket_channel.h"
#include "client/ui/resources.h"

std::shared_ptr<const UiImage> LoadResourcePicture(int id) {
    std::ifstream in(ResourceFolder() + "/bitmaps/" + std::to_string(id) + ".bmp", std::ios::binary);
    if (!in) return nullptr;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DibFile file;
    if (!file.Read(bytes)) return nullptr;
    file.CreateBitmap();
    return file.GetBitmap();
}

BusyIndicator::BusyIndicator() : UiWindow(UiKind::Window) {
    for (int k = 0; k < 5; ++k) pictures_[size_t(k)] = LoadResourcePicture(kFirstPicture + k);
}

BusyIndicator::~BusyIndicator() {
    wait_.reset();
    if (UiApp *app = CurrentUi()) app->KillTimer(this, kTimer);
    Destroy();
}

bool BusyIndicator::Create(int width, int height, AStatusBar *parent) {
    bar_ = parent;
    // A window that paints itself and hears its mouse presses.
    return UiWindow::Create(parent, 0, {200, 300, 200 + width, 300 + height}, "", UI_OWNERDRAW);
}

void BusyIndicator::Start(const std::string &text, char direction, int mode) {
    UiApp *app = CurrentUi();
    if (bar_) bar_->SetMessageText("");
    if (mode == 1) {
        if (direction == 'R' && bar_) {
            const LanguageTable *languages = CurrentLanguageTable();
            bar_->SetReadingOrder(std::string(1, languages ? languages->Direction() : 'L'));
        }
        if (bar_) bar_->SetMessageText(text);
    } else if (mode == 2) {
        wait_ = std::make_unique<WaitMessageDlg>(bar_, text);
        if (!wait_->Create()) wait_.reset();
    }
    busy_ = true;
    arrow_ = false;
    frame_ = 1;
    if (app) {
        app->Invalidate(this);
        app->SetTimer(this, kTimer, kTickMs);
    }
}

void BusyIndicator::Stop() {
    // Our part of the wait cursor taken back over the indicator is returned, so that the
    // server wait's own end balances it.
    if (arrow_)
        if (UiApp *app = CurrentUi()) app->BeginBusy();
    arrow_ = false;
    Rest();
    if (wait_) wait_.reset();
    else if (bar_) bar_->SetMessageText("");
}

void BusyIndicator::Rest() {
    frame_ = 0;
    busy_ = false;
    if (UiApp *app = CurrentUi()) {
        app->KillTimer(this, kTimer);
        app->Invalidate(this);
    }
}

void BusyIndicator::OnMouseMove(int x, int y) {
    if (!busy_) return;
    UiApp *app = CurrentUi();
    bool over = x >= 0 && y >= 0 && x < Rect().Width() && y < Rect().Height();
    if (over == arrow_ || !app) return;
    // The interface counts its wait cursor: over the indicator our part of it is taken back.
    if (over) app->EndBusy();
    else app->BeginBusy();
    arrow_ = over;
}

void BusyIndicator::Paint(UiPainter &painter) {
    const auto &picture = pictures_[size_t(frame_)];
    if (picture) painter.DrawImage(0, 0, picture);
}

int64_t BusyIndicator::OnMessage(const UiEvent &event) {
    switch (event.message) {
    case UI_TIMER:
        if (event.wparam == kTimer && frame_ != 0) {
            frame_ = frame_ % 4 + 1;
            if (UiApp *app = CurrentUi()) app->Invalidate(this);
        }
        return 0;
    case UI_PAINT:
        Paint(event.wparam ? *reinterpret_cast<UiPainter *>(event.wparam) : PainterOf(*this));
        return 0;
    case UI_MOUSEMOVE:
        OnMouseMove(PointX(event.lparam), PointY(event.lparam));
        return 0;
    case UI_LBUTTONUP: {
        int x = PointX(event.lparam), y = PointY(event.lparam);
        if (busy_ && x >= 0 && y >= 0 && x < Rect().Width() && y < Rect().Height()) {
            // The socket loops end the running call; the wait window and the cursor are left
            // to Stop, which the server wait calls when the call returns.
            SetSocketCancel(true);
            if (arrow_)
                if (UiApp *app = CurrentUi()) app->BeginBusy();
            arrow_ = false;
            Rest();
        }
        return 0;
    }
    default:
        return UiWindow::OnMessage(event);
    }
}
