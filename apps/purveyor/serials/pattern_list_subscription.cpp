// The subscription's pattern panes (pattern_list_subscription.h).
#include "apps/purveyor/serials/pattern_list_subscription.h"

#include <vector>

#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/serials/pattern_dialogs.h"
#include "client/controls/list_box.h"
#include "client/requests/serials/pattern_requests.h"

namespace {

// The labels of resource 5143: the captions page's, then (negative) the level page's.
const std::vector<int> kSubscriptionLabels = {7291, 7293, 7324, 7325, 7326, 7265, 7269, 7273, 7277, 7281, 7283,
                                              7285, 7289, 7267, 7271, 7275, 7279, 7287, 7322,
                                              // level page
                                              -7234, -7226, -7227, -7228, -7229, -7230, -7231, -7232, -7233,
                                              -7247, -7249, -7251, -7253, -7255};

const PurveyorSettings *Context() { return CurrentPurveyorSettings(); }

}  // namespace

PatternListSubscriptionExpand::PatternListSubscriptionExpand()
    : PatternListExpand("PatternListSubscrExpand", kSubscriptionPatternPane, kSubscriptionLabels) {}

// The key is ignored: whatever level line is asked about, the copy sequence is the settings'
// serialKey1, or 0 when there are no current settings.
int32_t PatternListSubscriptionExpand::LevelCopy(const LevelKey &) const {
    const PurveyorSettings *s = Context();
    return s ? s->serialKey1 : 0;
}

PatternListSubscription::PatternListSubscription() : PatternList("PatternListSubscr") {}

bool PatternListSubscription::HasContext() const {
    const PurveyorSettings *s = Context();
    return s && !s->library.empty() && s->serialDocument != 0 && s->serialKey1 != 0 && s->serialKey2 != 0;
}

// Both pattern requests get the same subscription, so the two lists they serve describe one title
// and one copy. Without current settings the requests keep the sources they had, so HasContext has
// to be asked first.
void PatternListSubscription::SetSources() {
    const PurveyorSettings *s = Context();
    if (!s) return;
    RequestC0319::Instance()->SetSubscription(s->library, "", "", s->serialDocument, s->serialKey1, s->serialKey2);
    RequestC0329::Instance()->SetSubscription(s->library, "", "", s->serialDocument, s->serialKey1, s->serialKey2);
}

// The copy passed in is dropped for the subscription's own, because these panes have no copy combo
// from which another could come.
int32_t PatternListSubscription::PositionCopy(int32_t) const {
    const PurveyorSettings *s = Context();
    return s ? s->serialKey1 : 0;
}

void PatternListSubscription::UpdateLevelButtons() {
    AListBox *list = GetAListBox(kLevels);
    // A missing list box, an empty list and a list without a selection all count as no line.
    const bool line = list && list->Count() > 0 && list->Selection() >= 0;
    if (UiWindow *w = Item(kDuplicate)) w->Enable(false);
    if (UiWindow *w = Item(kLevelsRefresh)) w->Enable(true);
    if (UiWindow *w = Item(kAdd)) w->Enable(!line);
    for (int id : {kDelete, kLevelsEditDoc})
        if (UiWindow *w = Item(id)) w->Enable(line);
}

bool PatternListSubscription::ChooseLink(bool check, std::string *library, int32_t *docNumber) {
    const PurveyorSettings *s = Context();
    if (!s) return false;
    int status = 0;
    GetPatternLink link(this, s->library, s->serialDocument, s->serialKey1, s->serialKey2, check, library, docNumber,
                        &status);
    // GetPatternLink reports through status while it is being constructed. kTakenWithoutDialog
    // means that library and docNumber are already filled, so it must be tested before the general
    // non-zero case, which gives up.
    if (status == GetPatternLink::kTakenWithoutDialog) return true;
    if (status != 0) return false;
    return link.DoModal(this) == IDOK;
}

void PatternListSubscription::OnAddLevel() {
    UiWindow *add = Item(kAdd);
    // UpdateLevelButtons expresses the limit of one level by disabling Add, so the button's state
    // is tested here before anything is asked.
    if (!add || !add->Enabled() || !add->Visible()) return;
    std::string library;
    int32_t docNumber = 0;
    if (!ChooseLink(true, &library, &docNumber) || !expand_) return;
    // Library and document number come from the chosen link. The other key fields stay empty or 0,
    // which marks no existing level.
    LevelKey key;
    key.library = library;
    key.docNumber = docNumber;
    EnterEdit(expand_->NewLevel(key));
}
