// A host of the sample dialog and a lookup of an id that no window.dat holds.
constexpr int kTemplate = 100;
Sample::Sample(UiWindow *parent) : AScreenDialog(parent, "Sample", 2, kTemplate) {}
std::string Sample::Note() { return texts.GetControlText("Sample", "Static", "Nowhere", ""); }
