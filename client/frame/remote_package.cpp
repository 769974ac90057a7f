// Remote-file packages (remote_package.h).
#include "client/frame/remote_package.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "client/core/files.h"
#include "client/core/settings.h"
#include "client/frame/server_wait.h"
#include "client/frame/transfer_dialog.h"
#include "client/requests/file_transfer.h"
#include "client/requests/request_base.h"
#include "client/text/fonts.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/transport/library_directory.h"

namespace fs = std::filesystem;

namespace {

constexpr char kSection[] = "PKC_FILE_BEGIN ";
constexpr size_t kSectionLength = 15;
constexpr int kPiece = 998;

std::string Trimmed(std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    return line;
}

// The lines of a text file in pieces of at most 998 characters, as fgets reads them.
template <class Each>
bool ReadPieces(const std::string &path, Each each) {
    std::FILE *f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    char buffer[kPiece + 1];
    while (std::fgets(buffer, sizeof buffer, f))
        if (!each(Trimmed(buffer))) break;
    std::fclose(f);
    return true;
}

bool SafeName(const std::string &name) {
    if (name.empty() || name[0] == '.' || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos || name.find("..") != std::string::npos)
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

bool IsVariant(const std::string &name) { return !name.empty() && name.back() == '~'; }

std::string VariantOf(const std::string &name) {
    return name.empty() ? name : name.substr(0, name.size() - 1) + "~";
}

// Whether the path, resolved, lies in the folder.
bool Inside(const fs::path &folder, const fs::path &path) {
    std::error_code ec;
    fs::path base = fs::weakly_canonical(folder, ec);
    fs::path full = fs::weakly_canonical(path, ec);
    if (ec) return false;
    auto b = base.begin(), p = full.begin();
    for (; b != base.end(); ++b, ++p)
        if (p == full.end() || *b != *p) return false;
    return p != full.end();
}

// A staging folder beside the local folder, removed with its contents at the end.
struct Staging {
    std::string path;
    ~Staging() {
        if (!path.empty()) DeletePathTree(path.c_str());
    }
};

} // namespace

RemotePackage::RemotePackage(UiWindow *parent) : parent_(parent) {}
RemotePackage::~RemotePackage() = default;

void RemotePackage::ReadVersionLine(std::string &out) const {
    out.clear();
    ReadPieces(local_path_, [&](const std::string &line) {
        out = line;
        return false;
    });
}

void RemotePackage::StampVersion() {
    std::string temp = local_path_ + ".tmp";
    std::FILE *out = std::fopen(temp.c_str(), "w");
    if (!out) return;
    bool first = true;
    bool read = ReadPieces(local_path_, [&](const std::string &line) {
        std::fputs((first ? version_ : line).c_str(), out);
        std::fputc('\n', out);
        first = false;
        return true;
    });
    bool ok = std::fclose(out) == 0 && read;
    if (!ok) {
        std::remove(temp.c_str());
        return;
    }
    std::rename(temp.c_str(), local_path_.c_str());
}

int RemotePackage::Import(const std::string &library, const std::string &server_path,
                          const std::string &version, const std::string &local_folder,
                          const std::string &file_name) {
    library_ = library;
    server_path_ = server_path;
    version_ = version;
    folder_ = local_folder;
    if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
    file_name_ = file_name;
    local_path_ = folder_ + file_name_;

    std::string local_version;
    ReadVersionLine(local_version);
    char always[8];
    ReadCommonSetting("Package", "AlwaysImportFiles", "Y", always, sizeof always, 1, false);
    if (local_version.compare(0, version_.size(), version_) == 0) return 0;
    if (!local_version.empty() && always[0] == 'N') {
        int answer = ShowMessage(parent_, "PackageImportFiles", "s s", {local_version, version_});
        if (answer == 2) StampVersion();
        if (answer != 1) return 0;
    }

    LibraryDirectory *directory = RequestDirectory();
    std::unique_ptr<LibraryDirectory> own;
    if (!directory) {
        own = std::make_unique<LibraryDirectory>();
        directory = own.get();
    }
    std::string address;
    if (!directory->GetServerAddress(library_, address)) return -1;
    // The package lands beside the old one: the old stays until the new one unpacked whole.
    CreateFolderPath(folder_.c_str());
    std::string fetched = local_path_ + ".new";
    if (TransferFileWithProgress(parent_, address, fetched, server_path_, false,
                                 SilentFileTransfer::kGet) != 1) {
        std::remove(fetched.c_str());
        return -1;
    }
    TextResources local;
    TextResources *text = CurrentTextResources() ? CurrentTextResources() : &local;
    LanguageTable *languages = CurrentLanguageTable();
    ServerWaitScope wait(text->GetStatusText("EXTRACTING_REMOTE_FILES", ""),
                         languages ? languages->Direction() : 'L', 1);
    std::string kept = local_path_;
    local_path_ = fetched;
    int rc = Extract();
    local_path_ = kept;
    wait.End();
    std::remove(fetched.c_str());
    return rc == 1 ? 1 : -1;
}

int RemotePackage::Extract() {
    fs::path folder(folder_);
    std::string package_name = fs::path(local_path_).filename().string();
    Staging staging;
    staging.path = (folder.parent_path().parent_path() /
                    ("." + folder.parent_path().filename().string() + ".unpack-" +
                     std::to_string(::getpid())))
                       .string();
    DeletePathTree(staging.path.c_str());
    if (!CreateFolderPath(staging.path.c_str())) return -1;

    std::FILE *out = nullptr;
    bool failed = false;
    std::set<std::string> written;
    bool read = ReadPieces(local_path_, [&](const std::string &line) {
        if (line.compare(0, kSectionLength, kSection) != 0) {
            if (out && (std::fputs(line.c_str(), out) < 0 || std::fputc('\n', out) == EOF)) {
                failed = true;
                return false;
            }
            return true;
        }
        if (out && std::fclose(out) != 0) failed = true;
        out = nullptr;
        std::string name = line.substr(kSectionLength);
        if (IsVariant(name) || !SafeName(name) ||
            !Inside(folder, folder / name)) {
            ShowMessage(parent_, "PackageLocalFileExtention", "s", {name});
            return !failed;
        }
        out = std::fopen((staging.path + "/" + name).c_str(), "w");
        if (!out) {
            failed = true;
            return false;
        }
        written.insert(name);
        return true;
    });
    if (out && std::fclose(out) != 0) failed = true;
    if (!read || failed) return -1;

    // The whole package is written: clean the folder, then move the new files in.
    std::error_code ec;
    std::string own_package = fs::path(file_name_.empty() ? package_name : file_name_).string();
    for (const auto &entry : fs::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || IsVariant(name) ||
            ::strcasecmp(name.c_str(), own_package.c_str()) == 0 ||
            ::strcasecmp(name.c_str(), package_name.c_str()) == 0)
            continue;
        fs::remove(entry.path(), ec);
    }
    for (const auto &name : written) {
        fs::rename(staging.path + "/" + name, folder / name, ec);
        if (ec) return -1;
    }
    // The package itself becomes the local one.
    if (!file_name_.empty() && package_name != file_name_)
        CopyFileData(local_path_.c_str(), (folder / file_name_).c_str());

    // Offer the user's variants.
    for (const auto &name : written) {
        std::string variant = VariantOf(name);
        if (IsVariant(name) || !fs::exists(folder / variant)) continue;
        if (ShowMessage(parent_, "PackageLocalFileOverride", "s s", {name, variant}) != 1) continue;
        if (CopyFileData((folder / variant).c_str(), (folder / name).c_str()) != 1)
            ShowMessage(parent_, "PackageLocalFileOverrideFail", "s s", {name, variant});
    }
    return 1;
}
