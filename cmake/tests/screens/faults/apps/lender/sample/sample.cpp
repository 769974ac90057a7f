// A host of the sample dialog and a lookup of an id that no window.dat holds.
constexpr int kTemplate = 100;
Sample::Sample(UiWindow *parent) : AScreenDialog(parent, "Sample", 2, kTemplate) {}
std::string Sample::Note() { return texts.GetControlText("Sample", "Static", "Nowhere", ""); }
// A plain dialog's host: its labels are checked for overlaps, its screens being one.
constexpr int kPlainTemplate = 101;
Plain::Plain(UiWindow *parent) : ABaseDialog(parent, "Plain", kPlainTemplate) {}
