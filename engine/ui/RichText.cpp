// Rich text: markup parsing and line layout.
//
// Layout works on tokens: words (which may cross style spans, "<b>10</b>m" is one word), runs of spaces and
// line breaks. A break is allowed at spaces and on either side of a wide (CJK) character, except before
// closing and after opening punctuation, so Chinese and Japanese wrap without spaces and a full stop never
// starts a line. Lines fill greedily; a word wider than the box is split by characters. Each line's
// pieces are merged back into runs of one style and measured again as a whole, so kerning inside a run
// counts. Shrinking to fit searches the font scale in whole percent.
#include "engine/ui/RichText.h"

#include "engine/ui/TextMeasurer.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace engine::ui {

namespace {

// Colours are compared only when both spans set one, since the color of a span without hasColor
// has no meaning.
bool sameStyle(const TextSpan& a, const TextSpan& b) {
    return a.size == b.size && a.bold == b.bold && a.hasColor == b.hasColor &&
           (!a.hasColor || a.color == b.color);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Six digits leave alpha at 255, eight set it: FF8000 gives 255, 128, 0, 255, so about (1, 0.5, 0,
// 1). out is written only on success, so a failed parse leaves the caller's colour alone.
bool parseHexColor(std::string_view hex, Color& out) {
    if (hex.size() != 6 && hex.size() != 8) return false;
    unsigned v[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < hex.size() / 2; ++i) {
        int hi = hexDigit(hex[2 * i]), lo = hexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        v[i] = static_cast<unsigned>(hi * 16 + lo);
    }
    out = {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
    return true;
}

// The whole string must be a number, so "12px" fails. Writing the test as !(v > 0) also turns away
// NaN, and the upper bound turns away infinity.
bool parseSize(std::string_view s, float& out) {
    float v = 0.0f;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size() || !(v > 0.0f) || v > 10000.0f) return false;
    out = v;
    return true;
}

// Parser state: the spans made so far and the styles now open. Colours and sizes are stacks, so
// closing one brings back the one around it, and bold is a depth count. The three are independent,
// so tags of different kinds may overlap without being properly nested.
struct Markup {
    std::vector<TextSpan> spans;
    int boldDepth = 0;
    std::vector<Color> colors;
    std::vector<float> sizes;
    float baseSize;
    bool baseBold;

    TextSpan style() const {
        TextSpan s;
        s.size = sizes.empty() ? baseSize : sizes.back();
        s.bold = baseBold || boldDepth > 0;
        s.hasColor = !colors.empty();
        if (s.hasColor) s.color = colors.back();
        return s;
    }
    // Joins text to the last span when the style is unchanged, so a tag pair with nothing inside
    // does not split a run. Neighbouring spans therefore always differ in style.
    void append(std::string_view text) {
        if (text.empty()) return;
        TextSpan s = style();
        if (!spans.empty() && sameStyle(spans.back(), s)) {
            spans.back().text.append(text);
            return;
        }
        s.text = std::string(text);
        spans.push_back(std::move(s));
    }
    // Length of the tag at the start of `rest` (which begins with '<'), 0 if it is not one; applies it
    // when `apply`.
    std::size_t tag(std::string_view rest, bool apply) {
        std::size_t close = rest.find('>');
        if (close == std::string_view::npos) return 0;
        const std::size_t n = close + 1;
        std::string_view body = rest.substr(1, close - 1);
        if (body == "b") return apply ? (++boldDepth, n) : n;
        // A closing tag with nothing open returns 0 and is shown as typed. This check also keeps
        // boldDepth from going negative and the stacks from being popped while empty.
        if (body == "/b") return boldDepth == 0 ? 0 : apply ? (--boldDepth, n) : n;
        if (body == "/color") return colors.empty() ? 0 : apply ? (colors.pop_back(), n) : n;
        if (body == "/size") return sizes.empty() ? 0 : apply ? (sizes.pop_back(), n) : n;
        Color c;
        if (body.starts_with("color=#") && parseHexColor(body.substr(7), c))
            return apply ? (colors.push_back(c), n) : n;
        float size = 0.0f;
        if (body.starts_with("size=") && parseSize(body.substr(5), size))
            return apply ? (sizes.push_back(size), n) : n;
        return 0;
    }
};

} // namespace

// Scans for tags while literalStart marks the first character not yet appended. Text is copied out
// only when a tag is recognised or the input ends, so anything that merely looks like a tag stays
// in the pending literal.
std::vector<TextSpan> parseRichText(std::string_view text, float baseSize, bool baseBold) {
    Markup m;
    m.baseSize = baseSize;
    m.baseBold = baseBold;
    std::size_t literalStart = 0, i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        static constexpr std::string_view kNoParse = "<noparse>", kNoParseEnd = "</noparse>";
        if (text.substr(i).starts_with(kNoParse)) {
            // Literal up to the closing tag (or the end): the tag pair itself is not shown.
            m.append(text.substr(literalStart, i - literalStart));
            const std::size_t from = i + kNoParse.size();
            const std::size_t end = text.find(kNoParseEnd, from);
            m.append(text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
            i = end == std::string_view::npos ? text.size() : end + kNoParseEnd.size();
            literalStart = i;
            continue;
        }
        // The tag is first probed without effect, because the pending text must be appended in the
        // old style before the tag changes it.
        std::size_t n = m.tag(text.substr(i), false);
        if (n == 0) {
            ++i;
            continue;
        }
        // The text before the tag keeps the style that was in force.
        m.append(text.substr(literalStart, i - literalStart));
        m.tag(text.substr(i), true);
        i += n;
        literalStart = i;
    }
    m.append(text.substr(literalStart));
    return m.spans;
}

std::string escapeRichText(std::string_view text) {
    // Inside <noparse> only its own closing tag means anything. Where the text holds one, the literal
    // section is closed just before it and the closing tag itself is left outside, where, having no
    // opening, it is literal; then a new section begins.
    static constexpr std::string_view kEnd = "</noparse>";
    std::string out = "<noparse>";
    std::size_t from = 0;
    for (std::size_t at = text.find(kEnd); at != std::string_view::npos; at = text.find(kEnd, from)) {
        out.append(text.substr(from, at - from));
        out += "</noparse></noparse><noparse>";
        from = at + kEnd.size();
    }
    out.append(text.substr(from));
    out += "</noparse>";
    return out;
}

// Uses the same parser as the layout, so unrecognised tags and literal sections come out just as
// they would be shown. The base size of 1 has no effect on the result.
std::string stripRichText(std::string_view text) {
    std::string out;
    for (const TextSpan& s : parseRichText(text, 1.0f, false))
        out += s.text;
    return out;
}

// Layout ------------------------------------------------------------------------------------------------

namespace {

// A stretch of text from one span; span is an index into the span list given to layoutText(),
// which supplies the style.
struct Piece {
    int span;
    std::string text;
};

// A Newline token holds one empty piece, so that a blank line still knows which span sets its
// height.
struct Token {
    enum Kind { Word, Space, Newline } kind;
    std::vector<Piece> pieces;
};

bool noBreakBefore(char32_t c) {
    static constexpr std::u32string_view kClosing =
        U"、。，．！？）」』】〉》〕：；ー…・ゝゞヽヾぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ!),.:;?]}%";
    return kClosing.find(c) != std::u32string_view::npos;
}
// tokenize() passes 0 when there is no previous character; 0 is not in the list, so it never
// forbids a break.
bool noBreakAfter(char32_t c) {
    static constexpr std::u32string_view kOpening = U"（「『【〈《〔([{";
    return kOpening.find(c) != std::u32string_view::npos;
}

void appendTo(std::vector<Piece>& pieces, int span, std::string_view bytes) {
    if (!pieces.empty() && pieces.back().span == span)
        pieces.back().text.append(bytes);
    else
        pieces.push_back({span, std::string(bytes)});
}

// The word under construction outlives the loop over spans, which lets one word carry pieces of
// several styles. Spaces, line breaks and permitted breaks beside wide characters end it.
std::vector<Token> tokenize(const std::vector<TextSpan>& spans) {
    std::vector<Token> tokens;
    Token word{Token::Word, {}};
    char32_t prev = 0;
    bool prevWide = false;
    auto flushWord = [&] {
        if (!word.pieces.empty()) tokens.push_back(std::move(word));
        word = {Token::Word, {}};
    };
    for (int s = 0; s < static_cast<int>(spans.size()); ++s) {
        std::string_view text = spans[static_cast<std::size_t>(s)].text;
        std::size_t i = 0;
        while (i < text.size()) {
            std::size_t at = i;
            char32_t c = decodeUtf8At(text, i);
            std::string_view bytes = text.substr(at, i - at);
            // Dropping the carriage return makes a CR LF pair count as one line break.
            if (c == '\r') continue;
            if (c == '\n') {
                flushWord();
                tokens.push_back({Token::Newline, {{s, ""}}});
                prev = 0;
                continue;
            }
            if (c == ' ' || c == '\t' || c == 0x3000) {
                flushWord();
                if (!tokens.empty() && tokens.back().kind == Token::Space)
                    appendTo(tokens.back().pieces, s, bytes);
                else
                    tokens.push_back({Token::Space, {{s, std::string(bytes)}}});
                // prevWide needs no reset: it is read only when word has pieces, and then the last
                // character added has set it.
                prev = 0;
                continue;
            }
            // In "日本。" a break is allowed between the two ideographs but not before the full stop,
            // giving the words "日" and "本。".
            bool wide = isWideCharacter(c);
            if (!word.pieces.empty() && (prevWide || wide) && !noBreakBefore(c) && !noBreakAfter(prev))
                flushWord();
            appendTo(word.pieces, s, bytes);
            prev = c;
            prevWide = wide;
        }
    }
    flushWord();
    return tokens;
}

// Lays out one token list at one scale. An instance serves a single run(), which moves its result
// out, and it keeps references to the spans, options and measurer, so these must outlive it.
class Layouter {
  public:
    Layouter(const std::vector<TextSpan>& spans, const TextLayoutOptions& o, TextMeasurer& m, float scale)
        : spans_(spans), options_(o), measurer_(m), scale_(scale) {}

    TextLayout run(const std::vector<Token>& tokens) {
        const bool wrap = options_.wrap && options_.maxWidth > 0.0f;
        // The small slack keeps rounding in summed widths from wrapping a line that exactly fills
        // the box.
        const float limit = options_.maxWidth + 1e-3f;
        const Token* pendingSpace = nullptr;
        bool paragraphStart = true;
        for (const Token& t : tokens) {
            switch (t.kind) {
            case Token::Newline:
                // If the line is empty, finishLine() takes its height from this span.
                lastSpan_ = t.pieces.front().span;
                finishLine();
                pendingSpace = nullptr;
                paragraphStart = true;
                break;
            case Token::Space:
                // Spaces that open a paragraph are kept (indents); the ones a wrap lands on are not.
                if (line_.empty() && paragraphStart)
                    place(t.pieces);
                else
                    pendingSpace = &t;
                break;
            case Token::Word: {
                float w = measure(t.pieces);
                float spaceW = pendingSpace ? measure(pendingSpace->pieces) : 0.0f;
                // With a limit of 100, a line at 70 and a space of 5, a word of 25 stays and a
                // word of 30 wraps. On a wrap the pending space is dropped, so it neither ends the
                // old line nor starts the new one.
                if (wrap && !line_.empty() && lineWidth_ + spaceW + w > limit) {
                    finishLine();
                } else if (pendingSpace) {
                    place(pendingSpace->pieces);
                    lineWidth_ += spaceW;
                }
                pendingSpace = nullptr;
                paragraphStart = false;
                // A word this wide has already failed the test above, so it starts on a fresh line
                // unless the line was empty. Its last part stays open for the following words.
                if (wrap && w > limit)
                    placeByCharacters(t.pieces, limit);
                else
                    place(t.pieces), lineWidth_ += w;
                break;
            }
            }
        }
        // Closes the last line. Text ending in a line break gets a further empty line, and empty
        // text still yields one line, so the result always has at least one.
        if (!line_.empty() || layout_.lines.empty() || paragraphStart) finishLine();
        for (const TextLine& l : layout_.lines) {
            layout_.width = std::max(layout_.width, l.width);
            layout_.height += l.height;
        }
        layout_.scale = scale_;
        return std::move(layout_);
    }

  private:
    const TextSpan& span(int i) const { return spans_[static_cast<std::size_t>(i)]; }
    float measureText(int s, std::string_view text) {
        return measurer_.width(text, span(s).size * scale_, span(s).bold, options_.font);
    }
    // Pieces are measured one by one to choose breaks. The sum can differ a little from the final
    // line width, which finishLine() takes from merged runs.
    float measure(const std::vector<Piece>& pieces) {
        float w = 0.0f;
        for (const Piece& p : pieces)
            w += measureText(p.span, p.text);
        return w;
    }
    void place(const std::vector<Piece>& pieces) {
        for (const Piece& p : pieces)
            appendTo(line_, p.span, p.text);
    }
    void placeByCharacters(const std::vector<Piece>& pieces, float limit) {
        for (const Piece& p : pieces) {
            std::size_t i = 0;
            while (i < p.text.size()) {
                std::size_t at = i;
                // Called only to move i past one character; the decoded value is not needed.
                decodeUtf8At(p.text, i);
                std::string_view ch = std::string_view(p.text).substr(at, i - at);
                float cw = measureText(p.span, ch);
                // A character wider than the box is still placed when the line is empty; without
                // that test, finishLine() would add an empty line before it.
                if (!line_.empty() && lineWidth_ + cw > limit) finishLine();
                appendTo(line_, p.span, ch);
                lineWidth_ += cw;
            }
        }
    }
    // Turns the collected pieces into runs placed left to right, then clears the line state for
    // the next line. The tallest run sets the height: sizes 40 and 60 at scale 1 with spacing 1.1
    // give 66.
    void finishLine() {
        TextLine line;
        float tallest = 0.0f;
        for (const Piece& p : line_) {
            const TextSpan& s = span(p.span);
            TextRun r;
            r.text = p.text;
            r.size = s.size * scale_;
            r.bold = s.bold;
            r.hasColor = s.hasColor;
            r.color = s.color;
            r.x = line.width;
            r.width = measureText(p.span, p.text);
            line.width += r.width;
            tallest = std::max(tallest, r.size);
            lastSpan_ = p.span;
            line.runs.push_back(std::move(r));
        }
        if (line_.empty() && !spans_.empty()) tallest = span(lastSpan_).size * scale_;
        line.height = tallest * options_.lineSpacing;
        layout_.lines.push_back(std::move(line));
        line_.clear();
        lineWidth_ = 0.0f;
    }

    const std::vector<TextSpan>& spans_;
    const TextLayoutOptions& options_;
    TextMeasurer& measurer_;
    float scale_;
    std::vector<Piece> line_;
    float lineWidth_ = 0.0f;
    int lastSpan_ = 0;
    TextLayout layout_;
};

// A limit of zero or less means that side is unbounded. The slack matches the one used for
// wrapping, so a line accepted there is not refused here over rounding.
bool fitsBox(const TextLayout& l, const TextLayoutOptions& o) {
    return (o.maxWidth <= 0.0f || l.width <= o.maxWidth + 1e-3f) &&
           (o.maxHeight <= 0.0f || l.height <= o.maxHeight + 1e-3f);
}

} // namespace

// Tokens do not depend on the scale, so they are made once and shared by every attempt. Wrapping
// does depend on it, so each attempt lays the text out afresh.
TextLayout layoutText(const std::vector<TextSpan>& spans, const TextLayoutOptions& options,
                      TextMeasurer& measurer) {
    const std::vector<Token> tokens = tokenize(spans);
    auto at = [&](int percent) {
        TextLayout l = Layouter(spans, options, measurer, static_cast<float>(percent) / 100.0f).run(tokens);
        l.fits = fitsBox(l, options);
        return l;
    };
    TextLayout full = at(100);
    if (full.fits || !options.shrinkToFit) return full;
    // Rounds to whole percent, 0.5 giving 50, and the clamp keeps the scale from reaching zero or
    // exceeding full size.
    int lo = std::clamp(static_cast<int>(options.minScale * 100.0f + 0.5f), 1, 100);
    TextLayout smallest = at(lo);
    // Nothing smaller is allowed, so the caller gets this layout with fits false.
    if (!smallest.fits) return smallest;
    int hi = 100; // lo fits, hi does not
    // Halves the gap until lo and hi are neighbours, keeping the layout for lo in smallest. From
    // 50, with 80 the largest that fits, it tries 75, 87, 81, 78, 79 and 80. This relies on a
    // scale below a fitting one fitting too.
    while (hi - lo > 1) {
        int mid = (lo + hi) / 2;
        TextLayout l = at(mid);
        if (l.fits) {
            lo = mid;
            smallest = std::move(l);
        } else {
            hi = mid;
        }
    }
    return smallest;
}

} // namespace engine::ui
