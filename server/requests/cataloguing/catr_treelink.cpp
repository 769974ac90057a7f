// C1503, linking the records of two tree nodes: the first node's record (or each record its
// link node leads to) gets the second node's record number in a link field. Refusals come
// back as tree messages (a two-digit count and four-digit numbers; texts each a three-digit
// length and the text) with the result 20.
//
// The link field: the first data-dictionary link of the first record's file into the second
// record's file (dictionary order) that the second file's application dictionary follows back
// (a link of kind "B" over it); its link tag takes the number as nine digits, replacing the
// value the record holds there or adding the field, and its reference source is deleted.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/codecs/gen/tree.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/dictionary/msg.h"
#include "server/foundation/lst.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/requests/cataloguing/catr.h"
#include "server/services/utl.h"

namespace {

constexpr int kRefused = 20;         // message 20 of group "C15": the records were not linked
constexpr int kOtherLibrary = 100;   // the nodes lie in different libraries
constexpr int kNoLink = 101;         // no link leads from the one file to the other
constexpr int kWrongNode = 102;      // the second node is no record of its library's file
constexpr size_t kTextsMax = 2000;
constexpr int kCodesMax = 40;        // numbers that the 162-character field holds

// The tree messages of one request.
class Messages {
public:
    explicit Messages(C1503Message &m) : m_(m) {
        std::snprintf(m_.check_codes, sizeof m_.check_codes, "00");
        m_.check_texts[0] = '\0';
    }
    // Adds message number of group "C15", each "%s" filled by the next argument.
    int add(int number, const std::string &first = "", const std::string &second = "") {
        std::string text = MSG_Text("C15", number);
        for (const std::string *arg : {&first, &second}) {
            size_t at = text.find("%s");
            if (at == std::string::npos) break;
            text.replace(at, 2, *arg);
        }
        if (text.size() > 999) text.resize(999);
        char head[4];
        std::snprintf(head, sizeof head, "%03d", static_cast<int>(text.size()));
        size_t held = std::strlen(m_.check_texts);
        if (held + 3 + text.size() <= kTextsMax)
            std::snprintf(m_.check_texts + held, sizeof m_.check_texts - held, "%s%s", head,
                          text.c_str());
        if (count_ < kCodesMax) {
            ++count_;
            char two[3];
            std::snprintf(two, sizeof two, "%02d", count_);
            std::memcpy(m_.check_codes, two, 2);
            std::snprintf(m_.check_codes + 2 + 4 * (count_ - 1), 5, "%04d", number);
        }
        return kRefused;
    }

private:
    C1503Message &m_;
    int count_ = 0;
};

std::string code3(const char *text) {
    std::string s = text != nullptr ? text : "";
    if (s.size() > 3) s.resize(3);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

std::string linkText(const std::string &name) {
    const char *t = GTX_Text("Links", name.c_str());
    return t != nullptr && t[0] != '\0' ? t : name;
}

ApplDictFile *fileOf(const char *library) {
    ApplDictPool *pool = COMM.current_pool;
    if (pool == nullptr || library == nullptr || std::strlen(library) < 3) return nullptr;
    return GEN_ADFile(pool->files, library + 2);
}

std::string reference(const FieldDesignation &d) {
    if (d.tag_entry == nullptr) return "";
    std::string ref = d.tag_entry->tag;
    if (d.subfield_entry != nullptr) ref += std::string("$") + d.subfield_entry->tag;
    return ref;
}

// The link tag of the first data-dictionary link of from into to that to follows back.
const DataDictLinkTag *linkField(ApplDictFile *from, ApplDictFile *to) {
    if (from->dd_file == nullptr || to->dd_file == nullptr) return nullptr;
    for (DataDictLink *l = from->dd_file->links; l != nullptr; l = l->next) {
        if (l->target_file != to->dd_file || l->link_tags == nullptr) continue;
        for (ApplDictLink *back = to->links; back != nullptr; back = back->next)
            if (back->direct == 'B' && back->dd_link == l) return l->link_tags;
    }
    return nullptr;
}

// Step 5: record id of file from gets number in the link field into file to.
int linkRecord(ApplDictFile *from, long id, ApplDictFile *to, long number, Messages &msgs,
               const std::string &noLinkFirst, const std::string &noLinkSecond) {
    const DataDictLinkTag *field = linkField(from, to);
    std::string ref = field != nullptr ? reference(field->link_tag) : "";
    if (ref.empty()) return msgs.add(kNoLink, noLinkFirst, noLinkSecond);
    ApplDictFile *saved = COMM.current_file;
    COMM.current_file = from;
    Record rec{};
    int rc = UTL_ReadRecord(static_cast<uint32_t>(id), &rec);
    if (rc == 0) {
        char value[16];
        std::snprintf(value, sizeof value, "%09ld", number);
        rc = RCS_Put(&rec, ref.c_str(), value);
        std::string source = reference(field->source);
        if (rc >= 0 && !source.empty() && source != ref) RCS_Delete(&rec, source.c_str());
        if (rc >= 0) rc = UTL_UpdateRecord(&rec);
        REC_Free(&rec);
    }
    COMM.current_file = saved;
    return rc < 0 ? rc : 0;
}

} // namespace

int REQ_C1503(C1503Message &m, char *) {
    Messages msgs(m);
    if (std::strncmp(m.src_library, m.dst_library, 4) != 0) return msgs.add(kOtherLibrary);
    std::string type1 = code3(m.src_type), type2 = code3(m.dst_type);
    std::string file2code = std::strlen(m.dst_library) > 2 ? code3(m.dst_library + 2) : "";
    if (type2 != file2code) return msgs.add(kWrongNode, linkText(type1), linkText(type2));
    ApplDictFile *file1 = fileOf(m.src_library), *file2 = fileOf(m.dst_library);
    std::string file1code = std::strlen(m.src_library) > 2 ? code3(m.src_library + 2) : "";
    if (file1 == nullptr || file2 == nullptr) return msgs.add(kNoLink, file1code, file2code);

    if (type1 == file1code)
        return linkRecord(file1, m.src_doc_number, file2, m.dst_doc_number, msgs,
                          linkText(type2), linkText(type1));

    // A link node: its link of file 1 (named by the node's type) and the file it leads into.
    ApplDictLink *link = nullptr;
    for (ApplDictLink *l = file1->links; l != nullptr && link == nullptr; l = l->next)
        if (l->name != nullptr && code3(l->name) == type1) link = l;
    char target[8] = "";
    ApplDictFile *linked = nullptr;
    IdList ids{};
    if (link != nullptr) {
        ApplDictFile *saved = COMM.current_file;
        COMM.current_file = file1;
        int rc = UTL_GetLinkList(static_cast<uint32_t>(m.src_doc_number), link->name, target, &ids);
        COMM.current_file = saved;
        if (rc < 0) {
            LST_Free(&ids);
            return rc;
        }
        linked = target[0] != '\0' ? GEN_ADFile(COMM.current_pool->files, target) : nullptr;
    }
    if (linked == nullptr) {
        LST_Free(&ids);
        return msgs.add(kNoLink, linkText(type2), linkText(type1));
    }
    std::vector<int32_t> records;
    for (uint32_t i = 0; ids.ids != nullptr && i < ids.count; ++i)
        records.push_back(ids.ids[i]);
    LST_Free(&ids);
    for (int32_t id : records) {
        int rc = linkRecord(linked, id, file2, m.dst_doc_number, msgs, linkText(type2),
                            linkText(type1));
        if (rc != 0) return rc;
    }
    return 0;
}
