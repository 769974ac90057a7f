// The current patron's global record on the patron page (the record every sublibrary shares:
// ids, verifications, name, dates, language, home library, delinquencies, free fields) with
// his picture: read and replaced with C0121, the patron checked with C0404, the picture
// replaced (C0173, an upload, C0464) or deleted, his letters printed and a mail to him.
#pragma once

#include <string>

#include "client/frame/form_view.h"
#include "client/requests/request_base.h"

struct C0121Message;

class UserGlobalInfo : public ABaseFormView {
public:
    static constexpr int kTemplate = 5163, kTabs = 7208;
    enum : int {
        // Screen 0.
        kOpenDate = 6434,
        kUpdateDate = 6449,
        kId = 6453,
        kBarcode = 6451,
        kVerification1 = 6455,
        kVerification2 = 6457,
        kName = 6432,
        kTitle = 6447,
        kBirthDate = 6401,
        kLanguage = 6430,
        kHomeLibrary = 6416,
        kPicture = 7255,
        kMail = 7474,
        // Screen 1.
        kDelinquency1 = 6634,
        kDelinquencyNote1 = 6646,
        kDelinquency2 = 6651,
        kDelinquencyNote2 = 6664,
        kDelinquency3 = 6670,
        kDelinquencyNote3 = 6682,
        kField1 = 6417,
        kField2 = 6419,
        kField3 = 6420,
        // Buttons.
        kRefreshButton = 6000,
        kPrint = 7276,
        kCheck = 7282,
        kUpdatePicture = 7283,
    };
    static constexpr int kMailBitmap = 524;
    static constexpr const char *kMasked = "****";

    UserGlobalInfo();

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    /// C0121 GET of the current patron; the ID read-only from the first load on.
    void Refresh() override;
    void Clear();
    void ShowRecord();
    void ReadRecord();
    /// Update: REPLACE; the patron reloaded into the circulation context only when the saved
    /// name or barcode differ from the context's.
    void Save();
    /// CORRECT: the form's values as Server answers them.
    void OnRefreshButton();
    void OnCheck();
    void OnUpdatePicture();
    void OnPrint();
    void OnMailPatron();
    void OnCancel() override;
    /// Screen 1 disables UpdatePicture, any other enables it.
    void OnShowScreen(int screen);

    /// The extension a local picture file is stored with: the up to four characters after the
    /// last "." in lower case ("gif" without a "."); empty when it is not a picture's.
    static std::string PictureExtensionOf(const std::string &path);

    int64_t OnMessage(const UiEvent &event) override;

protected:
    bool OnCommand(int id, int code) override;

private:
    /// The picture control on the context's picture path (fetched again with reset).
    void ShowPicture(bool reset);
    /// Status 20 shows the returned record at the named field; another failure is shown.
    /// True for success.
    bool TakeReply(const RequestResult &out);
};
