/*
 * Each request here runs the same cycle: Reset blanks the record, FillHeader and SetRequestField
 * fill it, Exchange sends it and reads the reply into the same message, and the header's error
 * fields become the result. Reset has to come first because it initialises the message the other
 * steps write to. A return of 0 from Exchange means success, and in most classes reply values are
 * stored only then, so after a failure the members can still hold an earlier answer. The rows of
 * the list requests are pointers into the record's reply buffer, so they must be read before the
 * next Send.
 */
#include "client/requests/print_requests.h"

#include <cstdio>

// ---- C1205, C1204 ----

RequestResult RequestC1205::Send(RequestResult &out, const std::string &library,
                                 const std::string &target) {
    record_.Reset();
    FillHeader(record_, "", library);
    SetRequestField(record_.Msg().target, 10, target);
    record_.Msg().no_lines = 0;
    // The read keeps no_lines within the 200 rows of the record.
    if (Exchange(record_, library, false) == 0) count_ = record_.Msg().no_lines;
    return ResultOf(out, record_);
}

// An acknowledgement has no reply values to keep, so the outcome of Exchange is not tested here;
// it reaches the caller through the header that ResultOf reads.
RequestResult RequestC1204::Send(RequestResult &out, const std::string &library,
                                 const std::string &fileName) {
    record_.Reset();
    FillHeader(record_, "", library);
    SetRequestField(record_.Msg().filename, 100, fileName);
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

// ---- C0180 ----

RequestResult RequestC0180::Send(RequestResult &out, const std::string &library) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0180Message &m = record_.Msg();
    if (Exchange(record_, library, false) == 0) {
        // The read keeps number_files within the 10 rows.
        count_ = m.number_files;
        // The reply keeps each column in its own array, and index i joins them into one package.
        // The date column becomes the package's version and the file name its path. Packages from
        // count_ on keep their former texts, so callers must stay below Count().
        for (int32_t i = 0; i < count_; ++i)
            packages_[i] = {m.file_date[i], m.file_name[i], m.file_lng[i]};
    }
    // ResultOf would leave the message text empty, so the result is built directly from the header
    // to carry it along.
    const MessageHeader &h = m.header;
    return SetResultWithText(out, h.error_code, h.error_control_id, h.error_alpha, h.error_text,
                             h.message_text);
}

// ---- C0171, C0172, C0181 ----

const char *RequestC0171::Module(int program) {
    // A number without a case, 5 among them, gives an empty module name, and Send still goes out
    // with it.
    switch (program) {
    case 1:
        return "purveyor";
    case 2:
        return "registrar";
    case 3:
        return "lender";
    case 4:
        return "farlend";
    case 6:
        return "overseer";
    default:
        return "";
    }
}

RequestResult RequestC0171::Send(RequestResult &out, const std::string &library, int program,
                                 const std::string &service) {
    // Emptied before the call so that a failed request cannot leave the file names of the service
    // asked for before.
    definitionFile_.clear();
    helpFile_.clear();
    record_.Reset();
    FillHeader(record_, "", library);
    C0171Message &m = record_.Msg();
    SetRequestField(m.module, 20, Module(program));
    SetRequestField(m.xml_name, 30, service);
    if (Exchange(record_, library, false) == 0) {
        definitionFile_ = m.xml_file_name;
        helpFile_ = m.html_file_name;
        // Room is made for as many rows as the reply announces; a negative count gives none.
        rows_.assign(static_cast<size_t>(m.no_lines > 0 ? m.no_lines : 0), nullptr);
        int32_t kept = 0;
        if (m.reply.data != nullptr && !rows_.empty())
            kept = SplitList(m.reply.data, static_cast<int32_t>(m.reply.length), m.no_lines,
                             rows_.data(), m.no_lines);
        // Cut to the entries really found. If no_lines is 5 but the list breaks off after 3
        // entries, RowCount() is 3 and no null row is left.
        rows_.resize(static_cast<size_t>(kept));
    }
    return ResultOf(out, record_);
}

RequestResult RequestC0172::Send(RequestResult &out, const std::string &library,
                                 const std::string &name, const std::string &text, bool flag,
                                 int runTime, int at, const std::string &printId,
                                 std::vector<std::string> &parameters) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0172Message &m = record_.Msg();
    SetRequestField(m.service_name, 30, name);
    SetRequestField(m.service_text, 100, text);
    SetRequestField(m.flag, 1, flag ? "Y" : "N");
    m.run_time = runTime;
    m.at = at;
    SetRequestField(m.print_id, 20, printId);
    // All 50 fields are written, so a short list sends empty texts for the rest. With 3
    // parameters, fields 0 to 2 carry them and 3 to 49 are empty. A text over 1000 characters is
    // cut.
    for (size_t i = 0; i < kParameters; ++i)
        SetRequestField(m.parameter[i], 1000, i < parameters.size() ? parameters[i] : "");
    Exchange(record_, library, false);
    // The caller's list is never lengthened: with 3 parameters only fields 0 to 2 are copied back,
    // and entries from 50 on stay as they were.
    for (size_t i = 0; i < kParameters && i < parameters.size(); ++i)
        parameters[i] = m.parameter[i];
    const MessageHeader &h = m.header;
    return SetResultWithText(out, h.error_code, h.error_control_id, h.error_alpha, h.error_text,
                             h.message_text);
}

// The action word in the header tells the three steps of this request apart. The folder is
// remembered for Folder() and is not passed on to Copy by itself.
RequestResult RequestC0181::Get(RequestResult &out, const std::string &library) {
    record_.Reset();
    FillHeader(record_, "GET", library);
    if (Exchange(record_, library, false) == 0) folder_ = record_.Msg().folder;
    return ResultOf(out, record_);
}

RequestResult RequestC0181::Copy(RequestResult &out, const std::string &library,
                                 const std::string &fileName, const std::string &folder,
                                 std::string &backupName) {
    record_.Reset();
    FillHeader(record_, "COPY", library);
    SetRequestField(record_.Msg().file_name, 255, fileName);
    SetRequestField(record_.Msg().folder, 255, folder);
    // On failure backupName keeps what the caller had in it, so the result must be tested before
    // the name is used.
    if (Exchange(record_, library, false) == 0) backupName = record_.Msg().backup_name;
    return ResultOf(out, record_);
}

// Only the header is filled in; the step takes no file name or folder.
RequestResult RequestC0181::Implement(RequestResult &out, const std::string &library) {
    record_.Reset();
    FillHeader(record_, "IMPLEMENT", library);
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

// ---- C1201, C1202 ----

RequestResult RequestC1201::Send(RequestResult &out, const std::string &library,
                                 int32_t startPoint) {
    record_.Reset();
    FillHeader(record_, "", library);
    C1201Message &m = record_.Msg();
    m.start_point = startPoint;
    // After a failure PrintDir(), More() and the line count still describe an earlier page, so a
    // paging loop must test the result before it looks at More().
    if (Exchange(record_, library, false) == 0) {
        printDir_ = m.print_dir;
        more_ = m.have_more[0] == 'Y';
        // Sized by the announced count and cut below to the lines found, as for the batch
        // service's rows.
        lines_.assign(static_cast<size_t>(m.no_lines > 0 ? m.no_lines : 0), nullptr);
        int32_t kept = 0;
        if (m.lines.data != nullptr && !lines_.empty())
            // Server's lines: each length counts its text alone.
            kept = SplitList(m.lines.data, static_cast<int32_t>(m.lines.length), m.no_lines,
                             lines_.data(), m.no_lines, false);
        lines_.resize(static_cast<size_t>(kept));
    }
    return ResultOf(out, record_);
}

RequestResult RequestC1202::Send(RequestResult &out, const std::string &library,
                                 int32_t fileSize) {
    record_.Reset();
    FillHeader(record_, "", library);
    record_.Msg().file_size = fileSize;
    // The path of an earlier log stays in place if this call fails.
    if (Exchange(record_, library, false) == 0) fileName_ = record_.Msg().filename;
    return ResultOf(out, record_);
}
