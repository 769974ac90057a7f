// The working parts of the find view: the query history, the modes of FindTypes and their
// tabs, and the query of the fixed find. The view's screens stand on these.
#pragma once

#include <deque>
#include <string>
#include <vector>

/// The queries of one find view, oldest first: a text already held moves to the end, and the
/// oldest goes when 1000 are held.
class QueryHistory {
public:
    static constexpr size_t kMax = 1000;
    void Add(const std::string &text);
    const std::deque<std::string> &Texts() const { return texts_; }
    /// Newest first (the find and CCL buttons) or oldest first (the refine button).
    std::vector<std::string> Listed(bool newest_first) const;

private:
    std::deque<std::string> texts_;
};

/// The find modes on the tabs: the tab index of simple ("S"), CCL ("C") and fixed ("F") find,
/// -3 for a mode FindTypes does not list; the tab selected at start.
struct FindModes {
    int simple = -3, ccl = -3, fixed = -3;
    int tabs = 0;
    int start_tab = 0;
    std::string types;  // the FindTypes text used
    /// The tab of the mode's letter ('S', 'C', 'F'); -3 for another letter.
    int TabOf(char letter) const;
};

/// The modes of a FindTypes text (default "S") and the SelTab letter (default "S"): of its
/// first three comma-separated entries, one whose first letter is not C, F or S, or a letter
/// given twice, make the text "S,C,F". A SelTab text that does not occur in the FindTypes text
/// starts on "S".
FindModes ReadFindModes(const std::string &find_types, const std::string &sel_tab);

/// One field of the fixed find.
struct FixedFindField {
    std::string code;   // at most 5 characters
    std::string label;  // at most 30 characters
};

/// The fields of a base's SEARCH-FIND-FIX-CODES entries (code, text), at most 10; "WRD"
/// ("Anywhere in the record") when there are none.
std::vector<FixedFindField> FixedFindFields(const std::vector<std::pair<std::string, std::string>> &entries);

/// The fixed find's query: a clause "(code = (text))" for each of the first 8 fields whose text
/// is not empty (cut to 50 bytes), joined by " AND ".
std::string FixedFindQuery(const std::vector<FixedFindField> &fields, const std::vector<std::string> &texts);
