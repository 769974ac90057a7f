// The trigger views: the triggers due in a window of days around today (of one department
// when one is given), from which a record is opened or a trigger deleted; and the triggers of
// one record above the pane that shows, edits and makes one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "client/frame/form_view.h"
#include "client/shared/key_parsers.h"

/// How a trigger list opens a record in the program (mode 0 "Select", 1 "Select2"). Unset:
/// the main frame's OpenSearchRecord with the document number's buffer and the library.
using TriggerRecordOpener = std::function<void(const std::string &library, int32_t document, int mode)>;
void SetTriggerRecordOpener(TriggerRecordOpener opener);

/// The triggers due from today minus the days before to today plus the days after (C0137).
/// The filter is kept in [TriggersList] of the common ZadIvi.ini.
class TriggersList : public ABaseFormView {
public:
    static constexpr int kTemplate = 4066, kTabs = 6000, kFrom = 6613, kTo = 6614,
                         kDepartment = 6615, kList = 6616, kDelete = 6620, kSelect = 6621,
                         kSelect2 = 6622;
    TriggersList();
    void SetLibrary(const std::string &library) { library_ = library.substr(0, 5); }
    const std::string &Library() const { return library_; }
    const TriggerKey &Key() const { return key_; }

    void OnInitialUpdate() override;
    void Refresh() override;
    void OnFormInitialized() override;
    void OnControlsCreated() override;
    /// "Go": load with the edits' filter, fill, and keep the filter.
    virtual void Save();

protected:
    bool OnCommand(int id, int code) override;

private:
    int Load();
    void Fill(int wanted);
    void OnSelection();
    void OnDelete();
    void OnSelect(int mode);
    std::string library_, from_, to_, department_;
    TriggerKey key_{};
};

class DocTriggerListExpand;

/// The triggers of one record (C0133), the lower pane showing the selected one.
class DocTriggerList : public ABaseFormView {
public:
    static constexpr int kTemplate = 4061, kTabs = 6013, kList = 7042, kNew = 6592, kDelete = 7043;
    DocTriggerList();
    void SetRecord(const std::string &library, int32_t document) {
        library_ = library.substr(0, 5);
        document_ = document;
    }
    void SetExpandView(DocTriggerListExpand *expand) { expand_ = expand; }
    const std::string &Library() const { return library_; }
    int32_t Document() const { return document_; }
    const TriggerKey &Key() const { return key_; }
    /// The lower pane ended its editing: the stored trigger's sequence (the list reloads on
    /// it), or -1 after a cancel.
    void OnExpandDone(int sequence);

    void OnInitialUpdate() override;
    void Refresh() override;
    void OnFormInitialized() override;

protected:
    bool OnCommand(int id, int code) override;

private:
    int Load(int position);
    void Fill(int wanted);
    void OnSelection();
    std::string library_;
    int32_t document_ = 0;
    DocTriggerListExpand *expand_ = nullptr;
    TriggerKey key_{};
};

/// One trigger shown (mode 1), changed or made (mode 2); "Modify" and "Cancel" are a linked
/// pair, enabled by the first change of a field.
class DocTriggerListExpand : public ABaseFormView {
public:
    static constexpr int kTemplate = 4062, kTabs = 6014, kModify = 1, kCancel = 2,
                         kOpenDate = 7048, kTriggerDate = 7049, kDepartment = 7051, kText = 7053;
    DocTriggerListExpand();
    void SetListView(DocTriggerList *list) { list_ = list; }
    int ShowTrigger(const std::string &library, int32_t document, int32_t sequence);
    int NewTrigger(int32_t document, int32_t sequence);
    void Clear();
    int Mode() const { return mode_; }

    void OnFormInitialized() override;
    /// "Modify": Replace in mode 1, New in mode 2.
    virtual void Save();

protected:
    bool OnCommand(int id, int code) override;

private:
    void OnCancelEdit();
    DocTriggerList *list_ = nullptr;
    std::string library_;
    int32_t document_ = 0, sequence_ = 0;
    int mode_ = 0;
};
