#pragma once
// The layout builder: reads a layout, registers the images, fonts and
// default attribute lists it declares, applies the window attributes of its
// "Window" root and turns the other elements into controls.
#include <windows.h>

#include <string>
#include <vector>

#include "toolkit/window/SkinLayout.h"
#include "toolkit/draw/XmlMarkup.h"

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

    // A layout beyond these limits is refused: Build returns null (what it
    // built is destroyed, or stays with `parent`) and RefusalMessage says why.
    // Layouts in a "skin" folder beside the executable override ours, so a
    // broken or hostile one must not exhaust the stack or build for ever.
    static constexpr int kMaxNesting = 256;  // element levels; an include adds one
    static constexpr int kMaxBuilt = 10000;  // controls plus included layouts per build
    const std::wstring& RefusalMessage() const { return state_->refusal; }
    const std::wstring& RefusalLocation() const { return state_->refusalAt; }

private:
    // Shared by a build and every layout it includes.
    struct BuildState {
        int depth = 1;  // level of the controls being built; top-level ones are 1
        int built = 0;
        std::vector<std::wstring> including;  // layouts being built, outermost first
        std::wstring refusal;                 // empty while nothing was refused
        std::wstring refusalAt;
    };

    CControlUI* BuildLayout(const wchar_t* source, const wchar_t* type, IDialogBuilderCallback* callback,
                            CUIManager* manager, CControlUI* parent);
    void Refuse(const wchar_t* message, const std::wstring& at);
    bool Refused() const { return !state_->refusal.empty(); }
    // One level deeper, or false (refused) past kMaxNesting.
    bool EnterLevel(const std::wstring& at);
    bool Load(const wchar_t* source, const wchar_t* type);
    void RegisterResources(CXmlNode root, CUIManager& manager);
    CControlUI* BuildChildren(CXmlNode node, CControlUI* parent, CUIManager* manager);
    void BuildInclude(CXmlNode& node, CControlUI* parent, CUIManager* manager);

    CXmlMarkup markup_;
    IDialogBuilderCallback* callback_ = nullptr;
    std::wstring type_;  // resource type when the layout came from a resource
    BuildState ownState_;
    BuildState* state_ = &ownState_;  // the outermost builder's state
};

}  // namespace SkinUI
