/*
 * Reads ids from RFID tags and writes item data onto them, through a vendor library loaded at run
 * time or through requests to Server. The constructor picks the mode from the settings, and the
 * public operations store library, document and item sequence in members before they branch on it.
 * A local operation runs Load, OpenReader and SingleTag in that order, then works on the tag and
 * closes the reader. A remote one sends a C9015 request through the shared singleton. Messages
 * from both paths go through one display that every reader shares.
 */
#include "client/shared/rfid_reader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "client/core/settings.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/shared/item_print_requests.h"
#include "client/text/messages.h"
#include "client/ui/painter.h"
#include "client/ui/ui.h"

namespace {

constexpr size_t kIdBuffer = 31; // an id of 30 characters and its terminator
constexpr const char *kDefaultVendor = "BiblioChip.dll";

// One object for the whole process, so a change through SetRfidDisplay also reaches readers that
// already exist. The three helpers below each test their own member, so a display may set just one
// of them.
RfidDisplay display;

void message(const std::string &id, const std::string &types = "", const MessageArgs &args = {}) {
    if (display.message)
        display.message(id, types, args);
    else
        ShowMessage(nullptr, id, types, args);
}

void requestError(const RequestResult &result) {
    if (display.requestError) {
        display.requestError(result);
        return;
    }
    ShowRequestResult(nullptr, result);
}

void errorText(const std::string &text) {
    if (display.errorText)
        display.errorText(text);
    else
        ShowErrorText(nullptr, text);
}

// The string is made chars + 1 long to serve as the read buffer, then cut at its first NUL.
// Without the cut, empty() would be false for a setting that is missing, and the tests on
// countryId_, institutionId_ and Debug rely on it.
std::string setting(const char *key, const char *fallback, int chars) {
    std::string out(static_cast<size_t>(chars) + 1, '\0');
    ReadCommonSetting("RfidMedia", key, fallback, out.data(), chars + 1, 1, false);
    out.resize(std::strlen(out.c_str()));
    return out;
}

bool same(const std::string &a, const char *b) { return strcasecmp(a.c_str(), b) == 0; }

// The target must have room for kIdBuffer bytes. Null is copied as an empty text, and a longer id
// is cut at 30 characters.
void copyId(char *to, const char *from) {
    std::snprintf(to, kIdBuffer, "%.30s", from != nullptr ? from : "");
}

} // namespace

void SetRfidDisplay(RfidDisplay d) { display = std::move(d); }

// ---- C9015 ----

RequestResult RequestC9015::Send(RequestResult &out, const char *action,
                                 const std::string &library, int32_t document,
                                 int32_t itemSequence) {
    // The record lives in the singleton and still holds the previous reply, so it is emptied
    // before anything is filled in. Otherwise ItemId and UserId could give back the ids of an
    // earlier tag.
    record_.Msg() = {};
    record_.Reset();
    FillHeader(record_, action, library);
    C9015Message &m = record_.Msg();
    std::snprintf(m.reader, sizeof m.reader, "%s", setting("Reader", "", 30).c_str());
    m.doc_number = document;
    m.item_sequence = itemSequence;
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

RequestResult RequestC9015::ReadTag(RequestResult &out, const std::string &library) {
    return Send(out, "READTAG", library, 0, 0);
}
RequestResult RequestC9015::CheckOut(RequestResult &out, const std::string &library,
                                     int32_t document, int32_t itemSequence) {
    return Send(out, "CHECKOUT", library, document, itemSequence);
}
RequestResult RequestC9015::CheckIn(RequestResult &out, const std::string &library,
                                    int32_t document, int32_t itemSequence) {
    return Send(out, "CHECKIN", library, document, itemSequence);
}
RequestResult RequestC9015::InitItem(RequestResult &out, const std::string &library,
                                     int32_t document, int32_t itemSequence) {
    return Send(out, "INITITEM", library, document, itemSequence);
}

// ---- The edit ----

std::string UiRfidEdit::Text() const { return edit_.Text(); }
void UiRfidEdit::SetText(const std::string &text) { edit_.SetText(text); }

// The rectangle starts at 0, 0 because the painter works in the edit's own coordinates. The text
// is centred by halving what is left over: in an edit 100 wide, a text 28 wide starts at x = 36.
void UiRfidEdit::ShowReading() {
    UiPainter &p = PainterOf(edit_);
    UiRect r{0, 0, edit_.Rect().Width(), edit_.Rect().Height()};
    p.FillRect(r, 0xFF0000); // blue (00BBGGRR)
    p.Select(UiGdiObject{UiGdiObject::TextColour, {}, 0xFFFFFF});
    p.SetTextBackground(false, 0);
    int w = p.TextWidth("RFID");
    p.DrawText((r.Width() - w) / 2, (r.Height() - p.LineHeight()) / 2, "RFID");
}

// ---- The vendor library ----

struct RfidReader::Vendor {
    using None = int (*)();
    using Handle = int (*)(int);
    using Text = int (*)(int, const char *);
    using Number = int (*)(int, int);
    using Place = int (*)(int, void *);
    void *BibVersion = nullptr;
    const char *(*BibResult)() = nullptr;
    None BibOpenReader = nullptr, BibCloseReader = nullptr, BibInventory = nullptr;
    Handle BibInitItemLabel = nullptr, BibWriteChangedPages = nullptr;
    Place BibGetTransponderUID = nullptr;
    Handle BibGetIsItemLabel = nullptr, BibGetIsUserCard = nullptr;
    Text BibSetLibraryInstitutionID = nullptr, BibSetLibraryCountryID = nullptr;
    Handle BibReadUsedPages = nullptr;
    Place BibGetItemID = nullptr, BibGetUserID = nullptr;
    Text BibSetItemID = nullptr, BibSetItemISBN = nullptr, BibSetItemTitle = nullptr,
         BibSetItemAuthor = nullptr, BibSetItemSignature = nullptr, BibSetItemLocation = nullptr,
         BibSetItemCheckOutDate = nullptr, BibSetItemBorrowerID = nullptr;
    Number BibSetItemType = nullptr, BibSetItemCheckedOut = nullptr;
    void *BibSetItemCheckOutAllowed = nullptr;

    // An entry point the library lacks is never called: it answers a failure.
    const char *Result() const { return BibResult != nullptr ? BibResult() : ""; }
    // The slot's type picks the overload, and a slot that is null answers -1. Callers therefore
    // need no check of their own: -1 counts as an error where they test for below or unequal to
    // zero, and as "no" where they test for above zero. Where an entry point takes a first
    // argument, it is always 0.
    static int Call(None f) { return f != nullptr ? f() : -1; }
    static int Call(Handle f) { return f != nullptr ? f(0) : -1; }
    static int Call(Text f, const char *text) { return f != nullptr ? f(0, text) : -1; }
    static int Call(Number f, int n) { return f != nullptr ? f(0, n) : -1; }
    static int Call(Place f, void *place) { return f != nullptr ? f(0, place) : -1; }
};

namespace {

// dlsym gives null for a name the library lacks, and the null stays in the slot for Call to
// answer. A misspelt name is not caught when compiling; it shows only as a call that fails.
template <class F>
void bind(void *handle, const char *name, F *slot) {
    *slot = reinterpret_cast<F>(dlsym(handle, name));
}

// The other vendor's id place: a pointer slot followed by 30 zeroed bytes, the slot pointing
// at them; the id text is taken from the start of the area.
struct IdArea {
    alignas(void *) unsigned char bytes[sizeof(void *) + 30] = {};
    IdArea() {
        // The stored address points into this very object, so a copied IdArea would still point
        // into the one it was copied from. Pass bytes on; do not copy the struct.
        unsigned char *rest = bytes + sizeof(void *);
        std::memcpy(bytes, &rest, sizeof rest);
    }
    unsigned FirstWord() const {
        uint32_t w = 0;
        std::memcpy(&w, bytes, sizeof w);
        return w;
    }
    std::string Text() const {
        const char *t = reinterpret_cast<const char *>(bytes);
        // The length is bounded because the area need not contain a terminator within its first 30
        // bytes.
        return std::string(t, strnlen(t, 30));
    }
};

} // namespace

// ---- The reader ----

RfidReader::RfidReader() {
    // The trailing parentheses zero the buffers, so both start as empty texts. They live as long
    // as the reader, which lets id_ point at work_ between methods.
    result_ = new char[kIdBuffer]();
    work_ = new char[kIdBuffer]();
    std::string method = setting("Method", "", 20);
    // Case does not matter here. Any value other than REMOTE or LOCAL leaves both flags false, and
    // the reader is then disabled.
    remote_ = same(method, "REMOTE");
    local_ = !remote_ && same(method, "LOCAL");
    // The two switches lean opposite ways: the success message is on unless the value is N, while
    // Submit is off unless it is Y. A value of "maybe" therefore gives the message but no submit.
    successMessage_ = !same(setting("SuccessMessage", "Y", 20), "N");
    submit_ = same(setting("Submit", "N", 20), "Y");
    if (local_) {
        vendorLibrary_ = setting("VendorLibrary", kDefaultVendor, 100);
        // An exact comparison, unlike the others: "bibliochip.dll" already selects the other
        // vendor's calling conventions.
        defaultVendor_ = vendorLibrary_ == kDefaultVendor;
        countryId_ = setting("CountryID", "", 100);
        institutionId_ = setting("InstitutionID", "", 100);
        std::string d = setting("Debug", "", 1);
        debug_ = d.empty() ? ' ' : d[0];
        // The patron's number goes onto item tags only when asked for.
        writeBorrower_ = same(setting("WriteBorrower", "N", 20), "Y");
    }
}

// WriteLabel and ReadLocal close the reader they have opened before they return, so just the
// library is left to release. In remote mode handle_ and vendor_ are still null, and deleting null
// does nothing.
RfidReader::~RfidReader() {
    if (handle_ != nullptr)
        dlclose(handle_);
    delete vendor_;
    delete[] result_;
    delete[] work_;
}

// Loads the library at the first local operation and keeps it until the reader is destroyed. A
// failure is not remembered, so the next operation tries again and shows the message again.
bool RfidReader::Load() {
    if (handle_ != nullptr)
        return true;
    // Only a file name, looked for in the installation's lib folder; a library of Windows
    // name is the shared object of the same stem.
    const std::string &name = vendorLibrary_;
    // The number shown in the load message: EINVAL stays for a refused name or an empty install
    // root, errno tells why the file can't be read, and ENOEXEC means it is readable but would not
    // load.
    int code = EINVAL;
    std::string path;
    if (!name.empty() && name.find('/') == std::string::npos &&
        name.find("..") == std::string::npos && !InstallRoot().empty()) {
        std::string file = name;
        // "BiblioChip.dll" becomes "BiblioChip.so", and a name with another ending is kept. The
        // size test leaves a bare ".dll" as it is, since it has no stem.
        if (file.size() > 4 && strcasecmp(file.c_str() + file.size() - 4, ".dll") == 0)
            file = file.substr(0, file.size() - 4) + ".so";
        path = InstallRoot() + "/lib/" + file;
        // Tested before dlopen because access sets errno, which gives the message a precise code.
        if (access(path.c_str(), R_OK) != 0)
            code = errno;
        else if ((handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) == nullptr)
            code = ENOEXEC;
    }
    if (handle_ == nullptr) {
        message("RfidLoadError", "s d", {name, code});
        return false;
    }
    if (vendor_ == nullptr)
        vendor_ = new Vendor;
    Vendor &v = *vendor_;
    // The slots are not checked after binding. A library that lacks some entry points still counts
    // as loaded, and the gap shows when Call reaches the null slot.
    bind(handle_, "BibVersion", &v.BibVersion);
    bind(handle_, "BibResult", &v.BibResult);
    bind(handle_, "BibOpenReader", &v.BibOpenReader);
    bind(handle_, "BibCloseReader", &v.BibCloseReader);
    bind(handle_, "BibInventory", &v.BibInventory);
    bind(handle_, "BibInitItemLabel", &v.BibInitItemLabel);
    bind(handle_, "BibWriteChangedPages", &v.BibWriteChangedPages);
    bind(handle_, "BibGetTransponderUID", &v.BibGetTransponderUID);
    bind(handle_, "BibGetIsItemLabel", &v.BibGetIsItemLabel);
    bind(handle_, "BibGetIsUserCard", &v.BibGetIsUserCard);
    bind(handle_, "BibSetLibraryInstitutionID", &v.BibSetLibraryInstitutionID);
    bind(handle_, "BibSetLibraryCountryID", &v.BibSetLibraryCountryID);
    bind(handle_, "BibReadUsedPages", &v.BibReadUsedPages);
    bind(handle_, "BibGetItemID", &v.BibGetItemID);
    bind(handle_, "BibGetUserID", &v.BibGetUserID);
    bind(handle_, "BibSetItemID", &v.BibSetItemID);
    bind(handle_, "BibSetItemISBN", &v.BibSetItemISBN);
    bind(handle_, "BibSetItemTitle", &v.BibSetItemTitle);
    bind(handle_, "BibSetItemAuthor", &v.BibSetItemAuthor);
    bind(handle_, "BibSetItemSignature", &v.BibSetItemSignature);
    bind(handle_, "BibSetItemLocation", &v.BibSetItemLocation);
    bind(handle_, "BibSetItemCheckOutDate", &v.BibSetItemCheckOutDate);
    bind(handle_, "BibSetItemBorrowerID", &v.BibSetItemBorrowerID);
    bind(handle_, "BibSetItemType", &v.BibSetItemType);
    bind(handle_, "BibSetItemCheckedOut", &v.BibSetItemCheckedOut);
    bind(handle_, "BibSetItemCheckOutAllowed", &v.BibSetItemCheckOutAllowed);
    return true;
}

// Needs a successful Load, as it uses vendor_ unchecked. The default vendor reports success with 0
// alone; for the other one just negative values are errors, so a result of 1 fails with the first
// and passes with the second.
bool RfidReader::OpenReader() {
    int r = Vendor::Call(vendor_->BibOpenReader);
    if (r < 0 || (r != 0 && defaultVendor_)) {
        message("RfidBibOpenReader", "s", {vendor_->Result()});
        return false;
    }
    return true;
}

void RfidReader::Close() { Vendor::Call(vendor_->BibCloseReader); }

// Goes on only with exactly one tag on the reader, since the later calls do not say which tag they
// mean. Two tags give "RfidItemError" with the number 2, none gives "RfidNoItem", and a negative
// count is shown as an error of the library.
bool RfidReader::SingleTag() {
    int n = Vendor::Call(vendor_->BibInventory);
    if (n == 1)
        return true;
    if (n == 0)
        message("RfidNoItem");
    else if (n < 0)
        message("RfidBibInventory", "s", {vendor_->Result()});
    else
        message("RfidItemError", "d", {n});
    return false;
}

// Rewrites the whole label from the item's current data on Server. The tag is examined before
// Server is asked, so an empty reader or a patron card costs no request. True means that the
// changed pages were written.
bool RfidReader::WriteLabel(bool successMessage) {
    if (!Load() || !OpenReader())
        return false;
    Vendor &v = *vendor_;
    // The reader is closed on every way out once it is open.
    auto fail = [this] {
        Close();
        return false;
    };
    if (!SingleTag())
        return fail();
    // The default vendor's label is initialised only if the tag is not an item label yet, and a
    // failure there ends the write.
    if (defaultVendor_) {
        if (Vendor::Call(v.BibGetIsUserCard) > 0) {
            message("BibGetIsUserCard");
            return fail();
        }
        if (Vendor::Call(v.BibGetIsItemLabel) <= 0 && Vendor::Call(v.BibInitItemLabel) != 0) {
            message("RfidBibInitItemLabel", "s", {v.Result()});
            return fail();
        }
    } else {
        // With the other vendor the pages are read before the card question is asked. If that read
        // fails, the question is skipped and the label is initialised anyway; the result of that
        // call is not looked at.
        if (Vendor::Call(v.BibReadUsedPages) == 0 && Vendor::Call(v.BibGetIsUserCard) > 0) {
            message("BibGetIsUserCard");
            return fail();
        }
        Vendor::Call(v.BibInitItemLabel);
    }
    RequestC0182 &data = *RequestC0182::Instance();
    RequestResult out;
    ServerWaitScope wait;
    data.Get(out, library_, document_, itemSequence_);
    // Ended by hand so that the wait does not last through the error display and the writing of
    // the tag.
    wait.End();
    if (out.error_code != 0) {
        requestError(out);
        return fail();
    }
    // A reference into the singleton's record, not a copy: another C0182 request before the last
    // setter would change the values being written.
    const C0182Message &item = data.Item();
    if (!countryId_.empty())
        Vendor::Call(v.BibSetLibraryCountryID, countryId_.c_str());
    if (!institutionId_.empty())
        Vendor::Call(v.BibSetLibraryInstitutionID, institutionId_.c_str());
    Vendor::Call(v.BibSetItemID, item.barcode);
    // atoi reads the leading digits, so "07" is written as 7, and a status without leading digits
    // as 0.
    Vendor::Call(v.BibSetItemType, std::atoi(item.item_status));
    Vendor::Call(v.BibSetItemISBN, item.isbn);
    Vendor::Call(v.BibSetItemTitle, item.title);
    Vendor::Call(v.BibSetItemAuthor, item.author);
    Vendor::Call(v.BibSetItemSignature, item.field_100a);
    Vendor::Call(v.BibSetItemLocation, item.location);
    Vendor::Call(v.BibSetItemCheckedOut, static_cast<int>(item.on_loan));
    Vendor::Call(v.BibSetItemCheckOutDate, item.loan_date);
    Vendor::Call(v.BibSetItemBorrowerID, writeBorrower_ ? item.patron_key : "");
    // Results of the setters above are ignored; this call decides whether the label counts as
    // written. A missing entry point answers -1 and so fails too.
    if (Vendor::Call(v.BibWriteChangedPages) != 0) {
        message("RfidBibWriteChangedPages", "s", {v.Result()});
        return fail();
    }
    Close();
    // Both the caller and the setting must agree. CheckOut and CheckIn pass false, which keeps
    // loans and returns free of the box.
    if (successMessage && successMessage_)
        message("RfidSuccess");
    return true;
}

// Expects an open reader and id_ set to the empty work_, as ReadLocal leaves them. True does not
// promise an id: a positive result of BibReadUsedPages skips the block and leaves id_ at the empty
// text, so the caller must still test it.
bool RfidReader::ReadId(bool userCard) {
    Vendor &v = *vendor_;
    const bool debug = !defaultVendor_ && (debug_ == 'Y' || debug_ == 'y');
    char line[200];
    int r = Vendor::Call(v.BibReadUsedPages);
    if (r == 0) {
        if (userCard && Vendor::Call(v.BibGetIsUserCard) <= 0) {
            message("BibGetIsItemLabel");
            return false;
        }
        if (!userCard && Vendor::Call(v.BibGetIsItemLabel) <= 0) {
            message("BibGetIsUserCard");
            return false;
        }
        if (defaultVendor_) {
            // The address of id_ itself is passed, so the library can point it at a text of its
            // own. ReadLocal copies that text before it closes the reader.
            r = Vendor::Call(userCard ? v.BibGetUserID : v.BibGetItemID, static_cast<void *>(&id_));
        } else {
            if (userCard && debug) {
                IdArea uid;
                // For the diagnostic box only; its result does not affect the reading of the id.
                int u = Vendor::Call(v.BibGetTransponderUID, uid.bytes);
                std::snprintf(line, sizeof line, "After BibGetTransponderUID=%d (pUID=0x%x) (UID=%s)",
                              u, uid.FirstWord(), uid.Text().c_str());
                errorText(line);
            }
            IdArea area;
            r = Vendor::Call(userCard ? v.BibGetUserID : v.BibGetItemID, area.bytes);
            if (r == 0)
                copyId(work_, area.Text().c_str());
            if (debug) {
                std::snprintf(line, sizeof line,
                              userCard ? "BibGetUserID()=%d (pUID=0x%x) (UserID=%s)"
                                       : "BibGetItemID()=%d (pUID=0x%x) (ItemID=%s)",
                              r, area.FirstWord(), area.Text().c_str());
                errorText(line);
            }
        }
    }
    // r comes from the id call, or from BibReadUsedPages if that did not answer 0, so both kinds
    // of failure end in this one message.
    if (r < 0) {
        message("RfidBibGetItemID", "s", {v.Result()});
        return false;
    }
    return true;
}

// Gives an empty string on every failure, after the step that failed has shown its message.
// Pointing id_ at the emptied work_ first keeps an id from an earlier read out of the result.
std::string RfidReader::ReadLocal(bool userCard) {
    result_[0] = '\0';
    work_[0] = '\0';
    id_ = work_;
    if (!Load() || !OpenReader())
        return result_;
    // The order matters: ReadId runs only with a single tag present, and id_ is tested for null
    // since the library may have changed it.
    if (SingleTag() && ReadId(userCard) && id_ != nullptr && id_[0] != '\0')
        copyId(result_, id_);
    Close();
    return result_;
}

std::string RfidReader::ReadRemote(bool userCard) {
    id_ = nullptr;
    result_[0] = '\0';
    RequestC9015 &rfid = *RequestC9015::Instance();
    RequestResult out;
    ServerWaitScope wait;
    rfid.ReadTag(out, library_);
    wait.End();
    // Status 20 (not every part of a set read) is taken silently for a patron card.
    if (out.error_code != 0 && !(out.error_code == 20 && userCard))
        requestError(out);
    // With status 20 the id is still taken, for an item after the warning and for a patron card
    // without one. Any other error returns the empty text.
    if (out.error_code != 0 && out.error_code != 20)
        return result_;
    // Points into the singleton's record, which the next C9015 request blanks; the caller gets the
    // copy in result_.
    id_ = userCard ? rfid.UserId() : rfid.ItemId();
    copyId(result_, id_);
    return result_;
}

// Kind 0 initialises the label, 1 books a loan on the tag, and every other value is taken as a
// return. A failure is shown here, so callers need only pass the result on.
bool RfidReader::Remote(int kind) {
    RequestC9015 &rfid = *RequestC9015::Instance();
    RequestResult out;
    ServerWaitScope wait;
    if (kind == 0)
        rfid.InitItem(out, library_, document_, itemSequence_);
    else if (kind == 1)
        rfid.CheckOut(out, library_, document_, itemSequence_);
    else
        rfid.CheckIn(out, library_, document_, itemSequence_);
    wait.End();
    if (out.error_code != 0) {
        requestError(out);
        return false;
    }
    return true;
}

void RfidReader::InitItemLabel(const std::string &library, int32_t document,
                               int32_t itemSequence) {
    // Library codes are cut at five characters: "ABC50XYZ" becomes "ABC50", and a shorter code is
    // kept whole.
    library_ = library.substr(0, 5);
    document_ = document;
    itemSequence_ = itemSequence;
    // In local mode WriteLabel shows the success message itself; in remote mode it is shown here.
    // With neither mode on, nothing happens.
    if (local_)
        WriteLabel(true);
    else if (remote_ && Remote(0) && successMessage_)
        message("RfidSuccess");
}

bool RfidReader::CheckOut(const std::string &library, int32_t document, int32_t itemSequence) {
    library_ = library.substr(0, 5);
    document_ = document;
    itemSequence_ = itemSequence;
    if (local_)
        return WriteLabel(false);
    return remote_ && Remote(1);
}

// The local path is the same as in CheckOut, because on_loan and loan_date come from the item data
// fetched from Server. The return must therefore be booked there before this call, or the tag is
// written with the old loan state.
bool RfidReader::CheckIn(const std::string &library, int32_t document, int32_t itemSequence) {
    library_ = library.substr(0, 5);
    document_ = document;
    itemSequence_ = itemSequence;
    if (local_)
        return WriteLabel(false);
    return remote_ && Remote(2);
}

bool RfidReader::FillEditFromTag(RfidEdit &edit, const std::string &library, bool userCard) {
    library_ = library.substr(0, 5);
    // Looked at before IsEnabled, so that typed text is submitted even where RFID is off.
    std::string typed = edit.Text();
    if (typed.find_first_not_of(' ') != std::string::npos)
        return false;
    if (!IsEnabled())
        return true;
    // Painted before the read, which holds up this call until the tag or Server has answered.
    edit.ShowReading();
    std::string id = local_ ? ReadLocal(userCard) : ReadRemote(userCard);
    // Set even when no id was read, which leaves the edit empty.
    edit.SetText(id);
    // An id that was read with Submit on gives false; with Submit off, or without an id, the
    // result is true and the caller does not submit.
    return !(!id.empty() && submit_);
}
