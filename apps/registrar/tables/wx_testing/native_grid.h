// The native grid that shows a grid list on the wx back end, for the smoke tests that read
// back its colours and cursor.
#pragma once

class UiWindow;
class wxGrid;

/// The wxGrid of the window (its peer or a child of it); null when there is none.
wxGrid *NativeGridOf(UiWindow &window);
