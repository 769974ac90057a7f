#include "client/shared/global_changes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/core/fields.h"
#include "client/frame/server_wait.h"
#include "client/shared/item_requests.h"
#include "client/text/messages.h"

namespace {

// A field of the C0902 record: a text of its width, or a number.
struct FieldRef {
    char *text;
    int32_t *number;
    int width;
};

struct Row {
    int id;
    const char *table; // code table, or none (a plain edit)
    int option;
    bool location_type; // kept with its blanks
    FieldRef (*ref)(C0902Message &m);
};

#define KV_T(f) [](C0902Message &m) { return FieldRef{m.f, nullptr, int(sizeof m.f) - 1}; }
#define KV_N(f, w) [](C0902Message &m) { return FieldRef{nullptr, &m.f, w}; }

// The Select part; Year and Volume take the widths of their record fields (20).
const Row kSelect[] = {
    {6078, nullptr, 0, false, KV_N(hol_link, 9)},
    {6012, nullptr, 0, false, KV_N(a63, 5)},
    {6018, "ITEM-COLLECTION", 0, false, KV_T(f105)},
    {6031, "SUB_LIBRARY", 1, false, KV_T(sub_library)},
    {6076, "ITEM-STATUS", 0, false, KV_T(a95)},
    {6035, "ITEM-PROCESS-STATUS", 1, false, KV_T(a97)},
    {6079, "ITEM-DEPOSITORY-ID", 1, false, KV_T(a41)},
    {6039, nullptr, 0, false, KV_T(a85)},
    {6048, nullptr, 0, false, KV_T(a82)},
    {6052, nullptr, 0, true, KV_T(f100_t)},
    {6053, nullptr, 0, false, KV_T(f100_a)},
};
const Row kChange[] = {
    {6082, nullptr, 0, false, KV_N(new_hol_link, 9)},
    {6059, nullptr, 0, false, KV_N(new_a63, 5)},
    {6062, "ITEM-COLLECTION", 0, false, KV_T(new_f105)},
    {6066, "SUB_LIBRARY", 1, false, KV_T(new_sub_library)},
    {6069, "ITEM-STATUS", 0, false, KV_T(new_a95)},
    {6071, "ITEM-PROCESS-STATUS", 1, false, KV_T(new_a97)},
    {6081, "ITEM-DEPOSITORY-ID", 1, false, KV_T(new_a41)},
    {6073, nullptr, 0, true, KV_T(new_f100_t)},
    {6074, nullptr, 0, false, KV_T(new_f100_a)},
};
#undef KV_T
#undef KV_N

// Both parts, the Select part first.
std::vector<const Row *> allRows() {
    std::vector<const Row *> rows;
    for (const Row &r : kSelect) rows.push_back(&r);
    for (const Row &r : kChange) rows.push_back(&r);
    return rows;
}

constexpr int kSubLibrary = 6031, kSubLibraryTo = 6066;
// The code fields of each part that follow its sublibrary.
constexpr int kFollowSelect[] = {6076, 6035, 6018}, kFollowChange[] = {6069, 6071, 6062};
// The labels of the two parts and the parts' headers.
constexpr int kLabels[] = {6100, 6101, 6102, 6103, 6104, 6105, 6106, 6107, 6108, 6109,
                           6110, 6111, 6112, 6113, 6114, 6115, 6116, 6117, 6120, 6121};

void showResult(UiWindow *window, const RequestResult &r) {
    LastRequestResult = r;
    RequestErrorFields f;
    f.error_code = r.error_code;
    f.error_control_id = r.error_control_id;
    f.error_alpha = std::string(r.error_alpha, ::strnlen(r.error_alpha, sizeof r.error_alpha));
    f.error_text = std::string(r.error_text, ::strnlen(r.error_text, sizeof r.error_text));
    ShowRequestError(window, f, true);
}

std::string shown(const FieldRef &f) {
    if (f.text != nullptr) return f.text;
    return *f.number != 0 ? std::to_string(*f.number) : std::string();
}

void read(const FieldRef &f, std::string text, bool keepBlanks) {
    text = text.substr(0, static_cast<size_t>(f.width));
    if (f.number != nullptr) {
        *f.number = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
        return;
    }
    std::vector<char> b(text.begin(), text.end());
    b.push_back('\0');
    if (!keepBlanks) TrimRight(b.data());
    std::snprintf(f.text, static_cast<size_t>(f.width) + 1, "%s", b.data());
}

} // namespace

GlobalChangesDlg::GlobalChangesDlg(UiWindow *parent, const std::string &library, int32_t document,
                                   int32_t item, const int32_t *items, int32_t count)
    : AScreenDialog(parent, "GlobalChanges", 0, kTemplate), library_(library.substr(0, 5)),
      document_(document), item_(item), count_(count), items_(items) {
    RequestC0902 &fields = *RequestC0902::Instance();
    if (item_ != 0) {
        RequestResult out;
        BeginServerWait();
        fields.Get(out, library_, document_, item_);
        EndServerWait();
        if (out.error_code != 0) {
            showResult(parent, out);
            failed_ = true;
            return;
        }
    } else {
        fields.Record().Blank();
    }
    C0902Message &m = fields.Fields();
    for (const Row *row : allRows()) {
            const Row &r = *row;
            const int width = r.ref(m).width;
            if (r.table == nullptr) {
                Controls().AddEdit(r.id, width);
                continue;
            }
            const bool sub = r.id == kSubLibrary || r.id == kSubLibraryTo;
            Controls().AddExpandEdit(r.id, library_.c_str(), width, kExpandTemplateM, r.table,
                                     sub ? library_.c_str() : "", r.option);
        }
    for (int id : kLabels)
        Controls().AddStatic(id, 0);
    for (int id : {int(IDOK), kClear, int(IDCANCEL), kHelpButton})
        Controls().AddButton(id);
}

bool GlobalChangesDlg::OnInitDialog() {
    bool r = AScreenDialog::OnInitDialog();
    C0902Message &m = RequestC0902::Instance()->Fields();
    for (const Row &row : kSelect) {
        UiWindow *w = Item(row.id);
        if (w == nullptr) continue;
        w->SetText(shown(row.ref(m)));
        if (count_ > 0)
            if (auto *edit = dynamic_cast<VembaEdit *>(w)) edit->SetReadOnly(true);
    }
    for (const Row &row : kChange)
        if (UiWindow *w = Item(row.id)) w->SetText("");
    return r;
}

void GlobalChangesDlg::SubLibraryChanged(bool change_part) {
    UiWindow *w = Item(change_part ? kSubLibraryTo : kSubLibrary);
    std::string sub = w != nullptr ? w->Text().substr(0, 5) : std::string();
    std::vector<char> b(sub.begin(), sub.end());
    b.push_back('\0');
    CollapseBlanks(b.data());
    for (int id : change_part ? kFollowChange : kFollowSelect)
        if (auto *edit = dynamic_cast<AExpandEdit *>(GetControl(id, BDLG_NONE)))
            edit->SetExpandTexts(b.data(), library_.c_str());
}

// The edits tell of a change with message 1344 (their id in wparam).
int64_t GlobalChangesDlg::OnMessage(const UiEvent &event) {
    int64_t answer = AScreenDialog::OnMessage(event);
    if (event.message == kMsgEditChanged && (event.wparam == kSubLibrary || event.wparam == kSubLibraryTo))
        SubLibraryChanged(event.wparam == kSubLibraryTo);
    return answer;
}

bool GlobalChangesDlg::OnCommand(int id, int code) {
    if (id == kClear && code == UI_BN_CLICKED) {
        for (const Row *r : allRows())
            if (UiWindow *w = Item(r->id)) w->SetText("");
        return true;
    }
    return AScreenDialog::OnCommand(id, code);
}

void GlobalChangesDlg::OnOK() {
    if (::ShowMessage(this, "GlobalChangesConfirm", "") == 2)
        return;
    RequestC0902 &fields = *RequestC0902::Instance();
    C0902Message &m = fields.Fields();
    for (const Row *r : allRows())
        read(r->ref(m), Item(r->id) != nullptr ? Item(r->id)->Text() : std::string(), r->location_type);
    std::snprintf(m.reserved_flag, sizeof m.reserved_flag, "N");
    RequestResult out;
    BeginServerWait();
    fields.Change(out, library_, document_, items_, count_);
    EndServerWait();
    if (out.error_code != 0) {
        showResult(this, out);
        return;
    }
    if (fields.Matched() != fields.Changed())
        ::ShowMessage(this, "GlobalChangesPartial", "d d", {static_cast<int>(fields.Matched()), static_cast<int>(fields.Changed())});
    EndDialog(IDOK);
}

int RunGlobalChangesDialog(UiWindow *parent, const std::string &library, int32_t document, int32_t item,
                           const int32_t *items, int32_t count) {
    if (count > GlobalChangesDlg::kMostItems) {
        // Refused before any request: Server changes at most 100 listed items at once.
        ShowMessage(parent, "TooManyItems", "d", {static_cast<int>(GlobalChangesDlg::kMostItems)});
        return 2;
    }
    GlobalChangesDlg dialog(parent, library, document, item, items, count);
    if (dialog.Failed())
        return 2;
    return dialog.DoModal(parent) == IDOK ? 1 : 2;
}
