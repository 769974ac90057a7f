// The hold creation handed to the desk (hold_creation.h).
#include "apps/lender/desk/hold_creation.h"

#include <cstdio>
#include <utility>

namespace {
// Holds two callbacks that place holds, filled by the Set functions and called by the Run
// functions. Each Run function tests its slot first, because calling an empty std::function throws
// std::bad_function_call; an empty slot is logged to stderr and answered with 2.
CreateItemHoldRunner createItemHold;
std::function<int(UiWindow *)> holdCreationUtility;
}

void SetCreateItemHold(CreateItemHoldRunner runner) { createItemHold = std::move(runner); }

int RunCreateItemHold(UiWindow *parent, int32_t docNumber, int32_t itemSequence) {
    if (!createItemHold) {
        std::fprintf(stderr, "lender: CreateItemHold is not there\n");
        return 2;
    }
    return createItemHold(parent, docNumber, itemSequence, std::string());
}

void SetHoldCreationUtility(std::function<int(UiWindow *)> utility) { holdCreationUtility = std::move(utility); }

int RunHoldCreationUtility(UiWindow *parent) {
    if (!holdCreationUtility) {
        std::fprintf(stderr, "lender: CreateHoldUtility is not there\n");
        return 2;
    }
    return holdCreationUtility(parent);
}
