// The steps every staff client's application object takes around its main frame: its own
// resources before the common ones, the frame opened as the main window, and the loop that
// runs the interface's events and the siblings' requests while the frame is there.
#pragma once

#include <functional>
#include <string>

class AMDIMainFrame;
class SiblingReceiver;
class UiApp;

/// The program's own resources (<installation>/resources/<folder>) before the common ones,
/// unless a caller has set the resource folder already.
void UseProgramResources(const std::string &folder);
/// Makes the frame the main window, attaches the siblings' receiver (when there is one),
/// creates the frame over the work area and shows it; false when its creation failed.
bool OpenProgramFrame(AMDIMainFrame &frame, SiblingReceiver *receiver);
/// Runs the interface's events and the siblings' requests while `frameExists` answers true,
/// or until nothing can come any more. Answers 0.
int RunProgramLoop(UiApp &app, SiblingReceiver *receiver, const std::function<bool()> &frameExists);
