// The correction dialogs of the browse view: up to 100 headings replaced by one corrected
// text after a preview (C1029), and the display form of one heading with its normalized form
// and key as Server derives them (C1032). Each reads its headings when it is made; the caller
// runs it only when the status it hands back is 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/dialogs/screen_dialog.h"
#include "client/frame/base_dialog.h"

class CorrectHeading : public ABaseDialog {
public:
    static constexpr int kTemplate = 3121;
    static constexpr int kMaxHeadings = 100;
    static constexpr int kTextBytes = 2000;
    enum : int { kText = 6865, kHeadings = 6862, kPreview = 6863, kCorrect = 1, kAccept = 6864, kSeparator = 98 };
    /// GET of the headings; status: 0, or the failed reply's status (shown). On OK text holds
    /// the corrected heading stored.
    CorrectHeading(UiWindow *parent, const std::string &library, const int32_t *numbers, int count,
                   std::string *text, int *status);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    void Accept();
    void TextChanged();
    std::string Text();
    std::string library_;
    std::vector<int32_t> numbers_;
    std::string *text_;
    std::vector<std::string> headings_;  // the GET reply: the caption line, then the headings
};

class CorrectDisplay : public AScreenDialog {
public:
    static constexpr int kTemplate = 3122;
    static constexpr int kFormBytes = 2000;
    static constexpr int kKeyBytes = 69;
    enum : int {
        kOldDisplay = 6874, kOldNormal = 6876, kOldKey = 6878,
        kNewDisplay = 6875, kNewNormal = 6877, kNewKey = 6879,
        kMessage = 6872, kUpdate = 6866, kCorrect = 6873, kSeparator = 98,
    };
    /// GET of the heading's forms; status as CorrectHeading's. On OK text holds the new
    /// display form stored.
    CorrectDisplay(UiWindow *parent, const std::string &library, int32_t heading, std::string *text, int *status);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    /// Correct (put false) or Update (put true).
    void Send(bool put);
    void Fill();
    void Enable(int id, bool on);
    std::string library_;
    int32_t heading_;
    std::string *text_;
};
