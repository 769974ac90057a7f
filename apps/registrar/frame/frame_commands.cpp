// The frame's command table and enabling rules (frame_commands.h).
#include "apps/registrar/frame/frame_commands.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <iterator>

namespace {

using namespace registrar_cmd;

// Identifier, state code, second code, or-joined, level, pre-steps.
constexpr EditorForwardedCommand kForwarded[] = {
    {34004, 32, 0, false, 0, "M"},  {34005, 36, 0, false, 0, "MK"}, {34006, 24, 0, false, 1, ""},
    {34008, 24, 0, false, 1, ""},   {34009, 24, 0, false, 1, ""},   {34010, 25, 0, false, 1, "MK"},
    {34012, 8, 0, false, 1, ""},    {34013, 9, 0, false, 1, ""},    {34016, 28, 0, false, 1, "F"},
    {34018, 52, 0, false, 1, ""},   {34019, 53, 0, false, 1, ""},   {34020, 20, 43, true, 1, "M"},
    {34021, 31, 0, false, 1, ""},   {34022, 37, 0, false, 1, ""},   {34023, 38, 0, false, 1, ""},
    {34024, 39, 0, false, 1, ""},   {34025, 44, 0, false, 1, ""},   {34026, 10, 0, false, 1, ""},
    {34027, 11, 0, false, 1, ""},   {34028, 12, 0, false, 1, ""},   {34029, 13, 0, false, 1, ""},
    {34030, 54, 0, false, 1, ""},   {34031, 17, 19, false, 1, ""},  {34032, 16, 18, false, 1, ""},
    {34033, 2, 0, false, 1, ""},    {34034, 17, 0, false, 1, ""},   {34035, 16, 0, false, 1, ""},
    {34036, 29, 0, false, 1, ""},   {34037, 1, 0, false, 1, ""},    {34038, 15, 0, false, 1, ""},
    {34039, 14, 0, false, 1, ""},   {34040, 30, 0, false, 1, ""},   {34041, 19, 0, false, 1, ""},
    {34042, 18, 0, false, 1, ""},   {34044, 45, 0, false, 1, ""},   {34045, 46, 0, false, 1, ""},
    {34046, 4, 0, false, 1, "MK"},  {34047, 6, 0, false, 1, "MK"},  {34048, 26, 0, false, 1, ""},
    {34049, 27, 0, false, 1, ""},   {34050, 42, 0, false, 1, ""},   {34051, 40, 0, false, 1, ""},
    {34052, 22, 0, false, 1, "F"},  {34053, 22, 0, false, 1, "F"},  {34054, 23, 0, false, 1, "F"},
    {34055, 23, 0, false, 1, "F"},  {34056, 33, 0, false, 1, ""},   {34057, 47, 0, false, 1, "F"},
    {34059, 49, 0, false, 1, ""},   {34060, 55, 0, false, 1, ""},   {34061, 56, 0, false, 1, ""},
    {34062, 57, 0, false, 1, ""},   {34073, 48, 0, false, 0, "M"},  {34074, 50, 0, false, 1, ""},
    {34075, 51, 0, false, 0, "M"},  {34080, 58, 0, false, 1, "MK"}, {34082, 21, 0, false, 1, "MK"},
    // Enabled with only the side panel visible, so carried out there too.
    {34084, 60, 0, false, 0, ""},
};

int EditorState(const FrameCommandInputs &in, int code, int level) {
    bool available = level == 0 ? in.editorLevel0 : in.editorLevel1;
    return available && in.editorState ? in.editorState(code) : 0;
}

}  // namespace

const EditorForwardedCommand *FindEditorForwardedCommand(int id) {
    for (const EditorForwardedCommand &c : kForwarded)
        if (c.id == id) return &c;
    return nullptr;
}

const EditorForwardedCommand *EditorForwardedCommands(int *count) {
    *count = int(std::size(kForwarded));
    return kForwarded;
}

FrameCommandState RegistrarCommandState(int id, const FrameCommandInputs &in) {
    FrameCommandState s;
    s.known = true;
    if (const EditorForwardedCommand *c = FindEditorForwardedCommand(id)) {
        bool first = EditorState(in, c->code, c->level) != 0;
        if (c->code2 == 0) s.enabled = first;
        else {
            bool second = EditorState(in, c->code2, c->level) != 0;
            s.enabled = c->any ? first || second : first && second;
        }
        // Plain paste gives way to the record, field and subfield pastes.
        if (id == kEditPaste && s.enabled)
            for (int code : {30, 14, 15})
                if (EditorState(in, code, c->level)) s.enabled = false;
        return s;
    }
    const bool record = in.page == 1;
    const bool toggles = in.editorContext && in.recordsOpen && in.layoutState == 0;
    if (id >= kAdmFirst && id <= kAdmLast) {
        s.enabled = in.admCount > 0 && id - kAdmFirst < in.admCount;
        s.checked = in.admCurrent >= 0 && id - kAdmFirst == in.admCurrent;
        return s;
    }
    switch (id) {
    case kLoadTemplate:
    case kLoadFile:
    case kDelTempDoc:
    case kSwitchRecord:
    case kSwitchItems:
    case kSwitchSearch:
    case kEmailSettings: s.enabled = true; break;
    case kOffline:
        s.enabled = true;
        s.checked = in.offline;
        break;
    case kNewDocument: s.enabled = in.library; break;
    case kNewCurrent: s.enabled = record && in.activeEditor && in.editorState && in.editorState(3); break;
    case kSaveAll: s.enabled = record && in.recordsOpen; break;
    case kShowLow:
        s.enabled = in.lowSupport &&
                    (in.editorLevel1 ? EditorState(in, 59, 1) != 0 : (!in.activeEditor && in.searchLowControl));
        break;
    case kDelDoc: s.enabled = in.activeEditor && in.editorState && in.editorState(34); break;
    case kEditNode: s.enabled = in.navigateQuery1; break;
    case kDeleteTotalBib: s.enabled = in.navigateQuery2; break;
    case kCloseEditor: s.enabled = in.editorContext && in.recordsOpen && in.activeEditor; break;
    case kItemLabel:
    case kProcessStatus: s.enabled = in.admLibrary && !in.holItemSupport; break;
    case kEditorMode:
        s.enabled = toggles;
        s.checked = in.editorMode;
        break;
    case kCloseAllRecords: s.enabled = record && in.recordsOpen; break;
    case kKeyboard:
        s.enabled = in.editorContext && in.recordsOpen && in.editorView;
        s.checked = in.keyboard;
        break;
    case kEditorView:
        s.enabled = toggles;
        s.checked = !in.editorView;
        break;
    case kClearItem: s.enabled = in.hasItem; break;
    case kLibSheet: s.enabled = in.libSheet; break;
    case kPaneFullScreen:
        s.enabled = in.mainPane && ((record && in.editorContext && in.activeEditor) || (in.page == 0 && in.searchFormNode));
        break;
    case kItemGo: s.enabled = in.itemField && in.admLibrary; break;
    case kRecordGo: s.enabled = in.recordField && in.library; break;
    case kItemList: s.enabled = in.admLibrary && !in.holItemSupport; break;
    default: s.known = false; break;
    }
    return s;
}

namespace {

// A number field of the sibling texts: exactly its width in digits.
bool ParseDigits(const std::string &text, size_t at, size_t width, int32_t *out) {
    if (text.size() < at + width) return false;
    int64_t value = 0;
    for (size_t i = at; i < at + width; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        value = value * 10 + (text[i] - '0');
    }
    if (value > INT32_MAX) return false;
    *out = int32_t(value);
    return true;
}

bool ParseLibrary(const std::string &text, size_t at, std::string *out) {
    if (text.size() < at + 5) return false;
    std::string code = text.substr(at, 5);
    code.erase(code.find_last_not_of(' ') + 1);
    for (char c : code)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    *out = code;
    return !code.empty();
}

}  // namespace

bool ParseRegistrarSiblingText(int command, const std::string &text, RegistrarSiblingRequest *out) {
    RegistrarSiblingRequest r;
    bool ok = false;
    switch (command) {
    case 13:
        ok = text.size() == 17 && text[9] == ',' && text[15] == ',' && ParseDigits(text, 0, 9, &r.number) &&
             ParseLibrary(text, 10, &r.library) && (text[16] == 'Y' || text[16] == 'N');
        r.lower = ok && text[16] == 'Y';
        break;
    case 21:
        ok = text.size() == 22 && text[5] == ',' && text[15] == ',' && ParseLibrary(text, 0, &r.library) &&
             ParseDigits(text, 6, 9, &r.number) && ParseDigits(text, 16, 6, &r.sequence);
        break;
    case 23:
        ok = text.size() == 15 && text[5] == ',' && ParseLibrary(text, 0, &r.library) &&
             ParseDigits(text, 6, 9, &r.number);
        break;
    default: break;
    }
    if (ok && out) *out = r;
    return ok;
}
