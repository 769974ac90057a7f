// Registers the serials page with the frame: its layout and tree, and the views its nodes make
// by class name. The program calls it before its frame is made.
#pragma once

void RegisterPurveyorSerials();
/// Undoes RegisterPurveyorSerials (tests).
void UnregisterPurveyorSerials();
