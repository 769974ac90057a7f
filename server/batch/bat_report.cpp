// REPORT: the records of one file counted by a row value and a column value, written as a
// table of counts with row totals, column totals and a grand total.
//
// Cells are counted in a sum list keyed by the row value (blank-padded to 15 characters) and
// the column value, the columns in a second list; both sorted give the rows in order of row
// value and the columns in order of column value. The per-row counters and the column totals
// grow with the column list, so any number of distinct column values is counted in full; the
// records written hold the columns whose field tags (100 + position) fit three digits.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/batch/bat.h"
#include "server/batch/bat_stat.h"
#include "server/batch/sum_list.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/interchange/report/xprt.h"
#include "server/records/find_filter.h"
#include "server/records/rec.h"

namespace {

constexpr int REPORT_RIGHT = 17;
constexpr size_t ROW_WIDTH = 15;
constexpr size_t COLUMN_WIDTH = 14;
constexpr int REPORT_E_LIST = -12;
constexpr int LAST_TAG = 999; // field tags are three digits

struct Lists {
    KeySumList cells{}, columns{};
    ~Lists() {
        SLIST_Free(&cells);
        SLIST_Free(&columns);
    }
};

std::string padded(const std::string &text, size_t width) {
    std::string out = text;
    if (out.size() < width) out.resize(width, ' ');
    return out;
}

std::string number(long value) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%5ld", value);
    return buf;
}

std::string tagOf(int position) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%03d", position + 100);
    return buf;
}

// One table record: field "100" the label, then the values of the written columns and the total.
int writeLine(const std::string &label, const std::vector<std::string> &values,
              const std::string &total, const char *form) {
    OwnedRecord rec;
    if (REC_Init(&rec.rec, static_cast<uint32_t>(256 + 32 * values.size()), REC_EXTERNAL) != 0)
        return BAT_E_MEMORY;
    BAT_StatPut(&rec.rec, "100", label);
    int position = 1;
    for (const std::string &v : values) BAT_StatPut(&rec.rec, tagOf(position++).c_str(), v);
    BAT_StatPut(&rec.rec, tagOf(position).c_str(), total);
    return XPRT_VRecord(&rec.rec, form);
}

} // namespace

int BAT_Report(BatchParmList *command, BatchReply *reply) {
    char language[4] = "";
    int rc = BAT_OpenGen(command, nullptr, language);
    if (rc < 0) return rc;
    if (COMM.current_file == nullptr) return BAT_E_PARAM;
    rc = BAT_Permission(COMM.current_user, REPORT_RIGHT);
    if (rc != 0) return rc;

    char sublib[9], mode[11], format[31], name[31];
    BAT_ParmCopy(command, "SUBLIB", sublib, COMM.sublibrary, 8, 1);
    BAT_ParmCopy(command, "MODE", mode, nullptr, 10, 1);
    BAT_ParmCopy(command, "FORMAT", format, nullptr, 30, 1);
    BAT_ParmCopy(command, "NAME", name, BAT_ParmDefault(command, "NAME"), 30, 1);
    if (name[0] == '\0') std::strcpy(name, "REPORT");
    std::string filter = BAT_Param(command, "FILTER");
    if (filter.size() > 80) filter.resize(80);
    std::string lines = BAT_Param(command, "LINES");
    std::string columns = BAT_Param(command, "COLUMNS");
    long length = std::atol(BAT_Param(command, "LENGTH"));
    if (length <= 0 || length > static_cast<long>(ROW_WIDTH)) length = ROW_WIDTH;
    BAT_MsgLog(BAT_Format("POOL=%s FILE=%s SUBLIB=%s", COMM.current_pool->name,
                          COMM.current_file->name, sublib)
                   .c_str(),
               0);

    Lists lists;
    if (SLIST_Init(&lists.cells) != 0 || SLIST_Init(&lists.columns) != 0) return REPORT_E_LIST;

    ApplDictFile *file = COMM.current_file;
    rc = BAT_StatWalk(file, [&](Record *rec) {
        if (BAT_TestSub(rec, "SUB", sublib) != 0) return 0;
        if (!filter.empty() && FND_RecFilter(file, filter.c_str(), rec) != FLT_PASS) return 0;
        std::string row = BAT_StatCut(BAT_StatValue(lines.c_str(), rec, ROW_WIDTH),
                                      static_cast<size_t>(length));
        std::string column = BAT_StatValue(columns.c_str(), rec, COLUMN_WIDTH);
        if (row.empty()) row = "---";
        if (column.empty()) column = "---";
        if (SLIST_AddValue(&lists.cells, (padded(row, ROW_WIDTH) + column).c_str(), 0, 1) != 0 ||
            SLIST_AddValue(&lists.columns, column.c_str(), 0, 1) != 0)
            return REPORT_E_LIST;
        return 0;
    });
    if (rc != 0 || SLIST_Sort(&lists.cells) != 0 || SLIST_Sort(&lists.columns) != 0)
        return REPORT_E_LIST;

    char path[BAT_PATH_MAX];
    rc = BAT_OutputFile(command, path, name);
    if (rc != 0) return rc;
    std::snprintf(reply->filename, sizeof reply->filename, "%s", path);

    OwnedRecord head;
    if (REC_Init(&head.rec, 4000, REC_EXTERNAL) != 0) return BAT_E_MEMORY;
    BAT_StatPut(&head.rec, "010", name);
    BAT_StatPut(&head.rec, "011", COMM.current_pool->name);
    BAT_StatPut(&head.rec, "012", sublib);
    BAT_StatPut(&head.rec, "013", file->name);
    BAT_StatPut(&head.rec, "014", lines);
    BAT_StatPut(&head.rec, "015", columns);
    BAT_StatPut(&head.rec, "017", BAT_StatHeader(command, BAT_ParmDefault(command, "HEADER")));

    rc = BAT_StatPrintOpen(path, format, mode, language);
    if (rc != 0) {
        BAT_MsgError(path, rc);
        return rc;
    }
    rc = XPRT_PageHead(format, &head.rec);
    // The first table record that cannot be written, and the printout that cannot be finished
    // (its form or style sheet missing, the file not written), are the job's failure: a report
    // answers 0 only when its file is there.
    int failed = 0;
    auto line = [&](const std::string &label, const std::vector<std::string> &values,
                    const std::string &total) {
        int r = writeLine(label, values, total, format);
        if (failed == 0) failed = r;
    };

    const int count = lists.columns.count;
    // the columns whose tags fit, and the total after them
    const int written = std::min(count, LAST_TAG - 100 - 1);
    std::vector<std::string> values;
    char none[1] = "";
    XPRT_TagOpen("REPLIST");
    for (int i = 0; i < written; ++i) values.emplace_back(lists.columns.entries[i].key);
    line(" ", values, "Total");
    XPRT_Param(XPRT_OPT_NO_COLUMNS, none);

    std::vector<long> rowCounts(static_cast<size_t>(count), 0), totals(static_cast<size_t>(count), 0);
    auto writeRow = [&](const std::string &label) {
        std::vector<std::string> cells;
        long sum = 0;
        for (int i = 0; i < count; ++i) {
            sum += rowCounts[static_cast<size_t>(i)];
            if (i < written) cells.push_back(number(rowCounts[static_cast<size_t>(i)]));
        }
        line(padded(label, ROW_WIDTH), cells, number(sum));
        std::fill(rowCounts.begin(), rowCounts.end(), 0);
    };
    std::string current;
    for (int c = 0; c < lists.cells.count; ++c) {
        const KeySumEntry &cell = lists.cells.entries[c];
        std::string key = cell.key;
        std::string row = key.substr(0, ROW_WIDTH);
        std::string column = key.size() > ROW_WIDTH ? key.substr(ROW_WIDTH) : std::string();
        if (c > 0 && row != current) writeRow(current);
        current = row;
        for (int i = 0; i < count; ++i)
            if (column == lists.columns.entries[i].key) {
                rowCounts[static_cast<size_t>(i)] += cell.counters[0];
                totals[static_cast<size_t>(i)] += cell.counters[0];
                break;
            }
    }
    writeRow(current);

    XPRT_TagOpen("REPSUM");
    std::vector<std::string> sums;
    long grand = 0;
    for (int i = 0; i < count; ++i) {
        grand += totals[static_cast<size_t>(i)];
        if (i < written) sums.push_back(number(totals[static_cast<size_t>(i)]));
    }
    line("Total", sums, number(grand));
    XPRT_Param(XPRT_OPT_NO_COLUMNS, none);
    int closed = XPRT_Close();
    if (rc == 0) rc = failed;
    if (rc == 0) rc = closed;
    struct stat st{};
    if (rc == 0 && stat(path, &st) != 0) rc = XPRT_E_OPEN;
    if (rc != 0) {
        BAT_MsgError(path, rc);
        reply->filename[0] = '\0'; // no file to name
    }
    return rc;
}
