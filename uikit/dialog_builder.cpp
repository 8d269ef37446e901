/*
 * Turns layout markup into a control tree. CreateFromText parses the text; when the root is not
 * `Window` that root is built directly. Otherwise the window attributes and the `Font`, `Image`
 * and `Default` children configure the paint manager, but only when a manager is given, and the
 * first other child that builds to a control becomes the result. Build creates each control from
 * the built-in factory table or else the callback, applies the manager's defaults for that element
 * name and then the element's own attributes, builds children into containers, and finally calls
 * DoInit.
 */
#include "uikit/dialog_builder.h"

#include <functional>
#include <memory>

#include "uikit/activex.h"
#include "uikit/attributes.h"
#include "uikit/button.h"
#include "uikit/combo.h"
#include "uikit/edit.h"
#include "uikit/layouts.h"
#include "uikit/list.h"
#include "uikit/markup.h"
#include "uikit/paint_manager.h"
#include "uikit/progress.h"

namespace uikit {
namespace {

// Each recognized name is parsed as its own type. A value that fails to parse leaves the manager
// unchanged, and unknown names are ignored. A repeated name is applied each time in order, so the
// last value that parses wins.
void ApplyWindowAttributes(const MarkupElement& window, CPaintManagerUI& manager) {
    for (const auto& [name, value] : window.attributes) {
        if (name == "size") {
            if (auto s = ParseSize(value)) manager.SetInitSize(*s);
        } else if (name == "sizebox") {
            if (auto r = ParseRect(value)) manager.SetSizeBox(*r);
        } else if (name == "caption") {
            if (auto r = ParseRect(value)) manager.SetCaptionRect(*r);
        } else if (name == "roundcorner") {
            if (auto s = ParseSize(value)) manager.SetRoundCorner(*s);
        } else if (name == "mininfo") {
            if (auto s = ParseSize(value)) manager.SetMinInfo(*s);
        } else if (name == "maxinfo") {
            if (auto s = ParseSize(value)) manager.SetMaxInfo(*s);
        } else if (name == "defaultfontcolor") {
            if (auto c = ParseColor(value)) manager.SetDefaultTextColor(*c);
        } else if (name == "disabledfontcolor") {
            if (auto c = ParseColor(value)) manager.SetDefaultDisabledColor(*c);
        } else if (name == "linkfontcolor") {
            if (auto c = ParseColor(value)) manager.SetDefaultLinkColor(*c);
        }
    }
}

// All attributes are gathered into one FontSpec before it is registered, so their order does not
// matter.
void AddFont(const MarkupElement& element, CPaintManagerUI& manager) {
    FontSpec font;
    bool is_default = false;
    for (const auto& [name, value] : element.attributes) {
        if (name == "name") {
            font.family = value;
        } else if (name == "size") {
            // A size that is not an integer keeps the size the FontSpec already holds.
            font.size = ParseInt(value).value_or(font.size);
        } else if (name == "bold") {
            font.bold = ParseBool(value);
        } else if (name == "underline") {
            font.underline = ParseBool(value);
        } else if (name == "italic") {
            font.italic = ParseBool(value);
        } else if (name == "default") {
            is_default = ParseBool(value);
        }
    }
    // The font is registered even when no attribute matched; with "default" set it is also made
    // the default, after it has been added.
    manager.AddFont(font);
    if (is_default) manager.SetDefaultFont(font);
}

void PreloadImage(const MarkupElement& element, CPaintManagerUI& manager) {
    auto name = element.Attribute("name");
    // Without a "name" the element is skipped; a "mask" that fails to parse leaves the mask empty.
    if (!name) return;
    std::optional<UiColor> mask;
    if (auto mask_text = element.Attribute("mask")) mask = ParseColor(*mask_text);
    // The image returned here is discarded.
    manager.GetImage(*name, mask);
}

void AddDefault(const MarkupElement& element, CPaintManagerUI& manager) {
    auto name = element.Attribute("name");
    auto value = element.Attribute("value");
    // Both attributes are required; an element missing either is ignored.
    if (name && value) manager.AddDefaultAttributeList(*name, *value);
}

CControlUI* Build(const MarkupElement& element, CPaintManagerUI* manager,
                  IDialogBuilderCallback* callback) {
    // Built-in names take precedence, so the callback is asked only for names the factory table
    // does not know.
    CControlUI* made = CreateControlByName(element.name);
    if (!made && callback) made = callback->CreateControl(element.name);
    if (!made) return nullptr;
    // If anything below throws, the unique_ptr deletes this half-built control.
    std::unique_ptr<CControlUI> control(made);
    // Defaults go first and the element's own attributes after, so a name set on the element
    // overrides the same name from the defaults.
    if (manager) control->ApplyAttributeList(manager->GetDefaultAttributeList(element.name));
    for (const auto& [name, value] : element.attributes) control->SetAttribute(name, value);
    // Only containers receive children; the child elements of any other control are never built.
    if (auto* container = dynamic_cast<CContainerUI*>(control.get())) {
        for (const MarkupElement& child : element.children) {
            // A child that builds to null (an unknown element) is dropped with its subtree, and
            // its siblings are still built.
            if (CControlUI* built = Build(child, manager, callback)) container->Add(built);
        }
    }
    // Children ran their own DoInit inside the recursive Build, so a parent's DoInit always runs
    // after its whole subtree is in place.
    control->DoInit();
    // From here the caller owns the control.
    return control.release();
}

}  // namespace

// Exact, case-sensitive lookup; several names share a class, such as "CheckBox" with "Option" and
// "ListTextElement" with "ListLabelElement". The table is built once, on the first call.
CControlUI* CreateControlByName(std::string_view name) {
    static const std::pair<std::string_view, std::function<CControlUI*()>> kFactories[] = {
        {"Control", [] { return new CControlUI; }},
        {"Container", [] { return new CContainerUI; }},
        {"VerticalLayout", [] { return new CVerticalLayoutUI; }},
        {"HorizontalLayout", [] { return new CHorizontalLayoutUI; }},
        {"TabLayout", [] { return new CTabLayoutUI; }},
        {"Label", [] { return new CLabelUI; }},
        {"Text", [] { return new CTextUI; }},
        {"Button", [] { return new CButtonUI; }},
        {"Option", [] { return new COptionUI; }},
        {"CheckBox", [] { return new COptionUI; }},
        {"Edit", [] { return new CEditUI; }},
        {"Combo", [] { return new CComboUI; }},
        {"List", [] { return new CListUI; }},
        {"ListHeader", [] { return new CListHeaderUI; }},
        {"ListHeaderItem", [] { return new CListHeaderItemUI; }},
        {"ListLabelElement", [] { return new CListLabelElementUI; }},
        {"ListTextElement", [] { return new CListLabelElementUI; }},
        {"ListContainerElement", [] { return new CListContainerElementUI; }},
        {"Progress", [] { return new CProgressUI; }},
        {"Slider", [] { return new CSliderUI; }},
        {"ActiveX", [] { return new CActiveXUI; }},
    };
    for (const auto& [element, make] : kFactories) {
        // Each call returns a new object, owned by the caller.
        if (element == name) return make();
    }
    return nullptr;
}

CControlUI* CDialogBuilder::Create(std::string_view layout_name, CPaintManagerUI* manager,
                                   IDialogBuilderCallback* callback) {
    auto markup = CPaintManagerUI::LoadResource(layout_name);
    // A missing resource yields null, as a parse failure does below.
    if (!markup) return nullptr;
    return CreateFromText(*markup, manager, callback);
}

CControlUI* CDialogBuilder::CreateFromText(std::string_view markup, CPaintManagerUI* manager,
                                           IDialogBuilderCallback* callback) {
    auto root = ParseMarkup(markup);
    if (!root) return nullptr;
    // A bare control root is built as is, and the manager gets nothing from it.
    if (root->name != "Window") return Build(*root, manager, callback);
    if (manager) ApplyWindowAttributes(*root, *manager);
    CControlUI* result = nullptr;
    for (const MarkupElement& child : root->children) {
        // Elements are handled in document order, so a `Default` placed after the root control is
        // registered too late for the root, which was already built without it.
        if (child.name == "Font" || child.name == "Image" || child.name == "Default") {
            // Without a manager, fonts, images and defaults are skipped, but the controls are
            // still built.
            if (!manager) continue;
            if (child.name == "Font") AddFont(child, *manager);
            if (child.name == "Image") PreloadImage(child, *manager);
            if (child.name == "Default") AddDefault(child, *manager);
        } else if (!result) {
            result = Build(child, manager, callback);
        }
    }
    // Null when no child built to a control.
    return result;
}

}  // namespace uikit
