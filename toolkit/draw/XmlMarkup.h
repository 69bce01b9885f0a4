#pragma once
// The layout reader: a strict little XML parser that works in place on one
// UTF-16 buffer. Names and values are terminated inside that buffer, so a
// CXmlNode hands out pointers into it; they live as long as the document.
#include <windows.h>

#include <cstddef>
#include <vector>

namespace SkinUI {

class CXmlMarkup;

class CXmlNode {
public:
    static constexpr int kMaxAttributes = 64;

    CXmlNode() = default;
    CXmlNode(CXmlMarkup* doc, ULONG index) : doc_(doc), index_(index) {}

    bool IsValid() const { return doc_ != nullptr; }
    CXmlNode GetParent() const;
    CXmlNode GetSibling() const;
    CXmlNode GetChild() const;
    bool HasChildren() const;

    // Empty strings for a null node.
    const wchar_t* GetName() const;
    const wchar_t* GetValue() const;  // the element's text data

    int GetAttributeCount();
    // An index out of range gives an empty string.
    const wchar_t* GetAttributeName(int index);
    const wchar_t* GetAttributeValue(int index);
    // Exact, case-sensitive name match; copies at most `size` characters
    // (the copy is terminated within `size`).
    bool FindAttribute(const wchar_t* name, wchar_t* value, std::size_t size);

private:
    void MapAttributes();

    CXmlMarkup* doc_ = nullptr;
    ULONG index_ = 0;
    int attributeCount_ = -1;  // -1: not scanned yet
    struct {
        ULONG name;
        ULONG value;
    } attributes_[kMaxAttributes] = {};
};

class CXmlMarkup {
public:
    enum Encoding { kUtf8 = 0, kUnicode = 1, kAnsi = 2 };

    CXmlMarkup() = default;
    CXmlMarkup(const CXmlMarkup&) = delete;
    CXmlMarkup& operator=(const CXmlMarkup&) = delete;

    bool LoadFromText(const wchar_t* text);
    bool LoadFromBytes(const BYTE* bytes, DWORD size, int encoding = kUtf8);
    // A file that cannot be found is false with both error texts empty.
    bool LoadFromSkinFile(const wchar_t* name, int encoding = kUtf8);
    void Release();
    bool IsValid() const { return elements_.size() > 1; }

    void SetPreserveWhitespace(bool preserve) { preserveWhitespace_ = preserve; }
    void GetLastErrorMessage(wchar_t* message, std::size_t size) const;
    void GetLastErrorLocation(wchar_t* location, std::size_t size) const;

    // Element 1, or a null node when the document holds no element.
    CXmlNode GetRoot();

private:
    friend class CXmlNode;
    struct Element {
        ULONG name;
        ULONG child;
        ULONG next;
        ULONG parent;
        ULONG data;
    };

    bool Parse();
    bool Fail(const wchar_t* message, std::size_t at);
    void SkipSpace(std::size_t& pos) const;
    bool ParseClosingTag(std::size_t& pos, std::size_t lt, ULONG& parent);
    bool ParseStartTag(std::size_t& pos, ULONG element, std::size_t& nameEnd);
    std::size_t DecodeInPlace(std::size_t from, wchar_t stop, std::size_t& end);
    ULONG Append(ULONG parent, std::vector<ULONG>& last);

    std::vector<wchar_t> text_;  // always terminated
    std::vector<Element> elements_;
    bool preserveWhitespace_ = true;
    wchar_t errorMessage_[100] = {};
    wchar_t errorLocation_[50] = {};
};

}  // namespace SkinUI
