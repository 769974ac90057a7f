/*
 * Runs property pages around a control table, and a sheet whose pages follow its size. A page with
 * an owner opens the table's binding in its constructor; OnInitDialog closes it, sets up the
 * controls, then checks the resizer and mirrors the page if the language needs it. The sheet must
 * go through Setup before it can lay itself out, because OnMessage measures against the client and
 * page rectangles recorded there.
 */
#include "client/frame/sheets.h"

#include "client/controls/frame_services.h"
#include "client/frame/help.h"
#include "client/frame/host_steps.h"

ABasePropertyPage::ABasePropertyPage(void *owner, const std::string &name, int template_id,
                                     const std::string &caption)
    : UiPropertyPage(template_id, caption), owner_(owner), name_(name), table_(name) {
    if (!owner_) return;  // nothing of the page's own is bound
    table_.BeginBinding(this);
    UiDialogTemplate t;
    if (LoadDialogTemplate(template_id, &t)) table_.AddShades(t);
}

ABasePropertyPage::ABasePropertyPage(int template_id)
    : UiPropertyPage(template_id, ""), owner_(nullptr), table_("") {}

// Covers a page destroyed before OnInitDialog ran, whose binding would still be open.
ABasePropertyPage::~ABasePropertyPage() { table_.EndBinding(); }

void ABasePropertyPage::ShowHelp() { ::ShowHelp(this, name_); }

bool ABasePropertyPage::OnInitDialog() {
    table_.EndBinding();
    if (!owner_) return false;
    table_.RunSetup();
    CaptionUnregisteredControls(*this, table_, name_);
    if (resizer_.ControlCount() > 0 && !CheckHostResizer(*this, name_, table_, resizer_)) return false;
    LanguageTable *languages = CurrentLanguageTable();
    // Mirroring comes last, so it works on controls and resizer entries that are already set up
    // and checked.
    if (languages && languages->Direction() == 'R' && !MirrorHostControls(*this, table_, resizer_))
        return false;
    return true;
}

bool ABasePropertyPage::OnCommand(int id, int code) {
    if (id == kHelpButton && code == UI_BN_CLICKED) {
        ShowHelp();
        return true;
    }
    return false;
}

bool ABasePropertyPage::PreTranslateKey(const UiKey &key) {
    // The first taker ends the search, so a page key wins over a frame key of the same
    // combination.
    if (accelerators_.TranslateKey(this, key)) return true;
    if (CurrentFrameServices().TranslateFrameKey(key)) return true;
    return UiPropertyPage::PreTranslateKey(key);
}

int64_t ABasePropertyPage::OnMessage(const UiEvent &event) {
    if (table_.ReflectCommand(event)) return 0;
    if (event.message == UI_SIZE) {
        int64_t answer = UiPropertyPage::OnMessage(event);
        resizer_.Resize(this);
        return answer;
    }
    return UiPropertyPage::OnMessage(event);
}

CResizablePropertySheet::CResizablePropertySheet(std::string title)
    : UiPropertySheet(std::move(title)) {
    if (const FontTable *fonts = CurrentFontTable()) fonts->FindFont(&font_, "WindowControls", "", 0, 0);
}

bool CResizablePropertySheet::Setup(UiWindow *parent, const UiRect &rect) {
    bool made = CreateSheet(parent, rect);
    // The active page's number indexes pages_, so pages must be added before Setup. The test for a
    // negative number precedes the cast, which would turn -1 into a huge value.
    if (ActivePage() < 0 || size_t(ActivePage()) >= pages_.size()) return false;
    initial_client_ = ClientRect();
    initial_page_ = pages_[size_t(ActivePage())]->Rect();
    AnchorSheetControls();
    return made;
}

void CResizablePropertySheet::AnchorSheetControls() {
    const std::pair<int, int> anchors[] = {
        {12321, 10}, {12323, 10}, {12324, 10}, {12325, 10}, {IDOK, 10}, {9, 10}, {IDCANCEL, 10},
        {kTabStrip, 15}, {12326, 11}, {12327, 11}};
    // An id goes to the first child that has it, the break leaving only the inner loop; an id
    // without a child is passed over.
    for (const auto &[id, flags] : anchors)
        for (UiWindow *c : Children())  // the sheet's own, not the pages' controls
            if (c->Id() == id) {
                resizer_.AddControl(c, flags, id);
                break;
            }
    int w = 0, h = 0;
    resizer_.GetReferenceSize(&w, &h);
    if (w == 0 || h == 0) resizer_.SetReferenceSize(initial_client_.Width(), initial_client_.Height());
}

// Keeps the margins the page had at the right and bottom. With an initial client right of 400 and
// page right of 390, a client now 500 wide gives 500 + 390 - 400 = 490.
UiRect CResizablePropertySheet::GetPageRect() const {
    UiRect n = ClientRect();
    return {initial_page_.left, initial_page_.top,
            n.right + initial_page_.right - initial_client_.right,
            n.bottom + initial_page_.bottom - initial_client_.bottom};
}

int64_t CResizablePropertySheet::OnMessage(const UiEvent &event) {
    if (event.message != UI_SIZE) return UiPropertySheet::OnMessage(event);
    int64_t answer = UiPropertySheet::OnMessage(event);
    if (initial_client_.Empty()) return answer;  // not set up yet
    int w = 0, h = 0;
    resizer_.GetReferenceSize(&w, &h);
    // Never smaller than the sheet opened: the frame stops at the initial size.
    UiRect r = Rect();
    if (!clamping_ && w > 0 && h > 0 && (r.Width() < initial_client_.Width() ||
                                         r.Height() < initial_client_.Height())) {
        // If Move brings another UI_SIZE in here, the flag sends it on to the layout below instead
        // of clamping again.
        clamping_ = true;
        Move({r.left, r.top, r.left + std::max(r.Width(), initial_client_.Width()),
              r.top + std::max(r.Height(), initial_client_.Height())});
        clamping_ = false;
        return answer;
    }
    bool has_tabs = false;
    for (UiWindow *c : Children()) has_tabs = has_tabs || c->Id() == kTabStrip;
    if (!has_tabs) return answer;
    UiRect page = GetPageRect();
    // A page whose window does not exist yet is skipped; the resizer then places only the sheet's
    // own controls.
    for (UiPropertyPage *p : pages_)
        if (p->Exists()) p->Move(page);
    resizer_.Resize(this);
    return answer;
}
