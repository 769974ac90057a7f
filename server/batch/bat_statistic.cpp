// STATISTIC: up to ten counters of the application dictionary reported for a period, grouped
// by a part of the counter key, with a line per group and a sum line; ARRIVSTAT: the counter
// of new items rebuilt from the arrival dates of every item.
//
// With GROUP, counter 0 holds the records of the file per group value, the counters follow
// in columns 1 to 9. Given LENGTH 0 (or none) the group value is not cut on either side, so
// the record counts and the groups taken from the counter keys meet.
#include <algorithm>
#include <cctype>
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
#include "server/dictionary/gen_dd.h"
#include "server/foundation/mem.h"
#include "server/interchange/report/xprt.h"
#include "server/records/find_filter.h"
#include "server/records/link_expansion.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/result_sets.h"
#include "server/services/sta.h"
#include "server/foundation/str.h"

namespace {

// Builds a statistics report from stored counter records, and rebuilds one such counter from the
// items. The report gathers everything in a sum list first: records of the current file go to
// column 0 when a group is asked for, then the records found for each requested counter go to
// their own column. Only after sorting and totalling is the printout opened and written. Both jobs
// switch COMM.current_file before a search, because the query text names no file; the report puts
// the former file back before it goes on.
constexpr int STAT_RIGHT = 17;
constexpr int ARRIV_RIGHT = 6;
constexpr int STAT_E_LIST = -12;
constexpr size_t KEY_WIDTH = 64;  // counter keys are searched blank-padded to this width
constexpr int GROUP_WIDTH = 29;   // most characters of a group value
constexpr int COUNT_MAX = 10;     // counter numbers of one report
constexpr int MSG_DELETED = 155;  // Util: counter records deleted
constexpr int MSG_COUNTED = 151;  // Util: items counted

// The counter numbers of a COUNT text: numbers separated by commas, blanks around them; a 0
// or anything that is not a number ends the list.
std::vector<int> countList(const char *text) {
    // "3, 12,0,7" gives 3 and 12. Duplicates are kept, and each takes its own column.
    std::vector<int> out;
    const char *p = text != nullptr ? text : "";
    while (static_cast<int>(out.size()) < COUNT_MAX) {
        while (*p == ' ') ++p;
        if (*p < '0' || *p > '9') break;
        // The digit loop stops once n reaches 100000, so a long number cannot overflow; "123456"
        // is read whole and then refused below, since counter numbers are passed on as uint16_t.
        long n = 0;
        while (*p >= '0' && *p <= '9' && n < 100000) n = n * 10 + (*p++ - '0');
        if (n == 0 || n > 65535) break;
        out.push_back(static_cast<int>(n));
        while (*p == ' ') ++p;
        if (*p != ',') break;
        ++p;
    }
    return out;
}

// The group value as it is counted: "---" for none, "&---" for a bare "&".
std::string groupValue(const std::string &value) {
    if (value.empty()) return "---";
    if (value == "&") return "&---";
    return value;
}

// Expects a value that has been through groupValue: 'S' keeps groups that begin with '&', another
// letter keeps the rest, "---" included, and no letter keeps both.
bool materialKeeps(char material, const std::string &group) {
    if (material == '\0') return true;
    bool serial = !group.empty() && group[0] == '&';
    return material == 'S' ? serial : !serial;
}

// Gives nullptr when no file of the pool has this number; files without a dictionary entry are
// passed over.
ApplDictFile *fileOfNumber(ApplDictPool *pool, uint16_t number) {
    for (ApplDictFile *f = pool->files; f != nullptr; f = f->next)
        if (f->dd_file != nullptr && f->dd_file->number == number) return f;
    return nullptr;
}

} // namespace

/// Length of the date part of a counter key for a period letter.
int BAT_StatPeriodLength(char period) {
    // For the date 20240315, 'M' takes "202403" and 'D' the whole of it. The letters are
    // case-sensitive, and one not listed leaves the key without a date part.
    switch (period) {
    case 'H': return 10;
    case 'D': return 8;
    case 'M': return 6;
    case 'Y': return 4;
    default: return 0;
    }
}

/// The sublibrary part of a counter key: five characters of sublib filled with "-".
std::string BAT_StatSubPart(const char *sublib) {
    std::string s(sublib != nullptr ? sublib : "");
    // "AB" becomes "AB---" and "MAIN01" becomes "MAIN0". The fixed width keeps the date, and the
    // group after it, at a known place in the key.
    if (s.size() > 5) s.resize(5);
    s.resize(5, '-');
    return s;
}

int BAT_Statistic(BatchParmList *command, BatchReply *reply) {
    char name[31];
    BAT_ParmCopy(command, "NAME", name, BAT_ParmDefault(command, "NAME"), 30, 1);
    if (name[0] == '\0') std::strcpy(name, "REPORT");
    BAT_StatParm(command, name);
    char language[4] = "";
    int rc = BAT_OpenGen(command, nullptr, language);
    if (rc < 0) return rc;
    rc = BAT_Permission(COMM.current_user, STAT_RIGHT);
    if (rc != 0) return rc;
    ApplDictPool *pool = COMM.current_pool;
    ApplDictFile *file = COMM.current_file;

    char sublib[9], mode[11], format[31], from[9], to[9], material[2], sum[31];
    BAT_ParmCopy(command, "SUBLIB", sublib, COMM.sublibrary, 8, 1);
    BAT_ParmCopy(command, "MODE", mode, nullptr, 10, 0);
    BAT_ParmCopy(command, "FORMAT", format, nullptr, 30, 0);
    if (format[0] == '\0') return BAT_E_PARAM;
    BAT_ParmCopy(command, "FROM", from, nullptr, 8, 0);
    BAT_ParmCopy(command, "TO", to, nullptr, 8, 0);
    std::string first = STR_TrimEnd(from), last = STR_TrimEnd(to);
    std::string year = BAT_StatToday("%Y");
    // TO is filled in first, while an empty FROM can still be recognised. FROM=20240315 alone
    // reports that one day, TO alone starts at January 1 of this year, and neither gives the whole
    // year.
    if (last.empty()) last = first.empty() ? year + "1231" : first;
    if (first.empty()) first = year + "0101";
    // Text comparison orders these dates correctly because the year stands first. A TO that is
    // only the beginning of FROM sorts lower and is refused, such as FROM=20240315 with TO=2024.
    if (first > last) return BAT_E_PARAM;
    std::vector<int> counts = countList(BAT_Param(command, "COUNT"));
    std::string group = BAT_Param(command, "GROUP");
    long length = std::atol(BAT_Param(command, "LENGTH"));
    if (length < 0) length = 0;
    BAT_ParmCopy(command, "MATERIAL", material, nullptr, 1, 1);
    BAT_ParmCopy(command, "SUM", sum, nullptr, 30, 1);
    BAT_MsgLog(BAT_Format("POOL=%s SUBLIB=%s NAME=%s", pool->name, sublib, name).c_str(), 0);

    OwnedSums list;
    if (SLIST_Init(&list.list) != 0) return STAT_E_LIST;

    // counter 0: the records of the file per group value
    if (!group.empty()) {
        rc = BAT_StatWalk(file, [&](Record *rec) {
            // The same split as materialKeeps makes, but taken from the record itself: 'S' wants
            // ABO$L filled, another letter wants it empty.
            if (material[0] == 'S' && BAT_StatField(rec, "ABO$L", 20).empty()) return 0;
            if (material[0] != '\0' && material[0] != 'S' && !BAT_StatField(rec, "ABO$L", 20).empty())
                return 0;
            if (std::strcmp(sublib, "*") != 0 && BAT_TestSub(rec, "SUB", sublib) != 0) return 0;
            // trailing blanks (a padded code field) are no part of the group, as in the keys
            std::string value = STR_TrimEnd(BAT_StatValue(group.c_str(), rec, GROUP_WIDTH));
            if (length > 0) value = STR_TrimEnd(BAT_StatCut(value, static_cast<size_t>(length)));
            // Without a LENGTH a record that has no group value is left out; with one it is
            // counted under "---".
            if (length == 0 && value.empty()) return 0;
            // Only running out of memory ends the walk; other results of SLIST_AddValue let it go
            // on.
            return SLIST_AddValue(&list.list, groupValue(value).c_str(), 0, 1) == SLIST_E_MEMORY
                       ? STAT_E_LIST
                       : 0;
        });
        if (rc != 0) return rc;
    }

    for (size_t p = 0; p < counts.size(); ++p) {
        // The column follows the position in COUNT, so a counter skipped below leaves its column
        // at zero and does not shift the later ones.
        int column = static_cast<int>(p) + (group.empty() ? 0 : 1);
        ApplDictCount *counter = GEN_ADCount(pool->counts, static_cast<uint16_t>(counts[p]));
        if (counter == nullptr || pool->dd_pool == nullptr) continue;
        ApplDictFile *target = fileOfNumber(pool, counter->stat_file);
        if (target == nullptr) continue;
        const int period = BAT_StatPeriodLength(counter->period);
        const bool bySub = counter->by_sublibrary == 'Y';
        const bool allSubs = std::strcmp(sublib, "*") == 0;
        std::string head = counter->key != nullptr ? counter->key : "";
        // Both forms are five characters wide, so the group offset worked out below holds for one
        // sublibrary as well as for all.
        if (bySub) head += allSubs ? std::string("?????") : BAT_StatSubPart(sublib);
        // Builds one end of the key range. With FROM and TO both 202403 and a daily counter, the
        // date parts become "202403" plus two blanks and "202403ZZ", so every day of March lies
        // between them.
        auto keyFrom = [&](const std::string &date, char fill) {
            std::string k = head + date.substr(0, std::min<size_t>(date.size(), period));
            k.resize(head.size() + static_cast<size_t>(period), fill);
            // The max keeps a key that is already longer than KEY_WIDTH from being cut.
            k.resize(std::max(k.size(), KEY_WIDTH), fill);
            return k;
        };
        std::string lower = keyFrom(first, ' '), query;
        if (bySub && allSubs)
            query = "KEY = " + STR_TrimEnd(lower) + "*";
        else
            query = "KEY = " + lower + " < " + keyFrom(last, 'Z');
        // A counter with tags has its group value right after the date. One without tags is
        // grouped by the two date characters that follow the length of FROM: with FROM=2024 and a
        // monthly counter these are the month, giving a line for each month. When FROM covers the
        // whole date part nothing follows it, and the counts gather under "---".
        const size_t groupAt =
            head.size() + static_cast<size_t>(counter->tags != nullptr
                                                  ? period
                                                  : std::min<int>(period, static_cast<int>(first.size())));
        // npos takes the rest of the key, which matches the uncut group values of column 0 when no
        // LENGTH is given.
        const size_t groupLength =
            counter->tags != nullptr ? (length > 0 ? static_cast<size_t>(length) : std::string::npos) : 2;
        // The search and the reads concern the counter's file. The report's own file must be
        // current again on every way out of this stretch, including the early return for lack of
        // memory.
        COMM.current_file = target;
        OwnedSet found;
        int found_rc = FND_Execute(query.c_str(), &found.set);
        // A search that fails adds nothing, and the report goes on with the next counter.
        if (found_rc == 0) {
            OwnedRecord rec;
            REC_Init(&rec.rec, REC_MaxRecLen(), REC_EXTERNAL);
            for (uint32_t i = 0; i < found.set.ids.count; ++i) {
                if (BAT_Yield() < 0) break;
                if (BAT_StatRead(target, static_cast<uint32_t>(found.set.ids.ids[i]), &rec.rec) != 0)
                    continue;
                std::string key = BAT_StatField(&rec.rec, "100", 255);
                // The length test comes first because substr throws when its start lies beyond the
                // end of the string.
                std::string value =
                    groupAt < key.size() ? STR_TrimEnd(key.substr(groupAt, groupLength)) : std::string();
                value = groupValue(value);
                if (!materialKeeps(material[0], value)) continue;
                long n = std::atol(BAT_StatField(&rec.rec, "101", 20).c_str());
                // Zero counts are not added, so a group with nothing to report does not get a line
                // from them.
                if (n != 0 && SLIST_AddValue(&list.list, value.c_str(), column,
                                             static_cast<int32_t>(n)) == SLIST_E_MEMORY) {
                    COMM.current_file = file;
                    return STAT_E_LIST;
                }
            }
        }
        COMM.current_file = file;
    }

    if (SLIST_Sort(&list.list) != 0) return STAT_E_LIST;
    KeySumEntry total;
    // The totals must be complete before the first line is written, since each line's percentages
    // are divided by them.
    SLIST_Sum(&list.list, &total);

    char path[BAT_PATH_MAX];
    rc = BAT_OutputFile(command, path, name);
    if (rc != 0) return rc;
    std::snprintf(reply->filename, sizeof reply->filename, "%s", path);
    OwnedRecord pageHead;
    if (REC_Init(&pageHead.rec, 4000, REC_EXTERNAL) != 0) return BAT_E_MEMORY;
    BAT_StatPut(&pageHead.rec, "010", name);
    BAT_StatPut(&pageHead.rec, "011", pool->name);
    BAT_StatPut(&pageHead.rec, "012", sublib);
    BAT_StatPut(&pageHead.rec, "013", file != nullptr ? file->name : "");
    BAT_StatPut(&pageHead.rec, "014", group);
    BAT_StatPut(&pageHead.rec, "015", first);
    BAT_StatPut(&pageHead.rec, "016", last);
    BAT_StatPut(&pageHead.rec, "017", BAT_StatHeader(command, ""));

    // From a successful open onwards errors are carried in rc instead of returned, so that
    // XPRT_Close is reached.
    rc = BAT_StatPrintOpen(path, format, mode, language);
    if (rc != 0) return rc;
    rc = XPRT_PageHead(format, &pageHead.rec);
    XPRT_TagOpen("REPLIST");
    char none[1] = "";
    // Writes one record: the label in 100, the counts from 101 and the percentages from 201. A
    // count of 5 in column 2 with a total of 20 gives 103 = 5 and 203 = 25.0.
    auto line = [&](const char *label, const int32_t *counters, bool sumLine, const char *form) {
        OwnedRecord rec;
        if (REC_Init(&rec.rec, 2000, REC_EXTERNAL) != 0) return BAT_E_MEMORY;
        if (label[0] != '\0') BAT_StatPut(&rec.rec, "100", label);
        for (int c = 0; c < SLIST_COLUMNS; ++c) {
            char tag[12], text[32];
            std::snprintf(tag, sizeof tag, "%03d", 101 + c);
            std::snprintf(text, sizeof text, "%5d", counters[c]);
            BAT_StatPut(&rec.rec, tag, text);
        }
        for (int c = 0; c < SLIST_COLUMNS; ++c) {
            // A column whose total is zero gets no percentage field, which also avoids a division
            // by zero.
            if (total.counters[c] == 0) continue;
            char tag[12], text[32];
            std::snprintf(tag, sizeof tag, "%03d", 201 + c);
            std::snprintf(text, sizeof text, "%5.1f",
                          sumLine ? 100.0 : 100.0 * counters[c] / total.counters[c]);
            BAT_StatPut(&rec.rec, tag, text);
        }
        return XPRT_VRecord(&rec.rec, form);
    };
    for (int i = 0; rc == 0 && i < list.list.count; ++i) {
        if (BAT_Yield() < 0) break;
        const KeySumEntry &e = list.list.entries[i];
        // The leading '&' keeps these groups apart in the list but is not printed, so "&---" and
        // "---" are two lines with the same label.
        rc = line(e.key[0] == '&' ? e.key + 1 : e.key, e.counters, false, format);
        // Set after the first line has been written, so it is in force from the second line on.
        if (i == 0) XPRT_Param(XPRT_OPT_NO_COLUMNS, none);
    }
    // SUM names the form of the sum line; without it no sum line is written.
    if (rc == 0 && sum[0] != '\0') {
        XPRT_TagOpen("REPSUM");
        rc = line("", total.counters, true, sum);
    }
    // The output is closed even after an error, and the earlier error is the one returned.
    int closed = XPRT_Close();
    return rc != 0 ? rc : closed;
}

int BAT_ArrivStat(BatchParmList *command, BatchReply *) {
    char poolName[2], key[31];
    BAT_ParmCopy(command, "POOL", poolName, nullptr, 1, 1);
    BAT_ParmCopy(command, "KEY", key, nullptr, 30, 1);
    BAT_MsgLog(BAT_Format("POOL=%s KEY=%s", poolName, key).c_str(), 0);
    if (poolName[0] != '\0' && BAT_SelectPool(poolName) != 0) return BAT_E_NO_POOL;
    ApplDictPool *pool = COMM.current_pool;
    if (pool == nullptr || pool->dd_pool == nullptr) return BAT_E_NO_POOL;
    if (std::strlen(key) < 3) return BAT_E_PARAM;
    // Only the first three characters count, so KEY=ABCD works on "ABC". The cut must come before
    // the check and the deletion, as both use the shortened key.
    key[3] = '\0';
    const char *itemName = GEN_ADName(pool->names, "ITEMS");
    ApplDictFile *items = itemName != nullptr ? GEN_ADFile(pool->files, itemName) : nullptr;
    // The key must belong to a counter of this pool that counts the action NEW on the ITEMS file.
    // Without this check a mistyped KEY would delete the records of some other counter.
    bool defined = false;
    for (ApplDictCount *c = pool->counts; c != nullptr && items != nullptr && !defined; c = c->next)
        defined = items->dd_file != nullptr && c->source_file == items->dd_file->number &&
                  c->action != nullptr && std::strcmp(c->action, "NEW") == 0 && c->key != nullptr &&
                  std::strcmp(c->key, key) == 0;
    if (!defined) return BAT_E_PARAM;
    ApplDictFile *counters = GEN_ADFile(pool->files, "CNT");
    if (counters == nullptr || counters->dd_file == nullptr) return BAT_E_NO_FILE;

    BatchPoolGuard guard;
    int rc = BAT_PoolOpenPerm('U', 'N', ARRIV_RIGHT);
    if (rc < 0) return rc;
    // Set only once the pool is open, so the return above leaves the guard with nothing to close.
    guard.open = true;

    long deleted = 0, counted = 0;
    COMM.current_file = counters;
    {
        OwnedSet old;
        // Finds every counter record whose key begins with the three characters, whatever follows
        // them.
        std::string query = std::string("KEY=") + key + "*";
        rc = FND_Execute(query.c_str(), &old.set);
        OwnedRecord rec;
        if (rc == 0) rc = REC_Init(&rec.rec, REC_MaxRecLen(), REC_INTERNAL);
        // The numbers were collected before the first deletion, so deleting does not disturb the
        // loop.
        for (uint32_t i = 0; rc == 0 && i < old.set.ids.count; ++i) {
            if ((rc = BAT_Yield()) < 0) break;
            int read = REC_Read(pool->dd_pool, counters->dd_file,
                                static_cast<uint32_t>(old.set.ids.ids[i]), &rec.rec, 0, REC_INTERNAL);
            if (read > 0) continue; // gone already
            rc = read < 0 ? read : REC_Delete(pool->dd_pool, counters->dd_file, &rec.rec);
            if (rc == 0) ++deleted;
        }
    }
    // Items are recounted only when the old records were all removed; otherwise new counts would
    // be added to those left over. A run that stops midway can be repeated, because it starts
    // again with the deletion.
    if (rc == 0) {
        COMM.current_file = items;
        rc = BAT_StatWalk(items, [&](Record *rec) {
            int expanded = REC_ExpandLink(pool, items, rec);
            if (expanded < 0) return expanded;
            DataBuffer events{};
            // With a positive result the events go to STA_Count; in the other case they are freed
            // here. counted rises by one for an item, however many events it gave.
            if (STA_Arrival("NEW", key, items, rec, &events) > 0) {
                STA_Count(&events);
                ++counted;
            } else {
                STA_Free(&events);
            }
            return 0;
        });
    }
    // Closed by hand before the messages so that its result can be returned; an error from the
    // work itself takes precedence, and both counts are reported even after a failure.
    int closed = guard.close();
    BAT_MsgText(std::to_string(deleted).c_str(), MSG_DELETED);
    BAT_MsgText(std::to_string(counted).c_str(), MSG_COUNTED);
    return rc != 0 ? rc : (closed < 0 ? closed : 0);
}
