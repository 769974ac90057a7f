// The serials page's layout and tree (serial_tab.h).
#include "apps/purveyor/serials/serial_tab.h"
#include "client/core/fields.h"

#include <cstring>

#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/frame/purveyor_views.h"
#include "apps/purveyor/serials/check_in.h"
#include "apps/purveyor/serials/routing_lists.h"
#include "apps/purveyor/serials/schedule.h"
#include "apps/purveyor/serials/issue_groups.h"
#include "apps/purveyor/serials/pattern_list.h"
#include "apps/purveyor/serials/serial_claims.h"
#include "apps/purveyor/serials/subscr_list.h"
#include "apps/purveyor/serials/subscr_list_expand.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/frame/splitters.h"
#include "client/requests/serials/subscription_requests.h"
#include "client/shared/item_expand.h"
#include "client/shared/item_views.h"
#include "client/shared/items_list.h"
#include "client/shared/record_info_views.h"
#include "client/shared/trigger_views.h"

namespace {

// Row 1 gets this same height for each pair; what varies from node to node is the height of the
// upper pane, worked out by UpperHeight.
constexpr int kLowerHeight = 200;
constexpr int kTextWidth = 50;  // a C0337 text
// The node of the subscription copy's log (the log pair of kind 1).
constexpr int kCopyLogNode = 15;

// In tree order; the offsets are added to the layout's default height.
const std::vector<SerialTabLayout::Node> kNodeTable = {
    {1, "ControlSetup", nullptr, true, 0},
    {2, "CheckInList", "CheckInListExpand", false, -25},
    {3, "GroupList", "GroupListExpand", false, -50},
    {4, "PatternList", "PatternListExpand", false, -80},
    {5, "Schedule", "ScheduleExpand", false, 50},
    {12, "SubscrList", "SubscrListExpand", false, -80},
    {13, "Subscription", nullptr, true, 0},
    {14, "PatternListSubscription", "PatternListSubscriptionExpand", false, -70},
    {15, "OrderLog", "OrderLogExpand", false, 0},
    {16, "ItemsList", "ItemExpand", false, 30},
    {17, "SerialClaimList", "SerialClaimExpand", false, 0},
    {18, "RoutListSubscription", "RoutListExpand", false, 0},
    {6, "ItemsList", "ItemExpand", false, 20},
    {7, "ItemHistoryList", nullptr, true, 0},
    {8, "ItemInfo", nullptr, true, 0},
    {9, "ItemHistoryList", nullptr, true, 0},
    {10, "ItemLenderSummaryList", nullptr, true, 0},
    {11, "SerialClaimList", "SerialClaimExpand", false, 0},
    {19, "RoutList", "RoutListExpand", false, 0},
    {0, "BibInfo", nullptr, true, 0},
    {20, "DocTriggerList", "DocTriggerListExpand", false, 100},
};

// Nodes whose show method shows whatever the no-show flag says.
bool AlwaysShows(int node) { return node == 6 || node == 7 || node == 9 || node == 10 || node == 11; }

// The caption key of each node, by node id.
const char *const kCaptionKeys[SerialTabLayout::kNodes] = {
    "BibInfo",       "Control",          "ControlCheckIn", "ControlGroup",       "ControlPatterns",
    "ControlSchedule", "ItemList",       "ItemListAllHistory", "Item",          "ItemHistory",
    "ItemSummary",   "ItemClaims",       "SubscriptionrList", "Subscription",   "SubscrPatterns",
    "SubscrLog",     "SubscrItems",      "SubscrClaims",   "SubscrRoutLists",    "RoutLists",
    "DocTriggerList",
};

// Builds the tree lines as id and parent id, with -1 for a top-level line and a parent added
// before its children. The SerialTree constructor calls this, so the three switches are read at
// that moment. Node 10 gets no line here although the layout knows it, so it is reached by
// ShowCommand and not by a click in the tree.
std::vector<PurveyorTree::Item> SerialTreeItems() {
    const PurveyorSettings *s = CurrentPurveyorSettings();
    // Without settings the optional lines are all included. The pattern switch governs nodes 4 and
    // 14 together and the routing switch governs 18 and 19, so a title's line and its subscription
    // counterpart appear or vanish as a pair.
    bool pattern = !s || s->patternEnabled, schedule = !s || s->scheduleEnabled, routing = !s || s->routingEnabled;
    std::vector<PurveyorTree::Item> items;
    // The id also indexes kCaptionKeys, so a new node needs its caption key at that position in
    // the array, not at the end of the tree order.
    auto add = [&](int id, int parent) { items.push_back({id, parent, kCaptionKeys[id]}); };
    add(1, -1);
    add(2, 1);
    add(3, 1);
    if (pattern) add(4, 1);
    if (schedule) add(5, 1);
    add(12, -1);
    add(13, -1);
    if (pattern) add(14, 13);
    add(15, 13);
    add(16, 13);
    add(17, 13);
    if (routing) add(18, 13);
    add(6, -1);
    add(7, 6);
    add(8, -1);
    add(9, 8);
    add(11, 8);
    if (routing) add(19, -1);
    add(0, -1);
    add(20, -1);
    return items;
}

// Looks at no more than kTextWidth bytes, so a text that fills its field without a terminating
// zero does not run into what follows it. Null gives an empty string.
std::string Trimmed(const char *text) { return text ? TrimmedEnd(std::string_view(text, strnlen(text, kTextWidth)), " ") : std::string(); }

}  // namespace

// ---- SerialTabLayout ----

const std::vector<SerialTabLayout::Node> &SerialTabLayout::Nodes() { return kNodeTable; }

// Searches by id because the table stands in tree order: id 12, for example, is at index 5. An
// unknown id gives null, which ShowNode takes as nothing to do.
const SerialTabLayout::Node *SerialTabLayout::FindNode(int id) {
    for (const Node &n : kNodeTable)
        if (n.id == id) return &n;
    return nullptr;
}

// Runs after the base class has set its default height, so the reduction reaches the offset of
// each paired node. With a base default of D, node 2 starts from D - 100 - 25 = D - 125, and node
// 20 from D - 100 + 100 = D.
SerialTabLayout::SerialTabLayout() : TabLayout(Variant::kSerial) { defaultHeight_ -= 100; }

int SerialTabLayout::UpperHeight(const Node &node) {
    if (node.single) return kFullHeight;
    // The entry's height is the one MakeNodeViews stored on an earlier visit, so a result from
    // here comes back as input the next time the node is shown.
    return AtLeast(Entry(node.id).height, defaultHeight_ + node.offset);
}

// Makes one view by class name and puts it into column 0 of the given row. Null comes back when
// there is no splitter, no class name, no view for that name, or when the splitter refuses the
// pane; callers test the pointer and need no other error code.
UiWindow *SerialTabLayout::MakeNodeView(const char *class_name, int row, int height) {
    if (!splitter_ || !class_name) return nullptr;
    std::unique_ptr<UiWindow> view = MakePurveyorView(class_name);
    if (!view) return nullptr;
    // Has to come before the view is moved into the splitter, since the local pointer is empty
    // afterwards. Views that are not forms are left without a pane stack.
    if (auto *form = dynamic_cast<ABaseFormView *>(view.get())) form->SetPaneStack(this);
    // Ownership passes to the splitter here. What the layout keeps in upper_ and lower_ is the
    // plain pointer fetched back by index, so it must not be deleted there.
    int index = splitter_->CreatePaneView(row, 0, std::move(view), height);
    if (index < 0) return nullptr;
    splitter_->ShowView(index);
    ++made_;
    return splitter_->GetView(index);
}

// Makes a node's views on the first visit and finds them again later. The result is true only for
// the call that made the upper view, which lets NodeSteps tell first-time setup from a repeat
// visit.
bool SerialTabLayout::MakeNodeViews(const Node &node) {
    // References into the layout's arrays, so assigning to them below is what remembers the views
    // for the next visit. The slots go by node id, not by class: nodes 6 and 16 each have an
    // ItemsList of their own.
    UiWindow *&upper = upper_[size_t(node.id)];
    UiWindow *&lower = lower_[size_t(node.id)];
    bool created = false;
    int height = UpperHeight(node);
    if (!upper) {
        upper = MakeNodeView(node.upper, 0, height);
        created = upper != nullptr;
    }
    // With no upper view the node's lower view is not made either, and its pane entry stays as it
    // was.
    if (!upper) return false;
    if (node.lower && !lower) lower = MakeNodeView(node.lower, 1, kLowerHeight);
    // The casts pick the pair by the actual class of the upper view. A missing lower view casts to
    // null, so the list is then told it has no expand view and the back link is skipped.
    if (created) {
        // The two views of a pair know each other.
        if (auto *list = dynamic_cast<SubscrList *>(upper)) {
            auto *expand = dynamic_cast<SubscrListExpand *>(lower);
            list->SetExpandView(expand);
            if (expand) expand->SetListView(list);
        }
        if (auto *list = dynamic_cast<ItemsList *>(upper)) {
            auto *expand = dynamic_cast<ItemExpand *>(lower);
            list->SetExpandView(expand);
            if (expand) expand->SetListView(list);
        }
        // Nodes 11 and 17 both pass through here with separate instances. Whether a list shows the
        // claims of an item or of a subscription copy is settled later, by the setter NodeSteps
        // calls.
        if (auto *list = dynamic_cast<SerialClaimList *>(upper)) {
            auto *expand = dynamic_cast<SerialClaimExpand *>(lower);
            list->SetExpandView(expand);
            if (expand) expand->SetListView(list);
        }
        if (auto *list = dynamic_cast<CheckInList *>(upper)) {
            auto *expand = dynamic_cast<CheckInListExpand *>(lower);
            list->SetExpandView(expand);
            if (expand) expand->SetListView(list);
        }
        if (auto *list = dynamic_cast<GroupList *>(upper)) {
            auto *expand = dynamic_cast<GroupListExpand *>(lower);
            list->SetExpandView(expand);
            if (expand) expand->SetListView(list);
        }
        if (auto *list = dynamic_cast<PatternList *>(upper)) {
            auto *expand = dynamic_cast<PatternListExpand *>(lower);
            list->SetExpandView(expand);
            if (expand) expand->SetListView(list);
        }
        if (auto *list = dynamic_cast<DocTriggerList *>(upper)) {
            auto *expand = dynamic_cast<DocTriggerListExpand *>(lower);
            list->SetExpandView(expand);
            if (expand) expand->SetListView(list);
        }
        if (auto *schedule = dynamic_cast<Schedule *>(upper)) {
            auto *preview = dynamic_cast<ScheduleExpand *>(lower);
            schedule->SetExpandView(preview);
            if (preview) preview->SetListView(schedule);
        }
        if (auto *list = dynamic_cast<RoutList *>(upper)) {
            auto *form = dynamic_cast<RoutListExpand *>(lower);
            list->SetExpandView(form);
            if (form) {
                form->SetListView(list);
                // RoutListExpand serves node 19 and node 18 alike, so it must be told which it
                // belongs to: 0 beside a RoutList, 1 beside a RoutListSubscription.
                form->SetSubscriptionMode(0);
            }
        }
        if (auto *view = dynamic_cast<RoutListSubscription *>(upper)) {
            auto *form = dynamic_cast<RoutListExpand *>(lower);
            view->SetExpandView(form);
            if (form) {
                form->SetSubscriptionView(view);
                form->SetSubscriptionMode(1);
            }
        }
        // The subscription copy's log: the order page's log pair in its copy kind.
        if (node.id == kCopyLogNode)
            if (auto *paired = dynamic_cast<PairedUpperView *>(upper)) {
                // The lower view is handed over as a plain window, without a cast to a concrete
                // class as in the pairs above.
                paired->LinkLowerView(lower);
                paired->SetListMode(1);
            }
    }
    // A pair is stored only when both views are there; the node then shows the default panes.
    if (node.single || lower) {
        PaneEntry &entry = Entry(node.id);
        entry.view = upper;
        entry.companion = lower;
        // Written on repeat visits too. For a single node the companion is null, since its table
        // row names no lower class.
        entry.height = height;
    }
    return created;
}

// Hands the keys of the current settings to the node's upper view. Apart from node 12 this happens
// on each visit, so a view made earlier follows a change of title, item or copy. Without settings
// the views keep the keys they had, and nodes without a case here receive none.
void SerialTabLayout::NodeSteps(int node, bool created) {
    const PurveyorSettings *context = CurrentPurveyorSettings();
    if (!context) return;
    const PurveyorSettings &s = *context;
    // Null when the view could not be made; each cast below then fails and the step is skipped.
    UiWindow *upper = Upper(node);
    switch (node) {
    case 12:
        // The mode is set just once, so returning to the node does not reset the list to mode 0.
        if (created)
            if (auto *list = dynamic_cast<SubscrList *>(upper)) list->SetMode(0);
        break;
    case 6:
        // Same class as node 16, but keyed by the selected item; node 16 passes serialKey1 through
        // a different setter, which makes it the list of a subscription copy.
        if (auto *list = dynamic_cast<ItemsList *>(upper)) list->SetRecord(s.library, s.serialDocument, s.serialItem);
        break;
    case 16:
        if (auto *list = dynamic_cast<ItemsList *>(upper))
            list->SetSubscriptionRecord(s.library, s.serialDocument, s.serialKey1);
        break;
    case 11:
        // Puts the claim list into mode 0 with the selected item. Node 17 uses mode 1, where
        // serialKey1 is the copy sequence and serialKey2 the sequence.
        if (auto *list = dynamic_cast<SerialClaimList *>(upper)) list->SetItem(s.library, s.serialDocument, s.serialItem);
        break;
    case 17:
        if (auto *list = dynamic_cast<SerialClaimList *>(upper))
            list->SetSubscription(s.library, s.serialDocument, s.serialKey1, s.serialKey2);
        break;
    case 9:
        if (auto *view = dynamic_cast<ItemHistoryList *>(upper)) view->SetRecord(s.library, s.serialDocument, s.serialItem, 0);
        break;
    case 7:
        // Same view class as node 9, told apart by its last two arguments: item 0 with 1 here, the
        // selected item with 0 there.
        if (auto *view = dynamic_cast<ItemHistoryList *>(upper)) view->SetRecord(s.library, s.serialDocument, 0, 1);
        break;
    case 10:
        if (auto *view = dynamic_cast<ItemLenderSummaryList *>(upper))
            view->SetRecord(s.library, s.serialDocument, s.serialItem);
        break;
    case 0:
        if (auto *view = dynamic_cast<BibInfo *>(upper)) view->SetRecord(s.library, s.serialDocument);
        break;
    case 20:
        // The triggers of the order in the context, not of the title.
        if (auto *view = dynamic_cast<DocTriggerList *>(upper)) view->SetRecord(s.library, s.orderDocument);
        break;
    default: break;
    }
}

// The order matters: views first, then their keys, then the pane, so that a pane comes up with the
// current record already set. A nonzero no_show still does the first two steps. ShowNode(12, 1)
// makes the subscription list and sets its mode without showing it, while ShowNode(6, 1) does
// show, because node 6 is in AlwaysShows.
void SerialTabLayout::ShowNode(int node, int no_show) {
    const Node *n = FindNode(node);
    if (!n) return;
    bool created = MakeNodeViews(*n);
    NodeSteps(node, created);
    if (no_show == 0 || AlwaysShows(node)) ShowPane(node);
}

// Turns a tree command into the matching show method and passes the number along with it.
// create_only becomes the no-show flag 1; a number outside 0 to 20 does nothing.
void SerialTabLayout::ShowCommand(int command, bool create_only) {
    const int flag = create_only ? 1 : 0;
    switch (command) {
    case 0: ShowBibInfo(command, flag); break;
    case 1: ShowControl(command, flag); break;
    case 2: ShowCheckIn(command, flag); break;
    case 3: ShowGroups(command, flag); break;
    case 4: ShowPatterns(command, flag); break;
    case 5: ShowSchedule(command, flag); break;
    case 6: ShowTitleItems(command, flag); break;
    case 7: ShowAllItemHistory(command, flag); break;
    case 8: ShowItem(command, flag); break;
    case 9: ShowItemHistory(command, flag); break;
    case 10: ShowItemSummary(command, flag); break;
    case 11: ShowItemClaims(command, flag); break;
    case 12: ShowSubscriptions(command, flag); break;
    case 13: ShowSubscription(command, flag); break;
    case 14: ShowSubscriptionPatterns(command, flag); break;
    case 15: ShowSubscriptionLog(command, flag); break;
    case 16: ShowSubscriptionItems(command, flag); break;
    case 17: ShowSubscriptionClaims(command, flag); break;
    case 18: ShowSubscriptionRoutLists(command, flag); break;
    case 19: ShowRoutLists(command, flag); break;
    case 20: ShowDocTriggers(command, flag); break;
    default: break;
    }
}

// Stores the item in the shared settings when the flag is 0, where NodeSteps picks it up for nodes
// 6, 9, 10 and 11 on their next visit. The main tab is refreshed whatever the flag is.
void SerialTabLayout::OnItemSelected(int flag, int32_t item_sequence) {
    if (flag == 0)
        if (PurveyorSettings *s = CurrentPurveyorSettings()) s->serialItem = item_sequence;
    RefreshMainTab();
}

// The pointer must lead to an int32_t item sequence. Null counts as item 0, which with flag 0
// clears the stored selection; the four numbers are not used.
void SerialTabLayout::OnItemNotify(int flag, void *item, int64_t, int64_t, int64_t, int64_t) {
    OnItemSelected(flag, item ? *static_cast<const int32_t *>(item) : 0);
}

// ---- SerialTree ----

SerialTree::SerialTree(TabLayout *layout) : PurveyorTree("SerialTree", layout, SerialTreeItems(), kCommands) {}

// Taken from the tree's own items, so the ids come in tree order and lines left out by the
// settings are absent.
std::vector<int> SerialTree::NodeIds() const {
    std::vector<int> ids;
    for (const Item &item : items_) ids.push_back(item.command);
    return ids;
}

// Maps a node id to its text in the C0337 reply. The reply follows the order of kNodeTable, so the
// number is the node's index there: node 12 gives 5 and node 0 gives 19. Node 20 and ids out of
// range give -1, meaning no text. Reordering the nodes must leave this table in step with the
// reply.
int SerialTree::TextNumber(int node) {
    static const int kText[SerialTabLayout::kNodes] = {19, 0, 1, 2, 3, 4, 12, 13, 14, 15, 16,
                                                       17, 5, 6, 7, 8, 9, 10, 11, 18, -1};
    return node >= 0 && node < SerialTabLayout::kNodes ? kText[node] : -1;
}

void SerialTree::RefreshItems() {
    // Cleared before anything is asked, so that with no settings, no document or a failed request
    // the captions are rebuilt without the previous title's texts.
    for (std::string &text : texts_) text.clear();
    const PurveyorSettings *s = CurrentPurveyorSettings();
    if (s && s->serialDocument != 0) {
        RequestResult out;
        ServerWaitScope wait;
        RequestC0337::Instance()->GetTreeInfo(out, s->library, s->serialDocument, s->serialItem, s->serialKey1,
                                              s->serialKey2);
        // Ends the wait before the result is looked at, so it is over by the time an error is
        // shown.
        wait.End();
        if (out.error_code != 0) {
            KeepAndShowRequestResult(s->owner, out);
        } else {
            // Text n of the reply (0 to 19) is the class's Text(n + 1).
            for (int node = 0; node < SerialTabLayout::kNodes; ++node) {
                int n = TextNumber(node);
                // Text counts from 1, hence the step up: node 12 has number 5 and reads Text(6).
                // The texts are read from the same shared request object that has just made the
                // call, so no other C0337 call may come in between.
                if (n >= 0) texts_[size_t(node)] = Trimmed(RequestC0337::Instance()->Text(n + 1));
            }
        }
    }
    // Reached on all paths, also after an error, so the captions match texts_ even when that has
    // just been emptied.
    UpdateCaptions();
}

// A negative item means no line was hit and is ignored. The tree asks for its own repaint after
// the layout has switched panes.
void SerialTree::OnItemActivated(int item, int command) {
    if (item < 0) return;
    if (layout_) layout_->ShowCommand(command);
    if (UiApp *app = CurrentUi()) app->Invalidate(this);
}
