// The pane managers of Purveyor's main-tab pages: one per page, each showing the views of a
// navigation-tree command in the right-hand splitter's two rows with the upper row's height by
// the command's rule. Views are made on first use (by class name, purveyor_views.h), kept for
// later activations and owned by the splitter.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "client/search/pane_stack.h"

class IndexList;
class OrderShowExpand;

class TabLayout : public PaneStack {
public:
    enum class Variant { kOrder, kInvoice, kAdmin, kIndex, kSerial };
    /// How a command's upper-row height is found.
    enum class Rule { kFull, kAtLeast };
    struct Command {
        int command;
        const char *upper, *lower;  // class names; lower null for a single view
        Rule rule;
        int offset;  // kAtLeast: the minimum is D + offset
    };

    /// The order, invoice and administration variants lower the default height by 100.
    explicit TabLayout(Variant variant);
    Variant GetVariant() const { return variant_; }

    /// The default height of a variant that lowers it, for a screen of the given dots per inch:
    /// 300, 400, 500 or 900.
    static int LoweredDefaultFor(int dpiY) { return DefaultHeightFor(dpiY) - 100; }
    /// The stored height when it is above 0 and not below the minimum, else the minimum.
    static int AtLeast(int stored, int minimum) { return stored > 0 && stored >= minimum ? stored : minimum; }
    /// The serial copies' height: the stored one when it lies between 200 and d, else d.
    static int SerialCopiesHeight(int stored, int d) { return stored >= 200 && stored <= d ? stored : d; }

    /// The command's views made when needed, its extra work done and, unless create_only, the
    /// pair shown. Order command 8 takes the pair by the current order's kind.
    virtual void ShowCommand(int command, bool create_only = false);
    /// The view of the class this layout made; null when it made none.
    UiWindow *View(const std::string &class_name) const;
    /// The command's entry, added with the default panes when the tree has not loaded it.
    PaneEntry &Entry(int command);
    /// The commands of the variant (empty for the index and serial variants).
    static const std::vector<Command> &Commands(Variant variant);

protected:
    /// The view of the class, made in the splitter row when the layout has none yet.
    UiWindow *MakeView(const std::string &class_name, int row, int height);
    /// The pair of the command as the table names it; false when its upper view is not there.
    bool MakePair(const Command &command);
    void DoExtraWork(int command);
    void ShowCopies(bool create_only);

    Variant variant_;
    std::map<std::string, UiWindow *> views_;  // by class name, owned by the splitter
};

/// The order-index page: the order index list over the order form (entry 1) and the new and
/// cancelled orders list over the order form (entry 2).
class IndexPaneStack : public TabLayout {
public:
    IndexPaneStack() : TabLayout(Variant::kIndex) {}
    /// The index list made when needed, given the current library and, unless keep_hidden,
    /// shown.
    void ShowIndex(int entry, bool keep_hidden = false);
    void ShowNewCandidates(int entry, bool keep_hidden = false);
    /// The index list made in entry 1 when needed, given the current library and preset with
    /// the four texts (flag, index code, search text, further flag): it searches.
    void SearchIndex(const std::string &flag, const std::string &code, const std::string &text,
                     const std::string &further);
    /// The lines of the new and cancelled orders list; 0 while it is not there.
    int CountNewCandidates() const;
    void ShowCommand(int command, bool create_only = false) override;
    IndexList *GetIndexList() const { return index_; }

private:
    void CreateIndexPair(int entry);
    void CreateNewCandidatesPair(int entry);
    int PairHeight(int entry);
    IndexList *index_ = nullptr;
    OrderShowExpand *index_order_ = nullptr;
    UiWindow *new_can_ = nullptr;
    UiWindow *new_can_order_ = nullptr;
};
