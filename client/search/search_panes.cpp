#include "client/search/search_panes.h"

#include <cstdio>
#include <cstring>

#include "client/core/encoding.h"
#include "client/frame/main_frame.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/frame/splitters.h"
#include "client/search/view_parts.h"
#include "client/text/messages.h"
#include "client/ui/ui.h"

SearchPanes::SearchPanes() : bases_(std::make_unique<BaseListFile>("SearBase.dat", 0)) {
    defaultHeight_ -= 100;
    bases_->Load();
}

SearchPanes::~SearchPanes() = default;

PaneEntry &SearchPanes::Entry(int entry) {
    // The tree loads the four entries; a stack used before that grows to the entry.
    while (int(entries_.size()) <= entry) entries_.push_back({upperDefault_, lowerDefault_, 0});
    return entries_[size_t(entry)];
}

void SearchPanes::CreateFind(int entry) {
    if (find_ || !splitter_) return;
    int index = splitter_->CreatePaneView(0, 0, std::make_unique<SearchFind>(), kFullHeight);
    if (index < 0) return;
    splitter_->ShowView(index);
    find_ = static_cast<SearchFind *>(splitter_->GetView(index));
    find_->SetSearchPanes(this);
    PaneEntry &e = Entry(entry);
    e.view = find_;
    e.height = kFullHeight;
}

void SearchPanes::CreateBrowse(int entry) {
    if (browse_ || !splitter_) return;
    int index = splitter_->CreatePaneView(0, 0, std::make_unique<SearchBrowse>(), kFullHeight);
    if (index < 0) return;
    splitter_->ShowView(index);
    browse_ = static_cast<SearchBrowse *>(splitter_->GetView(index));
    browse_->SetSearchPanes(this);
    PaneEntry &e = Entry(entry);
    e.view = browse_;
    e.height = kFullHeight;
}

namespace {

// The height the brief list keeps at least when its row is placed (a few lines).
constexpr int kBriefListLeast = 100;

}  // namespace

void SearchPanes::CreateBrief(int entry) {
    if (brief_ || !splitter_) return;
    PaneEntry &e = Entry(entry);
    int height = e.height > 0 ? e.height : defaultHeight_;
    int index = splitter_->CreatePaneView(0, 0, std::make_unique<SearchBrief>(), height);
    if (index < 0) return;
    brief_ = static_cast<SearchBrief *>(splitter_->GetView(index));
    brief_->SetSearchPanes(this);
    if (!full_) {
        int full = splitter_->CreatePaneView(1, 0, std::make_unique<SearchFull>(), 200);
        if (full >= 0) {
            full_ = static_cast<SearchFull *>(splitter_->GetView(full));
            full_->SetSearchPanes(this);
        }
    }
    PaneEntry &again = Entry(entry);
    again.view = brief_;
    again.companion = full_;
    // The row leaves the set list some lines: lower, the anchored list would have no height
    // left, and a list that is never shown never fetches its lines.
    int design_width = 0, design_height = 0;
    brief_->FormResizer().GetReferenceSize(&design_width, &design_height);
    const UiRect list = brief_->FormResizer().GetOriginalRect(brief_->Item(SearchBrief::kSetList));
    const int needed = design_height - list.Height() + kBriefListLeast;
    if (list.Height() > 0 && needed > height) again.height = needed;
    else if (again.height <= 0) again.height = height;
    brief_->SetFullView(full_);
    if (full_) full_->SetBriefView(brief_);
}

void SearchPanes::Select(int command) {
    if (tree_) tree_->SelectCommand(command);
}

void SearchPanes::ShowFind(int entry) {
    CreateFind(entry);
    ShowPane(entry);
}

void SearchPanes::ShowBrowse(int entry) {
    CreateBrowse(entry);
    ShowPane(entry);
}

void SearchPanes::ShowBrief(int entry) {
    CreateBrief(entry);
    ShowPane(entry);
}

void SearchPanes::ShowSetInFind(const SearchSetInfo *sets, int count, int autoShow) {
    if (!find_) return;  // a set handed over before the find view was opened is lost
    find_->AddSets(sets, count, autoShow);
    Select(kFind);
}

void SearchPanes::SetFindQueryText(const std::string &text) {
    if (find_) find_->AddQueryToHistory(text);
}

void SearchPanes::ShowSetInBrief(const SearchSetInfo &set) {
    CreateBrief(kShow);
    if (brief_) brief_->ShowSet(set, 1);
    Select(kShow);
    if (AMDIMainFrame *frame = SearchMainFrame()) frame->ActivatePaneRow(1, 0);
}

void SearchPanes::ShowBrowseAt(const std::string &library, const std::string &base, int heading) {
    CreateBrowse(kBrowse);
    if (browse_) browse_->BrowseAt(library, base, heading);
    Select(kBrowse);
}

int SearchPanes::ShowRecord(const std::string &base, int32_t record) {
    int row = bases_->FindByCode(base.c_str());
    if (row < 0) {
        ShowMessage(nullptr, "CantFindBase", "s", {base});
        return 0;
    }
    RequestResult result;
    ServerWaitScope wait;
    RequestResult created = RequestC1010::Instance()->CreateSet(result, base, bases_->rows[row].code, 1, &record);
    wait.End();
    if (created.error_code != 0) {
        RequestErrorFields f = RequestErrorFieldsOf(created);
        ShowRequestError(nullptr, f, true);
        return 0;
    }
    RequestC1011 &find = *RequestC1011::Instance();
    ServerWaitScope wait2;
    RequestResult loaded = find.LoadSet(result, base, RequestC1010::Instance()->CreatedSet());
    wait2.End();
    if (loaded.error_code != 0) {
        RequestErrorFields f = RequestErrorFieldsOf(loaded);
        ShowRequestError(nullptr, f, true);
        return 0;
    }
    ShowSetInBrief(find.SetInfo());
    AMDIMainFrame *frame = SearchMainFrame();
    int tab = frame ? frame->GetSearchTabIndex() : -1;
    if (tab == -1) return 0;
    frame->SelectMainTabPage(tab, 3);
    return 1;
}

bool SearchTree::Create(UiWindow *parent, int id, const UiRect &rect) {
    if (!CreateTree(parent, id, rect)) return false;
    const char *keys[] = {"Root", "Find", "Browse", "Show"};
    int root = -1;
    for (int command = 0; command < 4; ++command) {
        std::string caption = Utf8ToAnsi(LoadItemCaption(command, "SearchTree", keys[command]).c_str());
        int item = InsertItem(caption, command, command == 0 ? -1 : root);
        if (command == 0) root = item;
    }
    UiTreeItem shown = TreeItems()[size_t(root)];  // Root: bold, its children shown
    shown.bold = shown.expanded = true;
    SetTreeItem(root, shown);
    MapCommand(0, 1);
    return true;
}

void SearchTree::SetPaneStack(SearchPanes *panes) {
    panes_ = panes;
    if (!panes) return;
    panes->Load(4, "SearchTree");
    panes->SetTree(this);
}

void SearchTree::OnItemActivated(int item, int command) {
    if (item < 0 || !panes_) return;
    switch (command) {
    case SearchPanes::kFind: panes_->ShowFind(1); break;
    case SearchPanes::kBrowse: panes_->ShowBrowse(2); break;
    case SearchPanes::kShow: panes_->ShowBrief(3); break;
    default: break;
    }
    Invalidate(ClientRect());
}

void InstallSearchPanes() {
    SetSearchPanesFactory([](AMDIMainFrame &) { return std::make_unique<SearchPanesHolder>(); });
}

SearchPanes *SearchPanesOf(AMDIMainFrame *frame) {
    auto *holder = frame ? dynamic_cast<SearchPanesHolder *>(frame->GetSearchPanes()) : nullptr;
    return holder ? &holder->panes : nullptr;
}
