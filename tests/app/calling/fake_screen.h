// A window stand-in for the calling code: named controls with text, visibility, images and
// progress, and the window's timers. Options act like the kit's option group: selecting one
// that was not selected reports "selectchanged" at once.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "app/screen.h"

struct FakeControl {
    std::string text;
    bool visible = true;
    bool selected = false;
    std::string selected_image;
    std::string other_image;
    int progress = -1;
};

class FakeScreen final : public app::CallScreen {
public:
    // The controls calling uses, with the English layout's skin texts.
    FakeScreen();

    bool HasControl(std::string_view name) const override { return controls.count(std::string(name)) > 0; }
    std::string Text(std::string_view name) const override;
    void SetText(std::string_view name, const std::string& text) override;
    void Show(std::string_view name, bool show) override;
    void SetFocus(std::string_view name) override { focused = name; }
    void SetProgress(std::string_view name, int value) override;
    void SelectOption(std::string_view name) override;
    void SetOptionImages(std::string_view name, const std::string& selected_image,
                         const std::string& other_image) override;
    void SetTimer(unsigned id, unsigned period_ms) override { timers[id] = period_ms; }
    void KillTimer(unsigned id) override { timers.erase(id); }
    void ShowWindowNormal() override { ++window_shown; }

    bool Visible(const std::string& name) const { return controls.at(name).visible; }
    // Which of btn_dial, btn_hang and btn_connect show, as "dial", "hang", "connect" joined by
    // spaces.
    std::string Buttons() const;
    bool TimerRuns(unsigned id) const { return timers.count(id) > 0; }

    std::map<std::string, FakeControl> controls;
    std::map<unsigned, unsigned> timers;
    std::string focused;
    int window_shown = 0;
    // What a "selectchanged" of a line option runs.
    std::function<void(const std::string&)> on_select_changed;
};
