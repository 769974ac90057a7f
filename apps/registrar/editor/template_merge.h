// The merge of a record into a template (EXPAND_TEMPLATE): the template's fields keep their
// order and take the record's subfields, the record's other fields follow at the end.
#pragma once

#include <string>
#include <vector>

/// The template's lines with the record merged in. A record field (key: script code and tag)
/// goes into the first template field of its key not taken yet, subfield by subfield (by
/// code, the field's first line counting as a subfield like the others): a template subfield
/// not taken yet takes the record line's indicators (first lines only), code and text unless
/// that text is all blank; a record subfield without one is added at the end of the template
/// field. A record field without a template field is appended.
std::vector<std::u16string> MergeRecordIntoTemplate(const std::vector<std::u16string> &record,
                                                    std::vector<std::u16string> templ);
