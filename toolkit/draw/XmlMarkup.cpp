/*
 * Parses XML in place. The input is copied into one terminated wide buffer, and Parse walks it
 * once, decoding entities and writing terminators over it. Each element becomes a record in
 * elements_: buffer offsets for its name and text, and indexes for its parent, first child and
 * next sibling. Index 0 is a sentinel meaning none. A CXmlNode is a document-and-index handle that
 * follows those links and, on first use, reads attributes back from the rewritten start tag. A
 * parse failure records a message and an excerpt and then releases the buffer and elements, so a
 * document is either fully parsed or holds nothing. Byte input is first converted from UTF-16,
 * UTF-8 or the ANSI code page.
 */
#include "toolkit/draw/XmlMarkup.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <string>

#include "toolkit/draw/SkinStore.h"
#include "utility/text.h"

namespace SkinUI {

namespace {
// Every control character counts as space, tabs and line breaks among them; the terminator does
// not, so scans stop at it.
bool IsSpace(wchar_t c) { return c != 0 && c <= 32; }
bool IsNameChar(wchar_t c) { return c == L'_' || c == L':' || (c != 0 && std::iswalnum(c)); }

void CopyOut(const wchar_t* from, wchar_t* to, std::size_t size) {
    // Copies at most size - 1 characters and always terminates; a null or zero-size target is left
    // alone.
    if (to == nullptr || size == 0) return;
    std::wcsncpy(to, from, size - 1);
    to[size - 1] = 0;
}

const wchar_t kEmpty[] = L"";
}  // namespace

// ---------------------------------------------------------------------------
// CXmlMarkup

void CXmlMarkup::Release() {
    text_.clear();
    elements_.clear();
}

bool CXmlMarkup::LoadFromText(const wchar_t* text) {
    Release();
    errorMessage_[0] = errorLocation_[0] = 0;
    if (text == nullptr) text = kEmpty;
    // The copy includes the terminator, so text_ is never empty. Null or empty text parses
    // successfully with no elements, leaving IsValid false.
    text_.assign(text, text + std::wcslen(text) + 1);
    return Parse();
}

bool CXmlMarkup::LoadFromBytes(const BYTE* bytes, DWORD size, int encoding) {
    Release();
    errorMessage_[0] = errorLocation_[0] = 0;
    if (bytes == nullptr) size = 0;
    std::wstring text;
    if (encoding == kUnicode) {
        // Without a byte-order mark there is no telling the byte order.
        if (size < 2) return false;
        bool little = bytes[0] == 0xFF && bytes[1] == 0xFE;
        bool big = bytes[0] == 0xFE && bytes[1] == 0xFF;
        if (!little && !big) return false;
        // The byte-order mark is skipped and an odd last byte is dropped. FF FE 3C 00 gives "<",
        // and so does FE FF 00 3C.
        for (DWORD i = 2; i + 1 < size; i += 2) {
            text.push_back(static_cast<wchar_t>(little ? bytes[i] | (bytes[i + 1] << 8)
                                                       : (bytes[i] << 8) | bytes[i + 1]));
        }
    } else {
        UINT codePage = encoding == kAnsi ? CP_ACP : CP_UTF8;
        // Any encoding value other than kUnicode and kAnsi is read as UTF-8, and a UTF-8
        // byte-order mark is dropped first.
        if (codePage == CP_UTF8 && size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
            bytes += 3;
            size -= 3;
        }
        std::string_view raw(reinterpret_cast<const char*>(bytes), size);
        text = codePage == CP_UTF8 ? utility::text::fromUtf8(raw) : utility::text::fromAnsi(raw);
    }
    return LoadFromText(text.c_str());  // stops at an embedded terminator, as a C string would
}

bool CXmlMarkup::LoadFromSkinFile(const wchar_t* name, int encoding) {
    Release();
    errorMessage_[0] = errorLocation_[0] = 0;
    DWORD size = 0;
    std::unique_ptr<BYTE[]> bytes = LoadResourceFile(name, size);
    if (!bytes) return false;
    return LoadFromBytes(bytes.get(), size, encoding);
}

void CXmlMarkup::GetLastErrorMessage(wchar_t* message, std::size_t size) const {
    CopyOut(errorMessage_, message, size);
}

void CXmlMarkup::GetLastErrorLocation(wchar_t* location, std::size_t size) const {
    CopyOut(errorLocation_, location, size);
}

CXmlNode CXmlMarkup::GetRoot() { return elements_.size() > 1 ? CXmlNode(this, 1) : CXmlNode(); }

bool CXmlMarkup::Fail(const wchar_t* message, std::size_t at) {
    CopyOut(message, errorMessage_, sizeof(errorMessage_) / sizeof(wchar_t));
    // The excerpt starts at `at`, clamped to the terminator, and shows the text as already
    // rewritten by parsing. It must be copied before Release clears the buffer.
    CopyOut(text_.data() + (at < text_.size() ? at : text_.size() - 1), errorLocation_,
            sizeof(errorLocation_) / sizeof(wchar_t));
    Release();
    return false;
}

ULONG CXmlMarkup::Append(ULONG parent, std::vector<ULONG>& last) {
    // Capacity grows by half plus 500 at a time, so a full 500 becomes 1250.
    if (elements_.size() == elements_.capacity())
        elements_.reserve(elements_.size() + elements_.size() / 2 + 500);
    ULONG index = static_cast<ULONG>(elements_.size());
    elements_.push_back(Element{0, 0, 0, parent, 0});
    // last holds, for each element index, its latest child so far and stays the same length as
    // elements_. A new element is linked as its parent's child if it is the first, or as the next
    // of the previous child. For example, when element 2 has no children, element 1's first two
    // children end as 1.child = 2 and 2.next = 3.
    last.push_back(0);
    if (last[parent] == 0) elements_[parent].child = index;  // the sentinel's child is never read
    else elements_[last[parent]].next = index;
    last[parent] = index;
    return index;
}

// Decodes from `from` up to the next `stop` character, writing the result
// over the same characters. Returns the position of `stop` (text size when
// it never comes) and the end of the decoded text in `end`.
std::size_t CXmlMarkup::DecodeInPlace(std::size_t from, wchar_t stop, std::size_t& end) {
    static const struct {
        const wchar_t* name;
        wchar_t value;
    } kEntities[] = {{L"&amp;", L'&'}, {L"&lt;", L'<'}, {L"&gt;", L'>'}, {L"&quot;", L'"'}, {L"&apos;", L'\''}};
    wchar_t* t = text_.data();
    const std::size_t n = text_.size() - 1;
    // The write position never passes the read position, so decoding over the same buffer never
    // overwrites characters still to be read.
    std::size_t r = from, w = from;
    while (r < n && t[r] != stop) {
        wchar_t c = t[r];
        if (c == L'&') {
            bool done = false;
            for (const auto& e : kEntities) {
                std::size_t len = std::wcslen(e.name);
                // Only these five named entities are replaced, case-sensitively; any other '&' is
                // copied as is.
                if (std::wcsncmp(t + r, e.name, len) == 0) {
                    t[w++] = e.value;
                    r += len;
                    done = true;
                    break;
                }
            }
            if (done) continue;
        } else if (!preserveWhitespace_ && c == L' ' && IsSpace(t[r + 1])) {
            // Only a blank followed by more space starts a collapse: "a \n\t b" becomes "a b", but
            // a lone line break stays. Reading t[r + 1] stays inside the buffer because t[n] is
            // the terminator.
            t[w++] = L' ';
            while (IsSpace(t[r])) ++r;
            continue;
        }
        t[w++] = t[r++];
    }
    end = w;
    return r;
}

void CXmlMarkup::SkipSpace(std::size_t& pos) const {
    const std::size_t n = text_.size() - 1;
    while (pos < n && IsSpace(text_[pos])) ++pos;
}

// From just after the "/" of a closing tag whose "<" is at `lt`: it must
// name the current parent, which then becomes its own parent.
bool CXmlMarkup::ParseClosingTag(std::size_t& pos, std::size_t lt, ULONG& parent) {
    const std::size_t n = text_.size() - 1;
    wchar_t* t = text_.data();
    if (parent == 0) return Fail(L"Unmatched closing tag", lt);
    // The "<" itself may already hold the terminator of the text before it.
    std::wstring location = L"<" + std::wstring(t + lt + 1, t + std::min(n, lt + 49));
    ++pos;
    const wchar_t* name = t + elements_[parent].name;
    while (*name != 0 && pos < n && t[pos] == *name) {
        ++pos;
        ++name;
    }
    SkipSpace(pos);
    // The open element's name must be matched in full, with only blanks before '>'. For an open
    // "abc", both "</ab>" and "</abcd>" fail.
    if (*name != 0 || pos >= n || t[pos] != L'>') {
        // Fail is not used here because it would copy from text_ at lt, where a terminator may
        // already stand.
        CopyOut(L"Unmatched closing tag", errorMessage_, sizeof(errorMessage_) / sizeof(wchar_t));
        CopyOut(location.c_str(), errorLocation_, sizeof(errorLocation_) / sizeof(wchar_t));
        Release();
        return false;
    }
    ++pos;
    parent = elements_[parent].parent;
    return true;
}

// The element's name and attributes, each terminated in place; stops at the
// "/" or ">" that ends the start tag. `nameEnd` is the name's terminator.
bool CXmlMarkup::ParseStartTag(std::size_t& pos, ULONG element, std::size_t& nameEnd) {
    const std::size_t n = text_.size() - 1;
    wchar_t* t = text_.data();
    std::size_t nameStart = pos;
    while (pos < n && IsNameChar(t[pos])) ++pos;
    if (pos >= n) return Fail(L"Error parsing element name", nameStart);
    // Move the name one place left (over the consumed "<" or blank) so it
    // can be terminated without losing the character that follows it.
    std::size_t length = pos - nameStart;
    // For "<btn x", the '<' is at 10 and the name at 11 to 13. The name moves to 10 to 12 and its
    // terminator lands at 13, so the blank at 14 survives for the attribute scan here and in
    // MapAttributes.
    std::wmemmove(t + nameStart - 1, t + nameStart, length);
    nameEnd = nameStart - 1 + length;
    t[nameEnd] = 0;
    elements_[element].name = static_cast<ULONG>(nameStart - 1);
    for (;;) {
        SkipSpace(pos);
        if (pos >= n) return Fail(L"Expected start-tag closing", pos);
        if (t[pos] == L'/' || t[pos] == L'>') return true;
        std::size_t attrStart = pos;
        while (pos < n && IsNameChar(t[pos])) ++pos;
        std::size_t attrEnd = pos;
        SkipSpace(pos);
        if (attrEnd == attrStart || pos >= n || t[pos] != L'=') return Fail(L"Error while parsing attributes", pos);
        // Terminated only after the '=' test, since attrEnd may be the '=' itself.
        t[attrEnd] = 0;
        ++pos;
        SkipSpace(pos);
        if (pos >= n || t[pos] != L'"') return Fail(L"Expected attribute value", pos);
        std::size_t valueEnd = 0;
        std::size_t quote = DecodeInPlace(++pos, L'"', valueEnd);
        if (quote >= n) return Fail(L"Error while parsing attribute string", pos);
        t[valueEnd] = 0;
        // Blanks everything from just past the value's terminator through the closing quote, so
        // MapAttributes finds only spaces there. "a&amp;b" shrinks to "a&b", and its three
        // leftover characters and the quote become blanks.
        for (std::size_t i = valueEnd + 1; i <= quote; ++i) t[i] = L' ';
        pos = quote + 1;
    }
}

bool CXmlMarkup::Parse() {
    elements_.clear();
    elements_.reserve(500);
    elements_.push_back(Element{0, 0, 0, 0, 0});  // index 0 means none
    std::vector<ULONG> last(1, 0);
    const std::size_t n = text_.size() - 1;
    std::size_t pos = 0;
    ULONG parent = 0;
    bool afterLt = false;  // the "<" that opens the next item is already consumed
    for (;;) {
        std::size_t lt = pos;
        if (!afterLt) {
            SkipSpace(pos);
            if (pos >= n) {
                if (parent == 0) return true;
                return Fail(L"Unmatched closing tag", pos);
            }
            if (text_[pos] != L'<') return Fail(L"Expected start tag", pos);
            lt = pos++;
        } else {
            lt = pos - 1;
        }
        afterLt = false;
        SkipSpace(pos);
        wchar_t* t = text_.data();
        if (t[pos] == L'/') {
            if (!ParseClosingTag(pos, lt, parent)) return false;
            continue;
        }
        // Comments and processing instructions are skipped whole: "<!" runs to the next "->" and
        // "<?" to the next "?>". Without one, parsing goes on as if the text ended there.
        if (t[pos] == L'!' || t[pos] == L'?') {
            const wchar_t* end = std::wcsstr(t + pos + 1, t[pos] == L'!' ? L"->" : L"?>");
            pos = end == nullptr ? n : static_cast<std::size_t>(end - t) + 2;
            continue;
        }
        ULONG element = Append(parent, last);
        std::size_t nameEnd = 0;
        if (!ParseStartTag(pos, element, nameEnd)) return false;
        // A self-closing element never becomes a parent, so later elements are its siblings.
        if (t[pos] == L'/') {
            if (pos + 1 >= n || t[pos + 1] != L'>') return Fail(L"Expected start-tag closing", pos);
            elements_[element].data = static_cast<ULONG>(nameEnd);  // an empty string
            pos += 2;
            continue;
        }
        ++pos;  // ">"
        std::size_t dataEnd = 0;
        std::size_t next = DecodeInPlace(pos, L'<', dataEnd);
        // The data is only the text up to the element's first child or closing tag. Text after a
        // child element fails at the loop head with "Expected start tag".
        if (next >= n) return Fail(L"Expected end-tag start", pos);
        t[dataEnd] = 0;
        elements_[element].data = static_cast<ULONG>(pos);
        pos = next + 1;
        parent = element;
        afterLt = true;
    }
}

// ---------------------------------------------------------------------------
// CXmlNode

CXmlNode CXmlNode::GetParent() const {
    if (!doc_) return {};
    // A zero link is the sentinel, so it gives a null node.
    ULONG i = doc_->elements_[index_].parent;
    return i ? CXmlNode(doc_, i) : CXmlNode();
}

CXmlNode CXmlNode::GetSibling() const {
    if (!doc_) return {};
    ULONG i = doc_->elements_[index_].next;
    return i ? CXmlNode(doc_, i) : CXmlNode();
}

CXmlNode CXmlNode::GetChild() const {
    if (!doc_) return {};
    ULONG i = doc_->elements_[index_].child;
    return i ? CXmlNode(doc_, i) : CXmlNode();
}

bool CXmlNode::HasChildren() const { return doc_ && doc_->elements_[index_].child != 0; }

const wchar_t* CXmlNode::GetName() const {
    return doc_ ? doc_->text_.data() + doc_->elements_[index_].name : kEmpty;
}

const wchar_t* CXmlNode::GetValue() const {
    return doc_ ? doc_->text_.data() + doc_->elements_[index_].data : kEmpty;
}

void CXmlNode::MapAttributes() {
    attributeCount_ = 0;
    if (!doc_) return;
    const wchar_t* t = doc_->text_.data();
    // Attributes are read back from the rewritten start tag: after the name's terminator come
    // blanks, terminated names and values, and the closing '/' or '>' that parsing left in place.
    std::size_t pos = doc_->elements_[index_].name;
    while (t[pos] != 0) ++pos;
    ++pos;  // the character that followed the name
    // At most kMaxAttributes are mapped; any later ones cannot be reached through this node.
    while (attributeCount_ < kMaxAttributes) {
        while (IsSpace(t[pos])) ++pos;
        if (t[pos] == 0 || t[pos] == L'/' || t[pos] == L'>') break;
        ULONG name = static_cast<ULONG>(pos);
        while (t[pos] != 0) ++pos;
        // Past the name's terminator; '=' is also skipped below, because it survives when a blank
        // separated it from the name.
        ++pos;
        while (IsSpace(t[pos]) || t[pos] == L'=') ++pos;
        if (t[pos] != L'"') break;
        ULONG value = static_cast<ULONG>(++pos);
        while (t[pos] != 0) ++pos;
        ++pos;
        attributes_[attributeCount_].name = name;
        attributes_[attributeCount_].value = value;
        ++attributeCount_;
    }
}

int CXmlNode::GetAttributeCount() {
    // Mapped on first use and cached in this node object, so each copy of a node scans again.
    if (attributeCount_ < 0) MapAttributes();
    return attributeCount_;
}

const wchar_t* CXmlNode::GetAttributeName(int index) {
    // A null node maps to zero attributes, so this returns the empty string without reading doc_.
    if (index < 0 || index >= GetAttributeCount()) return kEmpty;
    return doc_->text_.data() + attributes_[index].name;
}

const wchar_t* CXmlNode::GetAttributeValue(int index) {
    if (index < 0 || index >= GetAttributeCount()) return kEmpty;
    return doc_->text_.data() + attributes_[index].value;
}

bool CXmlNode::FindAttribute(const wchar_t* name, wchar_t* value, std::size_t size) {
    int count = GetAttributeCount();
    for (int i = 0; i < count; ++i) {
        // The first match wins when a name repeats; value is left untouched when nothing matches.
        if (std::wcscmp(doc_->text_.data() + attributes_[i].name, name) == 0) {
            CopyOut(doc_->text_.data() + attributes_[i].value, value, size);
            return true;
        }
    }
    return false;
}

}  // namespace SkinUI
