// The patron page's navigation tree (user_tree.h).
#include "apps/lender/patron/user_tree.h"

#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_frame.h"
#include "apps/lender/patron/user_tab_layout.h"
#include "client/core/encoding.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/circulation/list_requests.h"

namespace {

// Builds the patron tree from one constant table, writes the server's counts into the captions and
// turns a chosen node into a call on the pane stack. The command number ties these together: it
// finds the tree item, selects the count slot and serves as the stack's node number. OnCreated
// inserts the items before RefreshItems sets their captions, as a caption is set only for an item
// that ItemOf finds. The stack is looked up through the current frame at each use, and without one
// the tree still works but shows no views.
struct Node {
    int command, parent;
    const char *key;
    int count; // the count text's slot (also the reply's text), -1 none
};

// In display order; the parents bold and expanded.
constexpr Node kNodes[] = {
    {UserTree::kActivity, -1, "UserActivity", 0},
    {UserTree::kLoan, 0, "Loan", 2},
    {UserTree::kCash, 0, "Cash", 1},
    {UserTree::kHold, 0, "Hold", 3},
    {UserTree::kRoutList, 0, "RoutList", 4},
    {UserTree::kRegistration, -1, "UserRegistration", -1},
    {UserTree::kGlobalInfo, 10, "GlobalInfo", -1},
    {UserTree::kLocalInfo, 10, "LocalInfo", -1},
    {UserTree::kAddress, 10, "Address", -1},
};

// Slots follow neither the command numbers nor the display order: kRoutList is command 9 but slot
// 4, and kLoan is listed before kCash but has slot 2 against 1.
int SlotOf(int command) {
    for (const Node &n : kNodes)
        if (n.command == command) return n.count;
    return -1;
}

} // namespace

UserTree::UserTree() : ABaseSwitchTree("UserTree") {}

UserTabLayout *UserTree::Layout() const {
    LenderMainFrame *frame = CurrentLenderFrame();
    return frame ? dynamic_cast<UserTabLayout *>(&frame->Patron()) : nullptr;
}

int UserTree::ItemOf(int command) const {
    for (size_t i = 0; i < data_.size(); ++i)
        if (data_[i] == command && i < TreeItems().size()) return int(i);
    return -1;
}

void UserTree::OnCreated() {
    for (const Node &n : kNodes) {
        // The parent is looked up among the items inserted so far, so a parent must stand before
        // its children in the table.
        int parent = n.parent < 0 ? -1 : ItemOf(n.parent);
        int item = InsertItem(n.key, n.command, parent);
        if (item >= 0 && n.parent < 0) {
            UiTreeItem bold = TreeItems()[size_t(item)];
            bold.bold = true;
            SetTreeItem(item, bold);
        }
    }
    for (int parent : {kActivity, kRegistration}) {
        int item = ItemOf(parent);
        if (item < 0) continue;
        UiTreeItem open = TreeItems()[size_t(item)];
        open.expanded = true;
        SetTreeItem(item, open);
    }
    if (UserTabLayout *layout = Layout()) layout->Load(kCommandCount, "UserTree");
    // The two headings have no case of their own in OnItemActivated; these mappings tie them to
    // the loan and global record nodes.
    MapCommand(kActivity, kLoan);
    MapCommand(kRegistration, kGlobalInfo);
    RefreshItems();
}

std::string UserTree::CountText(int command) const {
    int slot = SlotOf(command);
    return slot < 0 ? "" : counts_[size_t(slot)];
}

void UserTree::RefreshItems() {
    // Emptied before the request, so that without a patron, or after a failed reply, no counts of
    // the previous patron remain in the captions.
    for (std::string &count : counts_)
        count.clear();
    const LenderContext *context = CurrentLenderContext();
    if (context && context->IsPatronLoaded()) {
        RequestC0460 &request = *RequestC0460::Instance();
        RequestResult out;
        ServerWaitScope wait;
        // The request takes at most the first 12 characters of the patron id; a shorter id goes
        // whole.
        request.Bor(out, context->library, context->patronId.substr(0, 12));
        wait.End();
        if (out.error_code != 0)
            KeepAndShowRequestResult(this, out);
        else
            for (size_t i = 0; i < counts_.size(); ++i)
                counts_[i] = request.Decoration(int32_t(i)).substr(0, 50);
    }
    for (const Node &n : kNodes) {
        int item = ItemOf(n.command);
        if (item < 0) continue;
        // Joined first and converted to the ANSI code page as a whole. A node without a count
        // keeps the trailing blank.
        std::string caption =
            LoadItemCaption(n.command, "UserTree", n.key) + " " + CountText(n.command);
        UiTreeItem entry = TreeItems()[size_t(item)];
        entry.text = Utf8ToAnsi(caption.c_str());
        SetTreeItem(item, entry);
    }
}

// The command is passed on as the stack's node, so each page keeps its entry under its command
// number, such as 13 for addresses.
void UserTree::OnItemActivated(int item, int command) {
    if (item < 0) return;
    if (UserTabLayout *layout = Layout()) {
        switch (command) {
        case kCash:
            layout->ShowCash(command);
            break;
        case kLoan:
            layout->ShowLoan(command);
            break;
        case kHold:
            layout->ShowHold(command);
            break;
        case kRoutList:
            layout->ShowRoutList(command);
            break;
        case kGlobalInfo:
            layout->ShowGlobalInfo(command);
            break;
        case kLocalInfo:
            layout->ShowLocalInfo(command);
            break;
        case kAddress:
            layout->ShowAddress(command);
            break;
        default:
            break;
        }
    }
    Invalidate(ClientRect());
}
