// Bidirectional text output: a UTF-8 text drawn into a rectangle in visual order, with the
// text's direction decided from its letters, Arabic letters in their contextual forms, the
// visual order from GNU FriBidi, a font per character when asked, and a combining mark drawn on
// its spacer character. The characters of one font go to the painter as one measured string
// (drawn one by one, the rounded advances would leave gaps between the letters).
#pragma once

#include <string>
#include <vector>

#include "client/text/fonts.h"
#include "client/ui/painter.h"

struct UiSize {
    int cx = 0, cy = 0;
};

/// 2 right to left when the first counted letter is Hebrew or Arabic, or when Hebrew and
/// Arabic letters make more than half of them; else 1. A character after "$$" or "|" (a
/// subfield code) and characters that are no letters below U+0080 are not counted.
int TextDirection(const std::u16string &text);
/// The 36 Arabic letters in place by their contextual presentation forms.
void ShapeArabic(std::u16string &text);
/// The visual order of a line: visual text, for each visual position the index of its unit in
/// the logical text, and its direction (1 left to right, 2 right to left). Always 1 (FriBidi
/// is linked).
int LogicalToVisualText(const std::u16string &text, bool right_to_left, std::u16string *visual,
                        std::vector<int> *map, std::vector<int> *directions);

/// Whether a lone unit is drawn on a spacer (spacer.ini pairs it with one).
bool HasSpacer(char16_t unit);
/// Draws count units of text at (x, y); a single unit that spacer.ini pairs with a spacer is
/// drawn as the spacer followed by the unit. The clip rectangle and spacing are the callers'
/// (the recording painter keeps the text's own cell).
void TextOutWithSpacer(UiPainter *painter, int x, int y, unsigned options, const UiRect *clip,
                       const char16_t *text, int count, const int *spacing);
/// Measures with the same spacer rule.
void GetTextExtentWithSpacer(UiPainter *painter, const char16_t *text, int count, UiSize *out);

/// The first length bytes of the UTF-8 text, centred vertically in the rectangle (a text taller
/// than it from its top). alignment 0
/// the text's own direction, 1 left, 2 right, 3 centred; direction 0 the text's, 1 or 2. The
/// rectangle is filled with the background colour first.
void DrawBidiText(UiPainter *painter, int left, int top, int right, int bottom, const char *text,
                  int length, int alignment, int direction, uint32_t background = 0xFFFFFF);
/// The same with each character's font from the stack (the caller has opened a level).
void DrawBidiTextWithFonts(UiPainter *painter, DcObjectStack *stack, const std::string &prefix,
                           const std::string &key, int left, int top, int right, int bottom,
                           const char *text, int length, int alignment, int direction,
                           uint32_t background = 0xFFFFFF);
/// The UTF-8 text as it fits width pixels laid out in the stack's fonts as DrawBidiTextWithFonts
/// lays it: whole, or cut between characters with an ellipsis (U+2026) at its end.
std::string FitBidiTextWithFonts(UiPainter *painter, DcObjectStack *stack, const std::string &prefix,
                                 const std::string &key, const std::string &text, int width);
