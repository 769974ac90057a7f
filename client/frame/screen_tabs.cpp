/*
 * Keeps a form's tab strip in two parallel vectors, texts and enabled flags, and rebuilds the
 * visible items from them whenever tabs or texts change. New tabs come through InsertTab, which
 * translates, and AddTab, which numbers and stores. SelectTab asks the parent before it moves the
 * selection and notifies it afterwards, while OnSelectionChanged checks the new tab, has the owner
 * form show the screen and remembers the tab. Drawing reads the same vectors.
 */
#include "client/frame/screen_tabs.h"

#include <cstdio>

#include "client/frame/form_view.h"
#include "client/text/bidi.h"
#include "client/text/text_resources.h"
#include "client/ui/painter.h"

namespace {

constexpr uint32_t kButtonText = 0x000000;
constexpr uint32_t kGreyText = 0x808080;

ABaseFormView *AsForm(UiWindow *w) { return dynamic_cast<ABaseFormView *>(w); }

// Cuts to 255 bytes without leaving half a UTF-8 character: trailing continuation bytes go, then
// the lead byte. 254 plain letters and a two-byte character make 256 bytes; the cut leaves the
// lead byte last, it is dropped, and 254 remain.
std::string CutText(std::string s) {
    if (s.size() <= AScreenTabCtrl::kMaxText) return s;
    s.resize(AScreenTabCtrl::kMaxText);
    while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
    if (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0xC0) s.pop_back();
    return s;
}

}  // namespace

AScreenTabCtrl::AScreenTabCtrl(UiWindow *owner_form, int screen_count)
    : UiWindow(UiKind::Tab), owner_(owner_form), screens_(screen_count) {}

// The tabs wait for this call because SetupTabs is virtual: from the constructor a derived class's
// version would not be reached.
void AScreenTabCtrl::OnCreated() { SetupTabs(); }

void AScreenTabCtrl::SetupTabs() {
    texts_.clear();
    enabled_.clear();
    ShowItems();
    for (int n = 0; n < screens_; ++n) InsertTab(n, "Screen" + std::to_string(n));
}

// Text lookups use the name of the parent, not of owner_; it is empty when the parent is no form.
std::string AScreenTabCtrl::FormName() const {
    const ABaseFormView *form = dynamic_cast<const ABaseFormView *>(Parent());
    return form ? form->Name() : "";
}

// Index 0 gives "1. ". The number goes on before the cut, so it counts towards the 255 bytes.
std::string AScreenTabCtrl::Numbered(int index, const std::string &text) const {
    if (screens_ < 2) return CutText(text);
    char number[16];
    std::snprintf(number, sizeof number, "%d. ", index + 1);
    return CutText(number + text);
}

void AScreenTabCtrl::ShowItems() {
    // Read before ClearItems, then fitted to the new count: with tab 4 selected and three tabs
    // left it becomes 2, with none left -1.
    int selected = Selection();
    ClearItems();
    for (const auto &t : texts_) AddItem(t);
    if (selected >= TabCount()) selected = TabCount() - 1;
    if (selected < 0 && TabCount() > 0) selected = 0;  // a tab strip with tabs has one selected
    SetSelection(selected);
}

int AScreenTabCtrl::AddTab(int index, const std::string &text) {
    if (index < 0 || index >= kMaxTabs) return -1;
    if (index > TabCount()) index = TabCount();  // the strip inserts past its end at the end
    texts_.insert(texts_.begin() + index, Numbered(index, text));
    // Both vectors take the entry at the same index; otherwise a tab would answer with its
    // neighbour's enabled flag.
    enabled_.insert(enabled_.begin() + index, 1);
    ShowItems();
    return index;
}

int AScreenTabCtrl::InsertTab(int index, const std::string &text) {
    std::string shown = text;
    if (Parent()) {
        TextResources local;
        TextResources *resources = CurrentTextResources() ? CurrentTextResources() : &local;
        shown = resources->GetControlText(FormName(), "Tab", text, "");
    }
    return AddTab(index, shown);
}

void AScreenTabCtrl::SetTabText(int index, const std::string &text) {
    if (index < 0 || index >= TabCount()) return;
    texts_[size_t(index)] = Numbered(index, text);
    ShowItems();
}

void AScreenTabCtrl::TranslateTabTexts() {
    TextResources local;
    TextResources *resources = CurrentTextResources() ? CurrentTextResources() : &local;
    // Starts from the keys, not from the shown texts, so repeated runs do not stack up numbers.
    // The strip can hold fewer tabs than screens_, for instance right after SetScreenCount, hence
    // the second bound.
    for (int n = 0; n < screens_ && n < TabCount(); ++n)
        SetTabText(n, resources->GetControlText(FormName(), "Tab", "Screen" + std::to_string(n), ""));
}

void AScreenTabCtrl::SetTabParam(int index, int enabled) {
    SetTabParamQuiet(index, enabled);
    if (Exists()) Paint();
}

void AScreenTabCtrl::SetTabParamQuiet(int index, int enabled) {
    if (index >= 0 && index < TabCount()) enabled_[size_t(index)] = enabled;
}

// The keys are removed while ScreenCount() still gives the old count and added once it gives the
// new one.
void AScreenTabCtrl::SetScreenCount(int count) {
    ABaseFormView *form = AsForm(owner_);
    if (form) form->RemoveScreenAccelerators();
    texts_.clear();
    enabled_.clear();
    ShowItems();
    screens_ = count;
    if (form) form->AddScreenAccelerators();
}

void AScreenTabCtrl::SelectTab(int index) {
    if (TabCount() == 0) return;
    if (index < 0 || index >= TabCount()) index = 0;
    if (!TabEnabled(index)) return;
    UiApp *app = CurrentUi();
    if (!app) return;
    // A handler of TCN_SELCHANGING may destroy this strip, so the handle is kept to find that out
    // before any member is touched again.
    int handle = Handle();
    int64_t answer = Parent() ? app->Send(Parent(), UI_NOTIFY, Id(), TCN_SELCHANGING) : 0;
    if (app->FromHandle(handle) != this) return;
    // The selection moves whatever the answer was; a negative answer only changes who brings up
    // the screen. previous_ is written by OnSelectionChanged alone.
    SetSelection(index);
    if (answer >= 0) {
        if (Parent()) app->Send(Parent(), UI_NOTIFY, Id(), TCN_SELCHANGE);
        return;
    }
    // A vetoing owner still gets the screen, but the previous selection stays.
    if (ABaseFormView *form = AsForm(owner_)) {
        form->ShowScreen(index);
        app->Send(form, kMsgShowScreen, index, 0);
    }
}

void AScreenTabCtrl::ApplyPendingSelection() {
    if (pending_ < 0 || pending_ == CurrentTab()) return;
    int tab = pending_;
    // Cleared before the call, since handlers run by SelectTab may come back here or destroy the
    // strip.
    pending_ = -1;
    SelectTab(tab);
}

void AScreenTabCtrl::SetFormControlsState(int state, const std::vector<int> &ids) {
    ABaseFormView *form = AsForm(owner_);
    if (!form) return;
    // The ids {5, 7, -1, 9} set controls 5 and 7 only.
    for (int id : ids) {
        if (id == -1) break;
        form->SetControlState(id, state);
    }
}

int64_t AScreenTabCtrl::OnSelectionChanged() {
    int tab = CurrentTab();
    if (!TabEnabled(tab)) {
        // The strip has already moved to the refused tab by now, so it is put back.
        SetSelection(previous_);
        return 0;
    }
    if (ABaseFormView *form = AsForm(owner_)) {
        form->ShowScreen(tab);
        if (UiApp *app = CurrentUi()) app->Send(form, kMsgShowScreen, tab, 0);
    }
    previous_ = tab;
    return 0;
}

void AScreenTabCtrl::DrawItem(int index, int state) {
    if (index < 0 || index >= TabCount()) return;
    UiPainter &painter = PainterOf(*this);
    // Every successful Push needs the Pop at the end; returning here is fine because no colour has
    // been selected yet.
    if (!stack_.Push()) return;
    const char *prefix = "TabDisabled";
    uint32_t colour = kGreyText;
    if (TabEnabled(index)) {
        prefix = state == kStateSelected ? "TabSelect" : "TabNormal";
        // In a disabled strip an enabled tab keeps its font prefix and only turns grey.
        colour = Enabled() ? kButtonText : kGreyText;
    }
    UiGdiObject text_colour;
    text_colour.kind = UiGdiObject::TextColour;
    text_colour.colour = colour;
    UiGdiObject before = painter.Select(text_colour);
    // The tabs share the strip's width evenly.
    UiRect r = ClientRect();
    // TabCount() is at least 1 here because index passed the range check. 400 pixels over three
    // tabs give 133 each, with one pixel left over at the right.
    int width = r.Width() / TabCount();
    const std::string &text = texts_[size_t(index)];
    DrawBidiTextWithFonts(&painter, &stack_, prefix, "", r.left + index * width, r.top,
                          r.left + (index + 1) * width, r.bottom, text.c_str(), int(text.size()),
                          3, 0, BackColour());
    painter.Select(before);
    stack_.Pop(&painter);
}

void AScreenTabCtrl::Paint() {
    PainterOf(*this).ClearOps();
    for (int i = 0; i < TabCount(); ++i) DrawItem(i, i == CurrentTab() ? kStateSelected : kStateNormal);
}
