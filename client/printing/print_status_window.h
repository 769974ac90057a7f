// The print status window: a small topmost window at the top right of the work area while a
// print file of more than one printout is printed, with the progress text and Cancel.
#pragma once

#include <functional>
#include <string>

#include "client/ui/ui.h"

class PrintStatusWnd : public UiWindow {
public:
    static constexpr int kTextId = 1;
    static constexpr int kCancelId = 2;

    PrintStatusWnd(int count, std::string file, std::function<void()> cancel);
    /// Makes the window (150 by 100 at the top right of the work area); false without an
    /// interface.
    bool Open();
    /// Shows "printout current of count" for the print file.
    void Progress(int current);
    int64_t OnMessage(const UiEvent &event) override;

private:
    int count_;
    std::string file_;
    std::function<void()> cancel_;
};
