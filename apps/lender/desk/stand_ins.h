// The parts of the desk that come later, by their class names: each answers what its caller
// takes as "not there" and logs that it is missing; none pretends to have done its work.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "client/search/pane_stack.h"

class ABaseSwitchTree;

/// Logs "lender: <what> is not there" once a call; the caller's "not there" result follows.
void LogNotThere(const std::string &what);

/// A pane stack of one page: the right-hand splitter's two panes and the page's views.
class LenderPaneStack : public PaneStack {
public:
    explicit LenderPaneStack(std::string name) : name_(std::move(name)) {}
    const std::string &Name() const { return name_; }

protected:
    // What the desk pages' stacks share (the loan and the return page).
    /// The page's entry; the entries before it are made with the default panes.
    PaneEntry &Entry(int page);
    /// Makes the view in the row with the height, bound to the stack; null when it cannot be.
    UiWindow *Create(std::unique_ptr<UiWindow> view, int row, int height);
    /// The page's pair in the splitter (past the entries: the empty views, the upper row
    /// closed): the language sent to both, then each view refreshed once, the lower pane
    /// first when lower_first.
    void ShowEntry(int page, bool lower_first);

private:
    std::string name_;
};

class PatronPanes : public LenderPaneStack {
public:
    PatronPanes() : LenderPaneStack("PatronPanes") {}
    /// The pay command on the patron page: not there here.
    virtual void PayTotal();
};

/// The patron page's pane stack and navigation tree as the patron tab makes them; while unset
/// the frame makes the stand-in stack and its plain tree.
struct PatronPageMakers {
    std::function<std::unique_ptr<PatronPanes>()> panes;
    std::function<std::unique_ptr<ABaseSwitchTree>()> tree;
};
void SetPatronPageMakers(PatronPageMakers makers);
const PatronPageMakers &GetPatronPageMakers();

/// The dialogs and utilities of the menu commands not built yet: 2 (the dialog could not be
/// set up), logged with the class name.
int RunMissingDialog(const std::string &class_name);
