// Buttons and options (radio buttons in a group, check boxes without one).
#pragma once

#include "uikit/label.h"
#include "uikit/state_images.h"

namespace uikit {

class CButtonUI : public CLabelUI {
public:
    std::string GetClass() const override;

    const std::string& GetStateImage(ImageState state) const { return images_.Get(state); }
    void SetStateImage(ImageState state, std::string image);
    const std::string& GetNormalImage() const { return GetStateImage(ImageState::kNormal); }
    void SetNormalImage(std::string image) { SetStateImage(ImageState::kNormal, std::move(image)); }
    const std::string& GetHotImage() const { return GetStateImage(ImageState::kHot); }
    void SetHotImage(std::string image) { SetStateImage(ImageState::kHot, std::move(image)); }
    const std::string& GetPushedImage() const { return GetStateImage(ImageState::kPushed); }
    void SetPushedImage(std::string image) { SetStateImage(ImageState::kPushed, std::move(image)); }
    void SetFocusedImage(std::string image) { SetStateImage(ImageState::kFocused, std::move(image)); }
    void SetHotTextColor(UiColor color) { hot_text_color_ = color; }
    void SetPushedTextColor(UiColor color) { pushed_text_color_ = color; }

    // Raises "click" (also when a script or a key activates the button).
    bool Activate() override;
    void SetAttribute(std::string_view name, std::string_view value) override;
    void DoEvent(TEventUI& event) override;

protected:
    void PaintStatusImage(UiCanvas& canvas) override;
    void PaintText(UiCanvas& canvas) override;

private:
    StateImages images_;
    UiColor hot_text_color_ = 0;
    UiColor pushed_text_color_ = 0;
};

// An option with a group is one of a set of radio buttons: selecting it deselects the others of
// the group (same paint manager), and only its own selection is reported. An option without a
// group is a check box and reports both directions. Selecting it as it already is reports
// nothing.
class COptionUI : public CButtonUI {
public:
    ~COptionUI() override;
    std::string GetClass() const override;

    const std::string& GetGroup() const { return group_; }
    void SetGroup(std::string group);
    bool IsSelected() const { return selected_; }
    // Changes the selection and raises "selectchanged" as described above.
    void Selected(bool selected);
    void Select(bool selected) { Selected(selected); }

    const std::string& GetSelectedImage() const { return selected_image_; }
    void SetSelectedImage(std::string image) { selected_image_ = std::move(image); Invalidate(); }
    void SetSelectedHotImage(std::string image) { selected_hot_image_ = std::move(image); }
    void SetForeImage(std::string image) { fore_image_ = std::move(image); }
    void SetSelectedTextColor(UiColor color) { selected_text_color_ = color; }

    // Raises "click", then selects (grouped) or toggles (ungrouped).
    bool Activate() override;
    void SetAttribute(std::string_view name, std::string_view value) override;

protected:
    void PaintStatusImage(UiCanvas& canvas) override;
    void PaintText(UiCanvas& canvas) override;

private:
    std::string group_;
    bool selected_ = false;
    std::string selected_image_;
    std::string selected_hot_image_;
    std::string fore_image_;
    UiColor selected_text_color_ = 0;
    UiColor selected_bk_color_ = 0;
};

}  // namespace uikit
