/*
 * Turns layout markup into a control tree. Build resets the state and calls BuildLayout, which
 * loads the source, registers the root's Image, Font and Default children with the manager,
 * applies a Window root's attributes and hands the root to BuildChildren. BuildChildren recurses
 * per element and calls BuildInclude, which runs a fresh builder on the same BuildState for each
 * copy of an included layout. Every limit check goes through that one state, so depth, the built
 * count and the chain of open layouts span includes, and the first refusal stops all further
 * building.
 */
#include "toolkit/window/SkinBuilder.h"

#include <cwchar>
#include <memory>

#include "toolkit/draw/AttributeValues.h"
#include "toolkit/controls/Container.h"
#include "toolkit/controls/ControlFactory.h"
#include "toolkit/draw/SkinStore.h"
#include "toolkit/window/UIManager.h"
#include "utility/log.h"
#include "utility/text.h"

namespace SkinUI {

namespace {

bool sameName(const wchar_t* a, const wchar_t* b) { return _wcsicmp(a, b) == 0; }

// Attribute `name` (without regard to case) of a resource element.
std::wstring attributeNoCase(CXmlNode& node, const wchar_t* name) {
    int count = node.GetAttributeCount();
    for (int i = 0; i < count; ++i) {
        if (sameName(node.GetAttributeName(i), name)) return node.GetAttributeValue(i);
    }
    return std::wstring();
}

// An absent attribute gives the fallback; present text goes to ParseInt as it is.
int decimalOr(const std::wstring& text, int fallback) { return text.empty() ? fallback : ParseInt(text); }

}  // namespace

bool CSkinBuilder::Load(const wchar_t* source, const wchar_t* type) {
    // For a resource id, type_ is kept so that includes inside this layout are also read as
    // resources of the same type.
    if (IS_INTRESOURCE(source)) {
        type_ = type ? type : L"";
        HMODULE module = GetResourceModule();
        HRSRC info = ::FindResourceW(module, source, type);
        HGLOBAL handle = info ? ::LoadResource(module, info) : nullptr;
        const BYTE* bytes = handle ? static_cast<const BYTE*>(::LockResource(handle)) : nullptr;
        if (!bytes) {
            writeLog("CSkinBuilder::Load", __LINE__, L"layout resource %u not found",
                     static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(source)));
            return false;
        }
        return markup_.LoadFromBytes(bytes, ::SizeofResource(module, info), CXmlMarkup::kUtf8);
    }
    if (source[0] == L'<') return markup_.LoadFromText(source);
    return markup_.LoadFromSkinFile(source, CXmlMarkup::kUtf8);
}

CControlUI* CSkinBuilder::Build(const wchar_t* source, const wchar_t* type, IDialogBuilderCallback* callback,
                                CUIManager* manager, CControlUI* parent) {
    // A fresh state on each call, so limits and a refusal from an earlier Build do not carry over.
    ownState_ = BuildState();
    state_ = &ownState_;
    CControlUI* first = BuildLayout(source, type, callback, manager, parent);
    if (!Refused()) return first;
    writeLog("CSkinBuilder::Build", __LINE__, L"layout refused: %s at %s", state_->refusal.c_str(),
             state_->refusalAt.c_str());
    if (!parent) delete first;  // with a parent, the parent owns what joined it
    return nullptr;
}

void CSkinBuilder::Refuse(const wchar_t* message, const std::wstring& at) {
    // Only the first refusal is kept, so the message and place name the earliest limit hit, not
    // those of the callers unwinding after it.
    if (Refused()) return;
    state_->refusal = message;
    state_->refusalAt = at;
}

bool CSkinBuilder::EnterLevel(const std::wstring& at) {
    // depth starts at 1, so entering succeeds while depth is 255 or less, and at most 256 levels
    // are reached.
    if (state_->depth >= kMaxNesting) {
        Refuse(L"Layout nested too deeply", at);
        return false;
    }
    ++state_->depth;
    return true;
}

CControlUI* CSkinBuilder::BuildLayout(const wchar_t* source, const wchar_t* type, IDialogBuilderCallback* callback,
                                      CUIManager* manager, CControlUI* parent) {
    callback_ = callback;
    if (!source) return nullptr;
    // Layout text has no name and cannot include itself; files and resources can.
    std::wstring key = IS_INTRESOURCE(source)
                           ? L"#" + utility::text::decimal(static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(source)))
                           : (source[0] == L'<' ? std::wstring() : std::wstring(source));
    if (!key.empty()) {
        // Names compare without regard to case, so a layout that includes itself under a
        // differently cased name is still caught.
        for (const std::wstring& open : state_->including) {
            if (sameName(open.c_str(), key.c_str())) {
                Refuse(L"Layout includes itself", key);
                return nullptr;
            }
        }
    }
    if (!Load(source, type)) return nullptr;
    CXmlNode root = markup_.GetRoot();
    if (!root.IsValid()) return nullptr;
    // Resources are registered before any control is built, so the default lists this layout
    // declares already apply to its own elements.
    if (manager) {
        RegisterResources(root, *manager);
        if (sameName(root.GetName(), L"Window") && manager->GetPaintWindow()) {
            int count = root.GetAttributeCount();
            for (int i = 0; i < count; ++i) {
                manager->SetWindowAttribute(root.GetAttributeName(i), root.GetAttributeValue(i));
            }
        }
    }
    // The key stays on the chain only while this layout's children, and the includes among them,
    // are built.
    if (!key.empty()) state_->including.push_back(key);
    CControlUI* first = BuildChildren(root, parent, manager);
    if (!key.empty()) state_->including.pop_back();
    return first;
}

void CSkinBuilder::RegisterResources(CXmlNode root, CUIManager& manager) {
    for (CXmlNode node = root.GetChild(); node.IsValid(); node = node.GetSibling()) {
        const wchar_t* tag = node.GetName();
        if (sameName(tag, L"Image")) {
            std::wstring name = attributeNoCase(node, L"name");
            if (name.empty()) continue;
            std::wstring resType = attributeNoCase(node, L"restype");
            manager.AddImage(name.c_str(), resType.empty() ? nullptr : resType.c_str(),
                             ParseColor(attributeNoCase(node, L"mask")), false,
                             ParseFlag(attributeNoCase(node, L"shared")));
        } else if (sameName(tag, L"Font")) {
            // A missing size means 12. A font with no id is not added but can still become the
            // default; a font with no face name is skipped entirely.
            int id = decimalOr(attributeNoCase(node, L"id"), -1);
            std::wstring face = attributeNoCase(node, L"name");
            int size = decimalOr(attributeNoCase(node, L"size"), 12);
            bool bold = ParseFlag(attributeNoCase(node, L"bold"));
            bool underline = ParseFlag(attributeNoCase(node, L"underline"));
            bool italic = ParseFlag(attributeNoCase(node, L"italic"));
            if (face.empty()) continue;
            if (id >= 0) {
                manager.AddFont(id, face.c_str(), size, bold, underline, italic,
                                ParseFlag(attributeNoCase(node, L"shared")));
            }
            if (ParseFlag(attributeNoCase(node, L"default"))) {
                manager.SetDefaultFont(face.c_str(), size, bold, underline, italic);
            }
        } else if (sameName(tag, L"Default")) {
            std::wstring name = attributeNoCase(node, L"name");
            if (name.empty()) continue;
            manager.AddDefaultAttributes(name, attributeNoCase(node, L"value"),
                                         ParseFlag(attributeNoCase(node, L"shared")));
        }
    }
}

void CSkinBuilder::BuildInclude(CXmlNode& node, CControlUI* parent, CUIManager* manager) {
    wchar_t countText[1024] = {};
    // A missing count builds the source once; a count of zero or below builds nothing but still
    // passes the nesting check.
    int count = node.FindAttribute(L"count", countText, 1024) ? ParseInt(countText) : 1;
    wchar_t value[1024] = {};
    if (!node.FindAttribute(L"source", value, 1024)) return;
    // Checked before the loop, so a huge count is refused at once instead of after kMaxBuilt
    // copies.
    if (count > kMaxBuilt) {
        Refuse(L"Include count too large", std::wstring(L"count=") + countText);
        return;
    }
    if (!EnterLevel(value)) return;
    for (int i = 0; i < count && !Refused(); ++i) {
        // Each copy counts against kMaxBuilt on top of the controls it builds.
        if (++state_->built > kMaxBuilt) {
            Refuse(L"Layout builds too many controls", value);
            break;
        }
        // A separate builder for each copy has its own markup, while the shared state_ makes the
        // include chain, depth and counts those of the outer build.
        CSkinBuilder included;
        included.state_ = state_;
        // An empty type_ means this layout came from text or a file, so the include source is a
        // file name; otherwise the source text is parsed as a resource number of the same type.
        CControlUI* top = type_.empty()
                              ? included.BuildLayout(value, nullptr, callback_, manager, parent)
                              : included.BuildLayout(MAKEINTRESOURCEW(ParseInt(value)), type_.c_str(), callback_,
                                                     manager, parent);
        // Without a parent nothing would own what the include built.
        if (!parent) delete top;
    }
    // Runs after a refusal too, keeping depth balanced with EnterLevel.
    --state_->depth;
}

CControlUI* CSkinBuilder::BuildChildren(CXmlNode node, CControlUI* parent, CUIManager* manager) {
    CControlUI* first = nullptr;
    // Stops at the first refusal; what was built so far is left to Build's cleanup.
    for (CXmlNode child = node.GetChild(); child.IsValid() && !Refused(); child = child.GetSibling()) {
        const wchar_t* tag = child.GetName();
        // These elements were handled by RegisterResources before building, or are not controls.
        if (sameName(tag, L"Image") || sameName(tag, L"Font") || sameName(tag, L"Default") ||
            sameName(tag, L"MultiLanguage")) {
            continue;
        }
        if (sameName(tag, L"Include")) {
            BuildInclude(child, parent, manager);
            continue;
        }
        // unique_ptr destroys the control on every exit that does not release it: a limit hit, a
        // nested refusal, a container refusing it, or a second top-level control.
        std::unique_ptr<CControlUI> control(CreateControlForTag(tag));
        if (!control && callback_) control.reset(callback_->CreateCustomControl(tag));
        if (!control) continue;  // unknown tag: skipped with everything inside
        // Counted only once a control exists, so skipped tags do not count.
        if (++state_->built > kMaxBuilt) {
            Refuse(L"Layout builds too many controls", tag);
            break;
        }
        // Children are built into the new control before it joins its parent and before its own
        // attributes are set.
        if (child.HasChildren()) {
            if (!EnterLevel(tag)) break;
            BuildChildren(child, control.get(), manager);
            --state_->depth;
            if (Refused()) break;
        }

        wchar_t cover[8] = {};
        // Only the exact lower-case text "true" makes the control the parent's cover instead of a
        // child; it is then released, not destroyed.
        if (parent && child.FindAttribute(L"cover", cover, 8) && std::wcscmp(cover, L"true") == 0) {
            parent->SetCover(control.get());
        } else if (parent) {
            auto* container = dynamic_cast<CContainerUI*>(parent);
            if (!container || !container->Add(control.get())) continue;  // refused: destroyed
        } else if (first) {
            continue;  // only one control can be the top of a tree without a parent
        }
        CControlUI* built = control.release();
        // The manager is attached only while attributes are set. The tag's default list goes
        // first, so the element's own attributes override it.
        if (manager) {
            built->SetManager(manager, parent, false);
            std::wstring defaults = manager->FindDefaultAttributes(tag);
            if (!defaults.empty()) built->ApplyAttributes(defaults);
            int count = child.GetAttributeCount();
            for (int i = 0; i < count; ++i) built->SetAttribute(child.GetAttributeName(i), child.GetAttributeValue(i));
            // The window attaches the whole tree once it is complete.
            built->SetManager(nullptr, parent, false);
        }
        if (!first) first = built;
    }
    return first;
}

CControlUI* BuildSkinLayout(const std::wstring& skinFile, IDialogBuilderCallback* callback, CUIManager* manager,
                            std::wstring& errorLocation, std::wstring& errorMessage) {
    CSkinBuilder builder;
    CControlUI* root = builder.Build(skinFile.c_str(), nullptr, callback, manager, nullptr);
    // A refusal is reported ahead of the reader's error. Without a refusal, a null root takes the
    // markup's last error location and message.
    if (!root && !builder.RefusalMessage().empty()) {
        errorLocation = builder.RefusalLocation();
        errorMessage = builder.RefusalMessage();
    } else if (!root) {
        wchar_t text[1024] = {};
        builder.GetMarkup().GetLastErrorLocation(text, 1024);
        errorLocation = text;
        builder.GetMarkup().GetLastErrorMessage(text, 1024);
        errorMessage = text;
    }
    return root;
}

}  // namespace SkinUI
