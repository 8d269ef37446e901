#include "app/shell/right_panels.h"

#include "app/screen.h"
#include "app/shell/main_window.h"
#include "app/store/system_settings.h"
#include "sua/sua.h"
#include "uikit/kit.h"

namespace app {

const PanelDescription kPanels[6] = {
    {PANEL_HISTORY, "right_his", "history", "history_sel"},
    {PANEL_DIRECTORY, "right_dir", "directory", "directory_sel"},
    {PANEL_SETTINGS, "right_setting", "setting", "setting_sel"},
    {PANEL_VOLUME, "right_volume", "volume", "volume_sel"},
    {PANEL_MORE_LINES, "right_more_line", "more_line", "more_line_sel"},
    {PANEL_HELP, "right_help", nullptr, nullptr},
};

const PanelDescription* FindPanel(int number) {
    for (const PanelDescription& panel : kPanels) {
        if (panel.number == number) return &panel;
    }
    return nullptr;
}

int PanelWindowWidth(int number, int lang) {
    switch (number) {
        case PANEL_NONE: return kMainWindowWidth;
        case PANEL_HISTORY: return 1014;
        case PANEL_DIRECTORY: return 855;
        case PANEL_SETTINGS: return 1014;
        case PANEL_VOLUME: return 735;
        case PANEL_MORE_LINES: return 855;
        // The English help texts are longer.
        case PANEL_HELP: return lang != 0 ? 785 : 735;
        default: return 0;
    }
}

std::optional<WindowPlacement> PlacementForPanel(int number, int lang, int screen_width,
                                                 const uikit::UiRect& window) {
    if (number == PANEL_NONE) {
        return WindowPlacement{true, g_homeX, g_homeY, kMainWindowWidth, kMainWindowHeight};
    }
    if (!FindPanel(number)) return std::nullopt;
    const int width = PanelWindowWidth(number, lang);
    if (screen_width - window.left >= width) return WindowPlacement{false, 0, 0, width, kMainWindowHeight};
    return WindowPlacement{true, screen_width - width, window.top, width, kMainWindowHeight};
}

void CMainDlgWnd::ShowRightPanel() {
    const int panel = g_requestedPanel;
    const auto placement =
        PlacementForPanel(panel, panel == PANEL_HELP ? ReadLanguage() : 0,
                          uikit::GetScreenSize().cx, GetWindowRect());
    if (!placement) return;
    // The volume panel's meters read the sound device, which otherwise opens only for a use.
    sua::hold_snd_dev(panel == PANEL_VOLUME);
    if (panel != PANEL_NONE) {
        ShowControl(kFavouritesContainer, false);
        for (const PanelDescription& each : kPanels) ShowControl(each.container, each.number == panel);
    }
    for (const PanelDescription& each : kPanels) {
        if (!each.open_button) continue;
        const bool open = each.number == panel;
        ShowControl(each.open_button, !open);
        ShowControl(each.open_mark, open);
    }
    if (placement->move) {
        SetWindowPos(placement->x, placement->y, placement->width, placement->height,
                     uikit::SWP_SHOWWINDOW | uikit::SWP_NOZORDER);
    } else {
        SetWindowPos(0, 0, placement->width, placement->height, uikit::SWP_NOMOVE | uikit::SWP_NOZORDER);
    }
}

}  // namespace app
