/*
 * Draws marked-up text in three stages. Builder parses the text into a flat list of Items, each
 * carrying the Style in force where it starts. Layout measures those Items through FontMaker and
 * breaks them into Lines of Placed pieces. DrawHtmlText then positions, hit-tests and paints the
 * pieces. LayOut keeps the parse and layout of up to 32 recent texts, keyed by every input that
 * affects them. Placed pieces point into the Items of their own cache entry, and their fonts
 * belong to that entry's FontMaker, so a layout is usable only while its entry stays cached.
 */
#include "toolkit/draw/HtmlText.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <vector>

#include "toolkit/draw/Language.h"
#include "toolkit/draw/Mirror.h"
#include "toolkit/draw/Render.h"

// Tags (x is closed by "/x" in the same kind of brackets):
//   a [target]  link         b  bold          c #RRGGBB  colour
//   f id | f face size [bold] [underline] [italic]       font
//   h n  x = n               i image [n]  inline image (frame 0 of n)
//   n  new line              p [n]  paragraph indented by n
//   r  raw text up to /r     s  selected      u  underline
//   v center|top|bottom      x n  move right  y n  line height
//   z n  x = n
namespace SkinUI {

namespace {
// The installer's dark text colour moves "h" and "z" to fixed columns.
constexpr DWORD kFixedColumnColor = 0xFF17171A;
// Columns at 96 DPI that replace the h and z arguments when the default colour equals
// kFixedColumnColor; they are scaled like every other tag number.
constexpr int kFixedH = 322;
constexpr int kFixedZ = 214;

// Where a piece sits within its line's height; Bottom lines up baselines.
enum class VAlign { Bottom, Center, Top };

// The formatting in force where an Item begins. `link` indexes the link targets, with -1 for none.
struct Style {
    HFONT font = nullptr;
    COLORREF color = 0;
    bool selected = false;
    int link = -1;
    VAlign valign = VAlign::Bottom;
};

// One unit of parsed mark-up: a run of text, an inline image, or a layout command whose number is
// in `value`, already scaled to the window's DPI.
struct Item {
    enum Kind { Text, Image, NewLine, Paragraph, MoveBy, MoveTo, LineHeight } kind = Text;
    std::wstring text;
    Style style;
    ImageInfo* image = nullptr;
    int frames = 1;
    int value = 0;  // for an image: its height at the window's DPI
};

// A text piece or an image set on a line. x is measured from the line's left edge before
// alignment; an image's ascent equals its height, so it sits on the baseline.
struct Placed {
    const Item* item;
    std::wstring text;
    int x;
    int width;
    int height;
    int ascent;
};

// `height` covers the largest ascent plus the deepest part below the baseline. A positive
// fixedHeight, set by a y tag, replaces it when the line is finished.
struct Line {
    std::vector<Placed> pieces;
    int height = 0;
    int ascent = 0;
    int width = 0;
    int fixedHeight = 0;
};

// Fonts made for b, u and f tags; they live as long as the laid-out text
// that uses them. Measuring needs a DC, given for each layout.
class FontMaker {
public:
    FontMaker(HDC dc, CUIResources& resources) : dc_(dc), resources_(resources) {}
    // LayOut clears the DC after layout, because the cached maker outlives the DC it was given.
    void SetDC(HDC dc) { dc_ = dc; }

    // Counts rather than flags: any positive count applies the style. With neither, the base font
    // is returned and no font is made.
    HFONT Derive(HFONT base, int bold, int underline) {
        if (bold == 0 && underline == 0) return base;
        LOGFONTW lf = {};
        GetObjectW(base, sizeof(lf), &lf);
        if (bold > 0) lf.lfWeight = FW_BOLD;
        if (underline > 0) lf.lfUnderline = TRUE;
        return Make(lf);
    }

    // A single numeric argument picks a resource font by index. Otherwise the first argument is a
    // face name set on a copy of the default font (-1), the second is a size in 96-DPI pixels (its
    // sign dropped and made negative to mean character height), and any later ones are style
    // words. No arguments give null.
    HFONT FromTag(const std::vector<std::wstring>& args) {
        if (args.empty()) return nullptr;
        if (args.size() == 1 && std::iswdigit(args[0][0])) {
            return resources_.GetFont(static_cast<int>(std::wcstol(args[0].c_str(), nullptr, 10)));
        }
        LOGFONTW lf = {};
        GetObjectW(resources_.GetFont(-1), sizeof(lf), &lf);
        std::wcsncpy(lf.lfFaceName, args[0].c_str(), LF_FACESIZE - 1);
        lf.lfCharSet = DEFAULT_CHARSET;
        if (args.size() > 1) lf.lfHeight = -resources_.Scale(std::labs(std::wcstol(args[1].c_str(), nullptr, 10)));
        for (std::size_t i = 2; i < args.size(); ++i) {
            if (args[i] == L"bold") lf.lfWeight = FW_BOLD;
            if (args[i] == L"underline") lf.lfUnderline = TRUE;
            if (args[i] == L"italic") lf.lfItalic = TRUE;
        }
        return Make(lf);
    }

    void Metrics(HFONT font, int& height, int& ascent) {
        utility::SelectGuard select(dc_, font);
        TEXTMETRICW tm = {};
        GetTextMetricsW(dc_, &tm);
        height = tm.tmHeight;
        ascent = tm.tmAscent;
    }

    int Width(HFONT font, const std::wstring& text) {
        // Empty text skips selecting a font into the DC.
        if (text.empty()) return 0;
        utility::SelectGuard select(dc_, font);
        SIZE size = {};
        GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &size);
        return size.cx;
    }

    // How many leading characters of `text` fit into `width` (at least one).
    std::size_t Fit(HFONT font, const std::wstring& text, int width) {
        utility::SelectGuard select(dc_, font);
        int fit = 0;
        SIZE size = {};
        // A negative room is passed as zero; `fit` receives the count of characters that fit.
        GetTextExtentExPointW(dc_, text.c_str(), static_cast<int>(text.size()), std::max(width, 0), &fit, nullptr,
                              &size);
        // At least one character, so a line always advances even when a single character is wider
        // than the room.
        return std::max<std::size_t>(static_cast<std::size_t>(fit), 1);
    }

private:
    // Every font made is kept until the maker dies, since Items hold its raw handle; a failed
    // creation yields the default font.
    HFONT Make(const LOGFONTW& lf) {
        made_.emplace_back(CreateFontIndirectW(&lf));
        return made_.back().get() ? made_.back().get() : resources_.GetFont(-1);
    }

    HDC dc_;
    CUIResources& resources_;
    std::vector<utility::UniqueHFont> made_;
};

// Ideographs, kana, Hangul and full-width forms: a line may break between
// any two of them.
bool IsCjk(wchar_t c) {
    return (c >= 0x3000 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

// True where a line may break between two adjacent characters.
bool BreakableBetween(wchar_t before, wchar_t after) {
    // Closing punctuation stays with what it closes, opening with what follows.
    static const std::wstring_view kNoBreakBefore = L"\x3001\x3002\xFF0C\xFF01\xFF1F\xFF1B\xFF1A\xFF09\x300D\x300F\x300B\x3009\x3011\x201D\x2019\x2026,.!?;:)]}";
    static const std::wstring_view kNoBreakAfter = L"\xFF08\x300C\x300E\x300A\x3008\x3010\x201C\x2018([{";
    // Checked before the CJK test, so the punctuation rules win even between two CJK characters.
    if (kNoBreakBefore.find(after) != std::wstring_view::npos) return false;
    if (kNoBreakAfter.find(before) != std::wstring_view::npos) return false;
    return IsCjk(before) || IsCjk(after);
}

}  // namespace

// Scans back from the first character that does not fit. A space there or earlier ends the line
// just after that space, and a permitted CJK break ends it just before. Position 0 is never
// tested, so a break always leaves something on the line. E.g. "ab cd ef" with fit 5: text[5] is a
// space, so the result is 6.
std::size_t LineBreakBefore(std::wstring_view text, std::size_t fit) {
    // Everything fits.
    if (fit >= text.size()) return text.size();
    for (std::size_t p = fit; p > 0; --p) {
        if (text[p] == L' ') return p + 1;
        if (BreakableBetween(text[p - 1], text[p])) return p;
    }
    return 0;
}

// E.g. when the break found would leave the last one or two characters of a paragraph alone and
// all of them are CJK, the search is repeated one character earlier. Three or more characters then
// move down, for as long as an earlier break exists.
std::size_t LastLineBreakBefore(std::wstring_view text, std::size_t fit) {
    std::size_t take = LineBreakBefore(text, fit);
    auto torn = [&](std::size_t at) {
        if (at == 0 || at >= text.size() || text.size() - at > 2) return false;
        return std::all_of(text.begin() + at, text.end(), IsCjk);
    };
    while (torn(take)) {
        std::size_t earlier = LineBreakBefore(text, take - 1);
        // No earlier break: the short last line is kept.
        if (earlier == 0 || earlier >= take) break;
        take = earlier;
    }
    return take;
}

namespace {

// Splits on spaces only; runs of spaces give no empty arguments.
std::vector<std::wstring> SplitArgs(const std::wstring& text) {
    std::vector<std::wstring> args;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == L' ') ++i;
        std::size_t start = i;
        while (i < text.size() && text[i] != L' ') ++i;
        if (i > start) args.push_back(text.substr(start, i - start));
    }
    return args;
}

// An argument that is not a number reads as 0.
int ArgNumber(const std::vector<std::wstring>& args, std::size_t index, int fallback) {
    return index < args.size() ? static_cast<int>(std::wcstol(args[index].c_str(), nullptr, 10)) : fallback;
}

// Recognises a tag at `at`: "<x", "<x ...>", "</x>" (or with braces).
// Returns the position after the tag, or 0 when the text there is no tag.
std::size_t MatchTag(const std::wstring& text, std::size_t at, wchar_t& name, bool& closing, std::wstring& args) {
    // Only '<' or '{' reach here, and the arguments end at the bracket of the same kind.
    wchar_t open = text[at];
    wchar_t close = open == L'<' ? L'>' : L'}';
    std::size_t i = at + 1;
    closing = i < text.size() && text[i] == L'/';
    if (closing) ++i;
    // A tag name is one lower-case letter.
    if (i >= text.size() || text[i] < L'a' || text[i] > L'z') return 0;
    name = text[i++];
    if (i >= text.size()) return 0;
    if (closing) return text[i] == close ? i + 1 : 0;
    // The letter must be followed by a space or a closing bracket, so "<bold>" stays text.
    if (text[i] != L' ' && text[i] != L'>' && text[i] != L'}') return 0;
    std::size_t end = text.find(close, i);
    if (end == std::wstring::npos) return 0;
    args = text.substr(i, end - i);
    // When the letter is followed by the other kind of bracket, its arguments are dropped.
    if (!args.empty() && (args[0] == L'>' || args[0] == L'}')) args.clear();
    return end + 1;
}

class Builder {
public:
    // The bottom of the font and colour stacks holds the defaults, which closing tags never pop.
    Builder(FontMaker& fonts, CUIResources& resources, DWORD defaultColor, int font,
            std::vector<std::wstring>& linkTargets)
        : fonts_(fonts), resources_(resources), defaultColor_(defaultColor), linkTargets_(linkTargets) {
        baseFonts_.push_back(resources.GetFont(font));
        colors_.push_back(ToColorRef(defaultColor));
    }

    // Plain characters gather in `run`. They become a Text item whenever a tag or a new line
    // intervenes. '\r' is dropped, and a bracket that does not start a tag stays as text.
    std::vector<Item> Parse(const std::wstring& text) {
        std::wstring run;
        for (std::size_t i = 0; i < text.size();) {
            wchar_t c = text[i];
            if (c == L'<' || c == L'{') {
                wchar_t name = 0;
                bool closing = false;
                std::wstring args;
                std::size_t next = MatchTag(text, i, name, closing, args);
                if (next != 0) {
                    Flush(run);
                    if (!closing && name == L'r') {
                        // Raw: everything up to the closing tag is text.
                        std::size_t end = std::min(text.find(std::wstring{c, L'/', L'r', c == L'<' ? L'>' : L'}'}, next),
                                                   text.size());
                        run = text.substr(next, end - next);
                        Flush(run);
                        // Skips the four characters of the closing "</r>" or "{/r}"; without one,
                        // the rest of the text is raw.
                        i = std::min(end + 4, text.size());
                        continue;
                    }
                    Apply(name, closing, SplitArgs(args));
                    i = next;
                    continue;
                }
            }
            if (c == L'\n') {
                Flush(run);
                Add(Item::NewLine);
            } else if (c != L'\r') {
                run.push_back(c);
            }
            ++i;
        }
        Flush(run);
        // items_ is moved out, so one Builder parses one text.
        return std::move(items_);
    }

private:
    // Built from the tops of the stacks. Inside a link, the link colour replaces the c colour.
    // With bold or underline active, each call makes a new font in the FontMaker.
    Style Current() {
        Style s;
        s.font = fonts_.Derive(baseFonts_.back(), bold_, underline_);
        s.color = links_.empty() ? colors_.back() : ToColorRef(resources_.linkFontColor);
        s.selected = selected_ > 0;
        s.link = links_.empty() ? -1 : links_.back();
        s.valign = valigns_.empty() ? VAlign::Bottom : valigns_.back();
        return s;
    }

    Item& Add(Item::Kind kind) {
        items_.emplace_back();
        items_.back().kind = kind;
        items_.back().style = Current();
        return items_.back();
    }

    void Flush(std::wstring& run) {
        if (run.empty()) return;
        Add(Item::Text).text = std::move(run);
        run.clear();
    }

    template <typename T>
    static void Pop(std::vector<T>& stack, std::size_t keep) {
        if (stack.size() > keep) stack.pop_back();
    }

    void Apply(wchar_t name, bool closing, const std::vector<std::wstring>& args) {
        switch (name) {
        case L'a':
            if (closing) {
                Pop(links_, 0);
            } else {
                // Each opening a tag gets a new index, even for a target seen before; its
                // arguments, rejoined with single spaces, form the target.
                links_.push_back(static_cast<int>(linkTargets_.size()));
                std::wstring target;
                for (const std::wstring& a : args) target += (target.empty() ? L"" : L" ") + a;
                linkTargets_.push_back(target);
            }
            break;
        // Counts nest, and a stray closing tag cannot drive them below zero.
        case L'b': bold_ += closing ? (bold_ > 0 ? -1 : 0) : 1; break;
        case L'u': underline_ += closing ? (underline_ > 0 ? -1 : 0) : 1; break;
        case L's': selected_ += closing ? (selected_ > 0 ? -1 : 0) : 1; break;
        case L'c':
            if (closing) {
                Pop(colors_, 1);
            } else {
                std::wstring value = args.empty() ? L"" : args[0];
                if (!value.empty() && value[0] == L'#') value.erase(0, 1);
                // Read as hex RGB with an optional leading '#', keeping the low 24 bits; e.g.
                // "#FF8000" gives 0xFF8000, and unparsable text gives 0.
                colors_.push_back(ToColorRef(std::wcstoul(value.c_str(), nullptr, 16) & 0xFFFFFF));
            }
            break;
        case L'f':
            if (closing) {
                Pop(baseFonts_, 1);
            } else if (HFONT font = fonts_.FromTag(args)) {
                baseFonts_.push_back(font);
            }
            break;
        case L'v':
            if (closing) {
                Pop(valigns_, 0);
            } else {
                std::wstring where = args.empty() ? L"" : args[0];
                valigns_.push_back(where == L"center" ? VAlign::Center : where == L"top" ? VAlign::Top : VAlign::Bottom);
            }
            break;
        case L'i':
            if (!closing && !args.empty()) {
                // An image that cannot be found adds no item.
                ImageInfo* image = resources_.GetImageForDpi(args[0].c_str(), nullptr, 0, false);
                if (image != nullptr) {
                    Item& item = Add(Item::Image);
                    item.image = image;
                    // The image is a strip of this many equal frames, at least 1.
                    item.frames = std::max(ArgNumber(args, 1, 1), 1);
                    // A variant's pixels are its own DPI's.
                    item.value = MulDiv(image->height, resources_.GetDpi(), image->dpi);
                }
            }
            break;
        case L'n':
            if (!closing) Add(Item::NewLine);
            break;
        case L'p':
            if (!closing) Add(Item::Paragraph).value = resources_.Scale(ArgNumber(args, 0, 0));
            break;
        case L'x':
            if (!closing) Add(Item::MoveBy).value = resources_.Scale(ArgNumber(args, 0, 0));
            break;
        case L'h':
            // E.g. "<h 100>" moves to 100 at 96 DPI, scaled to the window's DPI.
            if (!closing) Add(Item::MoveTo).value = resources_.Scale(defaultColor_ == kFixedColumnColor ? kFixedH : ArgNumber(args, 0, 0));
            break;
        case L'z':
            if (!closing) Add(Item::MoveTo).value = resources_.Scale(defaultColor_ == kFixedColumnColor ? kFixedZ : ArgNumber(args, 0, 0));
            break;
        // A closing y tag sets 0, so line heights come from the content again.
        case L'y': Add(Item::LineHeight).value = closing ? 0 : resources_.Scale(ArgNumber(args, 0, 0)); break;
        default: break;  // unknown tags are dropped
        }
    }

    FontMaker& fonts_;
    CUIResources& resources_;
    DWORD defaultColor_;
    std::vector<std::wstring>& linkTargets_;
    std::vector<Item> items_;
    std::vector<HFONT> baseFonts_;
    std::vector<COLORREF> colors_;
    std::vector<int> links_;
    std::vector<VAlign> valigns_;
    int bold_ = 0;
    int underline_ = 0;
    int selected_ = 0;
};

class Layout {
public:
    // Starts with one empty line so Place always has a line to add to.
    Layout(FontMaker& fonts, int width, bool wrap) : fonts_(fonts), width_(width), wrap_(wrap) { lines_.emplace_back(); }

    std::vector<Line> Run(const std::vector<Item>& items) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Item& item = items[i];
            switch (item.kind) {
            // Text that is last before a paragraph break uses the rule that avoids a torn-off last
            // line.
            case Item::Text: PlaceText(item, EndsParagraph(items, i)); break;
            case Item::Image: {
                const int h = item.value;
                // One frame's width scaled to the item's height; e.g. a 300x50 strip of 3 frames
                // shown 75 high is 100 * 75 / 50 = 150 wide.
                const int w = MulDiv(item.image->width / item.frames, h, item.image->height);
                // Wraps before the image only when the line already holds something past the
                // indent.
                if (wrap_ && x_ > indent_ && x_ + w > width_) Break();
                Place(item, L"", w, h, h);
                break;
            }
            case Item::NewLine: Break(); break;
            case Item::Paragraph:
                Break();
                // The indent holds for later lines until the next p tag.
                indent_ = std::max(item.value, 0);
                x_ = indent_;
                break;
            case Item::MoveBy: x_ += item.value; break;
            case Item::MoveTo: x_ = item.value; break;
            case Item::LineHeight:
                // Applies to the current line and to each line started after it.
                lineHeight_ = std::max(item.value, 0);
                lines_.back().fixedHeight = lineHeight_;
                break;
            }
        }
        // The last line is finished here, since no Break follows it.
        Finish(lines_.back());
        return std::move(lines_);
    }

private:
    static bool EndsParagraph(const std::vector<Item>& items, std::size_t i) {
        return i + 1 == items.size() || items[i + 1].kind == Item::NewLine || items[i + 1].kind == Item::Paragraph;
    }

    // Places the text in as many pieces as the width needs, with a break after each piece except
    // the last, which the next item may continue.
    void PlaceText(const Item& item, bool last) {
        int height = 0, ascent = 0;
        fonts_.Metrics(item.style.font, height, ascent);
        std::wstring rest = item.text;
        while (!rest.empty()) {
            int whole = fonts_.Width(item.style.font, rest);
            // Text that is not wrapped stays one piece however long it is.
            if (!wrap_ || x_ + whole <= width_) {
                Place(item, rest, whole, height, ascent);
                return;
            }
            // Take the words that fit; a word longer than a line is cut.
            std::size_t fit = fonts_.Fit(item.style.font, rest, width_ - x_);
            // A word break, if found, wins. With none, a word starting mid-line moves down whole,
            // and at the line start it is cut at `fit`.
            if (std::size_t take = last ? LastLineBreakBefore(rest, fit) : LineBreakBefore(rest, fit)) fit = take;
            else if (x_ > indent_ && fit < rest.size() && rest[fit] != L' ') fit = 0;  // move the word down
            if (fit > 0) {
                std::wstring head = rest.substr(0, fit);
                Place(item, head, fonts_.Width(item.style.font, head), height, ascent);
                rest.erase(0, fit);
            }
            Break();
            while (!rest.empty() && rest[0] == L' ') rest.erase(0, 1);
        }
    }

    // Line metrics grow with each piece. E.g. pieces of height 20 with ascent 16, then height 30
    // with ascent 24, give ascent 24 and height max(20, 30 - 24 + 24) = 30.
    void Place(const Item& item, const std::wstring& text, int width, int height, int ascent) {
        Line& line = lines_.back();
        line.pieces.push_back(Placed{&item, text, x_, width, height, ascent});
        x_ += width;
        line.width = std::max(line.width, x_);
        line.ascent = std::max(line.ascent, ascent);
        line.height = std::max(line.height, height - ascent + line.ascent);
    }

    void Finish(Line& line) {
        // An empty line takes the base font's height; a y tag overrides both.
        if (line.height == 0) line.height = emptyLineHeight_;
        if (line.fixedHeight > 0) line.height = line.fixedHeight;
    }

    // The new line inherits the current fixed height and starts at the indent.
    void Break() {
        Finish(lines_.back());
        lines_.emplace_back();
        lines_.back().fixedHeight = lineHeight_;
        x_ = indent_;
    }

    FontMaker& fonts_;
    int width_;
    bool wrap_;
    int x_ = 0;
    int indent_ = 0;
    int lineHeight_ = 0;
    int emptyLineHeight_ = 0;
    std::vector<Line> lines_;

public:
    // Must be set before Run for empty lines to have a height.
    void SetEmptyLineHeight(int h) { emptyLineHeight_ = h; }
};
}  // namespace

namespace {
// A text parsed and broken into lines at one width. Parsing, making fonts
// and measuring cost several times what drawing does, and a label draws
// the same text at the same width frame after frame.
struct LaidOut {
    // What the layout depends on besides the DC.
    const CUIResources* resources = nullptr;
    // Part of the key, so every entry from an earlier resource generation stops matching.
    unsigned generation = 0;
    std::wstring text;
    int width = 0;
    bool single = false;
    int font = -1;
    DWORD defaultColor = 0;
    DWORD linkColor = 0;

    // Owns the fonts the items use; held by pointer so those handles stay with this entry.
    std::unique_ptr<FontMaker> fonts;
    std::vector<Item> items;
    std::vector<std::wstring> targets;
    std::vector<Line> lines;  // pieces point into `items`
};

// Texts laid out lately, the latest first; the toolkit draws on the UI
// thread only.
std::vector<std::unique_ptr<LaidOut>>& LayoutCache() {
    static std::vector<std::unique_ptr<LaidOut>> cache;
    return cache;
}
// At this many entries, the one used least recently is dropped.
constexpr std::size_t kCachedLayouts = 32;

// Returns the entry for exactly these inputs, moved to the front, or lays the text out and inserts
// it at the front. The returned reference holds until later calls push the entry out.
const LaidOut& LayOut(HDC dc, CUIResources& resources, const std::wstring& shown, int width, bool single, int font,
                      DWORD defaultColor) {
    auto& cache = LayoutCache();
    const unsigned generation = CUIResources::ResourceGeneration();
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        const LaidOut& c = **it;
        if (c.resources == &resources && c.generation == generation && c.width == width && c.single == single &&
            c.font == font && c.defaultColor == defaultColor && c.linkColor == resources.linkFontColor &&
            c.text == shown) {
            // Moves the hit to the front while keeping the others in order.
            std::rotate(cache.begin(), it, it + 1);
            return *cache.front();
        }
    }
    auto entry = std::make_unique<LaidOut>();
    entry->resources = &resources;
    entry->generation = generation;
    entry->text = shown;
    entry->width = width;
    entry->single = single;
    entry->font = font;
    entry->defaultColor = defaultColor;
    entry->linkColor = resources.linkFontColor;
    entry->fonts = std::make_unique<FontMaker>(dc, resources);
    entry->items = Builder(*entry->fonts, resources, defaultColor, font, entry->targets).Parse(shown);
    int baseHeight = 0, baseAscent = 0;
    // The height of the unstyled font is what empty lines get.
    entry->fonts->Metrics(resources.GetFont(font), baseHeight, baseAscent);
    Layout layout(*entry->fonts, width, !single);
    layout.SetEmptyLineHeight(baseHeight);
    entry->lines = layout.Run(entry->items);
    // A trailing empty line, as from text ending in a line break, is dropped unless it is the only
    // line.
    if (entry->lines.back().pieces.empty() && entry->lines.size() > 1) entry->lines.pop_back();
    entry->fonts->SetDC(nullptr);
    // Drops the least recently used entry.
    if (cache.size() >= kCachedLayouts) cache.pop_back();
    cache.insert(cache.begin(), std::move(entry));
    return *cache.front();
}

// A piece of a laid-out line at its place inside the drawing rectangle.
struct Drawn {
    const Placed* piece;
    RECT box;
    int textY;
};

// Places every piece first, so link rectangles are known before the hover
// colour is chosen. `total` is the height of all lines. Right to left, a
// line's pieces follow one another from its right end.
std::vector<Drawn> placePieces(const std::vector<Line>& lines, const RECT& rc, int total, UINT style, bool rtl) {
    // Vertical alignment moves the whole block, while horizontal alignment shifts each line by
    // itself.
    const int width = rc.right - rc.left;
    int y = rc.top;
    if (style & DT_VCENTER) y = rc.top + (rc.bottom - rc.top - total) / 2;
    else if (style & DT_BOTTOM) y = rc.bottom - total;
    std::vector<Drawn> drawn;
    for (const Line& line : lines) {
        int shift = 0;
        if (style & DT_CENTER) shift = (width - line.width) / 2;
        else if (style & DT_RIGHT) shift = width - line.width;
        for (const Placed& p : line.pieces) {
            // Bottom alignment lines up baselines.
            int top = y + line.ascent - p.ascent;
            if (p.item->style.valign == VAlign::Top) top = y;
            else if (p.item->style.valign == VAlign::Center) top = y + (line.height - p.height) / 2;
            const int x = rtl ? line.width - p.x - p.width : p.x;
            RECT box = {rc.left + shift + x, top, rc.left + shift + x + p.width, top + p.height};
            drawn.push_back(Drawn{&p, box, top});
        }
        y += line.height;
    }
    return drawn;
}

// Writes the link rectangles (up to `capacity`) and tells which links the
// mouse is over.
std::vector<bool> collectLinks(const std::vector<Drawn>& drawn, const std::vector<std::wstring>& targets,
                               POINT mouse, RECT* links, std::wstring* linkTexts, int capacity, int& linkCount) {
    // One flag per link target. A link split over several pieces gives one rectangle per piece,
    // and the mouse over any of them marks the whole link.
    std::vector<bool> hovered(targets.size(), false);
    for (const Drawn& d : drawn) {
        int link = d.piece->item->style.link;
        if (link >= 0 && PtInRect(&d.box, mouse)) hovered[link] = true;
        // Rectangles beyond `capacity` are neither written nor counted.
        if (link >= 0 && linkCount < capacity) {
            links[linkCount] = d.box;
            if (linkTexts != nullptr) linkTexts[linkCount] = targets[link];
            ++linkCount;
        }
    }
    return hovered;
}

void paintPieces(HDC dc, const CUIResources& resources, const RECT& rc, const std::vector<Drawn>& drawn,
                 const std::vector<bool>& hovered, bool rtl) {
    // Clips to rc and restores the DC state afterwards.
    int saved = SaveDC(dc);
    IntersectClipRect(dc, rc.left, rc.top, rc.right, rc.bottom);
    SetBkMode(dc, TRANSPARENT);
    for (const Drawn& d : drawn) {
        const Item& item = *d.piece->item;
        if (item.kind == Item::Image) {
            int frameWidth = item.image->width / item.frames;
            RECT source = {0, 0, frameWidth, item.image->height};
            // An image draws only its first frame.
            DrawImageRect(dc, *item.image, d.box, rc, source, RECT{}, 255, false, false, false, resources.GetDpi());
            continue;
        }
        COLORREF color = item.style.color;
        if (item.style.link >= 0 && hovered[item.style.link]) color = ToColorRef(resources.linkHoverFontColor);
        // The selection background uses the colour with its alpha byte forced to opaque.
        if (item.style.selected) DrawColor(dc, d.box, resources.selectedBkColor | 0xFF000000);
        utility::SelectGuard select(dc, item.style.font);
        SetTextColor(dc, color);
        // Each piece whole, so the system shapes and orders its letters.
        ExtTextOutW(dc, d.box.left, d.textY, rtl ? ETO_RTLREADING : 0, nullptr, d.piece->text.c_str(),
                    static_cast<UINT>(d.piece->text.size()), nullptr);
    }
    RestoreDC(dc, saved);
}
}  // namespace

void DrawHtmlText(HDC dc, CUIResources& resources, RECT& rc, const std::wstring& text, DWORD defaultColor,
                  RECT* links, std::wstring* linkTexts, int& linkCount, int font, UINT style) {
    // On entry, linkCount is the capacity of `links`; with no `links` array, nothing is written.
    const int capacity = links != nullptr ? std::max(linkCount, 0) : 0;
    linkCount = 0;
    const bool single = (style & DT_SINGLELINE) != 0;
    const int width = rc.right - rc.left;
    // The text returned by ResolveText is what gets parsed and used as the cache key.
    const LaidOut& laidOut = LayOut(dc, resources, ResolveText(text), width, single, font, defaultColor);

    int total = 0, widest = 0;
    for (const Line& line : laidOut.lines) {
        total += line.height;
        widest = std::max(widest, line.width);
    }
    if (style & DT_CALCRECT) {
        // With a width of zero or less, the widest line is the result; otherwise the result is
        // never wider than the given width.
        rc.right = rc.left + std::min(widest, width > 0 ? width : widest);
        rc.bottom = rc.top + total;
        return;
    }

    const bool rtl = RightToLeft();
    const std::vector<Drawn> drawn = placePieces(laidOut.lines, rc, total, ReadingOrder(style, rtl), rtl);
    // Links are collected after every piece is placed, so each piece of a hovered link gets the
    // hover colour.
    const std::vector<bool> hovered =
        collectLinks(drawn, laidOut.targets, resources.mousePoint, links, linkTexts, capacity, linkCount);
    paintPieces(dc, resources, rc, drawn, hovered, rtl);
}

}  // namespace SkinUI
