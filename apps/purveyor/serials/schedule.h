// A title's issue schedule: the form that edits it (C0325, with the C0322 question before a
// new schedule of a title that keeps a pattern) and, below it, the preview of the issues of its
// next run (C0315 PREVIEW) with Open, which has Server create them as expected issues.
#pragma once

#include "client/frame/form_view.h"

class ScheduleExpand;

class Schedule : public ABaseFormView {
public:
    static constexpr int kTemplate = 5132;
    static constexpr int kTabs = 7049, kUpdate = 7050, kDelete = 7051, kCancel = 2;
    static constexpr int kText = 7074, kNote = 7075, kChronological = 7063, kEnumerationA = 7064,
                         kEnumerationC = 7066, kEnumerationB = 7065, kIssueDate = 7076, kVolumeCount = 7068,
                         kVolumeUnit = 7069, kPerVolume = 7072, kOverVolume = 7073, kIntervalCount = 7070,
                         kIntervalUnit = 7071;
    static constexpr int kBindGroup = 7701, kBindPerVolume = 7702, kBindPerYear = 7703, kBindAny = 7704;
    /// The 24 issue name edits, "Issue1" to "Issue24".
    static const int kIssues[24];
    /// Labels sit at their field's id plus this.
    static constexpr int kLabelOffset = 1000;

    Schedule();

    void SetExpandView(ScheduleExpand *preview) { expand_ = preview; }
    ScheduleExpand *ExpandView() const { return expand_; }
    /// Whether the title shown has a schedule (Update sends REPLACE, else NEW).
    bool Exists() const { return exists_; }

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    /// The title's schedule and its preview, or an empty disabled form without a title.
    void Refresh() override;
    void Clear();

    void OnUpdate();
    void OnDelete();

protected:
    bool OnCommand(int id, int code) override;

private:
    /// C0325 GET, the form filled, the buttons, the preview; false when GET failed (shown).
    bool Load();
    void FillForm();
    void ReadForm();
    void UpdateButtons();
    void CheckBind(int id);

    ScheduleExpand *expand_ = nullptr;
    bool exists_ = false;
};

class ScheduleExpand : public ABaseFormView {
public:
    static constexpr int kTemplate = 5129;
    static constexpr int kTabs = 7487, kList = 7127, kOpen = 7364;

    ScheduleExpand();

    void SetListView(Schedule *schedule) { list_ = schedule; }
    Schedule *ListView() const { return list_; }

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    /// The framework's refresh: the schedule above reloads both panes.
    void Refresh() override;
    /// The first page of the preview when the title has a schedule; 1 shown, 0 cleared.
    int LoadPreview(bool exists);
    void Clear();
    void OnOpen();

protected:
    bool OnCommand(int id, int code) override;

private:
    Schedule *list_ = nullptr;
};
