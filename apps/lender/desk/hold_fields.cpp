// The hold forms' shared fields (hold_fields.h).
#include "apps/lender/desk/hold_fields.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "client/core/fields.h"

std::string HoldPickupListText(int32_t docNumber, int32_t itemSequence, const HoldRecord &hold) {
    char text[32];
    std::snprintf(text, sizeof text, "%09d%06d%-2.2s", docNumber % 1000000000, itemSequence % 1000000, hold.f111);
    return text;
}

std::string HoldCollectionListText(const std::string &library, const std::string &subLibrary) {
    std::string text = library.substr(0, 5);
    text.resize(5, ' ');
    return text + subLibrary.substr(0, 5);
}

std::string CollapsedHoldText(const std::string &text, size_t most) {
    std::vector<char> b(text.begin(), text.begin() + std::min(text.size(), most));
    b.push_back('\0');
    CollapseBlanks(b.data());
    return b.data();
}

int32_t HoldPriority(const HoldRecord &hold) { return int32_t(std::atoi(hold.f207)); }

void SetHoldPriority(HoldRecord &hold, int32_t priority) {
    std::snprintf(hold.f207, sizeof hold.f207, "%02d", priority < 0 ? 0 : priority % 100);
}
