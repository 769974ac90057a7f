// The commands of Registrar's main frame: their identifiers, the family handed to the record
// editor (state code, level, pre-steps) and the enabling rules, which read a snapshot of the
// frame's state so that the rules can be checked without a frame.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace registrar_cmd {
enum : int {
    kAdmFirst = 33300, kAdmLast = 33499,
    kSwitchSearch = 33862, kLibSheet = 33901, kPaneFullScreen = 33906,
    kLoadTemplate = 34000, kNewDocument = 34001, kLoadFile = 34002, kNewCurrent = 34003,
    kSaveAll = 34007, kShowLow = 34011, kDelTempDoc = 34014, kOffline = 34015, kDelDoc = 34043,
    kEditNode = 34063, kDeleteTotalBib = 34065, kSwitchRecord = 34066, kSwitchItems = 34067,
    kCloseEditor = 34069, kItemLabel = 34070, kProcessStatus = 34071, kEditorMode = 34076,
    kCloseAllRecords = 34077, kKeyboard = 34078, kEditorView = 34079, kClearItem = 34081,
    kEmailSettings = 34083,
    kItemGo = 7190, kRecordGo = 7191, kItemList = 7200,
    kPrint = 34016, kEditPaste = 34037, kObject = 34084,
};
}  // namespace registrar_cmd

/// A command handed to the record editor: enabled by the editor's state code (and a second
/// code, joined by `any`: or, else and), forwarded at its level after its pre-steps
/// (M leave a maximised layout, K keyboard off, F the focus back afterwards).
struct EditorForwardedCommand {
    int id;
    int code;
    int code2;  // 0: none
    bool any;
    int level;
    const char *pre;
};
/// The family's entry of the command; null for another command.
const EditorForwardedCommand *FindEditorForwardedCommand(int id);
/// Every member, in identifier order.
const EditorForwardedCommand *EditorForwardedCommands(int *count);

/// What the enabling rules read of the frame.
struct FrameCommandInputs {
    int page = -1;                 // 0 search, 1 record, 2 item, -1 none
    bool editorLevel0 = false;     // EditorAvailable(0)
    bool editorLevel1 = false;     // EditorAvailable(1)
    bool activeEditor = false;     // the record pane stack has an active editor (any page)
    std::function<int(int code)> editorState;  // the active editor's state query
    bool library = false;          // a library is current
    bool admLibrary = false;       // an administrative library is current
    int admCount = 0;              // the administrative libraries listed
    int admCurrent = -1;           // the current one's index in the list, -1 none
    int layoutState = 0;           // the frame's pane layout state
    bool holItemSupport = false;
    bool lowSupport = false;
    bool editorContext = false;    // IsEditorContext
    bool recordsOpen = false;
    bool mainPane = false;         // the main pane exists
    bool searchFormNode = false;   // the search page's node of kind 3 with a form view active
    bool searchLowControl = false; // the current search view's control 6718 enabled and visible
    bool hasItem = false;          // CurrentItem::HasItem
    bool offline = false;
    bool editorMode = false, editorView = true, keyboard = false;
    bool navigateQuery1 = false, navigateQuery2 = false;  // the navigation tree's queries
    bool libSheet = false;         // the framework's rule for IDM_LIB_SHEET
    bool recordField = false;      // the record bar's number field holds text
    bool itemField = false;        // the item bar's item field holds text
};

struct FrameCommandState {
    bool known = false;  // one of the frame's commands
    bool enabled = false;
    bool checked = false;
};

/// The state of a command of the frame or of the editor family.
FrameCommandState RegistrarCommandState(int id, const FrameCommandInputs &in);

/// A sibling program's request to Registrar.
struct RegistrarSiblingRequest {
    std::string library;
    int32_t number = 0, sequence = 0;
    bool lower = false;  // 13: the record's lower page too
};
/// The fixed-width texts of commands 13 ("nnnnnnnnn,LLLLL,Y|N"), 21 ("LLLLL,nnnnnnnnn,ssssss")
/// and 23 ("LLLLL,nnnnnnnnn"): exactly that length, the number fields all digits, the library
/// code (blanks after it trimmed) of letters, digits, "-" and "_"; false for anything else.
bool ParseRegistrarSiblingText(int command, const std::string &text, RegistrarSiblingRequest *out);
