// A sample handler for the message check: each result below lacks something.
constexpr int kNoText = -9999;   // no text in either table
constexpr int kGerman = -9998;   // a text in English only
constexpr int kUnfilled = -9997; // "&1" that nobody fills
constexpr int kWarning = 20;     // a warning without its text
constexpr int kFine = -9996;     // has both texts

int IFC_C0499(int which) {
    if (which == 1) return kWarning;
    return kFine;
}
