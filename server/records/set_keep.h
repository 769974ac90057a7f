// Result sets that stay over the numbering's wrap. Sets that a named owner (SET_SetOwnerHook)
// stored or read within the keep time stay when the numbering re-enters their half, under
// their numbers, which the numbering then passes over: an owner's latest SET_KEEP_PER_OWNER,
// the latest first, up to three quarters of the half. Without a keep time, or for sets of no
// named owner, a half is emptied whole.
#pragma once

constexpr int SET_KEEP_PER_OWNER = 20; // an owner's sets that stay over a half's re-creation

/// Sets of a named owner stored or read within the last `seconds` (clock seam) stay when the
/// numbering re-enters their half; 0 (the start) keeps none.
void SET_KeepLive(int seconds);
