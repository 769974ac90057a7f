/*
 * Places an edit over a grid cell and runs two modal dialogs. The grid opens its edit on a double
 * click and writes it back through CommitEdit before the base grid handles a scroll or click;
 * editRow and editColumn name the cell in between. The order dialog moves codes in a copy,
 * workingCodes, which runs parallel to the lines of its list and replaces the page's codes only on
 * OK. The find dialog copies its controls into fields, which Run hands to the caller on OK.
 */
#include "apps/registrar/tables/grid_dialogs.h"

#include <algorithm>

#include "client/core/encoding.h"
#include "client/text/text_resources.h"
#include "client/ui/backend.h"
#include "client/ui/picture.h"
#include "client/ui/resources.h"

namespace {

constexpr int kHScroll = 0x0114, kRButtonDblClk = 0x0206, kMButtonDblClk = 0x0209;

std::string TrimmedRight(std::string t) {
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

std::string ControlText(const std::string &dialog, const std::string &control, const std::string &item,
                        const std::string &fallback) {
    TextResources *texts = CurrentTextResources();
    if (!texts) return fallback;
    std::string text = texts->GetControlText(dialog, control, item, "");
    // An empty resource text counts as missing, so the fallback is shown in its place.
    return text.empty() ? fallback : text;
}


}  // namespace

// Copies a size by size square, three bytes a pixel, beginning index * size pixels from the left:
// index 1 with size 16 takes the columns 16 to 31. The strip must be at least (index + 1) * size
// wide and size high, as the indexes are not checked here.
std::shared_ptr<const UiImage> ToolStripImage(const UiImage &strip, int index, int size) {
    auto out = std::make_shared<UiImage>();
    out->width = out->height = size;
    out->rgb.resize(size_t(size) * size_t(size) * 3);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            for (int k = 0; k < 3; ++k)
                out->rgb[(size_t(y) * size_t(size) + size_t(x)) * 3 + size_t(k)] =
                    strip.rgb[(size_t(y) * size_t(strip.width) + size_t(index * size + x)) * 3 + size_t(k)];
    return out;
}

// ---- The grid with its in-place editor ----

UiRect CEditFlexGrid::EditRect(int row, int column) const {
    // The grid measures in pixels: twips per pixel is 1 and the editor lies one pixel out.
    const int tpp = std::max(1, CTableUtil::TwipsPerPixel());
    UiRect r;
    RowRect(row, &r);
    int x = 0, w = 0;
    ColumnSpan(column, &x, &w);
    // Columns are measured without the horizontal scroll, so it is taken off here.
    x -= ScrollX();
    UiRect out;
    // With tpp 1, a cell at x 100, y 40 that is 60 wide and 20 high gives left 99, top 39, right
    // 160 and bottom 60: the cell and one more pixel at its left and top.
    out.left = x / tpp - 1;
    out.top = r.top / tpp - 1;
    out.right = out.left + w / tpp + 1;
    out.bottom = out.top + r.Height() / tpp + 1;
    return out;
}

void CEditFlexGrid::BeginEditAt(int x, int y) {
    // The edit is made once, hidden, at the first double click and reused for later cells.
    if (!edit.Exists() && !edit.Create(this, kEditId, {0, 0, 20, 20}, "", UI_HIDDEN)) return;
    int row = -1, column = -1;
    HitTest(x, y, &row, &column);
    editRow = row;
    editColumn = column;
    // The heading row (above the first row shown) opens no editor.
    if (row < 0 || row < TopRow() || column < 0) {
        // No cell is left named, so a later CommitEdit writes nothing and only hides the edit.
        editRow = editColumn = -1;
        return;
    }
    edit.Move(EditRect(row, column));
    if (!fontMade) {
        UiFont f;
        f.height = 11;
        edit.SetFont(f);
        fontMade = true;
    }
    // CommitEdit compares with the same trimming; an edit that is opened and left alone is thus no
    // change.
    std::string text = TrimmedRight(CellText(row, column));
    edit.SetText(text);
    edit.SetEditSelection(0, int(text.size()));
    // Leaves the caret behind the last character with nothing selected.
    edit.SetEditSelection(int(text.size()), int(text.size()));
    edit.Show(true);
    if (UiApp *app = CurrentUi()) app->SetFocus(&edit);
}

// May be called at any time: without a visible edit it does nothing.
void CEditFlexGrid::CommitEdit() {
    if (!edit.Exists() || !edit.Visible()) return;
    if (editRow < 0 || editColumn < 0) {
        edit.SetText("");
        edit.Show(false);
        return;
    }
    std::string text = edit.Text();
    // Hidden before the cell is written and the parent told, so a CommitEdit called from the
    // parent's handler returns at once. The cell is held in locals, so that the write and the
    // message name the same one.
    edit.Show(false);
    const int row = editRow, column = editColumn;
    if (text != TrimmedRight(CellText(row, column))) {
        SetCellText(row, column, text);
        // Sent after the cell is written, so the parent reads the new text from the grid.
        if (Parent())
            if (UiApp *app = CurrentUi()) app->Send(Parent(), kMsgFlexCellChanged, row, column);
    }
    edit.SetText("");
    editRow = editColumn = -1;
}

int64_t CEditFlexGrid::OnMessage(const UiEvent &event) {
    switch (event.message) {
    case UI_LBUTTONDBLCLK:
        // With editing off the double click belongs to the parent, in the parent's coordinates: a
        // grid at 10, 30 clicked at 5, 7 reports 15, 37.
        if (!editingEnabled) {
            if (Parent())
                if (UiApp *app = CurrentUi())
                    app->Send(Parent(), UI_LBUTTONDBLCLK, event.wparam,
                              MakePointParam(PointX(event.lparam) + Rect().left, PointY(event.lparam) + Rect().top));
            return 1;
        }
        BeginEditAt(PointX(event.lparam), PointY(event.lparam));
        break;
    case UI_VSCROLL:
    case kHScroll:
    case UI_LBUTTONDOWN:
    case kRButtonDblClk:
    case kMButtonDblClk:
        // Commits before the base grid scrolls or moves its selection; the edit does not travel
        // with its cell.
        CommitEdit();
        break;
    default: break;
    }
    return UiGrid::OnMessage(event);
}

// ---- The order of an application's library codes ----

bool ChangeOrderDlg::CancelAtOnce() {
    // An end asked for while the dialog is being made would be lost when its modal run starts:
    // the Cancel waits as the first message of that run.
    if (UiApp *app = CurrentUi()) app->Post(this, UI_COMMAND, MakeCommandParam(IDCANCEL, UI_BN_CLICKED), 0);
    else EndDialog(IDCANCEL);
    // True lets the modal run start, which then reads the posted Cancel.
    return true;
}

bool ChangeOrderDlg::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog()) return false;
    list = Item(kListId);
    // Only an application column (1 .. n) has codes to order: the library-code column and any
    // other number open nothing.
    column = page ? page->CurrentColumn() : 0;
    const int apps = page ? int(page->ApplicationCodes().size()) : 0;
    // The page is tested first, as the later conditions read from it. Column n has its codes at
    // index n - 1.
    if (!page || !list || column < 1 || column > apps || page->ApplicationCodes()[size_t(column - 1)].empty()) {
        return CancelAtOnce();
    }
    const auto &names = page->ApplicationNames();
    // The list of names may be shorter than the list of codes; the title then ends without a name.
    std::string name = size_t(column - 1) < names.size() ? names[size_t(column - 1)] : "";
    SetTitle(ControlText("ChangeOrderDlg", "Title", "", "Order") + " " + name);
    // Beside the click, inside the work area.
    if (UiWindow *grid = page->Grid()) {
        int gx = 0, gy = 0;
        // Each Rect is relative to its parent, so the sum up the chain gives the grid's place on
        // the screen.
        for (const UiWindow *w = grid; w; w = w->Parent()) {
            gx += w->Rect().left;
            gy += w->Rect().top;
        }
        UiRect r = Rect();
        int x = gx + page->ClickX(), y = gy;
        UiApp *app = CurrentUi();
        UiRect work = app ? app->Backend().WorkArea() : UiRect{0, 0, 1280, 984};
        // With a work area ending at 1280 and a dialog 300 wide, a click at 1100 moves the left
        // edge back to 980.
        if (x + r.Width() > work.right) x = work.right - r.Width();
        // Named with its class because this dialog's own Move(int) hides the base one.
        UiDialog::Move({x, y, x + r.Width(), y + r.Height()});
    }
    list->SetToolTip(ControlText("ChangeOrderDlg", "ColCaption", "LibCode", "Code"));
    // A copy: Cancel leaves the page's order as it was.
    workingCodes = page->ApplicationCodes()[size_t(column - 1)];
    list->ClearItems();
    for (const std::string &code : workingCodes) list->AddItem(code);
    // The Up/Down tool bar in the placeholder's place, the images of bitmap 1901.
    UiRect place{0, 0, 46, 22};
    if (UiWindow *placeholder = FindChild(kPlaceholderId)) {
        place = placeholder->Rect();
        placeholder->Destroy();
    }
    // Room for two buttons of 23 pixels, however narrow the placeholder is.
    place.right = std::max(place.right, place.left + 46);
    if (!toolBar.Create(this, kToolBarId, place)) {
        return CancelAtOnce();
    }
    UiImage strip;
    // Two square pictures must fit, as ToolStripImage relies on it. Without them the buttons keep
    // their names only.
    bool pictures = UiLoadPicture(BitmapPath(kBitmap), &strip) && strip.width >= 2 * strip.height;
    int image = 0;
    const struct { int command, tip; const char *name; } buttons[] = {{kCmdUp, 8267, "Up"}, {kCmdDown, 8268, "Down"}};
    int x = 0;
    for (const auto &b : buttons) {
        UiWindow *button = toolBar.AddChild(UiKind::Button, b.command, {x, 0, x + 23, 22}, b.name);
        if (!button) {
            return CancelAtOnce();
        }
        if (pictures) button->SetPicture(ToolStripImage(strip, image++, strip.height));
        button->SetToolTip(ControlText("Manager", "ToolTip", b.name, b.name));
        x += 23;
    }
    // The buttons are children of the tool bar, so their commands arrive there and are handed on
    // to reach OnCommand of the dialog.
    toolBar.On(UI_COMMAND, [this](const UiEvent &e) { return OnMessage(e); });
    toolBar.FindChild(kCmdUp)->Enable(false);
    toolBar.FindChild(kCmdDown)->Enable(false);
    list->SetSelection(0);
    if (UiApp *app = CurrentUi()) app->SetFocus(list);
    OnItemChanged();
    return true;
}

// With three codes the first line allows only Down, the middle one both and the last only Up. A
// single code or no selection (a negative index) disables both.
void ChangeOrderDlg::OnItemChanged() {
    if (!list || !toolBar.Exists()) return;
    const int n = int(list->Items().size()), i = list->Selection();
    UiWindow *up = toolBar.FindChild(kCmdUp), *down = toolBar.FindChild(kCmdDown);
    if (!up || !down) return;
    up->Enable(n > 1 && i > 0);
    down->Enable(n > 1 && i >= 0 && i < n - 1);
}

// Takes -1 for up and 1 for down. With A, B, C and B selected, Move(1) gives A, C, B and the
// selection follows B to the last line. A step past either end changes nothing.
void ChangeOrderDlg::Move(int direction) {
    if (!list) return;
    // The click on a button took the focus; it goes back to the list even when nothing can move.
    if (UiApp *app = CurrentUi()) app->SetFocus(list);
    const int i = list->Selection(), j = i + direction;
    if (workingCodes.empty() || i < 0 || j < 0 || j >= int(workingCodes.size())) return;
    std::swap(workingCodes[size_t(i)], workingCodes[size_t(j)]);
    list->SetItemText(i, workingCodes[size_t(i)]);
    list->SetItemText(j, workingCodes[size_t(j)]);
    // The page counts as changed at once, whatever the dialog's end.
    if (page) page->SetModified(true);
    list->SetSelection(j);
    OnItemChanged();
}

void ChangeOrderDlg::OnOK() {
    if (page && column >= 1 && size_t(column) <= page->ApplicationCodes().size())
        page->ApplicationCodes()[size_t(column - 1)] = workingCodes;
    EndDialog(IDOK);
}

bool ChangeOrderDlg::OnCommand(int id, int code) {
    if (id == kCmdUp || id == kCmdDown) {
        Move(id == kCmdUp ? -1 : 1);
        return true;
    }
    if (id == kListId && code == UI_LBN_SELCHANGE) {
        OnItemChanged();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

int64_t ChangeOrderDlg::OnMessage(const UiEvent &event) {
    if (event.message == UI_NOTIFY && event.lparam > 0x10000 && list) {
        // The notification's content is not read; the button states are worked out anew from the
        // list.
        OnItemChanged();
        return 0;
    }
    return ABaseDialog::OnMessage(event);
}

// ---- Find ----

bool FindDlg::Run(UiWindow *owner, FindAnswer &answer) {
    FindDlg dialog(owner);
    dialog.findText = answer.text;
    dialog.matchCase = answer.caseSensitive;
    dialog.wholeString = answer.wholeString;
    // On any other end the caller's answer stays untouched.
    if (dialog.DoModal(owner) != IDOK) return false;
    answer.text = dialog.findText;
    answer.caseSensitive = dialog.matchCase;
    answer.wholeString = dialog.wholeString;
    return true;
}

bool FindDlg::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog()) return false;
    if (UiWindow *text = Item(kTextId)) text->SetText(findText);
    for (int id : {kCaseId, kWholeId})
        if (UiWindow *box = Item(id)) box->SetCheck(0);
    // Both options start cleared at each opening, in the boxes and in the fields alike; of what
    // Run passed in, only the text is carried on.
    matchCase = wholeString = 0;
    if (UiWindow *next = Item(IDOK)) next->Enable(!findText.empty());
    return true;
}

// A control that is not there leaves its field as it was.
void FindDlg::ReadControls() {
    if (UiWindow *text = Item(kTextId)) findText = text->Text();
    if (UiWindow *box = Item(kCaseId)) matchCase = box->Check() ? 1 : 0;
    if (UiWindow *box = Item(kWholeId)) wholeString = box->Check() ? 1 : 0;
}

bool FindDlg::OnCommand(int id, int code) {
    if (id == kTextId && code == UI_EN_CHANGE) {
        if (UiWindow *next = Item(IDOK)) next->Enable(true);
        ReadControls();
        return true;
    }
    if (id == kCaseId || id == kWholeId) {
        ReadControls();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

void FindDlg::OnOK() {
    // Run reads the fields after the dialog has ended, so they must be up to date before
    // EndDialog.
    ReadControls();
    EndDialog(IDOK);
}
