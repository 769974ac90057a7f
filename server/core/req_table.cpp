// The dispatch table: one row per request code of the system with its set-up flags and the
// permission of the user table it needs.
//
// The libraries of request handlers register their handlers at start-up (REQ_Register); a row
// without a handler answers "unknown request code" (99) after its set-up.
//
// Every row that reads or changes patron data, users, files or records names its permission:
// the requesting application's default permission only ever adds to it. Reading titles,
// holdings, items, memos and catalogue sets asks the search right; patron rows the
// circulation right (the patron list also takes the acquisitions right: PATRON_LIST);
// acquisitions and serials rows their own rights; FILE_RIGHT rows (a new holdings record, a
// record lock) the right of the header's file (USR_FileRight). Open to any
// user who passed the user check (OPEN; the application's default still applies) are only
// the rows that touch nothing of that kind:
//   C0101  session start: server version, display styles, languages, month names
//   C0104  code and choice lists of the tables
//   C0111  login check: the user check itself
//   C0112  client program files offered for download (no user check)
//   C0150  the user's own password, after his old one
//   C0151, C0167, C0607  answers that carry no data
//   C0171, C0180  the client-service definitions, menus and print templates every client reads
//   C0173  a name for a new print file
//   C9010  batch command lines: every command asks its own rights
#include "server/codecs/gen/codecs_gen.h"
#include "server/core/req.h"
#include "server/dictionary/usr_rights.h"

namespace {

constexpr uint16_t OPEN = 0;
constexpr uint16_t SEARCH = USR_RIGHT_SEARCH;
constexpr uint16_t CATALOGUE = USR_RIGHT_CATALOGUE;
constexpr uint16_t ITEMS = USR_RIGHT_ITEMS;
constexpr uint16_t CIRCULATION = USR_RIGHT_CIRCULATION;
constexpr uint16_t ACQUISITIONS = USR_RIGHT_ACQUISITIONS;
constexpr uint16_t SERIALS = USR_RIGHT_SERIALS;
constexpr uint16_t WEB = USR_RIGHT_WEB;
constexpr uint16_t JOBS = USR_RIGHT_JOBS;
constexpr uint16_t FILE_RIGHT = REQ_RIGHT_FILE;
constexpr uint16_t PATRON_LIST = REQ_RIGHT_PATRON_LIST;

// The set-up a row asks for before its handler runs.
constexpr uint16_t ALL = REQ_POOL | REQ_USER | REQ_STORAGE; // pool, user check, storage
constexpr uint16_t CHECKED = REQ_POOL | REQ_USER;            // pool and user check, no storage
constexpr uint16_t USER = REQ_USER;                          // the user check alone
constexpr uint16_t BARE = 0;                                 // nothing: answers without a login

} // namespace

const ServiceEntry ServTab[] = {
    {"C0101", nullptr, ALL, OPEN, &CDC_DescC0101},
    {"C0102", nullptr, ALL, SEARCH, &CDC_DescC0102},
    {"C0103", nullptr, ALL, FILE_RIGHT, &CDC_DescC0103},
    {"C0104", nullptr, ALL, OPEN, &CDC_DescC0104},
    {"C0105", nullptr, ALL, SEARCH, &CDC_DescC0105},
    {"C0106", nullptr, ALL, CIRCULATION, &CDC_DescC0106},
    {"C0107", nullptr, ALL, PATRON_LIST, &CDC_DescC0107},
    {"C0108", nullptr, ALL, SERIALS, &CDC_DescC0108},
    {"C0110", nullptr, ALL, FILE_RIGHT, &CDC_DescC0110},
    {"C0111", nullptr, CHECKED, OPEN, &CDC_DescC0111},
    {"C0112", nullptr, BARE, OPEN, &CDC_DescC0112},
    {"C0113", nullptr, ALL, ACQUISITIONS, &CDC_DescC0113},
    {"C0114", nullptr, ALL, ACQUISITIONS, &CDC_DescC0114},
    {"C0115", nullptr, ALL, ACQUISITIONS, &CDC_DescC0115},
    {"C0116", nullptr, ALL, ACQUISITIONS, &CDC_DescC0116},
    {"C0118", nullptr, ALL, ACQUISITIONS, &CDC_DescC0118},
    {"C0119", nullptr, ALL, ACQUISITIONS, &CDC_DescC0119},
    {"C0120", nullptr, ALL, ACQUISITIONS, &CDC_DescC0120},
    {"C0121", nullptr, ALL, CIRCULATION, &CDC_DescC0121},
    {"C0122", nullptr, ALL, SEARCH, &CDC_DescC0122},
    {"C0124", nullptr, ALL, CIRCULATION, &CDC_DescC0124},
    {"C0125", nullptr, ALL, CIRCULATION, &CDC_DescC0125},
    {"C0126", nullptr, ALL, ACQUISITIONS, &CDC_DescC0126},
    {"C0127", nullptr, ALL, ACQUISITIONS, &CDC_DescC0127},
    {"C0128", nullptr, ALL, ACQUISITIONS, &CDC_DescC0128},
    {"C0129", nullptr, ALL, ACQUISITIONS, &CDC_DescC0129},
    {"C0130", nullptr, ALL, ACQUISITIONS, &CDC_DescC0130},
    {"C0131", nullptr, ALL, ACQUISITIONS, &CDC_DescC0131},
    {"C0132", nullptr, ALL, SERIALS, &CDC_DescC0132},
    {"C0133", nullptr, ALL, SEARCH, &CDC_DescC0133},
    {"C0134", nullptr, ALL, SEARCH, &CDC_DescC0134},
    {"C0135", nullptr, ALL, SERIALS, &CDC_DescC0135},
    {"C0136", nullptr, ALL, SEARCH, &CDC_DescC0136},
    {"C0137", nullptr, ALL, SEARCH, &CDC_DescC0137},
    {"C0138", nullptr, ALL, SEARCH, &CDC_DescC0138},
    {"C0139", nullptr, ALL, SEARCH, &CDC_DescC0139},
    {"C0140", nullptr, ALL, SEARCH, &CDC_DescC0140},
    {"C0141", nullptr, ALL, SEARCH, &CDC_DescC0141},
    {"C0142", nullptr, ALL, SEARCH, &CDC_DescC0142},
    {"C0143", nullptr, ALL, ACQUISITIONS, &CDC_DescC0143},
    {"C0145", nullptr, ALL, ACQUISITIONS, &CDC_DescC0145},
    {"C0146", nullptr, ALL, CIRCULATION, &CDC_DescC0146},
    {"C0147", nullptr, ALL, SEARCH, &CDC_DescC0147},
    {"C0148", nullptr, ALL, CIRCULATION, &CDC_DescC0148},
    {"C0149", nullptr, ALL, SEARCH, &CDC_DescC0149},
    {"C0150", nullptr, CHECKED, OPEN, &CDC_DescC0150},
    {"C0151", nullptr, ALL, OPEN, &CDC_DescC0151},
    {"C0152", nullptr, ALL, SEARCH, &CDC_DescC0152},
    {"C0153", nullptr, ALL, SERIALS, &CDC_DescC0153},
    {"C0154", nullptr, ALL, SEARCH, &CDC_DescC0154},
    {"C0159", nullptr, ALL, ACQUISITIONS, &CDC_DescC0159},
    {"C0161", nullptr, ALL, ACQUISITIONS, &CDC_DescC0161},
    {"C0162", nullptr, ALL, ACQUISITIONS, &CDC_DescC0162},
    {"C0163", nullptr, ALL, ACQUISITIONS, &CDC_DescC0163},
    {"C0167", nullptr, ALL, OPEN, &CDC_DescC0167},
    {"C0169", nullptr, ALL, SEARCH, &CDC_DescC0169},
    {"C0170", nullptr, ALL, SEARCH, &CDC_DescC0170},
    {"C0171", nullptr, ALL, OPEN, &CDC_DescC0171},
    {"C0173", nullptr, ALL, OPEN, &CDC_DescC0173},
    {"C0174", nullptr, ALL, SEARCH, &CDC_DescC0174},
    {"C0180", nullptr, ALL, OPEN, &CDC_DescC0180},
    {"C0182", nullptr, ALL, SEARCH, &CDC_DescC0182},
    {"C0201", nullptr, CHECKED, CATALOGUE, &CDC_DescC0201},
    {"C0202", nullptr, ALL, CATALOGUE, &CDC_DescC0202},
    {"C0203", nullptr, ALL, CATALOGUE, &CDC_DescC0203},
    {"C0204", nullptr, ALL, CATALOGUE, &CDC_DescC0204},
    {"C0205", nullptr, ALL, CATALOGUE, &CDC_DescC0205},
    {"C0207", nullptr, ALL, CATALOGUE, &CDC_DescC0207},
    {"C0208", nullptr, ALL, CATALOGUE, &CDC_DescC0208},
    {"C0209", nullptr, ALL, CATALOGUE, &CDC_DescC0209},
    {"C0210", nullptr, ALL, CATALOGUE, &CDC_DescC0210},
    {"C0211", nullptr, ALL, CATALOGUE, &CDC_DescC0211},
    {"C0213", nullptr, ALL, CATALOGUE, &CDC_DescC0213},
    {"C0301", nullptr, ALL, SERIALS, &CDC_DescC0301},
    {"C0302", nullptr, ALL, SERIALS, &CDC_DescC0302},
    {"C0303", nullptr, ALL, SERIALS, &CDC_DescC0303},
    {"C0305", nullptr, ALL, SERIALS, &CDC_DescC0305},
    {"C0306", nullptr, ALL, SERIALS, &CDC_DescC0306},
    {"C0307", nullptr, ALL, SERIALS, &CDC_DescC0307},
    {"C0308", nullptr, ALL, SERIALS, &CDC_DescC0308},
    {"C0309", nullptr, ALL, SERIALS, &CDC_DescC0309},
    {"C0310", nullptr, ALL, SERIALS, &CDC_DescC0310},
    {"C0311", nullptr, ALL, SERIALS, &CDC_DescC0311},
    {"C0312", nullptr, ALL, SERIALS, &CDC_DescC0312},
    {"C0313", nullptr, ALL, SERIALS, &CDC_DescC0313},
    {"C0315", nullptr, ALL, SERIALS, &CDC_DescC0315},
    {"C0316", nullptr, ALL, SERIALS, &CDC_DescC0316},
    {"C0317", nullptr, ALL, SERIALS, &CDC_DescC0317},
    {"C0318", nullptr, ALL, SERIALS, &CDC_DescC0318},
    {"C0319", nullptr, ALL, SERIALS, &CDC_DescC0319},
    {"C0320", nullptr, ALL, SERIALS, &CDC_DescC0320},
    {"C0322", nullptr, ALL, SERIALS, &CDC_DescC0322},
    {"C0324", nullptr, ALL, SERIALS, &CDC_DescC0324},
    {"C0325", nullptr, ALL, SERIALS, &CDC_DescC0325},
    {"C0327", nullptr, ALL, SERIALS, &CDC_DescC0327},
    {"C0329", nullptr, ALL, SERIALS, &CDC_DescC0329},
    {"C0330", nullptr, ALL, SERIALS, &CDC_DescC0330},
    {"C0331", nullptr, ALL, SERIALS, &CDC_DescC0331},
    {"C0333", nullptr, ALL, SERIALS, &CDC_DescC0333},
    {"C0335", nullptr, ALL, SERIALS, &CDC_DescC0335},
    {"C0336", nullptr, ALL, SERIALS, &CDC_DescC0336},
    {"C0337", nullptr, ALL, SERIALS, &CDC_DescC0337},
    {"C0338", nullptr, ALL, SERIALS, &CDC_DescC0338},
    {"C0339", nullptr, ALL, SERIALS, &CDC_DescC0339},
    {"C0340", nullptr, ALL, SERIALS, &CDC_DescC0340},
    {"C0341", nullptr, ALL, SERIALS, &CDC_DescC0341},
    {"C0342", nullptr, ALL, SERIALS, &CDC_DescC0342},
    {"C0343", nullptr, ALL, SERIALS, &CDC_DescC0343},
    {"C0345", nullptr, ALL, SERIALS, &CDC_DescC0345},
    {"C0401", nullptr, ALL, CIRCULATION, &CDC_DescC0401},
    {"C0402", nullptr, ALL, CIRCULATION, &CDC_DescC0402},
    {"C0404", nullptr, ALL, CIRCULATION, &CDC_DescC0404},
    {"C0405", nullptr, ALL, CIRCULATION, &CDC_DescC0405},
    {"C0406", nullptr, ALL, CIRCULATION, &CDC_DescC0406},
    {"C0407", nullptr, ALL, CIRCULATION, &CDC_DescC0407},
    {"C0408", nullptr, ALL, CIRCULATION, &CDC_DescC0408},
    {"C0411", nullptr, ALL, CIRCULATION, &CDC_DescC0411},
    {"C0412", nullptr, ALL, CIRCULATION, &CDC_DescC0412},
    {"C0413", nullptr, ALL, CIRCULATION, &CDC_DescC0413},
    {"C0414", nullptr, ALL, CIRCULATION, &CDC_DescC0414},
    {"C0415", nullptr, ALL, CIRCULATION, &CDC_DescC0415},
    {"C0419", nullptr, ALL, CIRCULATION, &CDC_DescC0419},
    {"C0421", nullptr, ALL, CIRCULATION, &CDC_DescC0421},
    {"C0423", nullptr, ALL, CIRCULATION, &CDC_DescC0423},
    {"C0424", nullptr, ALL, CIRCULATION, &CDC_DescC0424},
    {"C0425", nullptr, ALL, CIRCULATION, &CDC_DescC0425},
    {"C0427", nullptr, ALL, CIRCULATION, &CDC_DescC0427},
    {"C0428", nullptr, ALL, CIRCULATION, &CDC_DescC0428},
    {"C0429", nullptr, ALL, CIRCULATION, &CDC_DescC0429},
    {"C0430", nullptr, ALL, CIRCULATION, &CDC_DescC0430},
    {"C0434", nullptr, ALL, CIRCULATION, &CDC_DescC0434},
    {"C0436", nullptr, ALL, CIRCULATION, &CDC_DescC0436},
    {"C0438", nullptr, ALL, CIRCULATION, &CDC_DescC0438},
    {"C0439", nullptr, ALL, CIRCULATION, &CDC_DescC0439},
    {"C0440", nullptr, ALL, CIRCULATION, &CDC_DescC0440},
    {"C0441", nullptr, ALL, CIRCULATION, &CDC_DescC0441},
    {"C0442", nullptr, ALL, CIRCULATION, &CDC_DescC0442},
    {"C0443", nullptr, ALL, CIRCULATION, &CDC_DescC0443},
    {"C0444", nullptr, ALL, CIRCULATION, &CDC_DescC0444},
    {"C0445", nullptr, ALL, CIRCULATION, &CDC_DescC0445},
    {"C0448", nullptr, ALL, CIRCULATION, &CDC_DescC0448},
    {"C0449", nullptr, ALL, CIRCULATION, &CDC_DescC0449},
    {"C0450", nullptr, ALL, CIRCULATION, &CDC_DescC0450},
    {"C0452", nullptr, ALL, CIRCULATION, &CDC_DescC0452},
    {"C0453", nullptr, ALL, CIRCULATION, &CDC_DescC0453},
    {"C0454", nullptr, ALL, CIRCULATION, &CDC_DescC0454},
    {"C0460", nullptr, ALL, CIRCULATION, &CDC_DescC0460},
    {"C0461", nullptr, ALL, CIRCULATION, &CDC_DescC0461},
    {"C0462", nullptr, ALL, CIRCULATION, &CDC_DescC0462},
    {"C0463", nullptr, ALL, CIRCULATION, &CDC_DescC0463},
    {"C0464", nullptr, ALL, CIRCULATION, &CDC_DescC0464},
    {"C0465", nullptr, ALL, CIRCULATION, &CDC_DescC0465},
    {"C0468", nullptr, ALL, CIRCULATION, &CDC_DescC0468},
    {"C0469", nullptr, ALL, CIRCULATION, &CDC_DescC0469},
    {"C0470", nullptr, ALL, CIRCULATION, &CDC_DescC0470},
    {"C0501", nullptr, ALL, ACQUISITIONS, &CDC_DescC0501},
    {"C0502", nullptr, ALL, ACQUISITIONS, &CDC_DescC0502},
    {"C0503", nullptr, ALL, ACQUISITIONS, &CDC_DescC0503},
    {"C0504", nullptr, ALL, ACQUISITIONS, &CDC_DescC0504},
    {"C0505", nullptr, ALL, ACQUISITIONS, &CDC_DescC0505},
    {"C0506", nullptr, ALL, ACQUISITIONS, &CDC_DescC0506},
    {"C0507", nullptr, ALL, ACQUISITIONS, &CDC_DescC0507},
    {"C0508", nullptr, ALL, ACQUISITIONS, &CDC_DescC0508},
    {"C0509", nullptr, ALL, ACQUISITIONS, &CDC_DescC0509},
    {"C0510", nullptr, ALL, ACQUISITIONS, &CDC_DescC0510},
    {"C0511", nullptr, ALL, ACQUISITIONS, &CDC_DescC0511},
    {"C0512", nullptr, ALL, ACQUISITIONS, &CDC_DescC0512},
    {"C0513", nullptr, ALL, ACQUISITIONS, &CDC_DescC0513},
    {"C0514", nullptr, ALL, ACQUISITIONS, &CDC_DescC0514},
    {"C0515", nullptr, ALL, ACQUISITIONS, &CDC_DescC0515},
    {"C0516", nullptr, ALL, ACQUISITIONS, &CDC_DescC0516},
    {"C0517", nullptr, ALL, ACQUISITIONS, &CDC_DescC0517},
    {"C0518", nullptr, ALL, ACQUISITIONS, &CDC_DescC0518},
    {"C0520", nullptr, ALL, ACQUISITIONS, &CDC_DescC0520},
    {"C0523", nullptr, ALL, ACQUISITIONS, &CDC_DescC0523},
    {"C0524", nullptr, ALL, ACQUISITIONS, &CDC_DescC0524},
    {"C0525", nullptr, ALL, ACQUISITIONS, &CDC_DescC0525},
    {"C0526", nullptr, ALL, ACQUISITIONS, &CDC_DescC0526},
    {"C0527", nullptr, ALL, ACQUISITIONS, &CDC_DescC0527},
    {"C0528", nullptr, ALL, ACQUISITIONS, &CDC_DescC0528},
    {"C0529", nullptr, ALL, ACQUISITIONS, &CDC_DescC0529},
    {"C0533", nullptr, ALL, ACQUISITIONS, &CDC_DescC0533},
    {"C0535", nullptr, ALL, ACQUISITIONS, &CDC_DescC0535},
    {"C0536", nullptr, ALL, ACQUISITIONS, &CDC_DescC0536},
    {"C0537", nullptr, ALL, ACQUISITIONS, &CDC_DescC0537},
    {"C0607", nullptr, ALL, OPEN, &CDC_DescC0607},
    {"C0703", nullptr, ALL, CIRCULATION, &CDC_DescC0703},
    {"C0704", nullptr, ALL, CIRCULATION, &CDC_DescC0704},
    {"C0705", nullptr, ALL, CIRCULATION, &CDC_DescC0705},
    {"C0706", nullptr, ALL, CIRCULATION, &CDC_DescC0706},
    {"C0708", nullptr, ALL, CIRCULATION, &CDC_DescC0708},
    {"C0709", nullptr, ALL, CIRCULATION, &CDC_DescC0709},
    {"C0710", nullptr, ALL, CIRCULATION, &CDC_DescC0710},
    {"C0711", nullptr, ALL, CIRCULATION, &CDC_DescC0711},
    {"C0901", nullptr, ALL, ITEMS, &CDC_DescC0901},
    {"C0902", nullptr, ALL, ITEMS, &CDC_DescC0902},
    {"C0903", nullptr, ALL, ITEMS, &CDC_DescC0903},
    {"C0905", nullptr, ALL, ITEMS, &CDC_DescC0905},
    {"C0910", nullptr, ALL, ITEMS, &CDC_DescC0910},
    {"C0911", nullptr, ALL, ITEMS, &CDC_DescC0911},
    {"C0912", nullptr, ALL, ITEMS, &CDC_DescC0912},
    {"C0913", nullptr, ALL, ITEMS, &CDC_DescC0913},
    {"C1001", nullptr, ALL, SEARCH, &CDC_DescC1001},
    {"C1002", nullptr, ALL, SEARCH, &CDC_DescC1002},
    {"C1004", nullptr, ALL, SEARCH, &CDC_DescC1004},
    {"C1005", nullptr, ALL, SEARCH, &CDC_DescC1005},
    {"C1009", nullptr, ALL, SEARCH, &CDC_DescC1009},
    {"C1010", nullptr, ALL, SEARCH, &CDC_DescC1010},
    {"C1011", nullptr, ALL, SEARCH, &CDC_DescC1011},
    {"C1012", nullptr, ALL, SEARCH, &CDC_DescC1012},
    {"C1013", nullptr, ALL, SEARCH, &CDC_DescC1013},
    {"C1016", nullptr, ALL, SEARCH, &CDC_DescC1016},
    {"C1018", nullptr, ALL, SEARCH, &CDC_DescC1018},
    {"C1019", nullptr, ALL, SEARCH, &CDC_DescC1019},
    {"C1020", nullptr, ALL, SEARCH, &CDC_DescC1020},
    {"C1021", nullptr, ALL, SEARCH, &CDC_DescC1021},
    {"C1022", nullptr, ALL, SEARCH, &CDC_DescC1022},
    {"C1030", nullptr, ALL, SEARCH, &CDC_DescC1030},
    {"C1201", nullptr, ALL, JOBS, &CDC_DescC1201},
    {"C1202", nullptr, ALL, JOBS, &CDC_DescC1202},
    {"C1204", nullptr, ALL, JOBS, &CDC_DescC1204},
    {"C1205", nullptr, ALL, JOBS, &CDC_DescC1205},
    {"C1301", nullptr, ALL, CIRCULATION, &CDC_DescC1301},
    {"C1302", nullptr, ALL, CIRCULATION, &CDC_DescC1302},
    {"C1303", nullptr, ALL, CIRCULATION, &CDC_DescC1303},
    {"C1304", nullptr, ALL, CIRCULATION, &CDC_DescC1304},
    {"C1305", nullptr, ALL, CIRCULATION, &CDC_DescC1305},
    {"C1501", nullptr, ALL, SEARCH, &CDC_DescC1501},
    {"C1502", nullptr, ALL, SEARCH, &CDC_DescC1502},
    {"C1503", nullptr, ALL, CATALOGUE, &CDC_DescC1503},
    {"C1504", nullptr, ALL, SEARCH, &CDC_DescC1504},
    {"C1505", nullptr, ALL, CATALOGUE, &CDC_DescC1505},
    {"C1506", nullptr, ALL, SEARCH, &CDC_DescC1506},
    {"C1507", nullptr, ALL, SEARCH, &CDC_DescC1507},
    {"C3001", nullptr, USER, CATALOGUE, &CDC_DescC3001},
    {"C3002", nullptr, USER, SEARCH, &CDC_DescC3002},
    {"C3004", nullptr, USER, SEARCH, &CDC_DescC3004},
    {"C3006", nullptr, USER, SEARCH, &CDC_DescC3006},
    {"C3008", nullptr, ALL, SEARCH, &CDC_DescC3008},
    {"C3009", nullptr, USER, SEARCH, &CDC_DescC3009},
    {"C9001", nullptr, ALL, WEB, &CDC_DescC9001},
    {"C9002", nullptr, ALL, WEB, &CDC_DescC9002},
    {"C9003", nullptr, ALL, WEB, &CDC_DescC9003},
    {"C9004", nullptr, ALL, WEB, &CDC_DescC9004},
    {"C9005", nullptr, ALL, WEB, &CDC_DescC9005},
    {"C9006", nullptr, ALL, WEB, &CDC_DescC9006},
    {"C9007", nullptr, ALL, WEB, &CDC_DescC9007},
    {"C9008", nullptr, ALL, WEB, &CDC_DescC9008},
    {"C9009", nullptr, ALL, WEB, &CDC_DescC9009},
    {"C9010", nullptr, CHECKED, OPEN, &CDC_DescC9010},
    {"C9011", nullptr, ALL, CATALOGUE, &CDC_DescC9011},
    {"C9012", nullptr, ALL, WEB, &CDC_DescC9012},
    {"C9013", nullptr, ALL, WEB, &CDC_DescC9013},
    {"C9014", nullptr, ALL, WEB, &CDC_DescC9014},
    {"C9015", nullptr, ALL, CIRCULATION, &CDC_DescC9015},
    {"C9016", nullptr, ALL, WEB, &CDC_DescC9016},
    {"C9017", nullptr, ALL, CATALOGUE, &CDC_DescC9017},
    {"C9018", nullptr, ALL, WEB, &CDC_DescC9018},
    {"C9099", nullptr, ALL, WEB, &CDC_DescC9099},
    {"", nullptr, 0, 0, nullptr},
};

const int REQ_TABLE_ROWS = static_cast<int>(sizeof ServTab / sizeof ServTab[0]) - 1;

// A web session (application "WWW") reaches the web codes, the public catalogue's searches,
// lists and print files, the patron verification and the handlers that answer for the
// session's verified patron alone.
const WebEntry REQ_WebTab[] = {
    {"C1005", "SET-WWW"},  // the short list's lines of a set of this connection
    {"C1009", nullptr},    // the set of records linked to a record
    {"C1011", nullptr},    // find, filter, facet, a set's description, the spelling help
    {"C1013", nullptr},    // a print file of records
    {"C1020", nullptr},    // an index's browse list
    {"C1021", nullptr},    // a set of this connection sorted
    {"C0140", nullptr},    // the records a document search finds
    {"C0407", "LIST"},     // loans of the session's patron
    {"C0407", "LINE"},
    {"C0705", nullptr},    // cash of the session's patron
    {"C0106", "VERIFY"},   // patron verification: makes the session the patron's
    {"C0107", nullptr},    // patron list: the session's patron only
    {"C0121", "GET"},      // the patron record and his password: the session's patron only
    {"C0121", "CHGPASS"},
    {"C0124", nullptr},    // address list: the session's patron only
    {"C0125", "GET"},      // one address read ...
    {"C0125", "WEB"},      // ... as the web catalogue asks, or corrected
    {"C0125", "CORRECT"},
    {"C0405", nullptr},    // holds of the session's patron
    {"C0419", "GETWWW"},   // a hold checked and placed for the session's patron
    {"C0419", "PUTWWW"},
    {"C0421", "WEBDELETE"}, // his own hold cancelled
    {"C0438", nullptr},    // patron summary: the session's patron only
    {"C0445", "WEB"},      // his loans renewed ("WEB", "WEBALL")
    {"C90", nullptr},      // every web code
    {"", nullptr},
};
