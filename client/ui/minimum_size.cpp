/*
 * Hands a window's smallest size to one program-wide hook, unless none is set or a side is not
 * positive.
 */
#include "client/ui/minimum_size.h"

#include <utility>

namespace {
UiMinimumSizeHook &Hook() {
    static UiMinimumSizeHook hook;
    return hook;
}
}  // namespace

void UiTellMinimumSize(const UiWindow &window, int width, int height) {
    if (Hook() && width > 0 && height > 0) Hook()(window, width, height);
}

void SetUiMinimumSizeHook(UiMinimumSizeHook hook) { Hook() = std::move(hook); }
