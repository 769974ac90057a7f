// The digital object dialog: the one object (a file on Server with its address, link text and
// access permission) of a record, read with C9017 GET when the dialog opens. Browse chooses a
// file to attach or to put in place of the stored one, the permission buttons and the link text
// change the stored object's properties, Delete removes it; OK sends what the state asks for:
// C9017 PROPS, or the upload (C0173 for a temporary name on Server, the file transfer to it,
// then C9017 UPDATE with the bare name).
#pragma once

#include <cstdint>
#include <string>

#include "client/frame/base_dialog.h"
#include "client/requests/request_base.h"

class ObjectBrowse : public ABaseDialog {
public:
    static constexpr int kTemplate = 5116;
    static constexpr int kPcPath = 7179, kUrl = 7180, kUrlText = 7188, kFileSize = 7181,
                         kDateTime = 7182, kPermissions = 7183;
    static constexpr int kHide = 7184, kLoggedUser = 7185, kIpAddress = 7189, kPublic = 7186;
    static constexpr int kBrowse = 7173, kDelete = 7172, kOk = 7174;
    static constexpr int kTextLimit = 200;

    /// What OK is to send.
    enum State {
        kUnchanged = 0,
        kReplaceFile = 1,   // a file chosen for a record that has an object
        kNewFile = 2,       // a file chosen for a record without object
        kProperties = 3,    // permission or link text of the stored object changed
        kDeleted = 4,
    };

    static constexpr const char *kFilter =
        "Images (jpg,gif,png,tiff,bmp)|*.jpg;*.jpeg;*.gif;*.png;*.tiff;*.bmp;|"
        "Documents (pdf,doc,odt,htm,txt)|*.pdf;*.doc;*.odt;*.htm;*.html;*.txt;|All Files|*.*||";

    ObjectBrowse(UiWindow *parent, int32_t number, const std::string &library);

    int State() const { return state_; }
    bool Initialised() const { return initialised_; }
    /// The permission letter of the checked button ("H", "U", "I", "P"), empty for none.
    std::string PermissionLetter();

    void OnBrowse();
    void OnDelete();
    void OnPermission(int id);
    void OnLinkTextChange();
    void OnSend();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    int64_t OnMessage(const UiEvent &event) override;
    void OnOK() override { OnSend(); }
    /// Cancel or the close box: after a Delete the object is gone, which the caller must hear.
    void OnCancel() override { EndDialog(changed_ ? IDOK : IDCANCEL); }

private:
    bool Get();
    void SetField(int id, const std::string &text);
    std::string FieldText(int id);
    void ShowButton(int id, bool on);
    /// The upload and UPDATE; true when the object was stored.
    bool Upload();
    /// A request's result kept; false (shown) when it failed.
    bool Done(const RequestResult &out, UiWindow *owner);

    int32_t number_;
    std::string library_;
    std::string fileName_;     // as the file dialog answered it
    std::string pcPathUtf8_;   // the same in UTF-8: the PC path sent and shown
    std::string sourceDirectory_;
    int state_ = kUnchanged;
    bool initialised_ = false;
    int32_t objectSize_ = 0;   // the stored object's size (0: none)
    bool changed_ = false;     // a request changed the stored object
};

/// Runs the dialog modally: IDOK exactly when the record's object on Server was changed
/// (attached, replaced, its properties changed or deleted), else IDCANCEL.
int RunObjectBrowse(UiWindow *parent, int32_t number, const std::string &library);
