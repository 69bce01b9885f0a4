/*
 * Parses a whole XML text once into a flat vector of elements linked by index (parent, first and
 * last child, next sibling). Each element keeps only offsets into the stored document; its text is
 * decoded when asked for. Most malformed input is tolerated and noted as lines in problems_, and
 * only a second top-level element makes parsing fail. Reading goes through a cursor of parent_ and
 * current_: after setDoc succeeds, findElem steps to an element, and intoElem and outOfElem move
 * down and up. XmlTree walks that cursor recursively to build an owned node tree.
 */
#include "utility/XmlReader.h"

#include <cwchar>

namespace utility {

namespace {
bool isSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

bool startsWith(const std::wstring& text, std::size_t at, const wchar_t* prefix) {
    return text.compare(at, std::wcslen(prefix), prefix) == 0;
}

// "&#65;" or "&#x41;": the semicolon may stand at most 6 characters after
// the "#" (decimal) or the "x" (hexadecimal). Returns the length consumed, 0
// when the reference is not one we decode.
std::size_t decodeReference(std::wstring_view raw, std::size_t amp, wchar_t& out) {
    std::size_t mark = amp + 1;  // the "#"
    if (mark >= raw.size() || raw[mark] != L'#') return 0;
    bool hex = mark + 1 < raw.size() && raw[mark + 1] == L'x';
    if (hex) ++mark;
    unsigned long value = 0;
    std::size_t i = mark + 1;
    // At most five digits get through: with six, i leaves the loop at mark + 7 and the check below
    // refuses it. Example "&#65;": amp 0, mark 1, digits at 2 and 3 give 65, the ';' at 4, so 5
    // characters are consumed.
    for (; i < raw.size() && i - mark <= 6; ++i) {
        wchar_t c = raw[i];
        unsigned digit;
        if (c >= L'0' && c <= L'9') digit = c - L'0';
        else if (hex && c >= L'a' && c <= L'f') digit = c - L'a' + 10;
        else if (hex && c >= L'A' && c <= L'F') digit = c - L'A' + 10;
        else break;
        value = value * (hex ? 16 : 10) + digit;
    }
    // "&#;" (no digits), a missing ';', a letter after the digits and "&#0;" all return 0, so the
    // caller keeps the '&' as text.
    if (i == mark + 1 || i >= raw.size() || raw[i] != L';' || i - mark > 6 || value == 0) return 0;
    // Only the low 16 bits are kept: "&#x1F600;" yields 0xF600.
    out = static_cast<wchar_t>(value & 0xFFFF);
    return i + 1 - amp;
}
}  // namespace

// Tries the five named entities first, then numeric references; any other '&' is copied alone, so
// "&foo;" comes out unchanged.
std::wstring decodeXmlText(std::wstring_view raw) {
    static const struct {
        const wchar_t* name;
        wchar_t value;
    } kEntities[] = {{L"&lt;", L'<'}, {L"&amp;", L'&'}, {L"&gt;", L'>'}, {L"&apos;", L'\''},
                     {L"&quot;", L'"'}};
    std::wstring out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size();) {
        if (raw[i] != L'&') {
            out.push_back(raw[i++]);
            continue;
        }
        std::size_t used = 0;
        for (const auto& e : kEntities) {
            std::size_t len = std::wcslen(e.name);
            if (raw.compare(i, len, e.name) == 0) {
                out.push_back(e.value);
                used = len;
                break;
            }
        }
        if (used == 0) {
            wchar_t c = 0;
            used = decodeReference(raw, i, c);
            if (used != 0) out.push_back(c);
        }
        if (used == 0) {
            out.push_back(L'&');
            used = 1;
        }
        i += used;
    }
    return out;
}

// All earlier state is reset first. A true result may still leave recoverable problems in
// problems_. On failure the element list is cleared, so every later navigation call finds nothing.
bool XmlReader::setDoc(const std::wstring& document) {
    doc_ = document;
    elements_.clear();
    problems_.clear();
    root_ = parent_ = current_ = kNone;
    if (doc_.empty()) {
        problems_ += L"Empty document\n";
        return false;
    }
    if (!parse()) {
        elements_.clear();
        root_ = kNone;
        return false;
    }
    if (root_ == kNone) {
        problems_ += L"No root element\n";
        return false;
    }
    return true;
}

// The element's content ends at `at`, which is the '<' of its end tag or the document's end.
void XmlReader::closeOpen(std::vector<std::size_t>& open, std::size_t at) {
    elements_[open.back()].contentEnd = at;
    open.pop_back();
}

// Reads "<name attr=value ...>" from `at` and links the new element as the last child of parent,
// using lastChild so that each append is one step. Returns the position after the tag. A tag cut
// off by the document's end counts as self-closed, so it is never left open.
std::size_t XmlReader::parseStartTag(std::size_t at, std::size_t parent, bool& selfClosed) {
    const std::size_t n = doc_.size();
    Element e;
    std::size_t i = at + 1;
    while (i < n && !isSpace(doc_[i]) && doc_[i] != L'/' && doc_[i] != L'>') ++i;
    e.name = doc_.substr(at + 1, i - at - 1);
    selfClosed = false;
    for (;;) {
        while (i < n && isSpace(doc_[i])) ++i;
        if (i >= n) {
            problems_ += L"Unterminated tag " + e.name + L"\n";
            selfClosed = true;
            break;
        }
        wchar_t c = doc_[i];
        if (c == L'>') {
            ++i;
            break;
        }
        if (c == L'/' && i + 1 < n && doc_[i + 1] == L'>') {
            i += 2;
            selfClosed = true;
            break;
        }
        // Characters that cannot start an attribute name are dropped one by one, so that "<a
        // ?x='1'>" still yields the attribute x.
        if (c == L'/' || c == L'?' || c == L'=' || c == L'"' || c == L'\'') {
            ++i;  // stray character: skip it
            continue;
        }
        std::size_t nameBegin = i;
        while (i < n && doc_[i] != L'=' && !isSpace(doc_[i]) && doc_[i] != L'>' &&
               doc_[i] != L'/' && doc_[i] != L'?')
            ++i;
        std::wstring name = doc_.substr(nameBegin, i - nameBegin);
        std::size_t j = i;
        while (j < n && isSpace(doc_[j])) ++j;
        std::wstring value;
        // A name with no '=' gets an empty value. An unquoted value runs to the next space or '>',
        // and a quote with no closing partner runs to the document's end.
        if (j < n && doc_[j] == L'=') {
            ++j;
            while (j < n && isSpace(doc_[j])) ++j;
            if (j < n && (doc_[j] == L'"' || doc_[j] == L'\'')) {
                std::size_t close = doc_.find(doc_[j], j + 1);
                if (close == std::wstring::npos) close = n;
                value = decodeXmlText(std::wstring_view(doc_).substr(j + 1, close - j - 1));
                i = close < n ? close + 1 : n;
            } else {
                std::size_t end = j;
                while (end < n && !isSpace(doc_[end]) && doc_[end] != L'>') ++end;
                value = decodeXmlText(std::wstring_view(doc_).substr(j, end - j));
                i = end;
            }
        }
        // Duplicate names are kept in order; getAttrib reads from the back, so the last one wins.
        e.attributes.emplace_back(std::move(name), std::move(value));
    }
    // A self-closed element gets empty content; for the others, closeOpen moves contentEnd later.
    e.contentBegin = e.contentEnd = i;
    e.parent = parent;
    std::size_t index = elements_.size();
    if (parent != kNone) {
        Element& p = elements_[parent];
        if (p.lastChild == kNone) p.firstChild = index;
        else elements_[p.lastChild].nextSibling = index;
        p.lastChild = index;
    }
    elements_.push_back(std::move(e));
    return i;
}

// Scans from '<' to '<'. Text between tags is not stored, because elementText recovers it from the
// offsets.
bool XmlReader::parse() {
    const std::size_t n = doc_.size();
    std::vector<std::size_t> open;
    std::size_t pos = 0;
    auto skipTo = [&](const wchar_t* end, std::size_t from, const wchar_t* what) {
        std::size_t at = doc_.find(end, from);
        if (at == std::wstring::npos) {
            problems_ += std::wstring(L"Unterminated ") + what + L"\n";
            return n;
        }
        return at + std::wcslen(end);
    };
    while (pos < n) {
        std::size_t lt = doc_.find(L'<', pos);
        if (lt == std::wstring::npos) break;
        if (startsWith(doc_, lt, L"<!--")) {
            pos = skipTo(L"-->", lt + 4, L"comment");
        } else if (startsWith(doc_, lt, L"<![CDATA[")) {
            pos = skipTo(L"]]>", lt + 9, L"CDATA section");
        } else if (startsWith(doc_, lt, L"<!")) {
            // Document type declaration, with an internal subset in brackets.
            int depth = 0;
            std::size_t i = lt + 2;
            for (; i < n; ++i) {
                if (doc_[i] == L'[') ++depth;
                else if (doc_[i] == L']' && depth > 0) --depth;
                else if (doc_[i] == L'>' && depth == 0) break;
            }
            if (i >= n) problems_ += L"Unterminated declaration\n";
            pos = i < n ? i + 1 : n;
        } else if (startsWith(doc_, lt, L"<?")) {
            pos = skipTo(L"?>", lt + 2, L"processing instruction");
        } else if (startsWith(doc_, lt, L"</")) {
            std::size_t i = lt + 2;
            while (i < n && !isSpace(doc_[i]) && doc_[i] != L'>') ++i;
            std::wstring name = doc_.substr(lt + 2, i - lt - 2);
            std::size_t gt = doc_.find(L'>', i);
            // Searches the open stack from the top for the same name. Every element above the
            // match is closed at this tag and reported, so "<a><b></a>" closes b and a here and
            // names b. An end tag that matches nothing is only reported.
            std::size_t match = open.size();
            while (match > 0 && elements_[open[match - 1]].name != name) --match;
            if (match == 0) {
                problems_ += L"Unmatched end tag " + name + L"\n";
            } else {
                while (open.size() >= match) {
                    if (open.size() > match)
                        problems_ += L"Unended element " + elements_[open.back()].name + L"\n";
                    closeOpen(open, lt);
                }
            }
            // An end tag with no '>' ends the scan.
            pos = gt == std::wstring::npos ? n : gt + 1;
        } else if (lt + 1 < n && !isSpace(doc_[lt + 1]) && doc_[lt + 1] != L'>' &&
                   doc_[lt + 1] != L'<') {
            std::size_t parent = open.empty() ? kNone : open.back();
            if (parent == kNone && root_ != kNone) {
                problems_ += L"Root element has sibling\n";
                return false;
            }
            bool selfClosed = false;
            // The index is taken before parseStartTag appends the element, so it names the new
            // element.
            std::size_t index = elements_.size();
            pos = parseStartTag(lt, parent, selfClosed);
            if (parent == kNone) root_ = index;
            if (!selfClosed) open.push_back(index);
        } else {
            pos = lt + 1;  // a lone "<" is text
        }
    }
    // Elements still open at the end are closed at the document's end, each with a problem line.
    while (!open.empty()) {
        problems_ += L"Unended element " + elements_[open.back()].name + L"\n";
        closeOpen(open, n);
    }
    return true;
}

// With a current element it moves to the next sibling; without one it moves to parent_'s first
// child, or at the top to the root. Elements with other names are skipped, and nullptr matches any
// name. On failure current_ stays on the last sibling tried, so a repeated call also returns
// false.
bool XmlReader::findElem(const wchar_t* name) {
    for (;;) {
        std::size_t next;
        if (current_ != kNone) next = elements_[current_].nextSibling;
        else if (parent_ != kNone) next = elements_[parent_].firstChild;
        else next = root_;
        if (next == kNone) return false;
        current_ = next;
        if (name == nullptr || elements_[next].name == name) return true;
    }
}

// With current_ cleared, the next findElem starts at the new parent's first child.
bool XmlReader::intoElem() {
    if (current_ == kNone) return false;
    parent_ = current_;
    current_ = kNone;
    return true;
}

// The former parent becomes current_, so the next findElem continues with its next sibling.
bool XmlReader::outOfElem() {
    if (parent_ == kNone) return false;
    current_ = parent_;
    parent_ = elements_[parent_].parent;
    return true;
}

std::wstring XmlReader::getTagName() const {
    return current_ == kNone ? std::wstring() : elements_[current_].name;
}

std::wstring XmlReader::getAttribName(std::size_t index) const {
    if (current_ == kNone || index >= elements_[current_].attributes.size()) return {};
    return elements_[current_].attributes[index].first;
}

std::wstring XmlReader::getAttrib(const std::wstring& name) const {
    if (current_ == kNone) return {};
    const auto& attributes = elements_[current_].attributes;
    for (auto it = attributes.rbegin(); it != attributes.rend(); ++it) {
        if (it->first == name) return it->second;
    }
    return {};
}

std::wstring XmlReader::getData() const {
    return current_ == kNone ? std::wstring() : elementText(elements_[current_]);
}

// An element with children yields no text, even when text stands between them. Content without '<'
// is only decoded. Otherwise entity-decoded text, the raw contents of CDATA sections, and nothing
// of comments or processing instructions are joined.
std::wstring XmlReader::elementText(const Element& e) const {
    if (e.firstChild != kNone || e.contentEnd <= e.contentBegin) return {};
    std::wstring_view content = std::wstring_view(doc_).substr(e.contentBegin, e.contentEnd - e.contentBegin);
    if (content.find(L'<') == std::wstring_view::npos) return decodeXmlText(content);
    std::wstring out;
    std::size_t i = 0;
    auto skipPast = [&](std::wstring_view end, std::size_t from) {
        std::size_t at = content.find(end, from);
        return at == std::wstring_view::npos ? content.size() : at + end.size();
    };
    while (i < content.size()) {
        std::size_t lt = content.find(L'<', i);
        if (lt == std::wstring_view::npos) lt = content.size();
        out += decodeXmlText(content.substr(i, lt - i));
        if (lt >= content.size()) break;
        if (content.compare(lt, 9, L"<![CDATA[") == 0) {
            std::size_t end = content.find(L"]]>", lt + 9);
            if (end == std::wstring_view::npos) end = content.size();
            // CDATA contents are copied undecoded; an unterminated section runs to the content's
            // end.
            out += content.substr(lt + 9, end - lt - 9);
            i = end < content.size() ? end + 3 : end;
        } else if (content.compare(lt, 4, L"<!--") == 0) {
            i = skipPast(L"-->", lt + 4);
        } else if (content.compare(lt, 2, L"<?") == 0) {
            i = skipPast(L"?>", lt + 2);
        } else {
            i = skipPast(L">", lt + 1);  // a stray end tag contributes nothing
        }
    }
    return out;
}

// A missing key and an empty value both give an empty string.
std::wstring XmlNode::attribute(const std::wstring& key) const {
    auto it = attributes.find(key);
    return it == attributes.end() ? std::wstring() : it->second;
}

namespace {
// The loop ends at the first empty name. Parsed attribute names are never empty, so every
// attribute is read. Duplicates collapse into one key holding the last value.
void readAttributes(const XmlReader& reader, XmlNode& node) {
    for (std::size_t i = 0;; ++i) {
        std::wstring name = reader.getAttribName(i);
        if (name.empty()) break;
        node.attributes[name] = reader.getAttrib(name);
    }
}

// Nesting deeper than this is not built: a hostile document must not be
// able to exhaust the stack.
constexpr int kMaxDepth = 256;

// Children deeper than kMaxDepth are left out, but the caller's intoElem and outOfElem still pair
// up. Each outOfElem puts the cursor back on the node just read, so the next findElem reaches its
// sibling.
void buildChildren(XmlReader& reader, XmlNode& parent, int depth) {
    if (depth > kMaxDepth) return;
    while (reader.findElem()) {
        auto node = std::make_unique<XmlNode>();
        node->name = reader.getTagName();
        readAttributes(reader, *node);
        node->text = reader.getData();
        reader.intoElem();
        buildChildren(reader, *node, depth + 1);
        reader.outOfElem();
        parent.children.push_back(std::move(node));
    }
}
}  // namespace

// The old tree is dropped first, so a failed load leaves no tree.
bool XmlTree::load(const std::wstring& document) {
    root_.reset();
    XmlReader reader;
    // On a fresh cursor, findElem lands on the root element.
    if (!reader.setDoc(document) || !reader.findElem()) return false;
    auto root = std::make_unique<XmlNode>();
    root->name = reader.getTagName();
    readAttributes(reader, *root);
    reader.intoElem();
    buildChildren(reader, *root, 1);
    root_ = std::move(root);
    return true;
}

}  // namespace utility
