// What the record editor's record commands reach outside the view: the main frame's OpenRecord
// for a local record file (FIX_NEW opens its copy in mode 1).
#pragma once

#include <functional>
#include <string>
#include <vector>

class UiWindow;

/// The main frame's OpenRecord with a file (open mode, path). Until the frame hands its own
/// over, a stand-in records each call, logs it and answers 0.
using OpenLocalRecordHandler =
    std::function<int(UiWindow *owner, const std::string &path, int mode)>;
/// Null restores the stand-in.
void SetOpenLocalRecordHandler(OpenLocalRecordHandler handler);
struct OpenLocalRecordCall {
    std::string path;
    int mode = 0;
};
std::vector<OpenLocalRecordCall> &OpenLocalRecordStandInCalls();
int OpenLocalRecordInFrame(UiWindow *owner, const std::string &path, int mode);
