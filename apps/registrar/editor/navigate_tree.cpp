#include "apps/registrar/editor/navigate_tree.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "apps/registrar/dialogs/catalogue_dialogs.h"
#include "apps/registrar/dialogs/dialog_support.h"
#include "apps/registrar/editor/editor_panes.h"
#include "apps/registrar/editor/scan_list.h"
#include "apps/registrar/items/owner_dialogs.h"
#include "apps/registrar/record/record_document.h"
#include "apps/registrar/record/registrar_settings.h"
#include "apps/registrar/trees/editor_tree.h"
#include "client/controls/request_fields.h"
#include "client/core/settings.h"
#include "client/frame/main_frame.h"
#include "client/frame/server_wait.h"
#include "client/frame/splitters.h"
#include "client/requests/cataloguing/common_requests.h"
#include "client/requests/cataloguing/tree_object_requests.h"
#include "client/shared/library_requests.h"
#include "client/text/messages.h"
#include "client/ui/backend.h"
#include "client/ui/helpers.h"
#include "client/ui/menu.h"
#include "client/ui/resources.h"

namespace {

constexpr int kMaxLevels = 10;  // the row's level is one digit

std::string TrimmedRight(const char *text, size_t width) {
    std::string s(text, strnlen(text, width));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string Piece(const std::string &key, size_t from, size_t count) {
    if (from >= key.size()) return "";
    std::string s = key.substr(from, count);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    return s;
}

// A nine-digit number of the key; anything but digits (and blanks around them) counts as 0.
int32_t NumberPiece(const std::string &key, size_t from, size_t count) {
    const std::string s = Piece(key, from, count);
    if (s.empty()) return 0;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    return int32_t(std::strtol(s.c_str(), nullptr, 10));
}

// One request under the server wait, a refusal shown against the owner.
using registrar_dialogs::CallShown;

void SendToDescendants(UiWindow *window, int message) {
    UiApp *app = CurrentUi();
    if (!app || !window) return;
    std::vector<UiWindow *> stack(window->Children().begin(), window->Children().end());
    while (!stack.empty()) {
        UiWindow *w = stack.back();
        stack.pop_back();
        app->Send(w, message, 0, 0);
        stack.insert(stack.end(), w->Children().begin(), w->Children().end());
    }
}

bool Listed(const std::vector<std::string> &codes, const std::string &library) {
    return codes.empty() || std::find(codes.begin(), codes.end(), library) != codes.end();
}

}  // namespace

// ---- NavigationNode ----

std::string NavigationNode::Library() const { return Piece(key, 0, 5); }
int32_t NavigationNode::Number() const { return NumberPiece(key, 5, 9); }
std::string NavigationNode::SecondLibrary() const { return Piece(key, 14, 5); }
int32_t NavigationNode::SecondNumber() const { return NumberPiece(key, 19, 9); }
bool NavigationNode::IsTitle() const {
    // Server's C1506 marks every record of a title's tree "<file>:BIB" (holdings "HOL:BIB",
    // items "ITM:BIB"), and its C1505 deletes from the title file whatever the library: only
    // the title file's own nodes may be deleted, or the title of the same number would go.
    return kind == "BIB" || kind == "BIB:BIB";
}

// ---- The administrative record ----

int CreateAdmRecord(UiWindow *owner, const std::string &library, const std::string &bibLibrary,
                    int32_t bibNumber, int32_t *out) {
    RequestC0102 &request = *RequestC0102::Instance();
    if (!CallShown(owner, [&](RequestResult &r) { request.ListAdm(r, library, bibNumber, bibLibrary, false, 0); }))
        return 0;
    if (request.ItemLink() && ShowMessage(owner, "BIBHasITMLink", "") == 2) return 0;
    if (!CallShown(owner, [&](RequestResult &r) { request.ListAdm(r, library, bibNumber, bibLibrary, true, 0); }))
        return 0;
    // The new record's number stands at the end of the reply's line 1 (the request's own
    // select_doc_no is not answered).
    if (out) *out = request.KeyOfLine1();
    return 1;
}

// ---- NavigateTree ----

NavigateTree::NavigateTree() : ATreeView("NavigateTree") {
    ownerTextAsk_ = [](UiWindow *owner, const std::string &library, std::string *text) {
        HolOwnTextDlg dialog(owner, library, text);
        return dialog.DoModal(owner) == IDOK;
    };
}

std::string NavigateTree::NodeBlock(const NavigationNode &node) {
    std::string block(size_t(kBlockSize), '\0');
    std::memcpy(block.data() + kKindAt, node.kind.data(), std::min(node.kind.size(), kKindChars));
    std::memcpy(block.data() + kKeyAt, node.key.data(), std::min(node.key.size(), kKeyChars));
    return block;
}

NavigationNode NavigateTree::NodeOfBlock(const std::string &block) {
    NavigationNode node;
    if (block.size() < size_t(kBlockSize)) return node;
    node.kind = std::string(block.data() + kKindAt, strnlen(block.data() + kKindAt, kKindChars));
    node.key = std::string(block.data() + kKeyAt, strnlen(block.data() + kKeyAt, kKeyChars));
    return node;
}

void NavigateTree::OnCreated() {
    ATreeView::OnCreated();
    // The twelve icons are theme names, which cannot fail to load.
    SetTreeIcons(EditorTree::IconNames());
    // Moving nodes by drag or by Ctrl+X and Ctrl+V stays off.
    EnableDragDrop(0);
}

void NavigateTree::Clear() {
    SetTreeSelection(-1);
    ClearTreeItems();
    data_.clear();
    CollectUnused(-1);
}

void NavigateTree::MakeVisible(int item) {
    for (int p = item >= 0 ? TreeItems()[size_t(item)].parent : -1; p >= 0; p = TreeItems()[size_t(p)].parent) {
        if (TreeItems()[size_t(p)].expanded) continue;
        UiTreeItem open = TreeItems()[size_t(p)];
        open.expanded = true;
        SetTreeItem(p, open);
    }
}

void NavigateTree::Rebuild() {
    Clear();
    RecordDocument *record = panes_ ? panes_->GetActiveDocument() : nullptr;
    if (!record) return;
    std::string library;
    int32_t number = 0;
    record->GetKey(library, number);
    if (library.empty() || number == 0) return;
    RequestC1506 &request = *RequestC1506::Instance();
    if (!CallShown(this, [&](RequestResult &out) { request.Send(out, library, number); })) return;
    Build(request.Record().Msg());
    if (UiApp *app = CurrentUi(); app && Exists()) app->Invalidate(this);
}

void NavigateTree::Build(const C1506Message &reply) {
    Clear();
    int last[kMaxLevels];
    std::fill(std::begin(last), std::end(last), -1);
    // The ADM and HOL lists of the top row's library; a library without tables has none, and
    // then every row is shown.
    const std::vector<std::string> *admList = nullptr, *holList = nullptr;
    RegistrarSettings *settings = CurrentRegistrarSettings();
    bool shown = true;
    int select = -1;
    const int count = std::clamp(reply.reply_no_lines, 0, RequestC1506::kLines);
    for (int i = 0; i < count; ++i) {
        const auto &row = reply.lines[i];
        const int level = std::clamp(row.rep_level, 0, kMaxLevels - 1);
        NavigationNode node{TrimmedRight(row.rep_type, sizeof row.rep_type),
                            std::string(row.node_key, strnlen(row.node_key, kKeyChars))};
        int parent = -1;
        if (level == 0) {
            admList = holList = nullptr;
            int index = settings ? settings->IndexOf(node.key.substr(0, 5)) : -1;
            if (index >= 0) {
                admList = &settings->TablesAt(size_t(index)).admLibraries;
                holList = &settings->TablesAt(size_t(index)).holLibraries;
            }
            shown = true;
        } else {
            const std::string library = node.key.substr(0, std::min<size_t>(5, node.key.size()));
            if (node.kind == "ADM") shown = !admList || Listed(*admList, TrimmedRight(library.c_str(), 5));
            else if (node.kind == "HOL-LIB") shown = !holList || Listed(*holList, TrimmedRight(library.c_str(), 5));
            // The last item of the level above; a row whose level has none above it in this
            // reply goes under the last item of the nearest lower level (the top for none).
            for (int d = level - 1; d >= 0 && parent < 0; --d) parent = last[d];
        }
        if (!shown) continue;
        int item = AddTreeItem(TrimmedRight(row.rep_display, sizeof row.rep_display), parent);
        if (item < 0) break;
        UiTreeItem shape = TreeItems()[size_t(item)];
        shape.image = row.rep_icon_ind >= 0 && row.rep_icon_ind < int(EditorTree::IconNames().size())
                          ? row.rep_icon_ind : -1;
        shape.has_children = row.rep_leaf[0] != 'Y';
        SetTreeItem(item, shape);
        if (item >= int(data_.size())) data_.resize(size_t(item) + 1, 0);
        const std::string block = NodeBlock(node);
        StoreItemData(item, "", block.data(), kBlockSize);
        last[level] = item;
        for (int d = level + 1; d < kMaxLevels; ++d) last[d] = -1;
        if (reply.selected_line == i + 1) select = item;
        if (row.rep_expand[0] == 'Y') MakeVisible(item);
    }
    if (select >= 0) SetTreeSelection(select);
}

NavigationNode NavigateTree::NodeOf(int item) const {
    std::string block;
    if (item < 0 || !GetItemBlock(item, &block)) return {};
    return NodeOfBlock(block);
}

int NavigateTree::CanRunCommand(int kind) const {
    const int item = TreeSelection();
    const bool selected = item >= 0 && item < int(TreeItems().size());
    if (kind == 1) return selected ? 1 : 0;
    if (kind == 2) return selected && NodeOf(item).IsTitle() ? 1 : 0;
    return 0;
}

int NavigateTree::ShowItems(const std::string &library, int32_t number, int32_t sequence) {
    if (showItems_) return showItems_(library, number, sequence);
    showItemsCalls_.push_back({library, number, sequence});
    std::fprintf(stderr, "registrar: the main frame cannot show items yet (%s %ld)\n", library.c_str(),
                 long(number));
    return -1;
}

int NavigateTree::OpenNode() {
    const NavigationNode node = SelectedNode();
    if (node.kind.empty()) return 0;
    if (node.kind == "ITEMS" || node.kind == "MEX") {
        const std::string library = node.Library();
        int32_t number = node.Number();
        if (node.kind == "ITEMS" && number == 0) {
            if (!CreateAdmRecord(this, library, node.SecondLibrary(), node.SecondNumber(), &number)) return 0;
            Rebuild();
        }
        ShowItems(library, number, 0);
        return 1;
    }
    const bool linkedRecord = node.kind.size() >= 7 && node.kind.compare(3, 4, ":BIB") == 0;
    if (node.kind == "BIB" || node.kind == "ADM" || node.kind == "HOL" || linkedRecord) {
        const std::string library = node.Library();
        int32_t number = node.Number();
        if (node.kind == "ADM" && number == 0 &&
            !CreateAdmRecord(this, library, node.SecondLibrary(), node.SecondNumber(), &number))
            return 0;
        OpenRecordInFrame(this, library, number, 4);
        return 1;
    }
    if (node.kind == "HOL-LIB") return CreateHoldings(node);
    return 0;
}

int NavigateTree::CreateHoldings(const NavigationNode &node) {
    const std::string holLibrary = Piece(node.key, 0, 5), bibLibrary = Piece(node.key, 5, 5);
    const int32_t bibNumber = NumberPiece(node.key, 10, 9);
    std::string text;
    char activate[8] = {};
    ReadProgramSetting(HolOwnTextDlg::kSection, "Activate", "N", activate, sizeof activate, 1, false);
    if ((activate[0] == 'Y' || activate[0] == 'y') && activate[1] == '\0' && ownerTextAsk_ &&
        !ownerTextAsk_(this, bibLibrary, &text))
        return 0;
    RequestC0103 &create = *RequestC0103::Instance();
    if (!CallShown(this, [&](RequestResult &out) { create.Send(out, holLibrary, bibNumber, bibLibrary, text); }))
        return 0;
    OpenRecordInFrame(this, holLibrary, create.HoldingsRecordNumber(), 4);
    return 1;
}

int NavigateTree::DeleteBibRecord() {
    const NavigationNode node = SelectedNode();
    if (!node.IsTitle()) return 0;
    const std::string library = node.Library();
    const int32_t number = node.Number();
    if (ShowMessage(this, "DeleteDoc", "d", {int(number)}) != 1) return 0;
    RequestC1505 &request = *RequestC1505::Instance();
    // Server deletes the title at this first call when nothing refuses it; only its refusals
    // (the check messages) leave the blanking for a second call.
    if (!CallShown(this, [&](RequestResult &out) { request.Send(out, library, number, false); })) return 0;
    if (request.NumberCount() <= 0) return 1;
    int32_t status = 0;
    CheckDeleteErrors dialog(this, library, TrimmedRight(request.BibBase(), 20), request.Numbers(),
                             request.NumberCount(), request.Texts(), request.Positions(), &status);
    if (status != 0) return 0;
    if (dialog.DoModal(this) != IDOK) return 0;
    if (!CallShown(this, [&](RequestResult &out) { request.Send(out, library, number, true); })) return 0;
    return 1;
}

// ---- Mouse ----

UiRect NavigateTree::TextRect(int item) const {
    int x = 0, y = 0;
    if (item < 0 || item >= int(TreeItems().size()) || !ItemTopLeft(item, &x, &y)) return {};
    int depth = 0;
    for (int p = TreeItems()[size_t(item)].parent; p >= 0; p = TreeItems()[size_t(p)].parent) ++depth;
    const std::string &text = TreeItems()[size_t(item)].text;
    int width = -1;
    if (UiApp *app = CurrentUi()) width = app->Backend().MeasureText(UiFont{}, text);
    if (width < 0) width = 8 * int(text.size());
    // The lines-at-root column, one indent a level, then the icon before the text.
    const int left = x + kIndent * (depth + 1) + kIconWidth;
    return {left, y, left + std::max(width, 1), y + kRowHeight};
}

int NavigateTree::OnDoubleClick(int x, int y) {
    UiApp *app = CurrentUi();
    if (app) app->SetFocus(this);
    const int item = TreeSelection();
    const UiRect r = TextRect(item);
    if (r.Empty() || x < r.left || x >= r.right || y < r.top || y >= r.bottom) return 0;
    const NavigationNode node = NodeOf(item);
    if (node.kind == "HOL-LIB" || (node.kind == "ADM" && node.Number() == 0)) return 0;
    return OpenNode();
}

void NavigateTree::OnRightClick(int x, int y) {
    UiApp *app = CurrentUi();
    if (!app) return;
    const int item = ItemAt(x, y);
    if (item >= 0) SetTreeSelection(item);
    UiMenu menu;
    if (!LoadMenu(kMainMenu, &menu)) return;
    for (size_t position = 0; position < menu.items.size(); ++position) {
        const UiMenu::Item &entry = menu.items[position];
        if (!entry.popup || entry.text.substr(0, 40) != "NAVIGATE") continue;
        // The resource names the entry; the frame's live menu at its place is what shows, its
        // texts translated and its items enabled by the commands' states (the tree's own
        // CanRunCommand among them) as they are after the selection above.
        // The main window, or the frame that holds the tree when none is known yet.
        UiWindow *main = app->MainWindow() ? app->MainWindow() : TopLevel();
        std::shared_ptr<UiMenu> popup = entry.popup;
        if (auto *frame = dynamic_cast<AMDIMainFrame *>(main)) {
            const UiMenu live = frame->LiveMenu();
            if (position >= live.items.size() || !live.items[position].popup) return;
            popup = live.items[position].popup;
        }
        int sx = 0, sy = 0;
        ClientOrigin(*this, &sx, &sy);
        UiWindow *owner = main ? main : static_cast<UiWindow *>(this);
        const int ownerHandle = owner->Handle();
        const int chosen = app->TrackPopupMenu(owner, *popup, sx + x, sy + y);
        // The command goes to the main window's routing, as its own menu's would.
        if (chosen != 0)
            if (UiWindow *target = app->FromHandle(ownerHandle))
                app->Send(target, UI_COMMAND, MakeCommandParam(chosen, 0), 0);
        return;
    }
}

int NavigateTree::OnMouseActivate() {
    UiWindow *inner = Parent();
    UiWindow *outer = inner ? inner->Parent() : nullptr;
    if (auto *splitter = dynamic_cast<TreeSplitter *>(outer)) {
        splitter->SetFocusFlag(false);
        SendToDescendants(splitter, kMsgOtherPaneDeactivated);
        splitter->RedrawSplitBars();
    }
    if (auto *splitter = dynamic_cast<TreeSplitter *>(inner)) {
        int row = 0, column = 0;
        if (splitter->PaneOf(this, &row, &column)) splitter->SetActivePane(row, column, this);
        SendToDescendants(splitter, kMsgOtherPaneDeactivated);
        splitter->SetFocusFlag(true);
        splitter->RedrawSplitBars();
    }
    return kActivate;
}

int64_t NavigateTree::OnMessage(const UiEvent &event) {
    switch (event.message) {
    case UI_LBUTTONDOWN: {
        const int answer = OnMouseActivate();
        if (answer == kNoActivate || answer == kNoActivateAndEat) return 0;
        break;
    }
    case UI_LBUTTONDBLCLK:
        OnDoubleClick(PointX(event.lparam), PointY(event.lparam));
        return 0;
    case UI_RBUTTONDOWN:
        OnRightClick(PointX(event.lparam), PointY(event.lparam));
        return 0;
    default:
        break;
    }
    return ATreeView::OnMessage(event);
}
