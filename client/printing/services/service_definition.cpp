// Reading a service definition file into the batch-service dialog's rows and controls.
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <utility>

#include "client/printing/services/service_dialog.h"
#include "client/core/fields.h"
#include "client/text/fonts.h"
#include "server/foundation/dat.h"

namespace {

bool has(const std::string &line, const char *tag) {
    return line.find(tag) != std::string::npos;
}

// The value of the element tag ("name" without brackets): after the line's first ">" up to
// the element's end tag after it. False when either is missing.
bool valueOf(const std::string &line, const std::string &tag, std::string *value) {
    size_t open = line.find('>');
    if (open == std::string::npos) return false;
    size_t close = line.find("</" + tag + ">", open + 1);
    if (close == std::string::npos) return false;
    *value = line.substr(open + 1, close - open - 1);
    return true;
}

// today + days, as eight digits, by the clock of the process.
std::string dateFromToday(long days) {
    time_t t = DAT_Now() + static_cast<time_t>(days) * 86400;
    struct tm day;
    localtime_r(&t, &day);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", &day);
    return text;
}

std::string timeNow() {
    time_t t = DAT_Now();
    struct tm now;
    localtime_r(&t, &now);
    char text[8];
    std::strftime(text, sizeof text, "%H%M", &now);
    return text;
}

// The date or time a date_time control starts with.
std::string dateTimeValue(const std::string &value, bool time_style) {
    const size_t cut = time_style ? 4 : 8;
    if (value.rfind("CURRENT", 0) != 0) return value.substr(0, cut);
    const std::string rest = value.substr(7);
    if (rest.empty()) return time_style ? timeNow() : dateFromToday(0);
    long days = 0;
    if ((rest[0] == '+' || rest[0] == '-') && rest.size() > 2 && (rest[1] == 'D' || rest[1] == 'W') &&
        std::isdigit(static_cast<unsigned char>(rest[2]))) {
        days = std::strtol(rest.c_str() + 2, nullptr, 10) * (rest[1] == 'W' ? 7 : 1);
        if (rest[0] == '-') days = -days;
    }
    return dateFromToday(days).substr(0, cut);
}

struct KindName {
    const char *tag;
    ServiceKind kind;
};

// Tested in this order on each line of a <control> block.
constexpr KindName kKinds[] = {
    {"edit", ServiceKind::Edit},
    {"u_edit", ServiceKind::UEdit},
    {"edit_num", ServiceKind::EditNum},
    {"checkbox", ServiceKind::Checkbox},
    {"radio", ServiceKind::Radio},
    {"expand_edit", ServiceKind::ExpandEdit},
    {"expand_drop_down", ServiceKind::ExpandDropDown},
    {"expand_combo", ServiceKind::ExpandCombo},
    {"drop_down", ServiceKind::DropDown},
    {"combo", ServiceKind::Combo},
    {"expand_checkbox", ServiceKind::ExpandCheckbox},
    {"date_time", ServiceKind::DateTime},
    {"budget_code", ServiceKind::BudgetCode},
    {"vendor_code", ServiceKind::VendorCode},
    {"supplier_code", ServiceKind::SupplierCode},
    {"hidden", ServiceKind::Hidden},
    {"borrower_code", ServiceKind::BorrowerCode},
    {"report_lng", ServiceKind::ReportLng},
    {"label_only", ServiceKind::LabelOnly},
};

bool expandKind(ServiceKind k) {
    return k == ServiceKind::ExpandEdit || k == ServiceKind::ExpandDropDown ||
           k == ServiceKind::ExpandCombo;
}

} // namespace

// The file's lines, read in text mode; the end of a line's carriage return goes too.
struct AServiceDlg::Lines {
    std::ifstream file;
    bool next(std::string *line) {
        if (!std::getline(file, *line)) return false;
        if (!line->empty() && line->back() == '\r') line->pop_back();
        return true;
    }
};

bool AServiceDlg::Fail(const std::string &line) {
    error_line_ = line;
    return false;
}

bool AServiceDlg::LoadDefinition(const std::string &path) {
    // A second load starts afresh: nothing of the last definition stays.
    error_line_.clear();
    title_.clear();
    proc_.clear();
    admin_library_ = ignore_print_id_ = allow_online_ = false;
    rows_.clear();
    slots_.clear();
    expand_edits_ = budget_codes_ = vendor_codes_ = supplier_codes_ = borrower_codes_ = 0;
    if (path.empty()) return false;
    Lines in;
    in.file.open(path);
    if (!in.file) return false;
    std::string line;
    bool declared = false;
    while (in.next(&line)) {
        if (line.empty()) continue;
        if (!declared) {
            if (!has(line, "xml version")) return Fail(line);
            declared = true;
            continue;
        }
        std::string value;
        if (has(line, "<title>")) {
            if (valueOf(line, "title", &value)) title_ = value;
        } else if (has(line, "<proc>")) {
            if (valueOf(line, "proc", &value)) proc_ = value;
        } else if (has(line, "<admin_library>")) {
            if (valueOf(line, "admin_library", &value)) admin_library_ = value == "Y" || value == "y";
        } else if (has(line, "<ignore_print_id>")) {
            ignore_print_id_ = true;
        } else if (has(line, "<allow_online>")) {
            allow_online_ = true;
        } else if (has(line, "<control>")) {
            if (!ParseControl(in)) return false;
        }
    }
    if (!declared) return false;
    CheckRadioGroups();
    MakeSlots();
    return true;
}

bool AServiceDlg::ParseControl(Lines &in) {
    ServiceRow row;
    std::string raw;
    while (in.next(&raw)) {
        const std::string line = TrimmedBothEnds(raw);
        if (line.empty()) continue;
        if (line == "</control>") break;
        for (const KindName &k : kKinds) {
            if (!has(line, (std::string("<") + k.tag + ">").c_str())) continue;
            if (!ReadKind(in, k.kind, std::string("</") + k.tag + ">", row)) return false;
            break;
        }
        if (has(line, "<label>")) {
            std::string value;
            if (!valueOf(line, "label", &value)) return Fail(line);
            row.label = value;
        }
    }
    rows_.push_back(std::move(row));
    return true;
}

bool AServiceDlg::ReadKind(Lines &in, ServiceKind kind, const std::string &end, ServiceRow &row) {
    ServiceControl c;
    c.kind = kind;
    bool have_size = false, size_empty = false;
    long size = 0;
    std::string fallback_default, item_value, item_display;
    bool explicit_items = false, in_item = false, have_default = false;
    bool have_source = false;
    std::string raw, line, value;
    auto readArgument = [&](const std::string &l, int *argument) {
        if (!valueOf(l, "argname", &value) || value.size() < 2) return Fail(l);
        long n = std::strtol(value.c_str() + 1, nullptr, 10);
        if (!std::isdigit(static_cast<unsigned char>(value[1]))) n = 0;
        if (n > kMaxPosition) return Fail(l);
        *argument = static_cast<int>(n);
        return true;
    };
    auto item = [&](const char *tag, std::string *into) {
        if (!valueOf(line, tag, &value)) return Fail(line);
        *into = value;
        return true;
    };
    const bool radio = kind == ServiceKind::Radio, checkbox = kind == ServiceKind::Checkbox;
    const bool list = kind == ServiceKind::DropDown || kind == ServiceKind::Combo;
    const bool checklist = kind == ServiceKind::ExpandCheckbox;
    bool ended = false;
    while (in.next(&raw)) {
        line = TrimmedBothEnds(raw);
        if (line.empty()) continue;
        if (line == end) {
            ended = true;
            break;
        }
        if (has(line, "<label>")) {
            if (!valueOf(line, "label", &value)) return Fail(line);
            row.label = value;
        } else if (has(line, "<argname>")) {
            int a = 0;
            if (!readArgument(line, &a)) return false;
            c.argument = a;
        } else if (has(line, "<size>")) {
            if (!valueOf(line, "size", &value)) return Fail(line);
            have_size = true;
            size_empty = TrimmedBothEnds(value).empty();
            size = std::strtol(value.c_str(), nullptr, 10);
            if (list && !size_empty && size == 0) return Fail(line);
        } else if (has(line, "<char_case>")) {
            if (!valueOf(line, "char_case", &value)) return Fail(line);
            char ch = value.size() == 1 ? static_cast<char>(std::toupper(value[0])) : 0;
            c.char_case = ch == 'L' || ch == 'U' ? ch : 0;
        } else if (has(line, "<source>")) {
            if (!valueOf(line, "source", &value)) return Fail(line);
            if (checklist) value = TrimmedBothEnds(value);
            c.source = value;
            have_source = true;
            explicit_items = value == "explicit";
            if (radio && explicit_items && c.argument == 0) return Fail(line);
            if (expandKind(kind) && value.empty()) return Fail(line);
            const bool sub = value.rfind("SUB-LIBRARY", 0) == 0 || value.rfind("ORDER-UNIT", 0) == 0 ||
                             (checklist && value.rfind("BASE", 0) == 0);
            c.library_bound = sub;
        } else if (has(line, "<empty_line>")) {
            if (!valueOf(line, "empty_line", &value) || value.empty()) return Fail(line);
            std::string k;
            for (char ch : value)
                k += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            if (k == "NO_USE") c.empty_line = 0;
            else if (k == "NONE") c.empty_line = 2;
            else if (k == "ALL_ZZ") c.empty_line = 3;
            else if (k == "NONE_ZZ") c.empty_line = 4;
        } else if (has(line, "<time_style>")) {
            if (!valueOf(line, "time_style", &value)) return Fail(line);
            c.time_style = value == "Y";
        } else if (has(line, "<cbitem>") || has(line, "<citem>") || has(line, "<ritem>")) {
            if (list && in_item) return Fail(line);
            in_item = true;
            if (list) item_value.clear(), item_display.clear();
        } else if (has(line, "</cbitem>") || has(line, "</citem>") || has(line, "</ritem>")) {
            if (list && !in_item) return Fail(line);
            in_item = false;
            ServiceItem it{item_value, item_display, false, c.argument};
            if (list || (checklist && explicit_items)) {
                c.items.push_back(it);
            } else if (checkbox) {
                if (c.argument == 0) return Fail(line);
                it.checked = have_default && it.value == c.initial;
                if (explicit_items) c.items.push_back(it);
            } else if (radio && explicit_items) {
                // Without a default the group's first button is the checked one.
                it.checked = have_default ? it.value == c.initial : c.items.empty();
                c.items.push_back(it);
            }
        } else if (has(line, "<value>")) {
            if (list && !in_item) return Fail(line);
            if (!item("value", &item_value)) return false;
        } else if (has(line, "<display>")) {
            if (list && !in_item) return Fail(line);
            if (!item("display", &item_display)) return false;
        } else if (has(line, "<default>")) {
            if (!item("default", &c.initial)) return false;
            have_default = true;
        }
    }
    // The kind's own checks when its block ends (or the file does).
    const std::string &at = ended ? end : std::string();
    switch (kind) {
    case ServiceKind::Checkbox:
    case ServiceKind::Radio:
    case ServiceKind::LabelOnly:
        break;
    case ServiceKind::ExpandCheckbox:
        if (!have_source) return Fail(at);
        break;
    default:
        if (c.argument == 0) return Fail(at);
    }
    if (expandKind(kind) && library_.empty()) return Fail(at);
    if (expandKind(kind) && !have_source) return Fail(at);
    int *count = kind == ServiceKind::ExpandEdit     ? &expand_edits_
                 : kind == ServiceKind::BudgetCode   ? &budget_codes_
                 : kind == ServiceKind::VendorCode   ? &vendor_codes_
                 : kind == ServiceKind::SupplierCode ? &supplier_codes_
                 : kind == ServiceKind::BorrowerCode ? &borrower_codes_
                                                     : nullptr;
    if (count != nullptr &&
        ++*count > (kind == ServiceKind::ExpandEdit ? kMaxExpandEdits : kMaxPickerEdits))
        return Fail(at);
    if (have_size) c.size = list && size_empty ? 256 : static_cast<int>(size);
    switch (kind) {
    case ServiceKind::DropDown:
    case ServiceKind::Combo:
        for (size_t i = 0; i < c.items.size(); ++i)
            if (have_default && c.items[i].value == c.initial) {
                c.selected = static_cast<int>(i);
                break;
            }
        break;
    case ServiceKind::DateTime:
        c.initial = dateTimeValue(item_value, c.time_style);
        break;
    case ServiceKind::Hidden:
        c.initial = item_value;
        break;
    case ServiceKind::ReportLng:
        if (languages_ == nullptr || languages_->Count() == 0) return Fail(at);
        for (int i = 0; i < languages_->Count(); ++i)
            c.items.push_back({languages_->CodeAt(i), languages_->NameAt(i), false, c.argument});
        c.selected = languages_->CurrentIndex();
        break;
    default:
        break;
    }
    c.text = c.initial;
    if (kind == ServiceKind::DropDown || kind == ServiceKind::Combo)
        c.text = c.selected >= 0 ? c.items[static_cast<size_t>(c.selected)].value : "";
    row.controls.push_back(std::move(c));
    return true;
}

// Each radio group has one checked button: the first when none is.
void AServiceDlg::CheckRadioGroups() {
    for (ServiceRow &row : rows_)
        for (ServiceControl &c : row.controls) {
            if (c.kind != ServiceKind::Radio || c.items.empty()) continue;
            bool any = false;
            for (const ServiceItem &it : c.items)
                any = any || it.checked;
            if (!any) c.items[0].checked = true;
        }
}
