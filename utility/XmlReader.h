#pragma once
// A tolerant reader for small XML documents (the installer's language
// bundles). It accepts any text with exactly one top-level element; problems
// inside that element are noted in `problems()` and otherwise ignored.
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace utility {

// Entity and character-reference decoding shared by text and attribute values.
std::wstring decodeXmlText(std::wstring_view raw);

class XmlReader {
public:
    // Parses `document`; false when it is empty, has no element or has more
    // than one top-level element. Navigation starts before the root.
    bool setDoc(const std::wstring& document);

    // Moves to the next element at the current level (the first one right
    // after setDoc or intoElem), optionally only one named `name`.
    bool findElem(const wchar_t* name = nullptr);
    // Makes the current element the parent; the level starts before its first child.
    bool intoElem();
    // Back to the parent's level, with the parent as current element.
    bool outOfElem();

    std::wstring getTagName() const;
    // Attribute name by index; empty past the last one.
    std::wstring getAttribName(std::size_t index) const;
    std::wstring getAttrib(const std::wstring& name) const;
    std::wstring getData() const;

    const std::wstring& problems() const { return problems_; }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    struct Element {
        std::wstring name;
        std::vector<std::pair<std::wstring, std::wstring>> attributes;
        std::size_t contentBegin = 0;
        std::size_t contentEnd = 0;  // equal to begin for an empty-element tag
        std::size_t parent = kNone;
        std::size_t firstChild = kNone;
        std::size_t lastChild = kNone;
        std::size_t nextSibling = kNone;
    };

    bool parse();
    std::size_t parseStartTag(std::size_t at, std::size_t parent, bool& selfClosed);
    void closeOpen(std::vector<std::size_t>& open, std::size_t at);
    std::wstring elementText(const Element& e) const;

    std::wstring doc_;
    std::vector<Element> elements_;
    std::size_t root_ = kNone;
    std::size_t parent_ = kNone;   // kNone: top level
    std::size_t current_ = kNone;  // kNone: before the first element of the level
    std::wstring problems_;
};

struct XmlNode {
    std::wstring name;
    std::wstring text;
    std::map<std::wstring, std::wstring> attributes;
    std::vector<std::unique_ptr<XmlNode>> children;

    std::size_t childCount() const { return children.size(); }
    XmlNode* child(std::size_t index) const {
        return index < children.size() ? children[index].get() : nullptr;
    }
    std::wstring attribute(const std::wstring& key) const;
};

class XmlTree {
public:
    // Replaces any previous tree; false (and no root) when the document is refused.
    bool load(const std::wstring& document);
    XmlNode* root() const { return root_.get(); }
    const std::wstring& declaration() const { return declaration_; }

private:
    std::unique_ptr<XmlNode> root_;
    std::wstring declaration_ = L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n";
};

}  // namespace utility
