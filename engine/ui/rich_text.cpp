/*
 * Parses a small set of text tags (bold, italic, colour, size) into styled runs, and counts or
 * cuts text by its visible characters. readTag() decides for all of these functions what is a tag,
 * so they agree on which characters are visible; anything it rejects stays as ordinary text.
 * Visible characters are UTF-8 code points, not bytes. The prefix and suffix functions split a
 * text at the same point, the prefix keeping its tags and the suffix dropping them.
 */
#include "engine/ui/rich_text.h"

#include <charconv>

namespace engine {

namespace {

enum class Tag { None, Bold, Italic, Color, Size };

// The length is set just for a recognised tag, so callers must test the tag before skipping by it.
struct TagInfo {
    Tag tag = Tag::None;
    bool closing = false;
    std::size_t length = 0; // characters of the tag, brackets included
    Color color;
    int size = 0;
};

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool parseHexColor(std::string_view v, Color& out) {
    // Seven characters hold red, green and blue, nine add alpha. Checking the size first also
    // keeps the digit reads below in range.
    if ((v.size() != 7 && v.size() != 9) || v[0] != '#')
        return false;
    float c[4] = {1, 1, 1, 1};
    // Runs three or four times by length; with three, alpha keeps its default of 1. For #FF8000
    // the result is 1, about 0.502, 0 and 1.
    for (std::size_t i = 0; i * 2 + 1 < v.size(); ++i) {
        const int hi = hexDigit(v[1 + i * 2]);
        const int lo = hexDigit(v[2 + i * 2]);
        if (hi < 0 || lo < 0)
            return false;
        c[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    // Written after all digits have passed, so a bad colour leaves the output untouched.
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

// Reads a tag of the subset at text[pos] ('<'); tag None when it is plain text.
TagInfo readTag(std::string_view text, std::size_t pos) {
    TagInfo t;
    // Takes the nearest closing bracket, even past another opening one. The longer piece is then
    // rejected, the caller steps one character on, and a real tag inside it is still found.
    const std::size_t end = text.find('>', pos);
    if (end == std::string_view::npos)
        return t;
    std::string_view body = text.substr(pos + 1, end - pos - 1);
    if (!body.empty() && body[0] == '/') {
        t.closing = true;
        body.remove_prefix(1);
    }
    if (body == "b") {
        t.tag = Tag::Bold;
    } else if (body == "i") {
        t.tag = Tag::Italic;
    } else if (t.closing && body == "color") {
        t.tag = Tag::Color;
    } else if (t.closing && body == "size") {
        // A closing tag carries no value, while an opening one needs it, so a bare opening color
        // or size is plain text.
        t.tag = Tag::Size;
    } else if (!t.closing && body.rfind("color=", 0) == 0) {
        // A colour that does not parse leaves the tag as None, and the whole tag is shown as text.
        if (parseHexColor(body.substr(6), t.color))
            t.tag = Tag::Color;
    } else if (!t.closing && body.rfind("size=", 0) == 0) {
        const std::string_view n = body.substr(5);
        int v = 0;
        auto [p, ec] = std::from_chars(n.data(), n.data() + n.size(), v);
        // The number must fill the rest of the tag and be positive: 20 passes, while 20px, 0 and
        // -5 do not.
        if (ec == std::errc() && p == n.data() + n.size() && v > 0)
            t.tag = Tag::Size;
        t.size = v;
    }
    if (t.tag != Tag::None)
        t.length = end - pos + 1;
    return t;
}

// UTF-8 bytes after the first of a character have the form 10xxxxxx. Leaving them out of the count
// makes é, bytes C3 A9, one character.
bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

const char* closer(Tag t) {
    switch (t) {
    case Tag::Bold:
        return "</b>";
    case Tag::Italic:
        return "</i>";
    case Tag::Color:
        return "</color>";
    case Tag::Size:
        return "</size>";
    default:
        return "";
    }
}

} // namespace

std::vector<TextRun> parseRichText(std::string_view text, Color baseColor, int baseSize) {
    std::vector<TextRun> runs;
    // The base values sit at the bottom of the stacks and are not popped, so back() is valid even
    // after stray closing tags.
    std::vector<Color> colors{baseColor};
    std::vector<int> sizes{baseSize};
    // Bold and italic have no value to restore, so a depth is enough: two nested bold tags need
    // two closers.
    int bold = 0, italic = 0;
    TextRun cur;
    auto style = [&] {
        cur.bold = bold > 0;
        cur.italic = italic > 0;
        cur.color = colors.back();
        cur.size = sizes.back();
    };
    // Skips empty runs, so adjacent tags add nothing to the result. The style stays in cur for the
    // text that follows.
    auto flush = [&] {
        if (!cur.text.empty())
            runs.push_back(cur);
        cur.text.clear();
    };
    style();
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '<') {
            const TagInfo t = readTag(text, i);
            if (t.tag != Tag::None) {
                // Must come before the style changes, or the text collected so far would take on
                // the new style.
                flush();
                switch (t.tag) {
                case Tag::Bold:
                    bold = t.closing ? (bold > 0 ? bold - 1 : 0) : bold + 1;
                    break;
                case Tag::Italic:
                    italic = t.closing ? (italic > 0 ? italic - 1 : 0) : italic + 1;
                    break;
                case Tag::Color:
                    if (!t.closing)
                        colors.push_back(t.color);
                    else if (colors.size() > 1)
                        colors.pop_back();
                    break;
                case Tag::Size:
                    if (!t.closing)
                        sizes.push_back(t.size);
                    else if (sizes.size() > 1)
                        sizes.pop_back();
                    break;
                default:
                    break;
                }
                style();
                i += t.length;
                continue;
            }
        }
        cur.text.push_back(text[i]);
        ++i;
    }
    // Emits the text after the last tag; a style left open simply lasts to the end.
    flush();
    return runs;
}

std::string stripRichText(std::string_view text) {
    std::string out;
    // Cutting after zero visible characters keeps all the text, and the suffix drops the tags.
    visibleSuffix(text, 0, true, out);
    return out;
}

// Tags count for nothing when rich is on; with it off their characters count like any others.
std::size_t visibleLength(std::string_view text, bool rich) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (rich && text[i] == '<') {
            const TagInfo t = readTag(text, i);
            if (t.tag != Tag::None) {
                i += t.length;
                continue;
            }
        }
        if (!isContinuationByte(text[i]))
            ++n;
        ++i;
    }
    return n;
}

void visiblePrefix(std::string_view text, std::size_t visible, bool rich, std::string& out) {
    // Cleared before the text is read, so the text must not be a view into out.
    out.clear();
    constexpr int kMaxOpen = 32;
    Tag open[kMaxOpen];
    int openCount = 0;
    std::size_t seen = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (rich && text[i] == '<') {
            const TagInfo t = readTag(text, i);
            if (t.tag != Tag::None) {
                // Closers right after the last visible character still belong to the part.
                if (seen >= visible && !t.closing)
                    break;
                // The bound keeps the write inside the fixed array, which spares a heap
                // allocation.
                if (!t.closing && openCount < kMaxOpen) {
                    open[openCount++] = t.tag;
                } else if (t.closing) {
                    // Finds the innermost open tag of the same kind, which need not be the last
                    // one opened. With bold then italic open, closing bold moves italic down to
                    // the first slot.
                    for (int k = openCount - 1; k >= 0; --k)
                        if (open[k] == t.tag) {
                            for (int m = k; m + 1 < openCount; ++m)
                                open[m] = open[m + 1];
                            --openCount;
                            break;
                        }
                }
                out.append(text.substr(i, t.length));
                i += t.length;
                continue;
            }
        }
        // The limit is tested at the first byte of a character, so the remaining bytes of the last
        // visible one are still copied and no character is split.
        if (!isContinuationByte(text[i])) {
            if (seen >= visible)
                break;
            ++seen;
        }
        out.push_back(text[i]);
        ++i;
    }
    // Closes what the cut left open, innermost first, so the part is balanced when drawn alone.
    for (int k = openCount - 1; k >= 0; --k)
        out.append(closer(open[k]));
}

// Drops the first visible characters and all tags. From héllo with visible 2 it leaves llo; a
// count at or above the length leaves nothing.
void visibleSuffix(std::string_view text, std::size_t visible, bool rich, std::string& out) {
    out.clear();
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (rich && text[i] == '<') {
            const TagInfo t = readTag(text, i);
            if (t.tag != Tag::None) {
                i += t.length;
                continue;
            }
        }
        if (!isContinuationByte(text[i]))
            ++seen;
        // The count rises at a character's first byte, so its later bytes share that byte's fate
        // and are kept or dropped with it.
        if (seen > visible)
            out.push_back(text[i]);
        ++i;
    }
}

} // namespace engine
