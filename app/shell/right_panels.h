// The right-hand panels that widen the main window, one at a time.
#pragma once

#include <optional>

#include "app/phone_tables.h"
#include "uikit/types.h"

namespace app {

enum RightPanel : int {
    PANEL_NONE = 0,
    PANEL_HISTORY = 1,
    PANEL_DIRECTORY = 3,
    PANEL_SETTINGS = 4,
    PANEL_VOLUME = 5,
    PANEL_MORE_LINES = 6,
    PANEL_HELP = 7,
};

constexpr int kMainWindowWidth = 335;
constexpr int kMainWindowHeight = 478;

struct PanelDescription {
    int number;
    const char* container;
    const char* open_button;  // nullptr for the help panel, which btn_help toggles
    const char* open_mark;    // the "_sel" button shown while the panel is open
};

// Every panel with a container, in the order their buttons are set.
const PanelDescription* FindPanel(int number);
extern const PanelDescription kPanels[6];
// Hidden by every panel and never shown.
constexpr const char* kFavouritesContainer = "right_fav";

// Window width of an open panel; lang is the language of the layout in use. 0 for a number
// that is no panel.
int PanelWindowWidth(int number, int lang);

struct WindowPlacement {
    bool move = false;  // false: widen in place, keeping the position
    int x = 0;
    int y = 0;
    int width = 0;
    int height = kMainWindowHeight;
};

// Where the window goes for a panel: panel 0 back home at 335 wide; a panel widens in place
// when it fits on the screen, else moves left so that its right edge meets the screen's.
std::optional<WindowPlacement> PlacementForPanel(int number, int lang, int screen_width,
                                                 const uikit::UiRect& window);

}  // namespace app
