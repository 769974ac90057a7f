// Registrar's four tool bars: the record bar (a record number to open in the current library),
// the configurable record command bar, the item bar (an item text whose items are shown) and
// the configurable item command bar.
//
// Layout of both field bars (position: control, width in pixels):
//   0 bitmap field 7179, 25    1 separator    2 field, 150    3 go button    4 separator
//   5 info field 7176, 400
// The field is the command edit 7175 on the record bar (go 7191), the expand edit 7178 on the
// item bar (go 7190, its list button 7200).
#pragma once

#include <string>
#include <vector>

#include "client/frame/toolbar.h"

class ToolBarExpandEdit;
class VembaEdit;

/// The record bar (resource 161, band 0).
class RecordBar : public AToolBar {
public:
    static constexpr int kResource = 161, kBitmap = 902, kGo = 7191, kNumberLength = 10;
    RecordBar() : AToolBar("RecordBar", false) {}
    void FillButtons(std::vector<ToolBarButton> *list) override;
    /// The fields once the bar's window is there: 0, or -1 when one is not made.
    int OnCreate();
    VembaEdit *NumberField() const { return CommandEdit(); }
    /// A change of the field's text updates the go button's state.
    int64_t OnMessage(const UiEvent &event) override;
};

/// The record command bar (resource 162, band 1): TBarBmp.dat's buttons of its name.
class RecordBarCommands : public AGeneralCommandsBar {
public:
    static constexpr int kResource = 162;
    RecordBarCommands() : AGeneralCommandsBar("RecordBarCommands") {}
};

/// The item bar (resource 160, band 2).
class CatalogItemBar : public AToolBar {
public:
    static constexpr int kResource = 160, kBitmap = 903, kGo = 7190, kListButton = 7200, kItemLength = 80;
    static constexpr const char *kAutoInput = "AutoInputItemBarcode";
    static constexpr int kAutoInputType = 2;
    CatalogItemBar() : AToolBar("CatalogItemBar", false) {}
    void FillButtons(std::vector<ToolBarButton> *list) override;
    /// The fields once the bar's window is there, the item field's automatic input bound to
    /// the administrative library: 0, or -1 when one is not made.
    int OnCreate(const std::string &adm_library);
    ToolBarExpandEdit *ItemField() const { return ExpandEdit(); }
    int64_t OnMessage(const UiEvent &event) override;
};

/// The item command bar's name and resource (band 3).
constexpr const char *kCatalogItemBarCommands = "CatalogItemBarCommands";
constexpr int kCatalogItemBarCommandsResource = 163;

/// A field's text with the leading blanks gone and every run of blanks made one.
std::string TypedFieldText(VembaEdit *field);
