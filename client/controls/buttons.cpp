#include "client/controls/buttons.h"

#include <fstream>

#include "client/core/encoding.h"
#include "client/text/bidi.h"
#include "client/text/fonts.h"
#include "client/ui/menu.h"
#include "client/ui/painter.h"
#include "client/ui/resources.h"

void VembaButton::SetCaption(const std::string &utf8) { UiWindow::SetText(Utf8ToAnsi(utf8.c_str())); }

namespace {

// 1344 with the id given at construction, then the command 1135 with the window's own id.
void NotifyClick(UiWindow &control, int constructed_id) {
    UiWindow *parent = control.Parent();
    UiApp *app = CurrentUi();
    if (!parent || !app) return;
    int handle = control.Handle();
    app->Send(parent, kMsgButtonClicked, constructed_id, 0);
    // The owner may have destroyed the control in answer to the first message.
    if (app->FromHandle(handle) == &control) SendControlNotification(parent, &control, kNotifyButtonClicked);
}

// The width and height of a PNG from its header; false when the file is no PNG.
bool PngSize(const std::string &path, int *w, int *h) {
    std::ifstream in(path, std::ios::binary);
    unsigned char b[24];
    if (!in.read(reinterpret_cast<char *>(b), sizeof b)) return false;
    static const unsigned char kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (int i = 0; i < 8; ++i)
        if (b[i] != kSig[i]) return false;
    auto be = [&](int o) { return (b[o] << 24) | (b[o + 1] << 16) | (b[o + 2] << 8) | b[o + 3]; };
    *w = be(16);
    *h = be(20);
    return *w > 0 && *h > 0 && *w < 10000 && *h < 10000;
}

}  // namespace

void VembaRadioButton::OnReflectedClick() { NotifyClick(*this, control_id_); }
void VembaCheckBox::OnReflectedClick() { NotifyClick(*this, control_id_); }

bool VembaBitmapButton::LoadButtonBitmaps() {
    if (bitmap_id_ == -1) bitmap_id_ = kDefaultButtonBitmap;
    files_.clear();
    for (int i = 0; i < 4; ++i) files_.push_back(BitmapPath(bitmap_id_ + i));
    int w = 0, h = 0;
    if (!PngSize(files_[0], &w, &h)) return false;
    if (Exists()) {
        const UiRect &r = Rect();
        Move({r.left, r.top, r.left + w, r.top + h});
    }
    return true;
}

void AStaticText::SetText(const std::string &utf8) { UiWindow::SetText(Utf8ToAnsi(utf8.c_str())); }

void AStaticText::ApplyStyle() {
    no_prefix_ = true;
    centred_ = top_aligned_ == 0;
}

void ToolBarInfoField::SetText(const std::string &utf8) {
    text_ = utf8;
    tooltip_ = Utf8ToAnsi(utf8.c_str());
    if (Exists()) Paint();
}

void ToolBarInfoField::OnMousePress() {
    if (UiApp *app = CurrentUi(); app && toolbar_ && toolbar_->Exists()) app->SetFocus(toolbar_);
}

void ToolBarInfoField::Paint() {
    UiPainter &painter = PainterOf(*this);
    DcObjectStack stack;
    if (!stack.Push()) return;
    UiRect r = ClientRect();
    // Alignment 0 follows the text's own direction: left, or right for right-to-left text.
    DrawBidiTextWithFonts(&painter, &stack, "TextBar", "", r.left, r.top, r.right, r.bottom,
                          text_.c_str(), int(text_.size()), 0, 0, BackColour());
    stack.Pop(&painter);
}
