/*
 * Merges a record into a template in a single pass over the record's fields, working on the
 * by-value copy of the template that it returns. A flag vector runs parallel to the template's
 * lines: a set flag on a field's first line closes the whole field to later record fields, and on
 * any line it stops a second subfield overwriting it. Both vectors must therefore grow together.
 */
#include "apps/registrar/editor/template_merge.h"

#include "apps/registrar/record/record_document.h"

namespace {

constexpr size_t kText = size_t(RecordDocument::kTextStart);

bool Continues(const std::vector<std::u16string> &lines, size_t i) {
    return i < lines.size() && RecordDocument::IsContinuation(lines[i]);
}

size_t FieldEndOf(const std::vector<std::u16string> &lines, size_t first) {
    size_t last = first;
    while (Continues(lines, last + 1)) ++last;
    return last;
}

// A line too short to hold a code counts as having a blank one.
char16_t CodeOf(const std::u16string &line) { return line.size() > 6 ? line[6] : u' '; }

bool BlankText(const std::u16string &line) {
    for (size_t i = kText; i < line.size(); ++i)
        if (line[i] != u' ') return false;
    return true;
}

/// The line as a continuation line of its field (its script code, code and text kept).
std::u16string AsContinuation(const std::u16string &line) {
    std::u16string out = line.substr(0, 1) + RecordDocument::kContinuation;
    out += line.size() > 6 ? line.substr(6) : std::u16string(u" ");
    return out;
}

} // namespace

std::vector<std::u16string> MergeRecordIntoTemplate(const std::vector<std::u16string> &record,
                                                    std::vector<std::u16string> templ) {
    std::vector<bool> taken(templ.size(), false);
    for (size_t r = 0; r < record.size();) {
        const size_t rEnd = FieldEndOf(record, r);
        const std::u16string key = record[r].substr(0, 4);
        size_t t = 0;
        while (t < templ.size() &&
               (taken[t] || RecordDocument::IsContinuation(templ[t]) || templ[t].substr(0, 4) != key))
            ++t;
        if (t == templ.size()) {
            for (size_t j = r; j <= rEnd; ++j) {
                templ.push_back(record[j]);
                // Marked taken so that a later record field with the same key is appended too, not
                // merged into this one.
                taken.push_back(true);
            }
            r = rEnd + 1;
            continue;
        }
        size_t tEnd = FieldEndOf(templ, t);
        for (size_t j = r; j <= rEnd; ++j) {
            const std::u16string &line = record[j];
            size_t k = t;
            while (k <= tEnd && (taken[k] || CodeOf(templ[k]) != CodeOf(line))) ++k;
            if (k > tEnd) {
                // With template codes a, c at 0 and 1 and record codes a, b, the b finds no match,
                // goes in at index 2 and gives a, c, b.
                templ.insert(templ.begin() + long(tEnd + 1), AsContinuation(line));
                taken.insert(taken.begin() + long(tEnd + 1), true);
                ++tEnd;
                continue;
            }
            // The line is not marked taken, so a later record subfield with this code can still
            // fill it.
            if (BlankText(line)) continue; // the template's line stays as it is
            std::u16string &target = templ[k];
            // Padding to six characters keeps the replace at position 6 within range.
            target.resize(std::max<size_t>(target.size(), 6), u' ');
            // Indicators belong to first lines: a continuation line keeps its markers.
            const bool bothFirst = k == t && j == r && line.size() >= 6;
            if (bothFirst) target.replace(4, 2, line.substr(4, 2));
            target.replace(6, std::u16string::npos, line.size() > 6 ? line.substr(6) : u" ");
            taken[k] = true;
        }
        // Closes the field even if its first line was not filled.
        taken[t] = true;
        r = rEnd + 1;
    }
    return templ;
}
