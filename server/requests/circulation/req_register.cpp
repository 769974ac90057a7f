// Registration of the circulation handlers at start-up.
#include "server/core/req.h"
#include "server/requests/circulation/req_circ.h"

void CIRC_Install() {
    struct Row {
        const char *code;
        ServiceHandler handler;
    };
    static const Row rows[] = {
        {"C0401", IFC_C0401},
        {"C0404", IFC_C0404},
        {"C0419", IFC_C0419},
        {"C0421", IFC_C0421},
        {"C0425", IFC_C0425},
        {"C0427", IFC_C0427},
        {"C0438", IFC_C0438},
        {"C0439", IFC_C0439},
        {"C0463", IFC_C0463},
        {"C0464", IFC_C0464},
        {"C0468", IFC_C0468},
        // loans and returns at the desk
        {"C0441", IFC_C0441},
        {"C0442", IFC_C0442},
        {"C0411", IFC_C0411},
        {"C0440", IFC_C0440},
        {"C0445", IFC_C0445},
        {"C0469", IFC_C0469},
        // loan records and loan lists
        {"C0407", IFC_C0407},
        {"C0413", IFC_C0413},
        {"C0423", IFC_C0423},
        {"C0428", IFC_C0428},
        // offline upload and the fast desk
        {"C0434", IFC_C0434},
        {"C0453", IFC_C0453},
        // cash transactions, payments, lists and reports
        {"C0703", IFC_C0703},
        {"C0704", IFC_C0704},
        {"C0705", IFC_C0705},
        {"C0706", IFC_C0706},
        {"C0708", IFC_C0708},
        {"C0709", IFC_C0709},
        {"C0710", IFC_C0710},
        {"C0711", IFC_C0711},
        // filling holds with their letters, hold and item lists, patron summary, routing lists
        {"C0429", IFC_C0429},
        {"C0430", IFC_C0430},
        {"C0405", IFC_C0405},
        {"C0406", IFC_C0406},
        {"C0414", IFC_C0414},
        {"C0412", IFC_C0412},
        {"C0415", IFC_C0415},
        {"C0436", IFC_C0436},
        {"C0454", IFC_C0454},
        {"C0470", IFC_C0470},
        {"C0448", IFC_C0448},
        {"C0460", IFC_C0460},
        {"C0465", IFC_C0465},
        // item requests at the desk, receipts, item tickets and lost-item bills
        {"C0461", IFC_C0461},
        {"C0462", IFC_C0462},
        {"C0408", IFC_C0408},
        {"C0424", IFC_C0424},
        {"C0402", IFC_C0402},
        {"C0452", IFC_C0452},
        {"C0607", IFC_C0607},
        {"C0443", IFC_C0443},
        {"C0444", IFC_C0444},
        {"C0449", IFC_C0449},
        {"C0450", IFC_C0450},
        // the self-check requests
        {"C1301", IFC_C1301},
        {"C1302", IFC_C1302},
        {"C1303", IFC_C1303},
        {"C1304", IFC_C1304},
        {"C1305", IFC_C1305},
    };
    for (const Row &r : rows)
        REQ_Register(r.code, r.handler);
}
