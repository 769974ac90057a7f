// The patron views' dialogs handed to the loan desk's patron pane, which lies below them.
#pragma once

/// The cash, payment and letter dialogs as the patron pane opens them.
void WireLoanPatronDialogs();
/// The patron pane's dialogs back to "not there".
void UnwireLoanPatronDialogs();
