// What the record editor's record commands reach outside the view: the main frame's OpenRecord
// for a local record file (FIX_NEW opens its copy in mode 1), the list of records located in
// other databases (LOCATE) and the digital object dialog (OBJECT).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class UiWindow;
struct FlatRecordBuffer;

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

/// What the locate list chose: the found records' library and their numbers.
struct LocateChoice {
    std::string library;
    std::vector<int32_t> numbers;
};
/// The locate list over the packed record (view, the record's library, number 0, the packed
/// record, the locate definition file or empty, the choice, flag 1): its end code (IDOK when
/// records were chosen).
using LocateListRunner = std::function<int(UiWindow *view, const std::string &library, int32_t number,
                                           const FlatRecordBuffer &packed, const std::string &file,
                                           LocateChoice *choice, int flag)>;
/// A test's stand-in for the locate dialog; null gives the dialog back (`RunLocateList`).
void SetLocateListRunner(LocateListRunner runner);
int LocateRecordList(UiWindow *view, const std::string &library, int32_t number,
                     const FlatRecordBuffer &packed, const std::string &file, LocateChoice *choice,
                     int flag);

/// The digital object dialog of the record (view, number, library): 1 when objects changed.
using ObjectBrowseRunner =
    std::function<int(UiWindow *view, int32_t number, const std::string &library)>;
/// A test's stand-in for the object dialog; null gives the dialog back (`RunObjectBrowse`).
void SetObjectBrowseRunner(ObjectBrowseRunner runner);
int BrowseRecordObjects(UiWindow *view, int32_t number, const std::string &library);
