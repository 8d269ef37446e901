// A progress bar and a slider (a progress bar with a draggable thumb).
#pragma once

#include "uikit/label.h"
#include "uikit/state_images.h"

namespace uikit {

class CProgressUI : public CLabelUI {
public:
    std::string GetClass() const override;

    bool IsHorizontal() const { return horizontal_; }
    void SetHorizontal(bool horizontal) { horizontal_ = horizontal; Invalidate(); }
    int GetMinValue() const { return min_; }
    void SetMinValue(int min);
    int GetMaxValue() const { return max_; }
    void SetMaxValue(int max);
    int GetValue() const { return value_; }
    // Sets the value within min..max; the program's change reports nothing.
    void SetValue(int value);
    void SetForeImage(std::string image) { fore_image_ = std::move(image); Invalidate(); }

    void SetAttribute(std::string_view name, std::string_view value) override;

protected:
    void PaintStatusImage(UiCanvas& canvas) override;
    // The value shown at a point of the bar.
    int ValueAt(UiPoint point) const;

private:
    bool horizontal_ = true;
    int min_ = 0;
    int max_ = 100;
    int value_ = 0;
    std::string fore_image_;
};

// The user's drag or wheel raises "valuechanged" when the value changed.
class CSliderUI : public CProgressUI {
public:
    std::string GetClass() const override;

    int GetChangeStep() const { return step_; }
    void SetChangeStep(int step) { step_ = step > 0 ? step : 1; }
    // The thumb's rectangle for the current value.
    UiRect GetThumbRect() const;

    void SetAttribute(std::string_view name, std::string_view value) override;
    void DoEvent(TEventUI& event) override;

protected:
    void PaintStatusImage(UiCanvas& canvas) override;

private:
    void SetValueByUser(int value);
    int step_ = 1;
    int press_value_ = 0;  // the value when the drag began
    UiSize thumb_size_{10, 10};
    StateImages thumb_images_;
};

}  // namespace uikit
