#pragma once
// The layout builder: reads a layout, registers the images, fonts and
// default attribute lists it declares, applies the window attributes of its
// "Window" root and turns the other elements into controls.
#include <windows.h>

#include <string>

#include "toolkit/BuilderOps.h"
#include "toolkit/XmlMarkup.h"

namespace SkinUI {

class CControlUI;
class CUIManager;

class CSkinBuilder {
public:
    // `source` is a resource id (MAKEINTRESOURCE, read from the resource
    // module with `type`, UTF-8), layout text starting with "<", or a skin
    // file name. Returns the first control built at the top level, or null;
    // with a `parent` the controls join it. Without a manager nothing is
    // registered and no attribute is applied.
    CControlUI* Build(const wchar_t* source, const wchar_t* type, IDialogBuilderCallback* callback,
                      CUIManager* manager, CControlUI* parent = nullptr);

    CXmlMarkup& GetMarkup() { return markup_; }

private:
    bool Load(const wchar_t* source, const wchar_t* type);
    void RegisterResources(CXmlNode root, CUIManager& manager);
    CControlUI* BuildChildren(CXmlNode node, CControlUI* parent, CUIManager* manager);
    void BuildInclude(CXmlNode& node, CControlUI* parent, CUIManager* manager);

    CXmlMarkup markup_;
    IDialogBuilderCallback* callback_ = nullptr;
    std::wstring type_;  // resource type when the layout came from a resource
};

}  // namespace SkinUI
