// The hold forms' shared fields (hold_fields.h).
#include "apps/lender/desk/hold_fields.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/core/fields.h"
#include "client/dialogs/screen_dialog.h"
#include "client/controls/request_fields.h"
#include "client/frame/form_view.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/ui/ui.h"

std::string HoldPickupListText(int32_t docNumber, int32_t itemSequence, const HoldRecord &hold) {
    char text[32];
    std::snprintf(text, sizeof text, "%09d%06d%-2.2s", docNumber % 1000000000, itemSequence % 1000000, hold.f111);
    return text;
}

std::string HoldCollectionListText(const std::string &library, const std::string &subLibrary) {
    std::string text = library.substr(0, 5);
    text.resize(5, ' ');
    return text + subLibrary.substr(0, 5);
}

std::string CollapsedHoldText(const std::string &text, size_t most) {
    std::vector<char> b(text.begin(), text.begin() + std::min(text.size(), most));
    b.push_back('\0');
    CollapseBlanks(b.data());
    return b.data();
}

int32_t HoldPriority(const HoldRecord &hold) { return int32_t(std::atoi(hold.f207)); }

void SetHoldPriority(HoldRecord &hold, int32_t priority) {
    std::snprintf(hold.f207, sizeof hold.f207, "%02d", priority < 0 ? 0 : priority % 100);
}

namespace {

template <size_t N> void putField(char (&field)[N], const std::string &text) {
    std::snprintf(field, N, "%s", text.c_str());
}

} // namespace

void ShowHoldControls(const HoldFormAccess &form, const HoldFormControls &ids, const HoldRecord &h) {
    auto set = [&](int id, const std::string &text) {
        if (UiWindow *w = id ? form.item(id) : nullptr) w->SetText(text);
    };
    auto date = [&](int id, const char *value) {
        if (ADateEdit *d = id ? form.date(id) : nullptr) d->SetDateValue(std::atol(value));
    };
    date(ids.requestDate, h.f103);
    date(ids.endRequestDate, h.f104);
    date(ids.holdDate, h.f105);
    date(ids.endHoldDate, h.f106);
    set(ids.author, h.f202);
    set(ids.title, h.f203);
    set(ids.pages, h.f204);
    set(ids.note1, h.f200);
    set(ids.note2, h.f201);
    set(ids.pickupLocation, h.f206);
    set(ids.status, h.f100);
    set(ids.printStatus, h.f219);
    set(ids.recallType, h.f208);
    char number[16];
    std::snprintf(number, sizeof number, "%02d", HoldPriority(h));
    set(ids.priority, number);
    if (UiWindow *w = ids.rush ? form.item(ids.rush) : nullptr) w->SetCheck(h.f209[0] == 'Y' ? 1 : 0);
    set(ids.subLibrary, h.f210);
    set(ids.itemStatus, h.f211);
    set(ids.processStatus, h.f212);
    set(ids.collection, h.f213);
    std::snprintf(number, sizeof number, "%ld", long(h.f214));
    set(ids.copy, number);
    set(ids.year, h.f215);
    set(ids.volume, h.f216);
    set(ids.part, h.f217);
    set(ids.issueNumber, h.f218);
}

void ReadHoldControls(const HoldFormAccess &form, const HoldFormControls &ids, HoldRecord &h) {
    auto has = [&](int id) { return id != 0 && form.item(id) != nullptr; };
    auto text = [&](int id) { return form.item(id)->Text(); };
    auto put = [&](auto &field, int id, const std::string &value) {
        if (has(id)) putField(field, value);
    };
    auto date = [&](auto &field, int id) {
        if (id == 0) return;
        ADateEdit *d = form.date(id);
        if (!d) return;
        const long value = d->GetDateValue();
        putField(field, value > 0 ? std::to_string(value) : std::string());
    };
    date(h.f103, ids.requestDate);
    date(h.f104, ids.endRequestDate);
    date(h.f105, ids.holdDate);
    date(h.f106, ids.endHoldDate);
    put(h.f202, ids.author, has(ids.author) ? text(ids.author) : "");
    put(h.f203, ids.title, has(ids.title) ? text(ids.title).substr(0, 50) : "");
    put(h.f204, ids.pages, has(ids.pages) ? text(ids.pages) : "");
    put(h.f200, ids.note1, has(ids.note1) ? text(ids.note1) : "");
    put(h.f201, ids.note2, has(ids.note2) ? text(ids.note2) : "");
    put(h.f206, ids.pickupLocation, has(ids.pickupLocation) ? CollapsedHoldText(text(ids.pickupLocation), 5) : "");
    put(h.f100, ids.status, has(ids.status) ? text(ids.status) : "");
    put(h.f219, ids.printStatus, has(ids.printStatus) ? text(ids.printStatus) : "");
    put(h.f208, ids.recallType, has(ids.recallType) ? text(ids.recallType) : "");
    if (has(ids.priority)) SetHoldPriority(h, int32_t(std::atol(text(ids.priority).c_str())));
    put(h.f209, ids.rush, has(ids.rush) && form.item(ids.rush)->Check() == 1 ? "Y" : "N");
    put(h.f210, ids.subLibrary, has(ids.subLibrary) ? CollapsedHoldText(text(ids.subLibrary), 5) : "");
    put(h.f211, ids.itemStatus, has(ids.itemStatus) ? text(ids.itemStatus) : "");
    put(h.f212, ids.processStatus, has(ids.processStatus) ? text(ids.processStatus) : "");
    put(h.f213, ids.collection, has(ids.collection) ? CollapsedHoldText(text(ids.collection), 5) : "");
    if (has(ids.copy)) h.f214 = int32_t(std::atol(text(ids.copy).c_str()));
    put(h.f215, ids.year, has(ids.year) ? text(ids.year) : "");
    put(h.f216, ids.volume, has(ids.volume) ? text(ids.volume) : "");
    put(h.f217, ids.part, has(ids.part) ? text(ids.part) : "");
    put(h.f218, ids.issueNumber, has(ids.issueNumber) ? text(ids.issueNumber) : "");
}

std::vector<std::string> FillHoldLists(AListBox *titles, AListBox *holds, const std::vector<std::string> &titleLines,
                                       const std::vector<std::string> &holdLines) {
    auto fill = [](AListBox *list, const std::vector<std::string> &lines) {
        if (!list) return;
        list->ClearLines();
        if (lines.empty()) return;
        list->SetCaptionLine(lines[0]);
        for (size_t i = 1; i < lines.size(); ++i)
            list->AddLine(lines[i]);
    };
    fill(titles, titleLines);
    fill(holds, holdLines);
    std::vector<std::string> keys;
    for (int i = 0; holds && i < holds->Count(); ++i) {
        std::string key;
        holds->GetLineKey(&key, i);
        keys.push_back(key);
    }
    return keys;
}

int ReplaceHoldRecord(ABaseFormView &form, const std::string &library, const HoldFormAccess &access,
                      const HoldFormControls &ids, HoldRecord &held) {
    form.HideBubble();
    RequestC0421 &hold = *RequestC0421::Instance();
    HoldRecord edited = held;
    ReadHoldControls(access, ids, edited);
    *hold.Record().Msg().hold = edited;
    RequestResult out;
    ServerWaitScope wait;
    hold.Replace(out, library, hold.Key().Text());
    wait.End();
    if (out.error_code == 20) {
        // The desk's edits stay; the field Server names takes the focus with its message.
        form.GoPosition(out.error_control_id, out.error_text);
        return out.error_code;
    }
    if (out.error_code != 0) {
        ShowRequestResult(&form, out);
        return out.error_code;
    }
    held = *hold.Record().Msg().hold;
    return 0;
}

HoldRecord ClearedHoldRecord() {
    RequestC0421 &hold = *RequestC0421::Instance();
    hold.Record().Reset();
    return *hold.Record().Msg().hold;
}

void SetExactRequestFilters(const HoldFormAccess &form, bool exact, const HoldFormControls &ids,
                            const std::vector<int> &filterIds, HoldRecord &filters) {
    if (exact) ReadHoldControls(form, ids, filters);
    else ShowHoldControls(form, ids, filters);
    for (int id : filterIds)
        if (UiWindow *w = form.item(id)) {
            if (exact) w->SetText("");
            w->Enable(!exact);
        }
}

bool FinishHoldPut(AScreenDialog &dialog, RequestResult &out, bool hasCheckLines, const std::function<bool()> &accept,
                   const std::function<void(RequestResult &)> &forcedPut) {
    if (out.error_code == 20) {
        if (!hasCheckLines) {
            dialog.ShowRequestError(out);  // the message line, the field Server names focused
            return false;
        }
        if (!accept()) return false;
        ServerWaitScope wait = dialog.ServerCallWait();
        forcedPut(out);
        wait.End();
        LastRequestResult = out;
        if (out.error_code == 20) {
            dialog.ShowRequestError(out);
            return false;
        }
    }
    if (out.error_code != 0) {
        KeepAndShowRequestResult(&dialog, out);
        return false;
    }
    return true;
}
