// The request classes of the catalogue codes C0201 to C0218 and C1002: one process-wide
// singleton per code (RequestCnnnn::Instance) that packs its record, sends it, unpacks the reply
// and keeps the reply values its callers read afterwards.
//
// Every send takes the out RequestResult first and returns it. The reply state is taken only
// after a reply whose error_code is 0 (C0215 and C0218 also after 91 and 92); a transport
// failure (a negative status) or a server message leaves it as it was.
//
// Offline mode: while the environment variable "OffLine" begins with "Y" the sends of C0201,
// C0202, C0203, C0205, C0206, C0208, C0209, C0213 and C0214 answer -96 (message 0, empty texts)
// without a call and without touching the record; the others always call.
//
// Lists of window lines (C0208, C0209, C0215, C0218) are split in place in the record's list
// field: entries of a four-digit length that counts its own digits, then the text. A walk stops
// at the end of the field and at a length below 4; the lines read before a broken entry stay.
// The line pointers stay valid until the next send of the same object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/requests/cataloguing/catalogue_records.h"
#include "client/requests/request_base.h"

/// The status of a send refused in offline mode.
constexpr int32_t kRequestOffline = -96;

/// Whether the environment variable "OffLine" begins with "Y".
bool RequestOfflineMode();

/// C0201: the library's catalogue table file (its first line and the server file's name).
class RequestC0201 : public RequestBase, public RequestSingleton<RequestC0201> {
public:
    /// Action "NEW" when newFile is set, else blank.
    RequestResult Send(RequestResult &out, const std::string &library, bool newFile);
    const char *FilenameDate() const { return filename_date_; }
    const char *Filename() const { return filename_; }
    RequestC0201Record &Record() { return record_; }

private:
    RequestC0201Record record_;
    char filename_date_[101] = {};
    char filename_[256] = {};
};

/// C0202: a record opened for editing.
class RequestC0202 : public RequestBase, public RequestSingleton<RequestC0202> {
public:
    /// Action "OPAC" when opac is set, else blank.
    RequestResult Send(RequestResult &out, const std::string &library, int32_t recordNumber,
                       bool opac);
    FlatRecordBuffer &Flat() { return *flat_; }
    bool Locked() const { return locked_; }
    bool Level() const { return level_; }
    bool Own() const { return own_; }
    const char *BarText() const { return bar_text_; }
    RequestC0202Record &Record() { return record_; }

private:
    RequestC0202Record record_;
    std::unique_ptr<FlatRecordBuffer> flat_ = std::make_unique<FlatRecordBuffer>();
    bool locked_ = false, level_ = false, own_ = false;
    char bar_text_[201] = {};
};

/// C0203: update, check, sort, fix and title text of the record in the flat buffer.
class RequestC0203 : public RequestBase, public RequestSingleton<RequestC0203> {
public:
    enum class Kind { Update, UpdateCheck, Replace, Sort, Check, CheckCat, GetBar, Fix };
    static constexpr int32_t kNumbers = 40;

    /// "UPDATE", or "UPDATE-CHK" with check set.
    RequestResult Update(RequestResult &out, const std::string &library, bool check);
    RequestResult Replace(RequestResult &out, const std::string &library);
    RequestResult Sort(RequestResult &out, const std::string &library);
    RequestResult Check(RequestResult &out, const std::string &library);
    RequestResult CheckCat(RequestResult &out, const std::string &library);
    RequestResult GetBar(RequestResult &out, const std::string &library);
    /// "FIX  " and the script name (its first five characters).
    RequestResult Fix(RequestResult &out, const std::string &library, const std::string &script);
    RequestResult Send(RequestResult &out, const std::string &library, Kind kind,
                       const std::string &text);

    /// The field position sent: 0 for the whole record, else the 1-based entry of the field
    /// that holds the cursor. The caller sets it before each send.
    int32_t rec_doc_pos = 0;

    FlatRecordBuffer &Flat() { return *flat_; }
    bool LastCatalogued() const { return last_catalogued_; }
    const char *FixLibrary() const { return fix_library_; }
    /// The check message numbers of the last CHECK, UPDATE-CHK or UPDATE (at most 40). An
    /// update whose reply names messages stored nothing; one that stored names none.
    int32_t NumberCount() const { return number_count_; }
    const int32_t *Numbers() const { return numbers_; }
    const char *Replacements() const { return buf_error_repl_; }
    const char *Positions() const { return buf_error_pos_; }
    const char *CheckType() const { return check_type_; }
    const char *BarText() const { return bar_text_; }
    RequestC0203Record &Record() { return record_; }

private:
    RequestC0203Record record_;
    std::unique_ptr<FlatRecordBuffer> flat_ = std::make_unique<FlatRecordBuffer>();
    bool last_catalogued_ = false;
    char fix_library_[6] = {};
    int32_t numbers_[kNumbers] = {};
    int32_t number_count_ = 0;
    char buf_error_repl_[2001] = {};
    char buf_error_pos_[721] = {};
    char check_type_[21] = {};
    char bar_text_[201] = {};
};

/// C0204: print of the record in the flat buffer.
class RequestC0204 : public RequestBase, public RequestSingleton<RequestC0204> {
public:
    /// The print parameters: the print id, then ten texts of up to ten characters.
    struct ParameterBlock {
        int32_t print_id = 0;
        char parameters[10][11] = {};
    };
    /// print_type is the print string before its first comma (five characters), the following
    /// field the text after it (100); without a comma the whole string is the print type.
    RequestResult Print(RequestResult &out, const std::string &library,
                        const std::string &printString, const ParameterBlock &block);
    FlatRecordBuffer &Flat() { return *flat_; }
    const char *PrintFile() const { return prtfile_; }
    RequestC0204Record &Record() { return record_; }

private:
    RequestC0204Record record_;
    std::unique_ptr<FlatRecordBuffer> flat_ = std::make_unique<FlatRecordBuffer>();
    char prtfile_[101] = {};
};

/// C0205: the value of one browse entry.
class RequestC0205 : public RequestBase, public RequestSingleton<RequestC0205> {
public:
    /// Action "JUMP".
    RequestResult Jump(RequestResult &out, const std::string &library, int32_t sequence);
    /// The marker chooses the action: "$" INDEX, "_" JUMP, a lowercase letter "TARGET:" and
    /// the letter, any other blank.
    RequestResult Send(RequestResult &out, const std::string &library, int32_t sequence,
                       const std::string &text, char marker);
    const char *ReplyText() const { return reply_text_; }
    const char *ReplyCode() const { return reply_code_; }
    RequestC0205Record &Record() { return record_; }

private:
    RequestResult send(RequestResult &out, const std::string &library, const char *action,
                       int32_t sequence, const std::string &text);
    RequestC0205Record record_;
    char reply_text_[2001] = {};
    char reply_code_[6] = {};
};

/// C0206: the record a holdings record links to.
class RequestC0206 : public RequestBase, public RequestSingleton<RequestC0206> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, int32_t recordNumber);
    const char *LinkLibrary() const { return link_library_; }
    int32_t LinkRecordNumber() const { return link_doc_number_; }
    RequestC0206Record &Record() { return record_; }

private:
    RequestC0206Record record_;
    char link_library_[6] = {};
    int32_t link_doc_number_ = 0;
};

/// C0207: the holdings libraries of a bibliographic record.
class RequestC0207 : public RequestBase, public RequestSingleton<RequestC0207> {
public:
    static constexpr int32_t kCodes = 200;
    RequestResult Send(RequestResult &out, const std::string &library, int32_t recordNumber);
    const char *BibLibrary() const { return bib_library_; }
    int32_t RecordNumber() const { return doc_number_; }
    /// The codes up to the first empty one, at most 200.
    int32_t CodeCount() const { return code_count_; }
    const char *Code(int32_t i) const { return codes_[i]; }
    bool SelectCurrent() const { return select_current_; }
    RequestC0207Record &Record() { return record_; }

private:
    RequestC0207Record record_;
    char bib_library_[6] = {};
    int32_t doc_number_ = 0;
    char codes_[kCodes][6] = {};
    int32_t code_count_ = 0;
    bool select_current_ = false;
};

/// C0208: the browse list of an index, paged by its keys.
class RequestC0208 : public RequestBase, public RequestSingleton<RequestC0208> {
public:
    static constexpr int32_t kLines = 100;
    /// Action "TEXT": 1 line before the start text, 15 after.
    RequestResult Text(RequestResult &out, const std::string &library,
                       const std::string &indexCode, char marker, const std::string &startText,
                       const std::string &extraText);
    /// Action "SEQ" from the kept forward key (0 before, 16 after) or back key (15, 1).
    RequestResult Seq(RequestResult &out, const std::string &library, bool forward);

    /// The option sent ("Y" when set).
    bool option = false;

    int32_t LineCount() const { return line_count_; }
    const char *Line(int32_t i) const { return lines_[i]; }
    int32_t LinesBefore() const { return lines_before_; }
    int32_t LinesAfter() const { return lines_after_; }
    const char *BackKey() const { return back_key_; }
    const char *ForwardKey() const { return forward_key_; }
    bool HasBackKey() const { return has_back_; }
    bool HasForwardKey() const { return has_forward_; }
    char Marker() const { return marker_; }
    const char *IndexCode() const { return index_code_; }
    RequestC0208Record &Record() { return record_; }

private:
    void writeCommon(const std::string &library, const char *action);
    void takeLines();
    RequestC0208Record record_;
    char *lines_[kLines] = {};
    int32_t line_count_ = 0;
    int32_t lines_before_ = 0, lines_after_ = 0;
    char back_key_[2001] = {};
    char forward_key_[2001] = {};
    bool has_back_ = false, has_forward_ = false;
    char marker_ = ' ';
    char index_code_[6] = {};
};

/// C0209: check message numbers turned into window lines (the first line the list's header).
/// The process singleton serves the check dialogs; every record document owns one of its own.
class RequestC0209 : public RequestBase, public RequestSingleton<RequestC0209> {
public:
    static constexpr int32_t kLines = 100;
    RequestC0209() = default;
    /// buf_error: the count as two digits, then each number as four, zeros after them (at most
    /// 40 numbers); the two texts as given.
    RequestResult Send(RequestResult &out, const std::string &library,
                       const std::string &checkType, const int32_t *numbers, int32_t count,
                       const std::string &replacements, const std::string &positions);
    /// Takes the other's reply: its wire buffer, line count and mandatory flag, the lines split
    /// again from this record.
    void CopyFrom(const RequestC0209 &other);
    int32_t LineCount() const { return line_count_; }
    const char *Line(int32_t i) const { return lines_[i]; }
    bool Mandatory() const { return mandatory_; }
    RequestC0209Record &Record() { return record_; }

private:
    RequestC0209Record record_;
    char *lines_[kLines] = {};
    int32_t line_count_ = 0;
    bool mandatory_ = false;
};

/// C0210: the record numbers of a browse entry.
class RequestC0210 : public RequestBase, public RequestSingleton<RequestC0210> {
public:
    static constexpr int32_t kNumbers = 100;
    RequestResult Send(RequestResult &out, const std::string &library, int32_t sequence,
                       const std::string &text);
    const char *ReplyField() const { return reply_field_; }
    /// The numbers up to the first 0.
    int32_t NumberCount() const { return number_count_; }
    int32_t Number(int32_t i) const { return numbers_[i]; }
    RequestC0210Record &Record() { return record_; }

private:
    RequestC0210Record record_;
    char reply_field_[6] = {};
    int32_t numbers_[kNumbers] = {};
    int32_t number_count_ = 0;
};

/// C0211: a tag and a text sent and answered.
class RequestC0211 : public RequestBase, public RequestSingleton<RequestC0211> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, const std::string &tag,
                       const std::string &text);
    const char *ReplyText() const { return reply_text_; }
    RequestC0211Record &Record() { return record_; }

private:
    RequestC0211Record record_;
    char reply_text_[2001] = {};
};

/// C0212: the local owners of a record. GET resets the record; PUT sends what the owner dialog
/// wrote into it. The caller reads the reply from the record.
class RequestC0212 : public RequestBase, public RequestSingleton<RequestC0212> {
public:
    RequestResult Get(RequestResult &out, const std::string &library, int32_t recordNumber,
                      const std::string &mode);
    RequestResult Put(RequestResult &out, const std::string &library, int32_t recordNumber,
                      const std::string &mode);
    RequestC0212Record &Record() { return record_; }

private:
    RequestResult send(RequestResult &out, const std::string &library, const char *action,
                       int32_t recordNumber, const std::string &mode);
    RequestC0212Record record_;
};

/// C0213: a conversion run over a server file.
class RequestC0213 : public RequestBase, public RequestSingleton<RequestC0213> {
public:
    RequestResult Send(RequestResult &out, const std::string &library,
                       const std::string &conversion, const std::string &fileName);
    RequestC0213Record &Record() { return record_; }

private:
    RequestC0213Record record_;
};

/// C0214: the remote catalogue. INSERT and REPLACE go in two steps: the list step (mode 1)
/// answers a text, the performing step (mode 2) the record; DELETE sends mode 0 and answers the
/// record.
class RequestC0214 : public RequestBase, public RequestSingleton<RequestC0214> {
public:
    static constexpr int32_t kText = 50000;
    RequestResult Delete(RequestResult &out, const std::string &library,
                         const std::string &target, int32_t recordNumber);
    RequestResult InsertList(RequestResult &out, const std::string &library,
                             const std::string &target, int32_t recordNumber);
    RequestResult Insert(RequestResult &out, const std::string &library,
                         const std::string &target, int32_t recordNumber);
    RequestResult ReplaceList(RequestResult &out, const std::string &library,
                              const std::string &target, int32_t recordNumber);
    RequestResult Replace(RequestResult &out, const std::string &library,
                          const std::string &target, int32_t recordNumber);
    /// The names the record editor uses for the list steps.
    RequestResult InsertPreview(RequestResult &out, const std::string &library,
                                const std::string &target, int32_t recordNumber) {
        return InsertList(out, library, target, recordNumber);
    }
    RequestResult ReplacePreview(RequestResult &out, const std::string &library,
                                 const std::string &target, int32_t recordNumber) {
        return ReplaceList(out, library, target, recordNumber);
    }
    FlatRecordBuffer &Flat() { return *flat_; }
    /// The text of the last list step.
    const char *ListText() const { return text_.get(); }
    RequestC0214Record &Record() { return record_; }

private:
    RequestResult send(RequestResult &out, const std::string &library, const char *action,
                       int32_t mode, const std::string &target, int32_t recordNumber);
    RequestC0214Record record_;
    std::unique_ptr<FlatRecordBuffer> flat_ = std::make_unique<FlatRecordBuffer>();
    std::unique_ptr<char[]> text_ = std::make_unique<char[]>(kText + 1);
};

/// C0215: the items of a holdings record as a paged line source of a list.
class RequestC0215 : public RequestWithParams, public RequestSingleton<RequestC0215> {
public:
    void SetParams(const std::string &library, const std::string &sortType,
                   int32_t recordNumber, int32_t itemSequence);
    /// Fetches count lines from firstLine (1-based); a count of 0 takes only the header line,
    /// the total and the line to select.
    RequestResult ClearParams(RequestResult &out, int32_t firstLine, int32_t count) override;
    /// The line to select (1-based) and the total (second_count) of the last fetch.
    int32_t current_line = 0;
    RequestC0215Record &Record() { return record_; }

private:
    RequestC0215Record record_;
    std::string library_, sort_type_;
    int32_t doc_number_ = 0, item_sequence_ = 0;
};

/// C0216: the holdings item. INIT, GET and DELETE reset the record; NEW, REPLACE and CORRECT
/// send what the item view wrote into it. The caller reads the reply from the record.
class RequestC0216 : public RequestBase, public RequestSingleton<RequestC0216> {
public:
    enum class Kind { Init, Get, New, Replace, Correct, Delete };
    RequestResult Init(RequestResult &out, const std::string &library, int32_t recordNumber);
    RequestResult Get(RequestResult &out, const std::string &library, int32_t recordNumber,
                      int32_t itemSequence);
    RequestResult New(RequestResult &out, const std::string &library, int32_t recordNumber);
    RequestResult Replace(RequestResult &out, const std::string &library, int32_t recordNumber,
                          int32_t itemSequence);
    RequestResult Correct(RequestResult &out, const std::string &library, int32_t recordNumber,
                          int32_t itemSequence);
    RequestResult Delete(RequestResult &out, const std::string &library, int32_t recordNumber,
                         int32_t itemSequence);
    RequestResult Send(RequestResult &out, const std::string &library, Kind kind,
                       int32_t recordNumber, int32_t itemSequence);
    RequestC0216Record &Record() { return record_; }

private:
    RequestC0216Record record_;
};

/// C0217: the text of an item.
class RequestC0217 : public RequestBase, public RequestSingleton<RequestC0217> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, int32_t recordNumber,
                       int32_t itemSequence);
    const char *ItemText() const { return item_text_; }
    RequestC0217Record &Record() { return record_; }

private:
    RequestC0217Record record_;
    char item_text_[201] = {};
};

/// C0218: the local owner list as a paged line source; the list's owner reads the total, the
/// line to select and the two enable flags from the record.
class RequestC0218 : public RequestWithParams, public RequestSingleton<RequestC0218> {
public:
    void SetParams(const std::string &library, int32_t recordNumber);
    RequestResult ClearParams(RequestResult &out, int32_t firstLine, int32_t count) override;
    RequestC0218Record &Record() { return record_; }

private:
    RequestC0218Record record_;
    std::string library_;
    int32_t doc_number_ = 0;
};

/// C1002: the address of a record in the web catalogue. The record is not reset: the fields the
/// send does not set go back as the previous reply left them.
class RequestC1002 : public RequestBase, public RequestSingleton<RequestC1002> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, int32_t recordNumber,
                       int32_t number);
    const char *Url() const { return url_; }
    RequestC1002Record &Record() { return record_; }

private:
    RequestC1002Record record_;
    char url_[1001] = {};
};
