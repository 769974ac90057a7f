// The serials page's registration (serials_views.h).
#include "apps/purveyor/serials/serials_views.h"

#include <memory>

#include "apps/purveyor/frame/purveyor_views.h"
#include "apps/purveyor/serials/check_in.h"
#include "apps/purveyor/serials/control_setup.h"
#include "apps/purveyor/serials/issue_groups.h"
#include "apps/purveyor/serials/pattern_list.h"
#include "apps/purveyor/serials/pattern_list_subscription.h"
#include "apps/purveyor/serials/serial_claims.h"
#include "apps/purveyor/serials/routing_lists.h"
#include "apps/purveyor/serials/schedule.h"
#include "apps/purveyor/serials/serial_tab.h"
#include "apps/purveyor/serials/subscr_list.h"
#include "apps/purveyor/serials/subscr_list_expand.h"
#include "apps/purveyor/serials/subscription_view.h"
#include "client/shared/item_views.h"
#include "client/shared/record_info_views.h"

namespace {

// Gives a maker that builds a new View at each call and hands its ownership to the caller as a
// UiWindow. The frame can so create a view from its class name alone; View needs a default
// constructor and UiWindow as a base.
template <class View>
PurveyorViewMaker Maker() {
    return [] { return std::unique_ptr<UiWindow>(std::make_unique<View>()); };
}

// The names that UnregisterPurveyorSerials takes back. The list must match the registrations
// below: a view added there and not here would stay registered after the page is gone.
const char *const kViews[] = {"SubscrList", "SubscrListExpand", "Subscription", "ItemHistoryList",
                              "ItemLenderSummaryList", "ControlSetup", "SerialClaimList",
                              "SerialClaimExpand", "CheckInList", "CheckInListExpand",
                              "Schedule", "ScheduleExpand", "RoutList", "RoutListSubscription",
                              "RoutListExpand", "GroupList", "GroupListExpand", "PatternList", "PatternListExpand",
                              "PatternListSubscription", "PatternListSubscriptionExpand"};

}  // namespace

// Each name is the key by which a node of the serial tab asks for its view, so it must equal the
// class name text in the node table. Nothing is built here; the makers run when a view is first
// needed.
void RegisterPurveyorSerials() {
    RegisterPurveyorView("SubscrList", Maker<SubscrList>());
    RegisterPurveyorView("SubscrListExpand", Maker<SubscrListExpand>());
    RegisterPurveyorView("Subscription", Maker<Subscription>());
    RegisterPurveyorView("ItemHistoryList", Maker<ItemHistoryList>());
    RegisterPurveyorView("ItemLenderSummaryList", Maker<ItemLenderSummaryList>());
    RegisterPurveyorView("ControlSetup", Maker<ControlSetup>());
    RegisterPurveyorView("SerialClaimList", Maker<SerialClaimList>());
    RegisterPurveyorView("SerialClaimExpand", Maker<SerialClaimExpand>());
    RegisterPurveyorView("CheckInList", Maker<CheckInList>());
    RegisterPurveyorView("CheckInListExpand", Maker<CheckInListExpand>());
    RegisterPurveyorView("Schedule", Maker<Schedule>());
    RegisterPurveyorView("ScheduleExpand", Maker<ScheduleExpand>());
    RegisterPurveyorView("RoutList", Maker<RoutList>());
    RegisterPurveyorView("RoutListSubscription", Maker<RoutListSubscription>());
    RegisterPurveyorView("RoutListExpand", Maker<RoutListExpand>());
    RegisterPurveyorView("GroupList", Maker<GroupList>());
    RegisterPurveyorView("GroupListExpand", Maker<GroupListExpand>());
    RegisterPurveyorView("PatternList", Maker<PatternList>());
    RegisterPurveyorView("PatternListExpand", Maker<PatternListExpand>());
    RegisterPurveyorView("PatternListSubscription", Maker<PatternListSubscription>());
    RegisterPurveyorView("PatternListSubscriptionExpand", Maker<PatternListSubscriptionExpand>());
    // The page holds two factories, one for the layout and one for the tree. Both are stored and
    // run later, so they capture nothing from this function.
    PurveyorSerialPage page;
    page.layout = [] { return std::unique_ptr<TabLayout>(std::make_unique<SerialTabLayout>()); };
    // The tree receives a plain pointer to the layout, which it does not own. The layout therefore
    // has to be made first and has to outlive the tree's use of it.
    page.tree = [](TabLayout *layout) { return std::unique_ptr<PurveyorTree>(std::make_unique<SerialTree>(layout)); };
    RegisterPurveyorSerialPage(std::move(page));
}

void UnregisterPurveyorSerials() {
    // A null maker under the same name replaces the one registered before.
    for (const char *name : kViews) RegisterPurveyorView(name, nullptr);
    // An empty page, with neither factory set, takes the place of the serials page.
    RegisterPurveyorSerialPage({});
}
