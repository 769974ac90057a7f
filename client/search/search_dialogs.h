// The working parts of the search views' print format and sort dialogs: the screen line of a
// print format, and the sort remembered per base in the common ZadIvi.ini with the sort on
// Server. The dialogs' screens stand on these.
#pragma once

#include <string>

#include "client/requests/search_requests.h"

/// The screen line of a print format: one segment of line type "L", its length (the caption's
/// length + 13) as four digits, width 100, attribute "L01C01", then the caption.
std::string SearchFormatLine(const std::string &caption);

/// A sort choice: two keys (empty: none) and the order "A" or "D".
struct SearchSortChoice {
    std::string first, second;
    char order = 'D';
};

/// The choice remembered for the base (section "SearchSort" of the common ZadIvi.ini): parts
/// joined by ",", "^" for an empty key; fewer than three parts give descending order.
SearchSortChoice ReadSearchSort(const std::string &base);
/// The value written for the choice.
std::string SearchSortValue(const SearchSortChoice &choice);
/// Sorts the set on Server by the choice (C1021) and remembers the choice for the set's base on
/// success; the request's result.
RequestResult SortSearchSet(const SearchSetInfo &set, const SearchSortChoice &choice);
