// The subscription copy form below the subscription list: one copy's record (C0131) on four
// screens: the copy's information document (C0153), the shelving and order fields, the claim
// and note fields, and the copy's holdings links (C0341, C0330, C0331, C0333). New copies start
// from the local default record tab/copydef.dmp; in the order page's list (mode 1) they are
// prefilled from the order ("G-O-COPY") and the order fields are read-only.
#pragma once

#include <cstdint>
#include <string>

#include "apps/purveyor/serials/subscr_list.h"
#include "client/frame/form_view.h"
#include "client/requests/request_base.h"

struct C0131Message;

class SubscrListExpand : public ABaseFormView {
public:
    static constexpr int kTemplate = 5066;
    static constexpr int kDefaultSize = 3003;  // the C0131 request text
    static constexpr int kTabs = 6897, kBrowser = 6901, kOk = 1, kCancel = 2, kCreateNew = 6712,
                         kDefault = 6720, kRefresh = 6289;
    // Screen 1.
    static constexpr int kSubLibrary = 6198, kFromDate = 6600, kToDate = 6090, kItemStatus = 6115,
                         kCollection = 6137, kLocationType = 6346, kLocation = 6155, kLocationPicker = 6471,
                         kSecondLocType = 6355, kSecondLoc = 6269, kSecondLocPicker = 6480, kVendorCode = 6262,
                         kVendorPicker = 6472, kOrderNumber = 6264, kVendorOrderNo = 6265, kDeliveryType = 6267,
                         kHolLink = 6021;
    // Screen 2.
    static constexpr int kId = 6766, kUserPicker = 6479, kDirectDelivery = 6288, kLabel = 6702, kClaims = 6859,
                         kClaimsYes = 6860, kClaimsNo = 6347, kClaim1 = 6065, kClaim2 = 6727, kClaim3 = 6286,
                         kClaim4 = 6287, kNote = 6778, kCheckinNote = 6285, kStatistic = 6044,
                         kStatisticPicker = 6745, kCopyId = 6598, kDepositoryId = 6801;
    // Screen 3.
    static constexpr int kHoldings = 7020, kEditHol = 6030, kNewHol = 6022, kLinkHol = 6032, kUnlinkHol = 6005;
    static constexpr int kLabelOffset = 1000;

    SubscrListExpand();

    void SetListView(SubscrList *list) { list_ = list; }
    void SetMode(int list_mode) { list_mode_ = list_mode; }
    int ListMode() const { return list_mode_; }
    /// 0 cleared, 1 a copy shown, 2 new or duplicate.
    int EditMode() const { return mode_; }
    const SubscrCopyKey &Key() const { return key_; }

    bool ShowCopy(const SubscrCopyKey &key);
    bool StartNew(const SubscrCopyKey &key);
    bool StartDuplicate(const SubscrCopyKey &key);
    void Clear();

    void OnOK();
    void OnCancelEdit();
    void OnCreateNew();
    void OnDefault();
    void OnRefresh();
    void OnPickVendor();
    void OnPickLocation(int number);
    void OnPickUser();
    void OnPickStatistic();
    void OnSubLibraryChange();
    void OnShowScreen(int screen);

    // The holdings links screen.
    void LoadHoldingsLinks();
    void FillHoldingsLinks();
    void OnHoldingsSelChange();
    void OnEditHoldings();
    void OnNewHoldings();
    void OnLinkHoldings();
    void OnUnlinkHoldings();

    /// The path of the default record: tab/copydef.dmp under the program's data folder.
    static std::string DefaultsPath();
    /// Lays a default record's bytes 10 to 3002 over the C0131 record and drops the header
    /// they carry; false (a blank record) unless size is 3003 and the bytes unpack.
    static bool TakeDefaults(const char *bytes, size_t size);
    /// The library the requests go to (the context's).
    static std::string Library();

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    int64_t OnMessage(const UiEvent &event) override;

protected:
    bool OnCommand(int id, int code) override;

private:
    void RecordToControls();
    void ControlsToRecord();
    void ApplyFieldStates();
    void SetExpandTexts();
    void LoadBrowser();
    /// The default record laid over the blank record; a file of another length is deleted.
    void ReadDefaults();
    /// Send through the server wait; an error shown (20: at its field); true on 0.
    bool Report(const RequestResult &out);
    /// OK and CreateNew: the reply into the controls, the list reloaded on success.
    void AfterWrite(const RequestResult &out);
    std::string Value(int id);
    void SetValue(int id, const std::string &text);
    void SetReadOnly(int id, bool on);
    void Changed(int id);

    SubscrList *list_ = nullptr;
    int list_mode_ = 0, mode_ = 0;
    SubscrCopyKey key_;
    char location1_ = '1', location2_ = '1', statistic_ = '1';
};
