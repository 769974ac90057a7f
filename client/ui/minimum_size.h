// The smallest size a top-level window keeps, told to the back end so that its native window
// cannot be dragged smaller than the window lets itself be made (wx: the native minimum size).
// The window itself still enforces it (a dialog moved smaller grows back); without a back end
// hook nothing is told.
#pragma once

#include <functional>

class UiWindow;

using UiMinimumSizeHook = std::function<void(const UiWindow &, int width, int height)>;

/// Tells the back end's hook the window's smallest size in pixels (its whole rectangle).
void UiTellMinimumSize(const UiWindow &window, int width, int height);
/// The back end's hook; an empty one tells nothing.
void SetUiMinimumSizeHook(UiMinimumSizeHook hook);
