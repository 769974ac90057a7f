// The hold creation the item views' hold button runs: the patron views hand it to the desk
// (`SetCreateItemHold`), which lies below them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class UiWindow;

/// (parent, document number, item sequence, patron text): 1 when a hold was placed, else 2.
using CreateItemHoldRunner = std::function<int(UiWindow *, int32_t, int32_t, const std::string &)>;
void SetCreateItemHold(CreateItemHoldRunner runner);
/// The runner handed over for the item with an empty patron text (the patron is asked); 2 and
/// "lender: CreateItemHold is not there" on the error output without one.
int RunCreateItemHold(UiWindow *parent, int32_t docNumber, int32_t itemSequence);

/// The menu's CREATE_HOLD: the hold-creation loop the patron views hand over; without one it
/// logs "lender: CreateHoldUtility is not there".
void SetHoldCreationUtility(std::function<int(UiWindow *)> utility);
int RunHoldCreationUtility(UiWindow *parent);
