// The registration of a new patron in one step (global record, local record of one sublibrary,
// address; C0468 NEW) with the desk's defaults for new patrons kept in tab/patrndef.dmp, and
// the choice of a local image file as a patron's new picture.
#pragma once

#include <string>

#include "client/dialogs/screen_dialog.h"
#include "client/frame/base_dialog.h"

class RequestC0468Record;
struct C0468Message;

class PatronRegDlg : public AScreenDialog {
public:
    static constexpr int kTemplate = 5001;
    enum : int {
        kMessage = 6378,
        kBarcode = 7441,
        kVerification1 = 7413,
        kVerification2 = 7442,
        kSurname = 7412,
        kFirstName = 7414,
        kAddress1 = 7420,
        kAddress2 = 7422,
        kAddress3 = 7423,
        kAddress4 = 7444,
        kEmail = 7432,
        kZip = 7433,
        kBirthDate = 7419,
        kTelephone1 = 7431,
        kTelephone2 = 7430,
        kSublibrary = 7415,
        kStatus = 6452,
        kLanguage = 7428,
        kHomeLibrary = 6453,
        kNote1 = 7434,
        kNote2 = 7435,
        kNote3 = 7436,
        kSaveDefaults = 3,
    };
    /// The defaults file and its length: the request in its wire layout.
    static constexpr size_t kDefaultsSize = 3247;
    static constexpr const char *kMasked = "****";

    /// The out buffers are optional; each is filled only by a registration.
    PatronRegDlg(UiWindow *parent, const std::string &library, std::string *patronId,
                 std::string *barcode, std::string *name);

    void OnOK() override;
    void OnSaveDefaults();
    void OnSublibraryChange();

    /// tab/patrndef.dmp of the program folder under the data root (the folders made).
    static std::string DefaultsPath();
    /// The defaults file's bytes over the record (only the first kDefaultsSize count): what
    /// belongs to one patron emptied, the flag "N", no password. False for a shorter file.
    static bool TakeDefaults(const std::string &bytes, RequestC0468Record &record);
    /// Every field that belongs to one patron emptied, the flag "N".
    static void ClearPatronFields(C0468Message &m);
    int64_t OnMessage(const UiEvent &event) override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    void LoadDefaults(RequestC0468Record &record);
    void ShowRecord();
    void ReadRecord();
    std::string library_, sublibrary_;
    std::string *patronId_, *barcode_, *name_;
};

/// Runs the registration modally: IDOK when a patron was registered.
int RunPatronRegDlg(UiWindow *parent, const std::string &library, std::string *patronId,
                    std::string *barcode, std::string *name);

/// A local image file as the patron's new picture (IDOK, the path by GetPicturePath), or the
/// picture to be deleted (20).
class PictureBrowse : public ABaseDialog {
public:
    static constexpr int kTemplate = 5153;
    enum : int { kBrowse = 7284, kDelete = 7285, kPicture = 7393 };
    static constexpr int kDeleteAnswer = 20;
    static constexpr const char *kFilter =
        "Picture Files (*.jpg;*.jpeg;*.gif;*.bmp;*.jif;*.dib;*.rle)|              *.jpg; *.jpeg; "
        "*.gif; *.bmp; *.jif; *.dib; *.rle|All Files (*.*)|*.*||";

    /// serverAddress: host and port as "%s:%s" joins them.
    PictureBrowse(UiWindow *parent, const std::string &picturePath,
                  const std::string &serverAddress);

    void OnBrowse();
    void OnOK() override;
    void OnDelete();
    const std::string &GetPicturePath() const { return chosen_; }
    const std::string &PictureDirectory() const { return directory_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    std::string current_, server_, chosen_, directory_;
};
