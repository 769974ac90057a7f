// The views of Purveyor's pages by class name: the shared item views that are built are made
// here; a program part that comes later registers its maker under its class name. A class with
// no maker answers null ("not there", logged), and its page shows the default panes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class OrderShowExpand;
class PurveyorTree;
class TabLayout;
class UiWindow;

/// An upper-pane view whose lower pane is the order display of its pair: the layout links the
/// two when it makes them.
class OrderDisplayLinked {
public:
    virtual ~OrderDisplayLinked() = default;
    /// The linked order display; null unlinks it.
    virtual void SetExpandView(OrderShowExpand *view) = 0;
};

/// An upper-pane view that works with the lower view of its pair (the order list and the order
/// form): the layout hands it the lower view, null included, when it makes them.
class LowerViewLinked {
public:
    virtual ~LowerViewLinked() = default;
    virtual void SetLowerView(UiWindow *view) = 0;
};

/// An upper-pane view that links its lower pane itself (the layout hands it the lower view,
/// null when there is none) and takes the list mode of the page it is shown on (0 its own
/// page, 1 the order page's copies).
class PairedUpperView {
public:
    virtual ~PairedUpperView() = default;
    virtual void LinkLowerView(UiWindow *lower) = 0;
    virtual void SetListMode(int mode) = 0;
};

/// An upper-pane view whose number of lines the page's tree shows (the new and cancelled
/// orders list).
class LineCountedView {
public:
    virtual ~LineCountedView() = default;
    virtual int GetLineCount() = 0;
};

/// A view of the order page that the layout hands the current order whenever it shows the
/// view's command (the order budgets).
class CurrentOrderView {
public:
    virtual ~CurrentOrderView() = default;
    virtual void SetOrder(int32_t document, int32_t sequence) = 0;
};

using PurveyorViewMaker = std::function<std::unique_ptr<UiWindow>()>;

/// A maker for the class name (replacing one before it); null removes it.
void RegisterPurveyorView(const std::string &class_name, PurveyorViewMaker maker);
/// A new view of the class; null, logged as "purveyor: <class> is not there", without a maker.
std::unique_ptr<UiWindow> MakePurveyorView(const std::string &class_name);
/// Logs "purveyor: <what> is not there" on the error output.
void LogPurveyorNotThere(const std::string &what);

/// The serials page's layout and tree as a later part makes them; without them the frame makes
/// the serial variant of `TabLayout` and a tree without items (the default panes).
struct PurveyorSerialPage {
    std::function<std::unique_ptr<TabLayout>()> layout;
    std::function<std::unique_ptr<PurveyorTree>(TabLayout *)> tree;
};
/// Replaces the serials page's makers (empty functions: the frame's own again).
void RegisterPurveyorSerialPage(PurveyorSerialPage page);
const PurveyorSerialPage &PurveyorSerialPageMakers();

/// The multiple-orders dialog as a later part registers it (run modally over the parent); the
/// frame's command logs "purveyor: MultiOrderDlg is not there" without one. An empty function
/// removes it.
using PurveyorDialogRunner = std::function<void(UiWindow *parent)>;
void RegisterPurveyorMultiOrder(PurveyorDialogRunner runner);
const PurveyorDialogRunner &PurveyorMultiOrderRunner();
