// A one-line text box. On a real display a native entry stands in for it while it has the
// focus (input methods work there); otherwise typed characters arrive as key events.
#pragma once

#include "uikit/label.h"
#include "uikit/state_images.h"

namespace uikit {

class CEditUI : public CLabelUI {
public:
    CEditUI();
    ~CEditUI() override;
    std::string GetClass() const override;

    // Text typed by the user is limited to this many characters; the program's SetText is not.
    int GetMaxChar() const { return max_char_; }
    void SetMaxChar(int max_char) { max_char_ = max_char > 0 ? max_char : 0; }
    bool IsPasswordMode() const { return password_; }
    void SetPasswordMode(bool password) { password_ = password; Invalidate(); }
    bool IsReadOnly() const { return read_only_; }
    void SetReadOnly(bool read_only) { read_only_ = read_only; Invalidate(); }
    bool IsNumberOnly() const { return number_only_; }
    void SetNumberOnly(bool number_only) { number_only_ = number_only; }

    // Also refreshes the native entry when the program changes the text of the focused edit.
    void SetText(std::string text) override;
    // Text typed by the user: kept within the limits above, raises "textchanged" when it changed.
    void TypeText(std::string_view typed);
    // Removes the last character typed (a whole UTF-8 sequence).
    void Backspace();

    void SetAttribute(std::string_view name, std::string_view value) override;
    void DoEvent(TEventUI& event) override;
    std::optional<TextFit> MeasureTextFit(CPaintManagerUI& manager) const override;

protected:
    void PaintStatusImage(UiCanvas& canvas) override;
    void PaintText(UiCanvas& canvas) override;

private:
    // The text as the box shows it: stars for a password.
    std::string ShownText() const;
    // Puts a native text entry over the control while it has the focus, where there is one.
    void StartNativeEntry();

    bool text_from_entry_ = false;  // the native entry is handing over what was typed
    int max_char_ = 255;
    bool password_ = false;
    bool read_only_ = false;
    bool number_only_ = false;
    StateImages images_;
};

}  // namespace uikit
