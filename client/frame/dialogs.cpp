/*
 * Runs two modal dialogs whose controls hold the working data between opening and OK. The first
 * reads a stored placement when constructed, shows it beside the owner's present rectangle, and on
 * OK builds the new entry from the texts of those same fields, so their "a,b" format is also the
 * storage format. The second copies a caller's string into an edit field and writes it back on OK.
 * The last function installs the second dialog as the runner behind the shared input box, so it
 * must be called before that box is first used.
 */
#include "client/frame/dialogs.h"

#include <cstdlib>

#include "client/core/encoding.h"
#include "client/core/settings.h"
#include "client/frame/help.h"
#include "client/text/text_resources.h"
#include "client/ui/backend.h"
#include "client/ui/message_box.h"
#include "client/ui/placement.h"

namespace {

constexpr const char *kSection = "DialogLocation";

std::string Pair(int a, int b) { return std::to_string(a) + "," + std::to_string(b); }

// Falls back to a local resource object when none is current, so the lookup still has something to
// ask; its default is the empty string.
std::string ControlText(const std::string &control, const std::string &item) {
    TextResources local;
    TextResources *text = CurrentTextResources() ? CurrentTextResources() : &local;
    return Utf8ToAnsi(text->GetControlText("VisualProperties", control, item, "").c_str());
}

}  // namespace

// The kind is settled before anything is read, because it chooses the format: kind 3 parses four
// numbers, the others keep the raw text. The owner and key list are held as plain pointers and
// must outlive the dialog.
VisualPropertiesDlg::VisualPropertiesDlg(UiWindow *owner, const std::string &name,
                                         const std::vector<std::string> *keys, int kind,
                                         bool sizing_border)
    : UiDialog(kTemplate), owner_(owner), name_(name), keys_(keys),
      kind_(kind == 0 && sizing_border ? 3 : kind) {
    if (kind_ == 3) {
        char value[50];
        ReadAnyZadIviSetting(kSection, name_.c_str(), "0,0", value, sizeof value, 0, false);
        stored_ = ParseRect(value);
    } else {
        char value[20];
        ReadAnyZadIviSetting(kSection, name_.c_str(), "0,0", value, sizeof value, 0, false);
        position_ = value;
    }
}

// The last two numbers are sizes, so "10,20,300,200" gives left 10, top 20, right 310, bottom 220.
// The default "0,0" has only two numbers and gives an empty rectangle.
UiRect VisualPropertiesDlg::ParseRect(const std::string &value) {
    int n[4];
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (at >= value.size() || value[at] != ',') return {};
            ++at;
        }
        size_t start = at;
        // At most nine characters per number, sign included, keep both the conversion and the sums
        // below within int. A longer number leaves a digit where a comma or the end is expected,
        // and the whole text is rejected.
        if (at < value.size() && value[at] == '-') ++at;
        while (at < value.size() && value[at] >= '0' && value[at] <= '9' && at - start < 9) ++at;
        if (at == start || (at == start + 1 && value[start] == '-')) return {};
        n[i] = std::atoi(value.substr(start, at - start).c_str());
    }
    if (at != value.size()) return {};  // other than four numbers
    return {n[0], n[1], n[0] + n[2], n[1] + n[3]};
}

std::string VisualPropertiesDlg::Field(int id) const {
    UiWindow *w = Item(id);
    return w ? w->Text() : "";
}

bool VisualPropertiesDlg::OnInitDialog() {
    SetText(ControlText("Title", "Text"));
    const std::pair<int, std::pair<const char *, const char *>> captions[] = {
        {IDOK, {"Btn", "OK"}}, {IDCANCEL, {"Btn", "Cancel"}}, {9, {"Btn", "Help"}},
        {6036, {"Group", "Position"}}, {6039, {"Group", "Size"}}, {6037, {"Group", "WinText"}},
        {6038, {"Group", "Accelerators"}}, {6032, {"Static", "DefPosition"}},
        {6033, {"Static", "CurPosition"}}, {6034, {"Static", "DefSize"}},
        {6035, {"Static", "CurSize"}}, {kRelocate, {"Check", "Relocate"}},
        {kCenter, {"Check", "Center"}}, {kResize, {"Check", "Resize"}}};
    for (const auto &[id, key] : captions)
        if (UiWindow *w = Item(id)) w->SetText(ControlText(key.first, key.second));
    CenterWindowOnDesktop(this, 0, 0);
    if (keys_)
        if (UiWindow *list = Item(kWinText))
            for (const auto &k : *keys_) list->AddItem(k);

    // A missing or minimised owner counts as an empty rectangle.
    UiRect current = owner_ && !owner_->Minimised() ? owner_->Rect() : UiRect{};
    auto set = [&](int id, const std::string &text) {
        if (UiWindow *w = Item(id)) w->SetText(text);
    };
    set(kCurPosition, Pair(current.left, current.top));
    set(kCurSize, Pair(current.Width(), current.Height()));
    auto enable = [&](int id, bool on) {
        if (UiWindow *w = Item(id)) w->Enable(on);
    };
    auto check = [&](int id, int on) {
        if (UiWindow *w = Item(id)) w->SetCheck(on);
    };
    if (kind_ == 0) {
        enable(kRelocate, false);
        enable(kResize, false);
        check(kCenter, position_ == "Center");
        std::string shown = position_;
        // "Center" has no coordinates to show, so they are worked out: an 800x600 owner in a
        // 1920x1080 work area shows 560,240.
        if (position_ == "Center") {
            UiRect desk = CurrentUi() ? CurrentUi()->Backend().WorkArea() : UiRect{};
            shown = Pair((desk.Width() - current.Width()) / 2, (desk.Height() - current.Height()) / 2);
        }
        set(kDefPosition, shown);
        set(kDefSize, Pair(current.Width(), current.Height()));
    } else {
        check(kCenter, 0);
        enable(kCenter, false);
        set(kDefPosition, Pair(stored_.left, stored_.top));
        set(kDefSize, Pair(stored_.Width(), stored_.Height()));
    }
    return true;
}

void VisualPropertiesDlg::OnOK() {
    auto checked = [&](int id) { UiWindow *w = Item(id); return w && w->Check(); };
    std::string value;
    if (kind_ == 0) {
        if (checked(kCenter)) {
            if (owner_) CenterWindowOnDesktop(owner_, 0, 0);
            value = "Center";
        } else {
            // Takes the position as it was shown when the dialog opened.
            value = Field(kCurPosition);
        }
    } else {
        bool relocate = checked(kRelocate), resize = checked(kResize);
        std::string def_size = Field(kDefSize);
        // With "10,20,300,200" stored and the owner at 50,60 sized 400x250, both boxes give
        // "50,60,400,250", Relocate alone "50,60,300,200", Resize alone "10,20,400,250". A stored
        // size of "0,0" means no usable entry, so Relocate then takes the current size.
        if (relocate && resize) value = Field(kCurPosition) + "," + Field(kCurSize);
        else if (relocate)
            value = Field(kCurPosition) + "," + (def_size == "0,0" ? Field(kCurSize) : def_size);
        else if (resize) value = Field(kDefPosition) + "," + Field(kCurSize);
    }
    // With neither box checked the value stays empty and the stored entry is kept.
    if (!value.empty()) WriteZadIviSetting(kSection, name_.c_str(), value.c_str());
    EndDialog(IDOK);
}

bool VisualPropertiesDlg::OnCommand(int id, int code) {
    if (id == 9 && code == UI_BN_CLICKED) {
        ShowHelp(this, "VisualProperties");
        return true;
    }
    return false;
}

// The buffer is borrowed, not copied, and must live until the dialog ends; null means empty
// initial text and no result.
InputLineDlg::InputLineDlg(UiWindow *parent, std::string title, std::string prompt,
                           std::string *buffer, int max_length)
    : UiDialog(kTemplate), parent_(parent), title_(std::move(title)), prompt_(std::move(prompt)),
      buffer_(buffer), max_length_(max_length) {}

bool InputLineDlg::OnInitDialog() {
    SetText(title_);
    if (UiWindow *p = Item(kPrompt)) p->SetText(prompt_);
    if (UiWindow *e = Item(kEdit)) {
        e->SetTextLimit(max_length_);
        // A negative limit is raised to 0 first, since converting it to size_t would give a huge
        // length and cut nothing.
        e->SetText(buffer_ ? buffer_->substr(0, size_t(std::max(0, max_length_))) : "");
    }
    CenterWindowOnDesktop(this, 0, 0);
    return true;
}

// Cuts the text again, so the result keeps to the limit whatever the control returns. The buffer
// is written only here, so it is unchanged unless OK is chosen.
void InputLineDlg::OnOK() {
    if (buffer_)
        if (UiWindow *e = Item(kEdit)) *buffer_ = e->Text().substr(0, size_t(std::max(0, max_length_)));
    EndDialog(IDOK);
}

void UseInputLineDlgForInputBox() {
    SetInputLineRunner([](UiWindow *parent, const std::string &title, const std::string &prompt,
                          std::string *text, int max_length) {
        InputLineDlg dlg(parent, title, prompt, text, max_length);
        return dlg.Run();
    });
}
