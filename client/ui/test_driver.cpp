/*
 * Sends simulated user actions through UiApp and then runs it until idle, so that a check made
 * next sees their effects. Controls are looked up by id below window_, which Open, ActIn or the
 * hook of a modal run sets first; without it no control is found. Steps for a modal dialog run
 * from the app's idle hook, because the call that shows the dialog does not return until it ends.
 * Message boxes come back through Answer, so an expectation has to be queued before the action
 * that shows its box.
 */
#include "client/ui/test_driver.h"

#include <memory>

#include "client/ui/backend.h"

namespace {

// Decodes one UTF-8 character and moves *i past it. The lead byte gives the number of bytes that
// follow: for C3 A9 that is one, v starts as 3 and becomes (3 << 6) | 0x29 = U+00E9. A character
// cut off by the end of the string stops there instead of reading on.
char32_t NextChar(const std::string &s, size_t *i) {
    unsigned char c = s[*i];
    int n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : 3;
    char32_t v = n == 0 ? c : c & (0x3F >> n);
    ++*i;
    for (int k = 0; k < n && *i < s.size(); ++k) v = (v << 6) | (s[(*i)++] & 0x3F);
    return v;
}

// Steps of any driver running now: a modal answered inside another's steps is nested.
int stepsRunning = 0;

}  // namespace

// The earlier answerer is saved before it is replaced. The new one captures this driver's address,
// so nested drivers must be destroyed in the reverse order of their making.
UiTestDriver::UiTestDriver(UiApp &app) : app_(app), previous_answerer_(app.GetBoxAnswerer()) {
    app_.SetBoxAnswerer([this](const UiShownBox &box) { return Answer(box); });
}

// A driver made while another acts (a step's own driver) hands the boxes back to it.
UiTestDriver::~UiTestDriver() { app_.SetBoxAnswerer(std::move(previous_answerer_)); }

bool UiTestDriver::Open(UiDialog &dialog, UiWindow *parent) {
    if (!dialog.ShowModeless(parent)) return false;
    window_ = &dialog;
    Settle();
    return true;
}

int UiTestDriver::RunModal(UiDialog &dialog, UiWindow *parent,
                           std::function<void(UiTestDriver &)> steps) {
    bool ran = false;
    app_.SetIdleHook([&]() {
        if (ran) return false;
        // Set before the steps, so a call of the hook during them returns false instead of
        // starting them again.
        ran = true;
        window_ = &dialog;
        ++stepsRunning;
        steps(*this);
        --stepsRunning;
        return true;
    });
    int code = dialog.DoModal(parent);
    // The hook refers to locals of this function and must not outlive the call.
    app_.SetIdleHook(nullptr);
    return code;
}

void UiTestDriver::OnNextModal(std::function<void(UiTestDriver &)> steps) {
    struct Pending {
        bool ran = false;
        std::function<void(UiTestDriver &)> steps;
    };
    // The flag and the steps are shared, so a copy of the hook cannot run the steps a second time.
    auto pending = std::make_shared<Pending>();
    pending->steps = std::move(steps);
    app_.SetIdleHook([this, pending]() {
        if (pending->ran) return false;
        pending->ran = true;
        // A step may set the next hook (a nested answer), which destroys this one while it
        // runs: the steps and the driver are held here, not read from the hook any more.
        std::shared_ptr<Pending> keep = pending;
        UiTestDriver &driver = *this;
        UiWindow *before = driver.window_;
        // Read before the count goes up, so it tells of outer steps and not of these.
        const bool nested = stepsRunning > 0;
        UiWindow *f = driver.app_.Focus();
        driver.window_ = f ? f->TopLevel() : nullptr;
        ++stepsRunning;
        keep->steps(driver);
        --stepsRunning;
        // The modal window is gone once its steps ended it: the step that opened it goes on
        // with the window it acted in.
        if (nested) driver.window_ = before;
        return true;
    });
}

UiWindow *UiTestDriver::Control(int id) const { return window_ ? window_->FindChild(id) : nullptr; }

void UiTestDriver::FocusOn(int id) {
    if (UiWindow *c = Control(id)) app_.SetFocus(c);
    Settle();
}

void UiTestDriver::TypeInto(int id, const std::string &utf8) {
    FocusOn(id);
    for (size_t i = 0; i < utf8.size();) {
        app_.TypeChar(NextChar(utf8, &i));
        Settle();
    }
}

void UiTestDriver::PressKey(int vk, unsigned modifiers) {
    UiKey key;
    key.vk = vk;
    key.modifiers = modifiers;
    app_.KeyDown(key);
    // Cleared before settling, so work done in Settle and later keys see no modifier held.
    app_.SetModifiers(0);
    Settle();
}

void UiTestDriver::SelectText(int id, int start, int end) {
    FocusOn(id);
    if (UiWindow *c = Control(id)) c->SetEditSelection(start, end);
    Settle();
}

void UiTestDriver::PasteInto(int id) {
    FocusOn(id);
    app_.Paste(Control(id));
    Settle();
}

void UiTestDriver::Press(int id) {
    app_.Click(Control(id));
    Settle();
}

void UiTestDriver::ClickListLine(int id, int index) {
    UiWindow *c = Control(id);
    if (!c || !c->Enabled()) return;
    app_.SetFocus(c);
    c->SetSelection(index);
    // The parent is told after the selection is set, so its handler reads the new line.
    if (c->Parent())
        app_.Send(c->Parent(), UI_COMMAND, MakeCommandParam(id, UI_LBN_SELCHANGE), c->Handle());
    Settle();
}

void UiTestDriver::DoubleClickListLine(int id, int index) {
    UiWindow *c = Control(id);
    if (!c || !c->Enabled() || index < 0 || size_t(index) >= c->Items().size()) return;
    int handle = c->Handle();
    c->EnsureVisible(index);
    ClickListLine(id, index);
    // The handlers run by the click may destroy the control, so it is looked up again by its
    // handle.
    c = app_.FromHandle(handle);
    if (!c) return;
    UiRect r = c->ItemRect(index);
    app_.DoubleClick(c, r.left + 2, r.top + r.Height() / 2);
    Settle();
}

void UiTestDriver::ClickTreeItem(int id, const std::string &text) {
    UiWindow *c = Control(id);
    if (!c || !c->Enabled()) return;
    const auto &items = c->TreeItems();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].text == text) {
            app_.SetFocus(c);
            app_.ChooseTreeItem(c, int(i));
            // The first item with exactly this text is chosen. The loop ends at once, so items is
            // not read after handlers that may have changed the tree.
            break;
        }
    Settle();
}

void UiTestDriver::ExpandTreeItem(int id, int index) {
    if (UiWindow *c = Control(id)) app_.ExpandTreeItem(c, index);
    Settle();
}

std::string UiTestDriver::Text(int id) const {
    UiWindow *c = Control(id);
    return c ? app_.Backend().NativeText(*c) : "";
}

int UiTestDriver::Checked(int id) const {
    UiWindow *c = Control(id);
    // Read from the back end, so a test sees what the native control shows; -1 means there is no
    // such control.
    return c ? app_.Backend().NativeCheck(*c) : -1;
}

int UiTestDriver::Selection(int id) const {
    UiWindow *c = Control(id);
    return c ? app_.Backend().NativeSelection(*c) : -1;
}

std::vector<std::string> UiTestDriver::ListLines(int id) const {
    UiWindow *c = Control(id);
    return c ? c->Items() : std::vector<std::string>{};
}

bool UiTestDriver::Enabled(int id) const {
    UiWindow *c = Control(id);
    return c && app_.Backend().NativeEnabled(*c);
}

int UiTestDriver::FocusedId() const {
    UiWindow *f = app_.FromHandle(app_.Backend().NativeFocus());
    return f ? f->Id() : -1;
}

void UiTestDriver::ExpectBox(const std::string &text_part, int button) {
    expected_.push_back({text_part, button});
}

std::vector<std::string> UiTestDriver::Unmet() const {
    std::vector<std::string> out;
    for (const auto &e : expected_) out.push_back(e.part);
    return out;
}

int UiTestDriver::Answer(const UiShownBox &box) {
    // Boxes must come in the order expected, as just the front entry is compared. With "A" and "B"
    // queued, a box saying "B" counts as unexpected, gets its last button, and both entries stay
    // unmet.
    if (!expected_.empty() && box.text.find(expected_.front().part) != std::string::npos) {
        int button = expected_.front().button;
        expected_.pop_front();
        return button;
    }
    unexpected_.push_back(box.title + ": " + box.text);
    return UiBoxButtonCodes(box.style.buttons).back();
}
