// The request classes of printing, batch services and the job manager: the print files of a
// print target (C1205) and their acknowledgement (C1204), print-template packages (C0180), a
// batch service's files (C0171) and its submission (C0172), the print-form designer's folder,
// backup and implementation (C0181), the print-directory list (C1201) and the batch log
// (C1202).
//
// Client record sizes (header 2255):
//   C1205 28269  target 10, no_lines 4; reply 200 rows of file_name 100, file_date 30
//   C1204  2355  filename 100
//   C0180  9393  reply number_files 4, 10 rows of file_lng 3, file_date 100, file_name 255,
//                then a second group no server writes (count 4, 10 rows of 100 and 255)
//   C0171 52509  module 20, xml_name 30, xml_file_name 100, html_file_name 100; reply
//                no_lines 4, the list (50000)
//   C0172 52409  text 30, text 100, flag 1, run time 1, at 2, print id 20, 50 parameters of
//                1000, in both directions
//   C0181  3020  file name 255, folder 255, backup name 255, in both directions
//   C1201 52364  print_dir 100, have_more 1, start_point 4; reply no_lines 4, lines (50000)
//   C1202  2516  file_size 6, filename 255
#pragma once

#include <string>
#include <vector>

#include "client/requests/request_base.h"
#include "server/codecs/gen/c01.h"
#include "server/codecs/gen/print.h"

constexpr int32_t kRecordSizeC1205 = 28269;
constexpr int32_t kRecordSizeC1204 = 2355;
constexpr int32_t kRecordSizeC0180 = 9393;
constexpr int32_t kRecordSizeC0171 = 52509;
constexpr int32_t kRecordSizeC0172 = 52409;
constexpr int32_t kRecordSizeC0181 = 3020;
constexpr int32_t kRecordSizeC1201 = 52364;
constexpr int32_t kRecordSizeC1202 = 2516;

struct RequestC1205Record : RequestRecord<C1205Message> {
    RequestC1205Record() : RequestRecord(CDC_DescC1205, "C1205", kRecordSizeC1205) {}
};
struct RequestC1204Record : RequestRecord<C1204Message> {
    RequestC1204Record() : RequestRecord(CDC_DescC1204, "C1204", kRecordSizeC1204) {}
};
struct RequestC0180Record : RequestRecord<C0180Message> {
    RequestC0180Record() : RequestRecord(CDC_DescC0180, "C0180", kRecordSizeC0180) {}
};
struct RequestC0171Record : RequestRecord<C0171Message> {
    RequestC0171Record() : RequestRecord(CDC_DescC0171, "C0171", kRecordSizeC0171) {}
};
struct RequestC0172Record : RequestRecord<C0172Message> {
    RequestC0172Record() : RequestRecord(CDC_DescC0172, "C0172", kRecordSizeC0172) {}
};
struct RequestC0181Record : RequestRecord<C0181Message> {
    RequestC0181Record() : RequestRecord(CDC_DescC0181, "C0181", kRecordSizeC0181) {}
};
struct RequestC1201Record : RequestRecord<C1201Message> {
    RequestC1201Record() : RequestRecord(CDC_DescC1201, "C1201", kRecordSizeC1201) {}
};
struct RequestC1202Record : RequestRecord<C1202Message> {
    RequestC1202Record() : RequestRecord(CDC_DescC1202, "C1202", kRecordSizeC1202) {}
};

/// The print files waiting for a print target; the rows stay in the record (at most 200).
class RequestC1205 : public RequestBase, public RequestSingleton<RequestC1205> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, const std::string &target);
    /// The file count of the last successful list.
    int32_t Count() const { return count_; }
    const char *FileName(int32_t i) { return record_.Msg().files[i].file_name; }
    const char *FileDate(int32_t i) { return record_.Msg().files[i].file_date; }
    RequestC1205Record &Record() { return record_; }

private:
    RequestC1205Record record_;
    int32_t count_ = 0;
};

/// A fetched print file acknowledged by its bare name.
class RequestC1204 : public RequestBase, public RequestSingleton<RequestC1204> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, const std::string &fileName);
    RequestC1204Record &Record() { return record_; }

private:
    RequestC1204Record record_;
};

/// The print-template packages per language (at most 10); the result carries message_text.
class RequestC0180 : public RequestBase, public RequestSingleton<RequestC0180> {
public:
    static constexpr int kPackages = 10;
    struct Package {
        std::string version, path, language;
    };
    RequestResult Send(RequestResult &out, const std::string &library);
    int32_t Count() const { return count_; }
    const Package &At(int i) const { return packages_[i]; }
    RequestC0180Record &Record() { return record_; }

private:
    RequestC0180Record record_;
    Package packages_[kPackages];
    int32_t count_ = 0;
};

/// The definition and help files of a batch service of the program's module.
class RequestC0171 : public RequestBase, public RequestSingleton<RequestC0171> {
public:
    /// 1 "purveyor", 2 "registrar", 3 "lender", 4 "farlend", 6 "overseer", else empty.
    static const char *Module(int program);
    RequestResult Send(RequestResult &out, const std::string &library, int program,
                       const std::string &service);
    const std::string &DefinitionFile() const { return definitionFile_; }
    const std::string &HelpFile() const { return helpFile_; }
    /// The rows of the last successful reply, pointers into the record.
    int32_t RowCount() const { return static_cast<int32_t>(rows_.size()); }
    const char *Row(int32_t i) const { return rows_[static_cast<size_t>(i)]; }
    RequestC0171Record &Record() { return record_; }

private:
    RequestC0171Record record_;
    std::string definitionFile_, helpFile_;
    std::vector<char *> rows_;
};

/// A filled-in batch service; its 50 parameters come back into the caller's list.
class RequestC0172 : public RequestBase, public RequestSingleton<RequestC0172> {
public:
    static constexpr int kParameters = 50;
    /// Parameter i is entry i of parameters (empty past its end); afterwards, whether or not
    /// the call succeeded, entries below 50 are replaced by the returned texts. The result
    /// carries message_text.
    RequestResult Send(RequestResult &out, const std::string &library, const std::string &name,
                       const std::string &text, bool flag, int runTime, int at,
                       const std::string &printId, std::vector<std::string> &parameters);
    RequestC0172Record &Record() { return record_; }

private:
    RequestC0172Record record_;
};

/// The print-form designer's steps: the server folder, the backup of a replaced file, and
/// taking effect.
class RequestC0181 : public RequestBase, public RequestSingleton<RequestC0181> {
public:
    RequestResult Get(RequestResult &out, const std::string &library);
    RequestResult Copy(RequestResult &out, const std::string &library, const std::string &fileName,
                       const std::string &folder, std::string &backupName);
    RequestResult Implement(RequestResult &out, const std::string &library);
    /// The server folder answered by the last successful Get.
    const std::string &Folder() const { return folder_; }
    RequestC0181Record &Record() { return record_; }

private:
    RequestC0181Record record_;
    std::string folder_;
};

/// One page of the files of a library's print directory (no heading line).
class RequestC1201 : public RequestBase, public RequestSingleton<RequestC1201> {
public:
    /// startPoint: the lines received so far, 0 for the first page.
    RequestResult Send(RequestResult &out, const std::string &library, int32_t startPoint);
    const std::string &PrintDir() const { return printDir_; }
    bool More() const { return more_; }
    int32_t LineCount() const { return static_cast<int32_t>(lines_.size()); }
    const char *Line(int32_t i) const { return lines_[static_cast<size_t>(i)]; }
    RequestC1201Record &Record() { return record_; }

private:
    RequestC1201Record record_;
    std::string printDir_;
    bool more_ = false;
    std::vector<char *> lines_;
};

/// The batch log prepared on the server: its server path.
class RequestC1202 : public RequestBase, public RequestSingleton<RequestC1202> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, int32_t fileSize);
    const std::string &FileName() const { return fileName_; }
    RequestC1202Record &Record() { return record_; }

private:
    RequestC1202Record record_;
    std::string fileName_;
};
