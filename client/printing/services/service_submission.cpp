// The batch-service dialog's submission: the parameter slots in the order of their positions,
// the values read from the controls, the parameter list sent with C0172, and the values put
// back from a reply or a stored submission.
#include <algorithm>
#include <ctime>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/frame/services_history.h"
#include "client/printing/services/service_dialog.h"
#include "client/requests/print_requests.h"
#include "client/requests/request_base.h"
#include "server/foundation/dat.h"

namespace {

constexpr size_t kValueMax = 1000;
constexpr int kFieldError = 20;

// The number a text starts with (0 without one).
int leadingNumber(const std::string &text) {
    size_t i = text.find_first_not_of(' ');
    return i == std::string::npos ? 0 : std::atoi(text.c_str() + i);
}

} // namespace

void AServiceDlg::MakeSlots() {
    slots_.clear();
    for (size_t r = 0; r < rows_.size(); ++r)
        for (size_t k = 0; k < rows_[r].controls.size(); ++k) {
            const ServiceControl &c = rows_[r].controls[k];
            ServiceSlot s;
            s.row = static_cast<int>(r);
            s.control = static_cast<int>(k);
            if (c.kind == ServiceKind::Checkbox || c.kind == ServiceKind::Radio) {
                for (size_t i = 0; i < c.items.size(); ++i) {
                    s.item = static_cast<int>(i);
                    s.argument = c.kind == ServiceKind::Radio ? c.argument : c.items[i].argument;
                    s.radio = c.kind == ServiceKind::Radio;
                    s.value = c.items[i].value;
                    slots_.push_back(s);
                }
                continue;
            }
            if (c.kind == ServiceKind::LabelOnly || c.argument <= 0) continue;
            s.argument = c.argument;
            if (c.kind == ServiceKind::Hidden) {
                s.hidden = true;
                s.value = c.initial == "USER-NAME" ? user_name_ : c.initial;
            }
            slots_.push_back(s);
        }
}

std::vector<ServiceSlot> AServiceDlg::OrderByArgument() const {
    int highest = 1;
    for (const ServiceSlot &s : slots_)
        highest = std::max(highest, s.argument);
    std::vector<ServiceSlot> ordered;
    for (int n = 1; n <= highest; ++n) {
        bool any = false;
        for (const ServiceSlot &s : slots_)
            if (s.argument == n) {
                ordered.push_back(s);
                any = true;
            }
        if (!any) ordered.push_back(ServiceSlot{});
    }
    return ordered;
}

bool AServiceDlg::CollectValues() {
    if (slots_.empty()) return true;
    ReadControls();
    std::vector<ServiceSlot> ordered = OrderByArgument();
    if (ordered.empty()) return false;
    for (ServiceSlot &s : ordered) {
        if (s.argument <= 0) continue;
        if (s.row < 0 || s.row >= static_cast<int>(rows_.size()) || s.control < 0 ||
            s.control >= static_cast<int>(rows_[static_cast<size_t>(s.row)].controls.size())) {
            if (s.hidden) continue;
            return false;
        }
        if (s.hidden) continue;
        const ServiceControl &c = rows_[static_cast<size_t>(s.row)].controls[static_cast<size_t>(s.control)];
        if (s.item >= 0) {
            const ServiceItem &it = c.items.at(static_cast<size_t>(s.item));
            s.value = it.checked ? it.value : "";
        } else if (c.kind == ServiceKind::DropDown || c.kind == ServiceKind::Combo ||
                   c.kind == ServiceKind::ReportLng) {
            // The selected entry's code; a combo without entries gives its typed text.
            if (c.selected >= 0 && c.selected < static_cast<int>(c.items.size()))
                s.value = c.items[static_cast<size_t>(c.selected)].value;
            else
                s.value = c.kind == ServiceKind::Combo && c.items.empty() ? c.text : "";
        } else if (c.kind == ServiceKind::UEdit) {
            s.value = c.text.substr(0, kValueMax);
        } else {
            s.value = c.text;
        }
    }
    slots_ = std::move(ordered);
    return true;
}

std::vector<std::string> AServiceDlg::Parameters() const {
    std::vector<std::string> list;
    int group = -1; // the position of the radio group whose value stands last
    for (const ServiceSlot &s : slots_) {
        if (s.radio) {
            if (s.argument != group) {
                group = s.argument;
                list.push_back(s.value);
            } else if (!s.value.empty()) {
                list.back() = s.value;
            }
            continue;
        }
        group = -1;
        list.push_back(s.argument > 0 ? s.value : "");
    }
    if (list.size() > static_cast<size_t>(kMaxPosition)) list.resize(kMaxPosition);
    for (std::string &v : list)
        if (v.size() > kValueMax) v.resize(kValueMax);
    return list;
}

void AServiceDlg::SetFieldError(int field, const std::string &text) {
    field_error_ = ServiceFieldError{};
    field_error_.text = text;
    if (field == 101) field_error_.target = ServiceFieldError::RunTime;
    else if (field == 102) field_error_.target = ServiceFieldError::Hour;
    else if (field == 103) {
        if (!ignore_print_id_) field_error_.target = ServiceFieldError::PrintTarget;
    } else {
        for (size_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].argument == field && slots_[i].row >= 0) {
                field_error_.target = ServiceFieldError::Slot;
                field_error_.slot = static_cast<int>(i);
                break;
            }
    }
}

bool AServiceDlg::Submit(RequestResult &out, const ServiceRunOptions &options) {
    field_error_ = ServiceFieldError{};
    if (library_.empty() || server_xml_.empty() || proc_.empty()) return false;
    std::vector<std::string> parameters = Parameters();
    const bool online = allow_online_ && options.online;
    RequestC0172::Instance()->Send(out, library_, proc_.substr(0, 30), server_xml_, online,
                                   leadingNumber(options.run_time_code), leadingNumber(options.hour),
                                   ignore_print_id_ ? "" : options.print_target.substr(0, 20),
                                   parameters);
    if (out.error_code == kFieldError) {
        RestoreValues(parameters);
        if (out.error_control_id > 0) SetFieldError(out.error_control_id, out.error_text);
        return false;
    }
    if (out.error_code != 0) return false;
    submitted_ = parameters;
    return true;
}

void AServiceDlg::RestoreValues(const std::vector<std::string> &values) {
    size_t index = 0;
    const ServiceSlot *previous = nullptr;
    for (size_t i = 0; i < slots_.size(); ++i) {
        ServiceSlot &s = slots_[i];
        // An item of the same check box or radio group as the slot before takes its value.
        const bool same = previous != nullptr && previous->item >= 0 && previous->argument == s.argument;
        if (i > 0 && !same) ++index;
        if (index >= values.size()) break;
        previous = &s;
        const std::string &v = values[index];
        if (s.row < 0 || s.hidden) {
            if (s.hidden) continue;
            if (s.argument > 0) break;
            continue;
        }
        ServiceControl &c = rows_[static_cast<size_t>(s.row)].controls[static_cast<size_t>(s.control)];
        if (s.item >= 0) {
            ServiceItem &it = c.items[static_cast<size_t>(s.item)];
            it.checked = v == it.value;
            s.value = it.checked ? it.value : "";
            continue;
        }
        c.text = v;
        if (c.kind == ServiceKind::DropDown || c.kind == ServiceKind::Combo ||
            c.kind == ServiceKind::ReportLng) {
            c.selected = -1;
            for (size_t k = 0; k < c.items.size(); ++k)
                if (c.items[k].value == v) c.selected = static_cast<int>(k);
        }
        s.value = v;
    }
    WriteControls();
}

void AServiceDlg::RestoreParameters(const std::string &text) {
    if (text.empty()) return;
    const std::vector<std::string> values = ServicesHistory::SplitParams(text);
    std::vector<ServiceSlot> ordered = OrderByArgument();
    if (ordered.empty()) return;
    slots_ = std::move(ordered);
    RestoreValues(values);
}

std::string AServiceDlg::Caption() const {
    return title_ + " - " + library_;
}

bool AServiceDlg::AddToHistory(ServicesHistory *history) {
    if (history == nullptr) return false;
    const time_t now = DAT_Now();
    struct tm at;
    localtime_r(&now, &at);
    char date[16], hour[8];
    std::strftime(date, sizeof date, "%Y%m%d", &at);
    std::strftime(hour, sizeof hour, "%H%M", &at);
    history->Add(proc_, Caption(), server_xml_, server_page_, date, hour, submitted_);
    return true;
}
