// Purveyor's views by class name (purveyor_views.h).
#include "apps/purveyor/frame/purveyor_views.h"

#include <cstdio>
#include <map>

#include "client/shared/item_expand.h"
#include "client/shared/items_list.h"
#include "client/shared/order_index.h"
#include "client/shared/record_info_views.h"
#include "client/shared/trigger_views.h"

namespace {

template <class View>
PurveyorViewMaker Maker() {
    // The captureless lambda default-constructs a new View on each call, so a class listed below
    // needs a constructor without arguments.
    return [] { return std::unique_ptr<UiWindow>(std::make_unique<View>()); };
}

// The table is a function-local static built on the first call, so a registration that runs during
// static initialization still finds it constructed. The reference lets registrations edit the one
// table that MakePurveyorView reads.
std::map<std::string, PurveyorViewMaker> &Makers() {
    static std::map<std::string, PurveyorViewMaker> makers = {
        {"OrderShowExpand", Maker<OrderShowExpand>()}, {"BibInfo", Maker<BibInfo>()},
        {"ItemInfo", Maker<ItemInfo>()},               {"ItemsList", Maker<ItemsList>()},
        {"ItemExpand", Maker<ItemExpand>()},           {"IndexList", Maker<IndexList>()},
        {"TriggersList", Maker<TriggersList>()},       {"DocTriggerList", Maker<DocTriggerList>()},
        {"DocTriggerListExpand", Maker<DocTriggerListExpand>()},
    };
    return makers;
}

}  // namespace

void LogPurveyorNotThere(const std::string &what) { std::fprintf(stderr, "purveyor: %s is not there\n", what.c_str()); }

void RegisterPurveyorView(const std::string &class_name, PurveyorViewMaker maker) {
    // Erasing works on the built-in names too: after a null maker for "BibInfo",
    // MakePurveyorView("BibInfo") logs the name and returns null.
    if (maker) Makers()[class_name] = std::move(maker);
    else Makers().erase(class_name);
}

namespace {
PurveyorSerialPage &SerialPage() {
    static PurveyorSerialPage page;
    return page;
}
}  // namespace

void RegisterPurveyorSerialPage(PurveyorSerialPage page) { SerialPage() = std::move(page); }
// The reference is to the stored page itself, so a later registration changes what a caller that
// kept it sees.
const PurveyorSerialPage &PurveyorSerialPageMakers() { return SerialPage(); }

namespace {
PurveyorDialogRunner &MultiOrder() {
    static PurveyorDialogRunner runner;
    return runner;
}
}  // namespace

void RegisterPurveyorMultiOrder(PurveyorDialogRunner runner) { MultiOrder() = std::move(runner); }
const PurveyorDialogRunner &PurveyorMultiOrderRunner() { return MultiOrder(); }

std::unique_ptr<UiWindow> MakePurveyorView(const std::string &class_name) {
    auto it = Makers().find(class_name);
    // The second test keeps an empty std::function from being called, which would throw
    // std::bad_function_call.
    if (it == Makers().end() || !it->second) {
        LogPurveyorNotThere(class_name);
        return nullptr;
    }
    return it->second();
}
