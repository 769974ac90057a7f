// The table editor's commands on the file as a whole: dropped files and the open dialog, find
// and find next in the list or the text view, the keys of the window, and the copy of the
// table file shown in the text viewer on a worker thread.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "apps/registrar/tables/table_editor.h"
#include "apps/registrar/tables/table_util.h"
#include "client/core/files.h"
#include "client/core/settings.h"
#include "client/text/messages.h"
#include "client/ui/message_box.h"
#include "server/foundation/dat.h"

extern char **environ;

namespace {

/// A viewer that ends within this many seconds handed the file on (as xdg-open does).
constexpr time_t kHandOffSeconds = 2;

bool IsBlankOrEnd(const std::string &text, size_t at) {
    return at >= text.size() || text[at] == ' ' || text[at] == '\r' || text[at] == '\n';
}

}  // namespace

// ---- Opening ----

void CTable::OnDropFiles(DroppedFiles &drop) {
    for (const std::string &path : drop.paths) {
        if (!saved) {
            int answer = ShowMessage(this, "IDS_SAVE_CHANGES_YNC", "");
            if (answer == 3) break;
            if (answer == 1) SaveTable();
        }
        LoadTableFile(path, "", -1, -1, -1, -1);
    }
    drop.finished = true;
}

void CTable::OpenTableFileDialog() {
    if (!saved) {
        int answer = ShowMessage(this, "IDS_SAVE_CHANGES_YNC", "");
        if (answer == 3) return;
        if (answer == 1) SaveTable();
    }
    // The chooser starts in the program's "files" folder, or ../Files/ without a data folder.
    std::string path = BuildDataProgramPath({"files"});
    if (path.empty()) path = "../Files/";
    if (!ChooseFile(this, "", "All Files (*.*)|*.*|Text Files (*.TXT)|*.TXT||", false, &path) || path.empty())
        return;
    LoadTableFile(path, "", -1, -1, -1, -1);
}

// ---- Finding ----

bool CTable::FindInList(int line, int column, int *foundLine, int *foundColumn) const {
    if (list.RowCount() == 0 || findText.empty()) return false;
    for (int i = std::max(line, 0); i < list.RowCount(); ++i) {
        for (int k = i == line ? std::max(column, 0) : 0; k < list.ColumnCount(); ++k) {
            std::string text = list.CellText(i, k), word = findText;
            CTableUtil::FoldCase(text, word, matchCase);
            bool hit = wholeWord ? CTableUtil::HasWord(text, word) != 0 : text.find(word) != std::string::npos;
            if (hit) {
                *foundLine = i;
                *foundColumn = k;
                return true;
            }
        }
    }
    return false;
}

long CTable::FindInText(const std::string &input) const {
    if (findText.empty()) return -1;
    std::string text = input, word = findText;
    CTableUtil::FoldCase(text, word, matchCase);
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        if (!wholeWord) return long(at);
        bool starts = at == 0 || text[at - 1] == ' ';
        if (starts && IsBlankOrEnd(text, at + word.size())) return long(at);
    }
    return -1;
}

void CTable::SelectFoundCell(int line, int column) {
    UiApp *app = CurrentUi();
    list.EnsureRowVisible(line);
    if (column >= 0) list.EnsureColumnVisible(column);
    if (app) app->SetFocus(&list);
    list.SelectLine(line);
    // The found cell becomes the current one (as a click on it would make it).
    if (column >= 0) list.SetCurrentColumn(list.ColumnPosition(column));
    list.Invalidate(list.ClientRect());
    if (app) app->SetFocus(&list);
}

void CTable::FindInTable() {
    if (!CTableUtil::Instance().AskFind(this, &findText, &matchCase, &wholeWord)) return;
    UiApp *app = CurrentUi();
    if (app) app->SetFocus(textTable ? static_cast<UiWindow *>(&textEdit) : &list);
    if (findText.empty()) return;
    findLine = 0;
    findColumn = 0;
    if (!textTable) {
        int line = 0, column = 0;
        if (!FindInList(0, 0, &line, &column)) {
            ShowMessage(this, "IDS_STRING_NOT_FOUND", "");
            findLine = 0;
            if (app) app->SetFocus(&list);
            return;
        }
        findLine = line;
        findColumn = column;
        SelectFoundCell(line, column);
        return;
    }
    const std::string text = textEdit.Text();
    if (text.empty()) return;
    long at = FindInText(text);
    if (at < 0) {
        ShowMessage(this, "IDS_STRING_NOT_FOUND", "");
        findLine = 0;
        if (app) app->SetFocus(&textEdit);
        return;
    }
    textEdit.SetEditSelection(int(at), int(at + long(findText.size())));
    findLine = int(at + long(findText.size()));
}

void CTable::FindNextInTable() {
    if (findText.empty()) return;
    UiApp *app = CurrentUi();
    if (textTable) {
        const std::string text = textEdit.Text();
        if (text.empty()) {
            ShowMessage(this, "IDS_FINISH_SEARCH", "");
            return;
        }
        size_t from = size_t(std::clamp(findLine, 0, int(text.size())));
        long at = FindInText(text.substr(from));
        if (at < 0) {
            ShowMessage(this, "IDS_FINISH_SEARCH", "");
            findLine = 0;
            if (app) app->SetFocus(&textEdit);
            return;
        }
        at += long(from);
        textEdit.SetEditSelection(int(at), int(at + long(findText.size())));
        findLine = int(at + long(findText.size()));
        return;
    }
    ++findColumn;
    int line = 0, column = 0;
    if (!FindInList(findLine, findColumn, &line, &column)) {
        ShowMessage(this, "IDS_FINISH_SEARCH", "");
        findLine = 0;
        findColumn = -1;  // the next call starts at the first cell
        if (app) app->SetFocus(&list);
        return;
    }
    findLine = line;
    findColumn = column;
    SelectFoundCell(line, column);
}

// ---- Keys ----

void CTable::OnFileCommand(int command) {
    switch (command) {
    case kCmdOpen: OpenTableFileDialog(); break;
    case kCmdSave: SaveTable(); break;
    case kCmdPrintHelp: PrintTableHelp(); break;
    case kCmdView: ViewInNotepad(); break;
    case kCmdNewLine: OnToolBarCommand(kCmdNew); break;
    case kCmdLineUp: OnToolBarCommand(kCmdUp); break;
    case kCmdLineDown: OnToolBarCommand(kCmdDown); break;
    case kCmdFind: FindInTable(); break;
    case kCmdFindNext: FindNextInTable(); break;
    default: break;
    }
}

// ---- The viewer ----

bool CTable::ReapNotepad() {
    {
        std::lock_guard<std::mutex> lock(notepadMutex);
        if (notepadRunning) return false;
    }
    if (notepadThread.joinable()) notepadThread.join();
    return true;
}

bool CTable::NotepadRunning() {
    std::lock_guard<std::mutex> lock(notepadMutex);
    return notepadRunning;
}

void CTable::WaitForNotepad() {
    {
        std::unique_lock<std::mutex> lock(notepadMutex);
        notepadChanged.wait(lock, [this] { return !notepadRunning; });
    }
    if (notepadThread.joinable()) notepadThread.join();
}

void CTable::ViewInNotepad() {
    if (filePath.empty() || !ReapNotepad()) return;  // one view at a time
    std::string folder, name = filePath;
    size_t slash = filePath.find_last_of('/');
    if (slash != std::string::npos) {
        folder = filePath.substr(0, slash + 1);
        name = filePath.substr(slash + 1);
    }
    const std::string copyFolder = folder + "Temp";
    if (::mkdir(copyFolder.c_str(), 0700) != 0 && errno != EEXIST) {
        CTableUtil::ShowSystemError(this, "IDE_FAILED_TO_CREATE_DIR", errno, copyFolder);
        return;
    }
    if (host_) host_->SetViewerFolder(copyFolder);
    const std::string copy = copyFolder + "/" + name;
    // A writable copy of the user's own (0600), whatever the table's own mode.
    if (!CopyFileData(filePath.c_str(), copy.c_str())) {
        CTableUtil::ShowSystemError(this, "IDE_FAILED_TO_COPY_FILE", errno, filePath);
        return;
    }
    char viewer[260];
    ReadProgramSetting("Tables", "Viewer", "xdg-open", viewer, sizeof viewer, 1, false);
    {
        std::lock_guard<std::mutex> lock(notepadMutex);
        notepadCopyPath = copy;
        notepadRunning = true;
        notepadKnown = false;
        notepadStopped = false;
        notepadProcess = 0;
        if (!notepadLeftCopy.empty() && notepadLeftCopy != copy) {
            std::error_code ignored;
            std::filesystem::remove(notepadLeftCopy, ignored);
        }
        notepadLeftCopy.clear();
    }
    notepadThread = std::thread(&CTable::NotepadWorker, this, copy, std::string(viewer));
}

void CTable::NotepadWorker(std::string copy, std::string viewer) {
    // The viewer gets the copy as its one argument: no shell sees either.
    std::vector<char *> argv{viewer.data(), copy.data(), nullptr};
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, viewer.c_str(), nullptr, nullptr, argv.data(), environ);
    const time_t started = DAT_Now();
    {
        std::lock_guard<std::mutex> lock(notepadMutex);
        notepadProcess = spawned == 0 ? pid : 0;
        notepadKnown = true;
    }
    notepadChanged.notify_all();
    bool keep = false;
    if (spawned == 0) {
        // Wait for the end without reaping, so that the process id cannot be taken by another
        // process while StopNotepad may still signal it; it is forgotten, then reaped.
        siginfo_t info{};
        while (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        std::unique_lock<std::mutex> lock(notepadMutex);
        notepadProcess = 0;
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A viewer that returned at once handed the copy on to the program showing it.
        keep = !notepadStopped && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
               DAT_Now() - started < kHandOffSeconds;
    } else {
        std::fprintf(stderr, "tables: the viewer %s could not be started (%d)\n", viewer.c_str(), spawned);
    }
    std::lock_guard<std::mutex> lock(notepadMutex);
    if (keep) {
        notepadLeftCopy = copy;
    } else {
        std::error_code ignored;
        std::filesystem::remove(copy, ignored);
    }
    notepadRunning = false;
    notepadChanged.notify_all();
}

void CTable::StopNotepad() {
    {
        std::unique_lock<std::mutex> lock(notepadMutex);
        if (notepadRunning) {
            // The process is ended only once it is known, so no start slips past the stop.
            notepadChanged.wait(lock, [this] { return notepadKnown || !notepadRunning; });
            notepadStopped = true;
            if (notepadProcess > 0) ::kill(notepadProcess, SIGTERM);
        }
    }
    if (notepadThread.joinable()) notepadThread.join();
    std::lock_guard<std::mutex> lock(notepadMutex);
    if (!notepadLeftCopy.empty()) {
        std::error_code ignored;
        std::filesystem::remove(notepadLeftCopy, ignored);
        notepadLeftCopy.clear();
    }
    notepadCopyPath.clear();
}
