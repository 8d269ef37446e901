/*
 * Maps GDK key events to the kit's virtual-key codes, working from the key's meaning with no
 * modifiers rather than the keyval GTK reports. The helper re-translates the hardware keycode with
 * an empty modifier state in the event's own layout group. VirtualKeyOf then sorts the result into
 * code ranges and named keys.
 */
#include "uikit/gtk/gtk_keys.h"

#include "uikit/messages.h"

namespace uikit::gtk {
namespace {

// Falls back to the event's own keyval when the keymap cannot translate the keycode. Without that
// fallback, shifted keys such as 'A' could reach the caller unchanged.
guint UnshiftedKeyval(const GdkEventKey* event) {
    guint keyval = event->keyval;
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
    guint plain = 0;
    if (gdk_keymap_translate_keyboard_state(keymap, event->hardware_keycode,
                                            static_cast<GdkModifierType>(0), event->group, &plain,
                                            nullptr, nullptr, nullptr)) {
        keyval = plain;
    }
    return keyval;
}

}  // namespace

// Checks digits, letters and F1 to F12 as ranges before the switch. Lower- and upper-case letters
// both give the capital code, so GDK_KEY_c and GDK_KEY_C each return 'C'. Keys outside every case
// return 0.
int VirtualKeyOf(const GdkEventKey* event) {
    guint key = UnshiftedKeyval(event);
    // Keypad digits keep their own codes whatever the translation says.
    if (event->keyval >= GDK_KEY_KP_0 && event->keyval <= GDK_KEY_KP_9) {
        return VK_NUMPAD0 + static_cast<int>(event->keyval - GDK_KEY_KP_0);
    }
    if (key >= GDK_KEY_0 && key <= GDK_KEY_9) return '0' + static_cast<int>(key - GDK_KEY_0);
    if (key >= GDK_KEY_a && key <= GDK_KEY_z) return 'A' + static_cast<int>(key - GDK_KEY_a);
    // Reached when the translation failed and the shifted keyval was kept.
    if (key >= GDK_KEY_A && key <= GDK_KEY_Z) return 'A' + static_cast<int>(key - GDK_KEY_A);
    if (key >= GDK_KEY_F1 && key <= GDK_KEY_F12) return VK_F1 + static_cast<int>(key - GDK_KEY_F1);
    switch (key) {
        case GDK_KEY_BackSpace: return VK_BACK;
        case GDK_KEY_Tab: return VK_TAB;
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter: return VK_RETURN;
        case GDK_KEY_Escape: return VK_ESCAPE;
        case GDK_KEY_space: return VK_SPACE;
        case GDK_KEY_Page_Up: return VK_PRIOR;
        case GDK_KEY_Page_Down: return VK_NEXT;
        case GDK_KEY_End:
        case GDK_KEY_KP_End: return VK_END;
        case GDK_KEY_Home:
        case GDK_KEY_KP_Home: return VK_HOME;
        case GDK_KEY_Left: return VK_LEFT;
        case GDK_KEY_Up: return VK_UP;
        case GDK_KEY_Right: return VK_RIGHT;
        case GDK_KEY_Down: return VK_DOWN;
        case GDK_KEY_Print: return VK_PRINT;
        case GDK_KEY_Insert: return VK_INSERT;
        case GDK_KEY_Delete: return VK_DELETE;
        case GDK_KEY_KP_Multiply: return VK_MULTIPLY;
        case GDK_KEY_KP_Add: return VK_ADD;
        case GDK_KEY_KP_Subtract: return VK_SUBTRACT;
        case GDK_KEY_KP_Decimal: return VK_DECIMAL;
        case GDK_KEY_KP_Divide: return VK_DIVIDE;
        case GDK_KEY_Shift_L:
        case GDK_KEY_Shift_R: return VK_SHIFT;
        case GDK_KEY_Control_L:
        case GDK_KEY_Control_R: return VK_CONTROL;
        case GDK_KEY_Alt_L:
        case GDK_KEY_Alt_R: return VK_MENU;
        default: return 0;
    }
}

}  // namespace uikit::gtk
