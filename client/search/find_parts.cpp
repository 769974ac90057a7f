/*
 * Keeps the past queries, works out which find modes get a tab and builds the query of the fixed
 * find. It is string work without controls or requests. Fields and texts of the fixed find are
 * matched by index.
 */
#include "client/search/find_parts.h"

#include <algorithm>

// ---- QueryHistory ----

void QueryHistory::Add(const std::string &text) {
    auto held = std::find(texts_.begin(), texts_.end(), text);
    // A repeated text is moved, so the count does not grow and nothing is dropped; only a new text
    // pushes out the oldest.
    if (held != texts_.end()) texts_.erase(held);
    else if (texts_.size() >= kMax) texts_.pop_front();
    texts_.push_back(text);
}

std::vector<std::string> QueryHistory::Listed(bool newest_first) const {
    std::vector<std::string> out(texts_.begin(), texts_.end());
    if (newest_first) std::reverse(out.begin(), out.end());
    return out;
}

// ---- FindModes ----

int FindModes::TabOf(char letter) const {
    switch (letter) {
    case 'S': return simple;
    case 'C': return ccl;
    case 'F': return fixed;
    default: return -3;
    }
}

namespace {

// An empty text gives one empty entry, not none. With count 3, "S,C,F,S" gives S, C and F, and the
// rest is not looked at.
std::vector<std::string> FirstEntries(const std::string &text, size_t count) {
    std::vector<std::string> out;
    size_t at = 0;
    while (out.size() < count) {
        size_t comma = text.find(',', at);
        out.push_back(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return out;
}

}  // namespace

FindModes ReadFindModes(const std::string &find_types, const std::string &sel_tab) {
    FindModes modes;
    std::string types = find_types.empty() ? "S" : find_types;
    std::string start = sel_tab.empty() ? "S" : sel_tab;
    if (types.find(start) == std::string::npos) start = "S";
    std::string seen;
    for (const std::string &entry : FirstEntries(types, 3)) {
        // An empty entry becomes a zero letter and fails the test, so "S,,F" is replaced as a
        // whole by "S,C,F".
        char letter = entry.empty() ? '\0' : entry[0];
        if ((letter != 'C' && letter != 'F' && letter != 'S') || seen.find(letter) != std::string::npos) {
            types = "S,C,F";
            break;
        }
        seen += letter;
    }
    modes.types = types;
    int n = 0;
    // The entries have passed the check, so entry[0] exists. "C,S" with start "S" gives ccl 0,
    // simple 1, fixed -3, start_tab 1 and tabs 2.
    for (const std::string &entry : FirstEntries(types, 3)) {
        char letter = entry[0];
        (letter == 'S' ? modes.simple : letter == 'C' ? modes.ccl : modes.fixed) = n;
        if (std::string(1, letter) == start) modes.start_tab = n;
        ++n;
    }
    modes.tabs = n;
    return modes;
}

// ---- The fixed find ----

std::vector<FixedFindField> FixedFindFields(const std::vector<std::pair<std::string, std::string>> &entries) {
    std::vector<FixedFindField> fields;
    for (const auto &[code, label] : entries) {
        if (fields.size() >= 10) break;
        fields.push_back({code.substr(0, 5), label.substr(0, 30)});
    }
    if (fields.empty()) fields.push_back({"WRD", "Anywhere in the record"});
    return fields;
}

std::string FixedFindQuery(const std::vector<FixedFindField> &fields, const std::vector<std::string> &texts) {
    std::string query;
    for (size_t i = 0; i < fields.size() && i < 8 && i < texts.size(); ++i) {
        std::string text = texts[i];
        if (text.size() > 50) {
            // Steps back to the start of a UTF-8 character: if a two-byte one begins at 49, the
            // cut is at 49, not 50.
            size_t at = 50;
            while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
            text.resize(at);
        }
        if (text.empty()) continue;
        query += (query.empty() ? "(" : " AND (") + fields[i].code + " = (" + text + "))";
    }
    return query;
}
