// Replies of arbitrary bytes to the shared request classes (the library connection, holdings,
// shelf list, brief cataloguing form, budgets, labels, bind list and item data, the item lines,
// item fields, holdings links, item and subscription records, information texts and
// printouts, the acquisitions requests, trigger and item lists, triggers, an item's
// circulation information, invoice lines, the barcode look-up and the RFID requests), and arbitrary key texts to the key parsers: the first byte picks the class or parser, the rest is the reply record or the key.
// Each class unpacks the reply over its whole wire buffer; every text it takes stays within
// its field, and a parser never reads past the key.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "client/shared/acquisition_requests.h"
#include "client/shared/budget_requests.h"
#include "client/shared/item_print_requests.h"
#include "client/shared/item_requests.h"
#include "client/shared/item_view_requests.h"
#include "client/shared/key_parsers.h"
#include "client/shared/library_requests.h"
#include "client/shared/record_requests.h"
#include "client/shared/rfid_reader.h"

namespace {

// Borrowed view of the current input after its first byte. The bytes belong to the fuzzer and are
// valid only during one call of the entry point, which sets both variables before any request is
// sent.
const uint8_t *replyData = nullptr;
size_t replySize = 0;

// Answers a request with the stored bytes and ignores the request text. Nothing is consumed, so a
// case that sends several requests gives each of them the same reply from its first byte.
int replay(const std::string &, char *buffer, int32_t &length, int32_t size, bool) {
    // The reply is cut to the caller's buffer: 500 stored bytes against a size of 200 give a
    // length of 200, while 50 stored bytes give 50. No terminator is added, so the classes have to
    // rely on the length.
    length = static_cast<int32_t>(replySize < static_cast<size_t>(size) ? replySize : size);
    std::memcpy(buffer, replyData, static_cast<size_t>(length));
    return 1;
}

// Takes the array by reference so that N is the field's real size; a plain pointer does not
// compile here. Use it for fixed fields and test other texts by hand.
template <size_t N> void bounded(const char (&text)[N]) {
    // strnlen looks at no more than N bytes and returns N when it finds no zero. A char[6] holding
    // 5 characters passes; six bytes without a zero trap.
    if (strnlen(text, N) >= N) __builtin_trap();
}

// Every taken line lies inside the list it was split from.
void inside(const char *row, const DataBuffer &list) {
    // A null row passes, as a slot may be left unset. For others the terminator may stand at the
    // list's end at the latest: with a list of 100 bytes, a row at 90 may have 10 characters, and
    // 11 trap.
    if (row != nullptr && (row < list.data || row + std::strlen(row) > list.data + list.length))
        __builtin_trap();
}

} // namespace

// The RequestResult is handed to the requests but not examined in any case, so the limits below
// must hold after a refused reply as well as after an accepted one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The first byte is needed for the choice of case. An input of one byte goes on, with an empty
    // reply and an empty key.
    if (size < 1) return 0;
    // Must be in place before the switch, since the request classes get their replies through it.
    // It is set again for each input because the end of this function takes it away.
    SetRequestServerCall(replay);
    replyData = data + 1;
    replySize = size - 1;
    RequestResult out;
    PrintSelection selection;
    // The copy supplies the closing zero that the raw input need not have. The parsers receive
    // c_str(), so a zero byte inside the input ends the key early for them.
    std::string key(reinterpret_cast<const char *>(data + 1), size - 1);
    // Bytes 0, 26 and 52 all choose case 0. The remainder 7 has no case of its own and goes to
    // default, so a new class can take that number only if the parsers there move.
    switch (data[0] % 26) {
    case 0: {
        RequestC0136 &labels = *RequestC0136::Instance();
        labels.Clear();
        labels.AddBarcode("30001000000001");
        labels.Print(out, "L-ITM", selection);
        if (labels.print_file_name.size() > 100) __builtin_trap();
        // One barcode was added, but the count is read after Print, so a count disturbed by the
        // reply would show here.
        if (labels.Count() < 0 || labels.Count() > 100) __builtin_trap();
        break;
    }
    case 1: {
        RequestC0108 &bind = *RequestC0108::Instance();
        bind.Print(out, "L-BIB", 1, "ZB", 0, selection);
        if (bind.print_file_name.size() > 100) __builtin_trap();
        break;
    }
    case 2: {
        RequestC0182 &item = *RequestC0182::Instance();
        item.Get(out, "L-BIB", 1, 1);
        bounded(item.Item().title);
        bounded(item.Item().patron_key);
        break;
    }
    case 3: {
        CashKey k;
        ParseCashKey(&k, key.c_str());
        bounded(k.cash_code);
        CurrencyKey c;
        ParseCurrencyKey(&c, key.c_str());
        bounded(c.currency_name);
        break;
    }
    case 4: {
        OrderListKey o;
        ParseOrderListKey(&o, key.c_str());
        bounded(o.vendor_code);
        GroupKey g;
        ParseGroupKey(&g, key.c_str());
        bounded(g.vendor_code);
        // A claim line's key: the numbers no wider than their columns.
        SerialClaimKey claim;
        ParseSerialClaimKey(&claim, key.c_str());
        // Six digits for the item and five for the claim: 999999 passes and 1000000 traps.
        if (claim.item_sequence > 999999 || claim.claim_sequence > 99999) __builtin_trap();
        break;
    }
    case 5: {
        // Both arrays start uninitialised, so the parser has to terminate them for every key, even
        // an empty one. Only text has its size passed; the six bytes of code, five characters and
        // the zero, are a rule the parser must know itself.
        char code[6], text[64];
        ParseTemplateEntry(code, text, sizeof text, key.c_str());
        bounded(code);
        bounded(text);
        // Room for 200 characters and the zero. The call passes no size, so this length has to
        // change together with the parser's limit.
        char whole[201];
        ParseTemplateText(whole, key.c_str());
        bounded(whole);
        break;
    }
    case 6: {
        EdiErrorKey e;
        ParseEdiErrorKey(&e, key.c_str());
        bounded(e.text_2);
        VendorKey v;
        ParseVendorKey(&v, key.c_str());
        bounded(v.vendor_name);
        PatternSubKey p;
        ParsePatternSubKey(&p, key.c_str());
        bounded(p.tag_2);
        break;
    }
    case 8: {
        RequestC0101 &start = *RequestC0101::Instance();
        start.Send(out, "L-BIB", "BIB");
        if (start.FindCodeCount() < 0 || start.FindCodeCount() > RequestC0101::kCodes) __builtin_trap();
        if (start.ScanCodeCount() < 0 || start.ScanCodeCount() > RequestC0101::kCodes) __builtin_trap();
        // Goes through all the relation slots, whatever the reply said, so slots it did not fill
        // are held to the 5 characters too.
        for (int i = 0; i < RequestC0101::kRelations; ++i)
            if (start.Relation(i).size() > 5) __builtin_trap();
        break;
    }
    case 9: {
        RequestC0102 &lines = *RequestC0102::Instance();
        lines.ListHol(out, "L-BIB", 1, "L-BIB", false, "", 0);
        const DataBuffer &list = lines.Record().Msg().reply;
        for (int32_t i = 0; i < lines.LineCount(); ++i) {
            // Tested without the allowance for null that inside() makes: a line that is counted
            // here must really point into the reply.
            const char *row = lines.Line(i);
            if (row < list.data || row + std::strlen(row) > list.data + list.length) __builtin_trap();
        }
        RequestC0509 &orders = *RequestC0509::Instance();
        int32_t count = 0;
        bool before = false, after = false;
        orders.Start(out, "L-BIB", "L", "ONX", "", "N", &count, &before, &after);
        // Direct writes to the same count and flags as Start, so the test below sees the state
        // after both calls. The count handed back must equal the object's own LineCount, or a
        // caller looping by one would misread the other.
        orders.Direct(out, "L-BIB", "P", &count, &before, &after);
        if (count < 0 || count > RequestC0509::kLines || count != orders.LineCount()) __builtin_trap();
        for (int32_t i = 0; i < orders.LineCount(); ++i) {
            const char *row = orders.Line(i);
            // These rows lie in the message's dsp buffer, not in reply as the holdings lines above
            // do; each list has to be compared with the buffer it was split from.
            const DataBuffer &rows = orders.Record().Msg().dsp;
            if (row < rows.data || row + std::strlen(row) > rows.data + rows.length) __builtin_trap();
        }
        break;
    }
    case 10: {
        RequestC0142 &shelf = *RequestC0142::Instance();
        shelf.Send(out, "L-BIB", "", 0, 0, 'S', ' ');
        if (shelf.LineCount() < 0 || shelf.LineCount() > RequestC0142::kLines) __builtin_trap();
        const DataBuffer &list = shelf.Record().Msg().reply;
        for (int32_t i = 0; i < shelf.LineCount(); ++i) {
            const char *row = shelf.Line(i);
            if (row < list.data || row + std::strlen(row) > list.data + list.length) __builtin_trap();
        }
        break;
    }
    case 11: {
        RequestC0126 &tx = *RequestC0126::Instance();
        tx.SetParams("L-BIB", "B-ART", "");
        // Follows SetParams because it takes no keys itself, only the result and two numbers. The
        // line count and pointers are tested after it.
        tx.ClearParams(out, 1, 40);
        if (tx.line_count < 0 || tx.line_count > RequestWithParams::kLines) __builtin_trap();
        const DataBuffer &list = tx.Record().Msg().dsp;
        // A failed page keeps its cleared pointers (null); a taken line lies inside the list.
        for (int32_t i = 0; i < tx.line_count; ++i) {
            const char *row = tx.lines[i];
            if (row != nullptr && (row < list.data || row + std::strlen(row) > list.data + list.length))
                __builtin_trap();
        }
        break;
    }
    case 12: {
        RequestC0161 &form = *RequestC0161::Instance();
        form.Get(out, "L-BIB", "BRIEF", "");
        const DataBuffer &list = form.Record().Msg().reply;
        for (int32_t i = 0; i < form.LineCount(); ++i) {
            const char *row = form.Line(i);
            if (row < list.data || row + std::strlen(row) > list.data + list.length) __builtin_trap();
        }
        // Both ends count: 0 and 50 entries pass, -1 and 51 trap.
        if (form.Form().no_entries < 0 || form.Form().no_entries > 50) __builtin_trap();
        break;
    }
    case 13: {
        RequestC0120 &budget = *RequestC0120::Instance();
        budget.Get(out, "L-BIB", "B-ART");
        bounded(budget.Budget().f101);
        RequestC0128::Instance()->Send(out, "L-BIB", "B-ART", "", selection);
        if (RequestC0128::Instance()->PrintFileName().size() > 100) __builtin_trap();
        break;
    }
    case 14: {
        RequestC0901 &items = *RequestC0901::Instance();
        items.SetParams("L-BIB", "BIND", "ITEM-BIND", 26, 1);
        items.ClearParams(out, 1, 40);
        if (items.line_count < 0 || items.line_count > RequestWithParams::kLines) __builtin_trap();
        for (int32_t i = 0; i < items.line_count; ++i)
            inside(items.lines[i], items.Record().Msg().data);
        break;
    }
    case 15: {
        RequestC0902 &fields = *RequestC0902::Instance();
        const int32_t seqs[] = {1, 2};
        // The last argument is the number of elements in seqs and must be kept equal to it.
        fields.Change(out, "L-BIB", 26, seqs, 2);
        if (fields.Matched() < 0 || fields.Matched() > 99999 || fields.Changed() < 0 ||
            fields.Changed() > 99999)
            __builtin_trap();
        bounded(fields.Fields().f100_a);
        RequestC0903::Instance()->Send(out, "L-BIB", 26, 1, selection);
        if (RequestC0903::Instance()->print_file_name.size() > 100) __builtin_trap();
        break;
    }
    case 16: {
        RequestC0912 &holdings = *RequestC0912::Instance();
        holdings.Send(out, "L-BIB", 26, 1);
        for (int32_t i = 0; i < holdings.LineCount(); ++i)
            inside(holdings.Line(i), holdings.Record().Msg().hol_list);
        RequestC0910::Instance()->Send(out, "L-BIB", 26, 1, "L-BIB", 26);
        if (RequestC0910::Instance()->HoldingsText().size() > 5) __builtin_trap();
        const int32_t seqs[] = {1, 2};
        // No result is tested for this request; it is here so that a fault while the reply is
        // unpacked ends the run.
        RequestC0905::Instance()->Send(out, "L-BIB", 26, seqs, 2);
        break;
    }
    case 17: {
        RequestC0138 &item = *RequestC0138::Instance();
        item.Get(out, "L-BIB", 26, 1);
        bounded(item.Item().a77_b);
        // The count matters only once ids is set. It may equal the capacity but not pass it: with
        // room for 10, a count of 11 traps. The cast keeps the comparison unsigned on both sides.
        if (item.Item().item_numbers.ids != nullptr &&
            item.Item().item_numbers.count > static_cast<uint32_t>(item.Item().item_numbers.capacity))
            __builtin_trap();
        const int32_t seqs[] = {1, 2};
        item.Bind(out, "L-BIB", 26, seqs, 2);
        item.CheckDelete(out, "L-BIB", 26, 1);
        break;
    }
    case 18: {
        RequestC0131 &sub = *RequestC0131::Instance();
        sub.Get(out, "L-BIB", 25, 1, 0);
        bounded(sub.Subscription().f124);
        RequestC0135::Instance()->Print(out, "L-BIB", 25, 1, 0, selection);
        if (RequestC0135::Instance()->PrintFileName().size() > 100) __builtin_trap();
        break;
    }
    case 19: {
        RequestC0152::Instance()->Send(out, "L-BIB", 26, 1);
        RequestC0153::Instance()->Send(out, "L-BIB", 25, 1, 0);
        RequestC0169::Instance()->SendBib(out, "L-BIB", 26, -1);
        // The sizes are read after all three requests have been sent, so one loop can hold each
        // text to 50000 bytes.
        for (size_t n : {RequestC0152::Instance()->info.size(), RequestC0153::Instance()->info.size(),
                         RequestC0169::Instance()->info.size()})
            if (n > 50000) __builtin_trap();
        break;
    }
    case 20: {
        RequestC0118 &list = *RequestC0118::Instance();
        list.Send(out, "L-BIB", 20260315);
        if (list.line_count < 0 || list.line_count > RequestC0118::kLines) __builtin_trap();
        for (int32_t i = 0; i < list.line_count; ++i)
            inside(list.lines[i], list.Record().Msg().curlst);
        RequestC0162 &claims = *RequestC0162::Instance();
        claims.Send(out, "L-BIB", 1, 1);
        if (claims.line_count < 0 || claims.line_count > RequestC0162::kLines) __builtin_trap();
        for (int32_t i = 0; i < claims.line_count; ++i)
            inside(claims.lines[i], claims.Record().Msg().dsp);
        break;
    }
    case 21: {
        RequestC0163 &claim = *RequestC0163::Instance();
        claim.Get(out, "L-BIB", 1, 1, 0);
        // Tested before Print, which uses the same object and receives the same reply bytes.
        bounded(claim.Claim().claim_text);
        claim.Print(out, "L-BIB", 1, 1, selection, true);
        if (claim.print_file_name.size() > 100) __builtin_trap();
        RequestC0132 &vendor = *RequestC0132::Instance();
        vendor.Send(out, "L-BIB", "V-ALPHA");
        if (vendor.setting_code.size() > 2) __builtin_trap();
        break;
    }
    case 22: {
        RequestC0127 &tx = *RequestC0127::Instance();
        tx.Get(out, "L-BIB", "B-ART", "000000000000001");
        bounded(tx.Transaction().f212);
        RequestC0119::Instance()->AddRate(out, "L-BIB", "CHF", 20260201, 1.2345);
        // Looks at the field in the request's own message rather than at a copied result.
        bounded(RequestC0119::Instance()->Record().Msg().currency_name);
        RequestC0129::Instance()->Send(out, "L-BIB");
        bounded(RequestC0129::Instance()->Transfer().transfer_text);
        break;
    }
    case 23: {
        RequestC0159 &lines = *RequestC0159::Instance();
        lines.Send(out, "L-BIB", 1, 1, "O-1", 1);
        // The separate counter must agree with the vector, so that either can be the limit of a
        // loop over the entries.
        if (lines.entry_count != static_cast<int32_t>(lines.entries.size())) __builtin_trap();
        for (const char *row : lines.entries)
            inside(row, lines.Record().Msg().dsp);
        RequestC0134 &trigger = *RequestC0134::Instance();
        trigger.Get(out, "L-BIB", 1, 1);
        bounded(trigger.Trigger().txt);
        RequestC0105::Instance()->Send(out, "L-ITM", "30001000000002");
        RequestC0149 &info = *RequestC0149::Instance();
        info.Send(out, "L-ITM", 1, 1);
        if (info.info.size() > 50000) __builtin_trap();
        RequestC0504 &order = *RequestC0504::Instance();
        order.Html(out, "L-BIB", 1, 1);
        if (order.info.size() > 50000) __builtin_trap();
        RequestC0508 &sheet = *RequestC0508::Instance();
        sheet.PrintInfo(out, "L-BIB", 1, 1, PrintSelection{});
        if (sheet.print_file_name.size() > 100) __builtin_trap();
        RequestC9015 &rfid = *RequestC9015::Instance();
        rfid.ReadTag(out, "L-BIB");
        // The limit is written out because strnlen gets the bare return value here: 30 characters
        // pass, and 31 bytes without a zero trap. Reading stops after 31 bytes in any case.
        if (strnlen(rfid.ItemId(), 31) > 30 || strnlen(rfid.UserId(), 31) > 30) __builtin_trap();
        break;
    }
    case 24: {
        RequestC0137 &due = *RequestC0137::Instance();
        due.SetParams("L-BIB", 7, 14, "ACQ");
        due.ClearParams(out, 41, 40);
        if (due.line_count < 0 || due.line_count > RequestWithParams::kLines) __builtin_trap();
        for (int32_t i = 0; i < due.line_count; ++i)
            inside(due.lines[i], due.Record().Msg().listdsp);
        RequestC0133 &memos = *RequestC0133::Instance();
        memos.SetParams("L-BIB", 1, 0);
        memos.ClearParams(out, 0, 0);
        if (memos.line_count < 0 || memos.line_count > RequestWithParams::kLines) __builtin_trap();
        for (int32_t i = 0; i < memos.line_count; ++i)
            inside(memos.lines[i], memos.Record().Msg().listdsp);
        break;
    }
    case 25: {
        RequestC0146 &history = *RequestC0146::Instance();
        history.SetParams("L-BIB", 1, 1);
        history.ClearParams(out, 1, 40);
        if (history.line_count < 0 || history.line_count > RequestWithParams::kLines) __builtin_trap();
        for (int32_t i = 0; i < history.line_count; ++i)
            inside(history.lines[i], history.Rec().Msg().listdsp);
        RequestC0122 &items = *RequestC0122::Instance();
        items.SetOrderParams("L-BIB", "", 1, 1, "O-1");
        items.ClearParams(out, 0, 0);
        if (items.line_count < 0 || items.line_count > RequestWithParams::kLines) __builtin_trap();
        for (int32_t i = 0; i < items.line_count; ++i)
            inside(items.lines[i], items.Record().Msg().reply);
        RequestC0139 &one = *RequestC0139::Instance();
        one.SetParams("L-BIB", 1, 1);
        one.ClearParams(out, 0, 0);
        for (int32_t i = 0; i < one.line_count; ++i)
            inside(one.lines[i], one.Rec().Msg().listdsp);
        break;
    }
    // Reached only by the remainder 7, for example from a first byte of 7 or 33. Both parsers get
    // the same key.
    default: {
        LenderItemKey l;
        ParseLenderItemKey(&l, key.c_str());
        RoutingMemberKey r;
        ParseRoutingMemberKey(&r, key.c_str());
        bounded(r.patron);
        break;
    }
    }
    // Takes the replay function away before the input's bytes cease to be valid, so that no later
    // request can copy from the old pointer. The cases leave by break, not return, to reach this
    // line.
    SetRequestServerCall(nullptr);
    return 0;
}
