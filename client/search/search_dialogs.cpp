#include "client/search/search_dialogs.h"

#include <cstdio>
#include <vector>

#include "client/core/settings.h"
#include "client/frame/server_wait.h"

std::string SearchFormatLine(const std::string &caption) {
    char length[8];
    std::snprintf(length, sizeof length, "%04d", int(caption.size()) + 13);
    return std::string("001L") + length + "100" + 'L' + "01C01" + caption;
}

SearchSortChoice ReadSearchSort(const std::string &base) {
    char value[101];
    ReadCommonZadIviSetting("SearchSort", base.c_str(), "", value, sizeof value, 0, false);
    std::vector<std::string> parts;
    std::string text = value;
    for (size_t at = 0; !text.empty();) {
        size_t comma = text.find(',', at);
        parts.push_back(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    auto key = [&parts](size_t i) {
        return i < parts.size() && parts[i] != "^" ? parts[i] : std::string();
    };
    SearchSortChoice choice;
    choice.first = key(0);
    choice.second = key(1);
    choice.order = parts.size() < 3 ? 'D' : parts[2] == "A" ? 'A' : 'D';
    return choice;
}

std::string SearchSortValue(const SearchSortChoice &choice) {
    auto key = [](const std::string &k) { return k.empty() ? std::string("^") : k; };
    return key(choice.first) + "," + key(choice.second) + "," + (choice.order == 'A' ? "A" : "D");
}

RequestResult SortSearchSet(const SearchSetInfo &set, const SearchSortChoice &choice) {
    RequestResult out;
    BeginServerWait();
    RequestC1021::Instance()->Sort(out, set.library, set.set_number,
                                   choice.order == 'A' ? "A" : "D", choice.first, choice.second, "");
    EndServerWait();
    if (out.error_code == 0)
        WriteCommonZadIviSetting("SearchSort", set.base, SearchSortValue(choice).c_str());
    return out;
}
