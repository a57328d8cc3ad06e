// The rich-text subset of interface texts: <b>, <i>, <color=#rrggbb> (or #rrggbbaa) and
// <size=n>, each closed by its </tag>. Anything else in angle brackets is plain text.
// Visible characters are UTF-8 code points outside tags.
#pragma once

#include "engine/math/math.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct TextRun {
    std::string text;
    bool bold = false;
    bool italic = false;
    Color color;
    int size = 0;
};

// Runs of equal style, in order. Unclosed tags run to the end; stray closers are ignored.
std::vector<TextRun> parseRichText(std::string_view text, Color baseColor, int baseSize);
// The text without its tags (the text itself when rich is false).
std::string stripRichText(std::string_view text);
std::size_t visibleLength(std::string_view text, bool rich);
// The first `visible` visible characters of text with every tag met on the way kept whole,
// and the tags still open at the cut closed again, so the part is well-formed rich text.
// Writes into out (its capacity is reused).
void visiblePrefix(std::string_view text, std::size_t visible, bool rich, std::string& out);
// The text after its first `visible` visible characters, tags dropped.
void visibleSuffix(std::string_view text, std::size_t visible, bool rich, std::string& out);

} // namespace engine
