/*
 * Finds the wxGrid behind a window by testing its native peer first and then the peer's direct
 * children, without searching deeper.
 */
#include "apps/registrar/tables/wx_testing/native_grid.h"

#include <wx/grid.h>
#include <wx/wx.h>

#include "client/ui/ui.h"

wxGrid *NativeGridOf(UiWindow &window) {
    auto *peer = static_cast<wxWindow *>(window.peer);
    if (!peer) return nullptr;
    if (auto *grid = dynamic_cast<wxGrid *>(peer)) return grid;
    for (wxWindow *child : peer->GetChildren())
        if (auto *grid = dynamic_cast<wxGrid *>(child)) return grid;
    return nullptr;
}
