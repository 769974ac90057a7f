// The record editor's commands on the record as a whole, most of them Server's: send with a
// cataloguing level, lock, sort, fix routines, deletion on the server, the remote catalogue,
// print, the serials preview, the triggers, the hand-over to the acquisitions client and the
// public catalogue, the copy into another library, and the messages 1125 and 1158.
//
// Two temporary fields ride with a record to Server and are taken out again afterwards:
//   "LLVLXX nn"  script L, tag LVL, indicators XX, no code, the level as two digits (SEND)
//   "LDEL  aY"   script L, tag DEL, blank indicators, $a "Y": the deletion mark
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "apps/registrar/dialogs/catalogue_dialogs.h"
#include "apps/registrar/dialogs/dialog_support.h"
#include "apps/registrar/dialogs/doc_trigger_dialog.h"
#include "apps/registrar/editor/locate_list.h"
#include "apps/registrar/editor/object_browse.h"
#include "apps/registrar/editor/record_commands.h"
#include "apps/registrar/editor/record_editor.h"
#include "apps/registrar/editor/record_preview.h"
#include "apps/registrar/editor/scan_list.h"
#include "apps/registrar/record/record_document.h"
#include "apps/registrar/record/registrar_settings.h"
#include "client/core/settings.h"
#include "client/frame/main_frame.h"
#include "client/dialogs/server_call.h"
#include "client/ui/dialog.h"
#include "client/requests/cataloguing/catalogue_requests.h"
#include "client/requests/cataloguing/common_requests.h"
#include "client/requests/request_base.h"
#include "client/search/search_panes.h"
#include "client/shared/record_display.h"
#include "client/startup/sibling_requests.h"
#include "client/text/messages.h"
#include "client/text/fonts.h"
#include "client/transport/library_directory.h"
#include "server/foundation/mem.h"

using registrar_dialogs::Trim;

namespace {

std::u16string Wide(const std::string &ascii) { return WidenBytes(ascii); }

// The cast matters for bytes above 127, because toupper is undefined for negative values.
std::string Upper(std::string text) {
    for (char &c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The handler lives in a function so that it exists at its first use, whichever file sets it
// first. An empty one means the built-in behaviour; the two runners below work the same way.
OpenLocalRecordHandler &LocalHandler() {
    static OpenLocalRecordHandler handler;
    return handler;
}

LocateListRunner &LocateRunner() {
    static LocateListRunner runner;
    return runner;
}

ObjectBrowseRunner &ObjectRunner() {
    static ObjectBrowseRunner runner;
    return runner;
}

/// A library code that names a folder below "libs": only letters, digits, "-" and "_", so that
/// no record's code reaches outside the libs folder.
bool FolderSafe(const std::string &code) {
    if (code.empty()) return false;
    for (char c : code)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    return true;
}

} // namespace

// ---- The dialogs of LOCATE and OBJECT ----

void SetLocateListRunner(LocateListRunner runner) { LocateRunner() = std::move(runner); }

int LocateRecordList(UiWindow *view, const std::string &library, int32_t number,
                     const FlatRecordBuffer &packed, const std::string &file, LocateChoice *choice,
                     int flag) {
    // A runner that has been set takes over the whole call, and its answer and its filling of
    // choice are passed on unchanged.
    if (LocateRunner()) return LocateRunner()(view, library, number, packed, file, choice, flag);
    // The locate dialog over the packed record; ShowRec's choice and its library come back.
    Z00Record record{};
    // The record's data buffer is set up here and released with MEM_DataFree once the dialog has
    // ended, so no pointer into it may be kept beyond that.
    Z00_Ini(&record, FlatRecordBuffer::kData + 1);
    FlatToRecord(packed, record);
    std::vector<int32_t> chosen(kShowDocMaxChosen, 0);
    int32_t count = 0;
    std::string located;
    const int end = RunLocateList(view, library, &located, number, &record, file, chosen.data(), &count,
                                  flag == 1);
    MEM_DataFree(&record.doc_data);
    if (choice) {
        choice->library = located;
        // The count is limited to the size of the array: -1 gives an empty list, and a count above
        // kShowDocMaxChosen gives just that many. The choice is filled after a cancelled dialog
        // too, so callers must look at the answer first.
        choice->numbers.assign(chosen.begin(), chosen.begin() + std::clamp<int32_t>(count, 0, kShowDocMaxChosen));
    }
    return end;
}

void SetObjectBrowseRunner(ObjectBrowseRunner runner) { ObjectRunner() = std::move(runner); }

int BrowseRecordObjects(UiWindow *view, int32_t number, const std::string &library) {
    // OpenObjects refreshes only on 1, so a runner has to answer 1 for a changed object, just as
    // the built-in dialog does here.
    if (ObjectRunner()) return ObjectRunner()(view, number, library);
    return RunObjectBrowse(view, number, library) == IDOK ? 1 : 0;
}

// ---- The main frame's OpenRecord for a local file ----

void SetOpenLocalRecordHandler(OpenLocalRecordHandler handler) { LocalHandler() = std::move(handler); }

std::vector<OpenLocalRecordCall> &OpenLocalRecordStandInCalls() {
    static std::vector<OpenLocalRecordCall> calls;
    return calls;
}

int OpenLocalRecordInFrame(UiWindow *owner, const std::string &path, int mode) {
    // Without a handler the call is only noted and logged, and 0 says that nothing was opened.
    if (LocalHandler()) return LocalHandler()(owner, path, mode);
    OpenLocalRecordStandInCalls().push_back({path, mode});
    std::fprintf(stderr, "registrar: the main frame cannot open local records yet (%s, mode %d)\n",
                 path.c_str(), mode);
    return 0;
}

// ---- Dispatch ----

int RecordEditor::OnRecordCommand(int id) {
    // 1 means that the id belongs to this group, not that the command succeeded: a command that
    // was refused or cancelled answers 1 as well.
    switch (id) {
    case kLocate: Locate(); return 1;
    case kDocTriggers: ShowDocTriggers(); return 1;
    case kPurveyor: PushToPurveyor(0); return 1;
    case kSerial: PushToPurveyor(1); return 1;
    case kOpac: ShowInOpac(); return 1;
    case kLock: LockRecord(1); return 1;
    case kUnlock: LockRecord(0); return 1;
    case kSend: SendRecord(); return 1;
    case kSort: SortRecord(); return 1;
    case kFix: FixRecord(); return 1;
    case kFixNew: FixNewRecord(); return 1;
    case kObject: OpenObjects(); return 1;
    case kAddRecord: AddRemoteRecord(); return 1;
    case kUpdateRecord: UpdateRemoteRecord(); return 1;
    case kDeleteRecord: DeleteRemoteRecord(); return 1;
    case kPrint: PrintRecord(); return 1;
    case kRecordPreview: PreviewRecord(); return 1;
    case kSaveFileAs: RenameOrSaveTemplate(0); return 1;
    case kSaveFileAsTemplate: RenameOrSaveTemplate(1); return 1;
    default: return 0;
    }
}

// ---- Shared steps ----

void RecordEditor::CollapseAtCaret() {
    RecordDocument &doc = *document;
    if (doc.LineCount() == 0) {
        doc.cursorLine = 0;
        doc.cursorColumn = 0;
    } else if (doc.cursorLine >= doc.LineCount()) {
        doc.cursorLine = doc.LineCount() - 1;
        doc.cursorColumn = std::min<int32_t>(doc.cursorColumn, int32_t(doc.Line(doc.cursorLine).size()));
    }
    // Both ends of the selection get the caret's position, so it cannot point at lines that are
    // gone.
    GetCaretPosition(&doc.selectionStartColumn, &doc.selectionStartLine);
    GetCaretPosition(&doc.selectionEndColumn, &doc.selectionEndLine);
}

// Removes the lines whose text after the script character starts with the key: "LVLXX" matches
// "LLVLXX 07" from its second character. Each line must have at least its script character, since
// compare throws when it starts beyond the end.
void RecordEditor::RemoveTemporaryLines(const std::u16string &key) {
    RecordDocument &doc = *document;
    // Going from the last line to the first keeps the numbers of the lines still to be checked
    // unchanged when one is removed.
    for (int line = doc.LineCount() - 1; line >= 0; --line) {
        if (doc.Line(line).compare(1, key.size(), key) != 0) continue;
        doc.RemoveLine(line);
        doc.SaveLocal();
    }
    if (doc.cursorLine >= doc.LineCount()) doc.cursorLine = std::max(0, doc.LineCount() - 1);
}

// ---- LOCATE, OBJECT, DOC_TRIGGERS ----

void RecordEditor::Locate() {
    // Packs the record, lets the cataloguer choose among the records found, then either opens the
    // chosen ones or merges a single one into this record.
    if (!Allowed(37)) return;
    RecordDocument &doc = *document;
    auto packed = std::make_unique<FlatRecordBuffer>();
    int32_t position = 0;
    if (!doc.PackRecordForRequest(*packed, position, 0)) return;
    std::string file;
    // An unsuitable library code or a missing locate.dat leaves the file name empty, and the
    // dialog runs without it.
    if (FolderSafe(doc.libraryCode)) {
        file = BuildDataProgramPath({"libs", doc.libraryCode, "locate.dat"});
        std::error_code ec;
        // With the error code passed, exists does not throw; a path that cannot be examined counts
        // as missing.
        if (!std::filesystem::exists(file, ec)) file.clear();
    }
    LocateChoice choice;
    if (LocateRecordList(this, doc.libraryCode, 0, *packed, file, &choice, 1) != IDOK) return;
    if (choice.numbers.empty()) return;
    bool merge = false;
    // Merging is considered for exactly one chosen record; several are opened one by one.
    if (choice.numbers.size() == 1) {
        char value[16] = {};
        ReadProgramSetting("Locate", "MergeRecord", "N", value, sizeof value, 1, false);
        const std::string setting = Upper(Trim(value));
        // "Q" asks, and only answer 1 merges. "N", the default, opens the record. Other values
        // merge without asking, so "y" does too, as it is upper-cased first.
        if (setting == "Q") merge = ShowMessage(this, "LocateMergeRecord", "") == 1;
        else merge = setting != "N";
    }
    if (!merge) {
        for (int32_t number : choice.numbers) OpenRecordInFrame(this, choice.library, number, 4);
        return;
    }
    // The found record is loaded into a document of its own, so a failed load leaves the open
    // record and its undo history untouched.
    auto found = std::make_unique<RecordDocument>(this);
    if (!found->OpenFromServer(choice.library, choice.numbers.front())) return;
    doc.PushUndoSnapshot();
    for (int i = 0; i < found->LineCount(); ++i) doc.InsertLine(found->Line(i), doc.LineCount());
    found.reset();
    // The routine runs over the joined record. If it does not run, the added lines stay and only
    // the notice to the side panel is left out.
    if (doc.RunFix("LOCAT") && sidePanel) sidePanel->Notify('M', &doc, 0);
    CollapseAtCaret();
    RefreshAll();
    doc.SaveLocal();
    // The merged text is stored locally but has not been sent, so the record is marked as not
    // saved.
    SetSaved(0);
}

void RecordEditor::OpenObjects() {
    if (!document || document->LineCount() == 0) return;
    // Anything but 1 means the stored object did not change, so the tab page and the navigation
    // tree need no refresh.
    if (BrowseRecordObjects(this, document->documentNumber, document->libraryCode) != 1) return;
    RefreshMainTabPage();
    if (paneManager) paneManager->RefreshNavigationTree();
}

void RecordEditor::ShowDocTriggers() {
    if (!Allowed(38)) return;
    RunDocTriggerListDialog(this, document->libraryCode, document->documentNumber);
}

// ---- PURVEYOR, SERIAL, OPAC ----

void RecordEditor::PushToPurveyor(int serials) {
    if (!Allowed(serials ? 51 : 32)) return;
    // Copies, because a holdings record swaps both for its title's values below; the document
    // keeps its own.
    std::string library = document->libraryCode;
    int32_t number = document->documentNumber;
    RegistrarSettings *settings = CurrentRegistrarSettings();
    if (settings && Trim(settings->Current().documentType) == "HOL") {
        // A holdings record goes over as the title it belongs to.
        RequestC0206 &request = *RequestC0206::Instance();
        // Without the link there is no title to hand over, so a failed request ends the command.
        if (CallServer(this, [&](RequestResult &out) { request.Send(out, library, number); }) != 0)
            return;
        library = request.LinkLibrary();
        number = request.LinkRecordNumber();
    }
    if (serials) DdePushRecordToPurveyorSerials(this, library, number);
    else DdePushRecordToPurveyor(this, library, number);
}

void RecordEditor::ShowInOpac() {
    if (!Allowed(36)) return;
    RecordDocument &doc = *document;
    // A record with unsent changes is shown only after the cataloguer answers 1.
    if (!doc.savedFlag && ShowMessage(this, "RecordNotSavedOnServer", "d s",
                                      {doc.documentNumber, doc.localFileName}) != 1)
        return;
    UiApp *app = CurrentUi();
    // Each missing link, be it the application, a main frame of this type or its search panes,
    // ends in a null panes, so one test below covers them all.
    auto *frame = app ? dynamic_cast<AMDIMainFrame *>(app->MainWindow()) : nullptr;
    SearchPanes *panes = frame ? SearchPanesOf(frame) : nullptr;
    if (!panes) {
        std::fprintf(stderr, "registrar: no search view shows the record (%s %ld)\n",
                     doc.libraryCode.c_str(), long(doc.documentNumber));
        return;
    }
    panes->ShowRecord(doc.libraryCode, doc.documentNumber);
}

// ---- LOCK, UNLOCK ----

void RecordEditor::LockRecord(int lock) {
    if (!Allowed(lock ? 8 : 9)) return;
    RecordDocument &doc = *document;
    // Lock and unlock build the name from the same number, so that an unlock names the lock taken
    // before.
    const std::string name = RequestC0110::DocumentLockText(doc.documentNumber);
    const std::string library = doc.libraryCode;
    RequestC0110 &request = *RequestC0110::Instance();
    if (CallServer(this, [&](RequestResult &out) {
            if (lock) request.Lock(out, library, name);
            else request.Unlock(out, library, name);
        }) != 0)
        return;
    // Reached only when Server accepted the request; after a refusal the title stays as it was.
    doc.MakeTitle();
    UpdateTitle();
}

// ---- SEND, SORT, FIX, FIX_NEW ----

void RecordEditor::SendRecord() {
    if (!Allowed(25)) return;
    RecordDocument &doc = *document;
    // The dialog writes the chosen level here; if it stays at -1, the record goes without the
    // temporary level field.
    int32_t level = -1;
    SendDoc dialog(this, doc.documentNumber, doc.libraryCode, &level);
    if (dialog.DoModal(this) != IDOK) return;
    // Taken before the level field is added, so that an undo does not bring that field back.
    doc.PushUndoSnapshot();
    if (level >= 0) {
        char field[16];
        // Level 7 gives "LLVLXX 07". The remainder keeps the number to two digits, so 123 would
        // become "23".
        std::snprintf(field, sizeof field, "LLVLXX %02d", int(level % 100));
        doc.InsertLine(Wide(field), doc.LineCount());
    }
    HideCaret();
    const int result = doc.UpdateOnServer();
    if (sidePanel) {
        // Result 2 brings up the messages page but is not a failure here: below, only 0 stops the
        // command.
        if (result == 2) sidePanel->ShowMessagesPage(&doc);
        sidePanel->Notify('M', &doc, 0);
        sidePanel->Notify('H', &doc, 0);
    }
    // Done whatever the result, and before the record is saved and redrawn, so the level does not
    // stay in the cataloguer's copy.
    RemoveTemporaryLines(u"LVLXX");
    UpdateTitle();
    UpdateStatusText();
    CollapseAtCaret();
    RefreshAll();
    doc.SaveLocal();
    if (result == 0) return;
    int found = 0;
    std::string database;
    doc.FindRemoteDatabase(found, database);
    // The database found here only decides whether to ask; UpdateRemoteRecord looks it up again
    // for itself.
    if (found && ShowMessage(this, "RemoteRecordUpdate", "") == 1) UpdateRemoteRecord();
    RefreshMainTabPage();
    if (paneManager) paneManager->RefreshNavigationTree();
}

void RecordEditor::SortRecord() {
    if (!Allowed(26)) return;
    RecordDocument &doc = *document;
    doc.PushUndoSnapshot();
    HideCaret();
    // The setting chooses between a plain sort and one that drops empty fields too. The snapshot
    // above lets the user take back either.
    const int sorted = sortDeleteEmptyFields ? doc.SortFieldsDropEmpty() : doc.SortFields();
    if (sorted && sidePanel) sidePanel->Notify('M', &doc, 0);
    UpdateTitle();
    UpdateStatusText();
    CollapseAtCaret();
    RefreshAll();
    doc.SaveLocal();
}

// Runs a routine on the open record with an undo snapshot taken first. The snapshot is there even
// when the routine is refused; the answer is 1 only when it ran.
int RecordEditor::RunFixRoutine(const std::string &routine) {
    RecordDocument &doc = *document;
    doc.PushUndoSnapshot();
    HideCaret();
    const int fixed = doc.RunFix(routine);
    if (fixed && sidePanel) sidePanel->Notify('M', &doc, 0);
    CollapseAtCaret();
    RefreshAll();
    doc.SaveLocal();
    // A refused routine leaves the record as it was: only a run marks it changed.
    if (fixed) SetSaved(0);
    UpdateTitle();
    return fixed ? 1 : 0;
}

void RecordEditor::FixRecord() {
    if (!Allowed(27)) return;
    std::string routine;
    FixDoc dialog(this, &routine, 0, document->documentNumber);
    // Closing the dialog with OK but without a routine counts as a cancel.
    if (dialog.DoModal(this) != IDOK || routine.empty()) return;
    RunFixRoutine(routine);
}

void RecordEditor::FixNewRecord() {
    if (!Allowed(42)) return;
    RecordDocument &doc = *document;
    std::string routine;
    FixDoc dialog(this, &routine, 1, doc.documentNumber);
    if (dialog.DoModal(this) != IDOK || routine.empty()) return;
    // The routine works on a copy, so the open record stays unchanged whether the routine runs, is
    // refused or no file name can be found.
    auto copy = std::make_unique<RecordDocument>(this);
    *copy = doc;
    if (!copy->RunFix(routine)) return;
    if (sidePanel) sidePanel->Notify('M', copy.get(), 0);
    // The copy becomes a new record: it gives up the number of the one it came from, and this must
    // happen before it is saved under its new name.
    copy->documentNumber = 0;
    copy->ClearCatLines();
    std::string name;
    if (!NewLocalDocumentName(name)) return;
    copy->localFileName = name;
    if (!copy->SaveLocal()) return;
    // The frame opens the copy from its file, which is why a failed save above ends the command.
    OpenLocalRecordInFrame(this, copy->LocalPath(), 1);
}

// ---- Deletion on the server ----

bool RecordEditor::DeleteRecordOnServer() {
    // Answers true only when Server's result is 1. A refused command, a question not answered with
    // 1 and any other result give false.
    if (!Allowed(34)) return false;
    RecordDocument &doc = *document;
    if (ShowMessage(this, "DeleteRecordFromServer", "d s",
                    {doc.documentNumber, doc.localFileName}) != 1)
        return false;
    doc.PushUndoSnapshot();
    HideCaret();
    // A deletion is sent as an ordinary update whose record carries this mark, so it takes the
    // same path as SendRecord.
    doc.InsertLine(u"LDEL  aY", doc.LineCount());
    const int result = doc.UpdateOnServer();
    if (sidePanel) {
        if (result == 2) sidePanel->ShowMessagesPage(&doc);
        sidePanel->Notify('M', &doc, 0);
    }
    // After a deletion the record is saved and left as it is, without a redraw. In the other cases
    // the mark is taken out below, so that a later send does not ask for the deletion again.
    if (result == 1) {
        doc.SaveLocal();
        return true;
    }
    // The two blanks are the mark's indicators: the key matches "LDEL  aY" from its second
    // character.
    RemoveTemporaryLines(u"DEL  ");
    UpdateTitle();
    UpdateStatusText();
    CollapseAtCaret();
    RefreshAll();
    doc.SaveLocal();
    return false;
}

// ---- The remote catalogue ----

void RecordEditor::SendRemoteRecord(char action, const std::string &database) {
    RecordDocument &doc = *document;
    // The request carries only the library and the number, not the text on the screen, so changes
    // that were not sent yet would be missed.
    if (!doc.savedFlag) {
        ShowMessage(this, "RemoteRecordNotSaved", "d s", {doc.documentNumber, doc.localFileName});
        return;
    }
    RequestC0214 &request = *RequestC0214::Instance();
    const std::string library = doc.libraryCode;
    const int32_t number = doc.documentNumber;
    if (CallServer(this, [&](RequestResult &out) {
            // 'I' inserts and 'R' replaces; every other letter deletes, so a new action needs its
            // own branch before the last one.
            if (action == 'I') request.Insert(out, library, database, number);
            else if (action == 'R') request.Replace(out, library, database, number);
            else request.Delete(out, library, database, number);
        }) != 0)
        return;
    // A reply without a record would empty the document: the record stays as it is.
    if (request.Flat().doc_nr_lines <= 0) {
        std::fprintf(stderr, "registrar: the remote catalogue answered no record (%s %ld)\n",
                     library.c_str(), long(number));
        return;
    }
    if (!doc.UnpackRecordReply(request.Flat())) return;
    // Server's answer has replaced the lines and may have more or fewer of them. The caret, the
    // measurements and the scroll range are therefore renewed before the redraw.
    doc.SaveLocal();
    CollapseAtCaret();
    ComputeWindowCells();
    MeasureAllLines();
    UpdateScrollRange();
    UpdateStatusText();
    UpdateTitle();
    RedrawAll();
}

void RecordEditor::AddRemoteRecord() {
    if (!Allowed(55)) return;
    RecordDocument &doc = *document;
    RegistrarSettings *settings = CurrentRegistrarSettings();
    std::string database, text;
    // Without a configured remote catalogue no preview is asked for, and the dialog opens with an
    // empty text and database.
    if (settings && !settings->Current().remoteCatalogs.empty()) {
        // The library's first remote catalogue is its target; the dialog offers the others.
        database = Trim(settings->Current().remoteCatalogs.front().second);
        RequestC0214 &request = *RequestC0214::Instance();
        if (CallServer(this, [&](RequestResult &out) {
                request.InsertPreview(out, doc.libraryCode, database, doc.documentNumber);
            }) != 0)
            return;
        const char *reply = request.ListText();
        // The reply is read up to its terminator or kText bytes, whichever comes first, and a null
        // reply gives an empty text.
        text.assign(reply ? reply : "", reply ? strnlen(reply, RequestC0214::kText) : 0);
    }
    RemoteRecord dialog(this, 1, doc.documentNumber, doc.libraryCode, text, database);
    if (dialog.DoModal(this) != IDOK) return;
    // The code comes from the dialog, since the user may have picked another catalogue than the
    // one previewed.
    SendRemoteRecord('I', dialog.RemoteCode());
}

void RecordEditor::UpdateRemoteRecord() {
    if (!Allowed(56)) return;
    RecordDocument &doc = *document;
    int found = 0;
    std::string database;
    // Unlike an insertion, which starts from the settings, a replacement takes its database from
    // the record itself.
    doc.FindRemoteDatabase(found, database);
    database = Trim(database);
    RequestC0214 &request = *RequestC0214::Instance();
    // The preview comes first: if it fails, the dialog is not shown and nothing is replaced.
    if (CallServer(this, [&](RequestResult &out) {
            request.ReplacePreview(out, doc.libraryCode, database, doc.documentNumber);
        }) != 0)
        return;
    const char *reply = request.ListText();
    std::string text(reply ? reply : "", reply ? strnlen(reply, RequestC0214::kText) : 0);
    RemoteRecord dialog(this, 2, doc.documentNumber, doc.libraryCode, text, database);
    if (dialog.DoModal(this) != IDOK) return;
    SendRemoteRecord('R', database);
}

void RecordEditor::DeleteRemoteRecord() {
    if (!Allowed(57)) return;
    int found = 0;
    std::string database;
    document->FindRemoteDatabase(found, database);
    // No preview and no question come before this; SendRemoteRecord still refuses a record that is
    // not saved.
    SendRemoteRecord('D', Trim(database));
}

// ---- PRINT, RECORD_PREVIEW ----

void RecordEditor::PrintRecord() {
    if (!document || document->LineCount() == 0) return;
    RecordDocument &doc = *document;
    std::string format;
    int32_t status = 0;
    DocPrint dialog(this, doc, &format, &status);
    // The status is tested first, so a dialog that could not be prepared is not run. An empty
    // format prints nothing.
    if (status != 0 || dialog.DoModal(this) != IDOK || format.empty()) return;
    doc.Print(format);
    doc.SaveLocal();
}

void RecordEditor::PreviewRecord() {
    if (!IsCommandEnabled(50)) return;
    RecordDocument &doc = *document;
    auto packed = std::make_unique<FlatRecordBuffer>();
    int32_t position = 0;
    // A position of 0 or less means that no field belongs to the caret, so there is nothing to
    // preview.
    if (!doc.PackRecordForRequest(*packed, position, 0) || position <= 0) return;
    // The dialog wants the field's entry in the packed record and its first indicator.
    const std::u16string &first = doc.Line(doc.FieldLineOf(doc.cursorLine));
    // A line starts with the script and a tag of three characters, so index 4 is the first
    // indicator: the first "X" in "LLVLXX 07". A shorter line gives a blank.
    const std::string indicator(1, first.size() > 4 ? char(first[4] & 0xFF) : ' ');
    int32_t status = 0;
    RecordPreview dialog(this, doc.libraryCode, *packed, position, indicator, &status);
    if (status == 0) dialog.DoModal(this);
}

// ---- The copy into another library ----

bool RecordEditor::DuplicateToLibrary(RecordDocument *source) {
    // Finds the target library from the setting, then loads the source's local file into it.
    // "HOME", the default, takes the current library, "ALL" or a list with commas asks the user,
    // and a single known code of five characters is used directly.
    if (!source || !document) return false;
    char value[256] = {};
    ReadProgramSetting("Library", "DuplicateRecord", "HOME", value, sizeof value, 1, false);
    const std::string setting = Upper(Trim(value));
    RegistrarSettings *settings = CurrentRegistrarSettings();
    LibraryDirectory *directory = RequestDirectory();
    std::string target;
    if (setting == "HOME") {
        // Without a current library the copy stays in the source's own library.
        target = settings && settings->HasCurrentLibrary() ? settings->currentLibrary
                                                           : source->libraryCode;
    } else if (setting == "ALL" || setting.find(',') != std::string::npos) {
        // For "ALL" the dialog gets an empty list; a setting such as "ABC01,XYZ01" is handed over
        // as it stands.
        Connect dialog(this, &target, setting == "ALL" ? "" : setting);
        if (dialog.DoModal(this) != IDOK || target.empty()) return false;
    } else if (setting.size() == 5 && directory && directory->FindLibrary(setting) >= 0) {
        target = setting;
    } else {
        // Reached by a code that is unknown or not five characters long, and also when there is no
        // library directory to look it up in.
        ShowMessage(this, "NoLibraryInLibraryIni", "s", {setting});
        return false;
    }
    // The copy is read from the file on disk, so it holds what was last saved locally, not later
    // edits in memory.
    return LoadDocument(8, source->LocalPath(), target, 0) == 1;
}

// ---- Messages 1125 and 1158 ----

void RecordEditor::OnLibraryChanged() {
    // Only 'L' gives left to right; any other direction counts as 'R'. Without a language table
    // the layout keeps its direction.
    if (LanguageTable *languages = CurrentLanguageTable())
        layoutDirection = languages->Direction() == 'L' ? 'L' : 'R';
    // An editor that is hidden, empty or not listed in the pane manager is left alone.
    if (Visible() && document && IsListedInPaneManager()) ViewHook();
}

void RecordEditor::OnRefreshTitle() {
    UpdateTitle();
    UpdateStatusText();
    if (UiApp *app = CurrentUi(); app && app->Focus() == &canvas) UpdateStatusText();
    RedrawAll();
}
