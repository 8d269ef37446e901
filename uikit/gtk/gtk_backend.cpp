/*
 * Puts the kit's Backend, NativeWindow and TrayIcon on GTK 3. Each GtkNativeWindow is an
 * undecorated toplevel holding an overlay over a drawing area; GTK signals become Windows-style
 * messages (WM_PAINT, WM_LBUTTONDOWN, WM_KEYDOWN, WM_SIZE and others) sent to the owning
 * CWindowWnd, and a lazily made GtkEntry is laid over the area for text entry. GtkBackend runs
 * gtk_main, runs message boxes, folder choosers and popup menus in nested loops recorded in
 * open_modals_ so that an end signal can close them, and queues wake-ups on the main loop. Button
 * and key handlers record the modifiers in g_keys, which IsKeyDown reads.
 */
#include "uikit/gtk/gtk_backend.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>

#include <atomic>
#include <cmath>
#include <map>

#include "uikit/gtk/gtk_keys.h"
#include "uikit/gtk/menu_label.h"
#include "uikit/image.h"
#include "uikit/kit.h"
#include "uikit/messages.h"
#include "uikit/window.h"

namespace uikit::gtk {
namespace {

class GtkBackend;

// Modifier state of the input event being handled, for GetKeyState.
struct KeyState {
    bool shift = false;
    bool control = false;
    bool alt = false;
    void From(guint state) {
        shift = state & GDK_SHIFT_MASK;
        control = state & GDK_CONTROL_MASK;
        // The Mod1 bit is taken as Alt.
        alt = state & GDK_MOD1_MASK;
    }
};
KeyState g_keys;

// The rounded rectangle of a window of this size, as a region made of rows.
cairo_region_t* RoundRegion(int width, int height, UiSize ellipse) {
    cairo_region_t* region = cairo_region_create();
    // rx and ry are the corner ellipse's half axes. Each row is inset on both sides by the
    // ellipse's horizontal gap at the row's centre. With a 10x10 ellipse (r = 5), row 0 has dy
    // 4.5, t 0.9, sqrt(0.19) ≈ 0.436 and inset lround(5 − 2.18) = 3; row 4 has dy 0.5 and inset 0.
    double rx = ellipse.cx / 2.0, ry = ellipse.cy / 2.0;
    for (int y = 0; y < height; ++y) {
        int inset = 0;
        double dy = 0;
        // Only the top ry rows and bottom ry rows get a dy; rows in between span the full width.
        if (y < ry) dy = ry - y - 0.5;
        if (y >= height - ry) dy = y + 0.5 - (height - ry);
        if (dy > 0 && ry > 0) {
            double t = std::min(1.0, dy / ry);
            inset = static_cast<int>(std::lround(rx - rx * std::sqrt(1.0 - t * t)));
        }
        cairo_rectangle_int_t row{inset, y, width - 2 * inset, 1};
        // Rows left with no width (a tiny window with large corners) are skipped.
        if (row.width > 0) cairo_region_union_rectangle(region, &row);
    }
    return region;
}

class GtkNativeWindow : public NativeWindow {
public:
    GtkNativeWindow(CWindowWnd& owner, const WindowCreateParams& params)
        : owner_(owner), rect_(params.rect) {
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        // The sink gives this object its own reference, dropped in the destructor after
        // gtk_widget_destroy.
        g_object_ref_sink(window_);
        gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);
        gtk_window_set_title(GTK_WINDOW(window_), params.title.c_str());
        gtk_widget_set_app_paintable(window_, TRUE);
        GdkScreen* screen = gtk_widget_get_screen(window_);
        // The RGBA visual is used only under a compositor; translucent_ then lets OnDraw leave the
        // area outside the round corners transparent.
        if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen);
            rgba && gdk_screen_is_composited(screen)) {
            gtk_widget_set_visual(window_, rgba);
            translucent_ = true;
        }
        gtk_window_set_default_size(GTK_WINDOW(window_), rect_.Width(), rect_.Height());
        gtk_window_move(GTK_WINDOW(window_), rect_.left, rect_.top);

        // The overlay lets the text entry float over the drawing area at any position.
        overlay_ = gtk_overlay_new();
        area_ = gtk_drawing_area_new();
        // The area must be able to take focus so that focus can be moved back off the text entry.
        gtk_widget_set_can_focus(area_, TRUE);
        gtk_widget_add_events(area_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                         GDK_POINTER_MOTION_MASK | GDK_LEAVE_NOTIFY_MASK |
                                         GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);
        gtk_container_add(GTK_CONTAINER(overlay_), area_);
        gtk_container_add(GTK_CONTAINER(window_), overlay_);

        // Pointer signals come from the area, so their coordinates are client coordinates; keys,
        // geometry, closing and state come from the toplevel.
        g_signal_connect(area_, "draw", G_CALLBACK(OnDraw), this);
        g_signal_connect(area_, "button-press-event", G_CALLBACK(OnButtonPress), this);
        g_signal_connect(area_, "button-release-event", G_CALLBACK(OnButtonRelease), this);
        g_signal_connect(area_, "motion-notify-event", G_CALLBACK(OnMotion), this);
        g_signal_connect(area_, "leave-notify-event", G_CALLBACK(OnLeave), this);
        g_signal_connect(area_, "scroll-event", G_CALLBACK(OnScroll), this);
        g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKeyPress), this);
        g_signal_connect(window_, "key-release-event", G_CALLBACK(OnKeyRelease), this);
        g_signal_connect(window_, "configure-event", G_CALLBACK(OnConfigure), this);
        g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
        g_signal_connect(window_, "window-state-event", G_CALLBACK(OnWindowState), this);
        // Only the contents are shown; the window itself stays hidden until Show.
        gtk_widget_show_all(overlay_);
    }

    ~GtkNativeWindow() override {
        // Timers and handlers are removed before destruction so no tick or signal can reach this
        // half-destroyed object.
        for (auto& [id, source] : timers_) g_source_remove(source);
        g_signal_handlers_disconnect_by_data(window_, this);
        g_signal_handlers_disconnect_by_data(area_, this);
        if (entry_) g_signal_handlers_disconnect_by_data(entry_, this);
        gtk_widget_destroy(window_);
        g_object_unref(window_);
    }

    void Show(bool show, bool activate) override {
        if (show) {
            gtk_widget_show(window_);
            if (activate) gtk_window_present(GTK_WINDOW(window_));
            shown_ = true;
        } else {
            gtk_widget_hide(window_);
            shown_ = false;
        }
    }
    bool IsShown() const override { return shown_; }
    GtkWindow* Widget() const { return GTK_WINDOW(window_); }
    UiRect GetRect() const override { return rect_; }
    void SetRect(const UiRect& rect) override {
        // A pure move keeps the shape; a resize also rebuilds it for the new size. Sizes below 1
        // are raised to 1 for gtk_window_resize.
        bool resized = rect.Width() != rect_.Width() || rect.Height() != rect_.Height();
        rect_ = rect;
        gtk_window_move(GTK_WINDOW(window_), rect.left, rect.top);
        if (resized) {
            gtk_window_resize(GTK_WINDOW(window_), std::max(1, rect.Width()),
                              std::max(1, rect.Height()));
            ApplyShape();
        }
    }
    void SetMinSize(UiSize size) override {
        GdkGeometry hints{};
        hints.min_width = size.cx;
        hints.min_height = size.cy;
        gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    // The desktop carries these out later; the state is noted at once so that a caller that
    // looks right after the request sees it, and the window-state event confirms it.
    void Maximize() override {
        maximized_ = true;
        gtk_window_maximize(GTK_WINDOW(window_));
    }
    void Minimize() override {
        minimized_ = true;
        gtk_window_iconify(GTK_WINDOW(window_));
    }
    void Restore() override {
        // Both flags are cleared at once; the window-state event corrects them if the desktop does
        // otherwise.
        maximized_ = minimized_ = false;
        gtk_window_deiconify(GTK_WINDOW(window_));
        gtk_window_unmaximize(GTK_WINDOW(window_));
    }
    bool IsMaximized() const override { return maximized_; }
    bool IsMinimized() const override { return minimized_; }
    void Raise() override { gtk_window_present(GTK_WINDOW(window_)); }
    void SetTitle(const std::string& title) override {
        gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
    }
    void SetOpacity(std::uint8_t alpha) override {
        gtk_widget_set_opacity(window_, alpha / 255.0);
    }
    void SetRoundCorner(UiSize ellipse) override {
        corner_ = ellipse;
        ApplyShape();
    }
    void Invalidate(const UiRect& rect) override {
        // Only queues a redraw of that area; OnDraw paints it later.
        gtk_widget_queue_draw_area(area_, rect.left, rect.top, rect.Width(), rect.Height());
    }
    void SetTimer(UINT id, UINT elapse_ms) override {
        // A timer with the same id is replaced. tick is freed by the destroy notify whenever the
        // source is removed, and the interval is at least 1 ms.
        KillTimer(id);
        auto* tick = new TimerTick{this, id};
        timers_[id] = g_timeout_add_full(G_PRIORITY_DEFAULT, std::max(1u, elapse_ms), OnTimer,
                                         tick, [](gpointer p) { delete static_cast<TimerTick*>(p); });
    }
    void KillTimer(UINT id) override {
        auto found = timers_.find(id);
        if (found == timers_.end()) return;
        g_source_remove(found->second);
        timers_.erase(found);
    }
    void SetToolTip(const std::string& text) override {
        // An empty text clears the tooltip.
        gtk_widget_set_tooltip_text(area_, text.empty() ? nullptr : text.c_str());
    }
    void BeginTextEntry(const TextEntryRequest& request) override;
    void EndTextEntry() override;

private:
    struct TimerTick {
        GtkNativeWindow* window;
        UINT id;
    };

    void ApplyShape() {
        // With no corner size the shape is removed; otherwise it is rebuilt from the current size,
        // and the region is destroyed once applied.
        if (corner_.cx <= 0 && corner_.cy <= 0) {
            gtk_widget_shape_combine_region(window_, nullptr);
            return;
        }
        cairo_region_t* region = RoundRegion(rect_.Width(), rect_.Height(), corner_);
        gtk_widget_shape_combine_region(window_, region);
        cairo_region_destroy(region);
    }

    static gboolean OnTimer(gpointer data) {
        auto* tick = static_cast<TimerTick*>(data);
        tick->window->owner_.SendMessage(WM_TIMER, tick->id, 0);
        // Repeats until KillTimer removes the source.
        return G_SOURCE_CONTINUE;
    }

    static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
        auto* self = static_cast<GtkNativeWindow*>(data);
        cairo_save(cr);
        // SOURCE replaces pixels rather than blending, so the area becomes fully transparent when
        // translucent and opaque white otherwise.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, 1, 1, 1, self->translucent_ ? 0 : 1);
        cairo_paint(cr);
        cairo_restore(cr);
        // With round corners on a translucent window, the clip keeps the fill and all painting
        // inside the rounded region, leaving the corners transparent.
        if (self->translucent_ && (self->corner_.cx > 0 || self->corner_.cy > 0)) {
            cairo_region_t* region =
                RoundRegion(self->rect_.Width(), self->rect_.Height(), self->corner_);
            gdk_cairo_region(cr, region);
            cairo_clip(cr);
            cairo_region_destroy(region);
        }
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        // The owner paints on this cairo context, passed as wParam, over the white fill inside the
        // clip.
        self->owner_.SendMessage(WM_PAINT, reinterpret_cast<WPARAM>(cr), 0);
        return TRUE;
    }

    static gboolean OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer data) {
        auto* self = static_cast<GtkNativeWindow*>(data);
        g_keys.From(event->state);
        int x = static_cast<int>(event->x), y = static_cast<int>(event->y);
        // Only the left button is handled; other presses are consumed without a message.
        if (event->button != 1) return TRUE;
        // GTK reports the second press of a double click as GDK_2BUTTON_PRESS; it goes out as a
        // double-click, not as another button down. Triple presses are dropped below.
        if (event->type == GDK_2BUTTON_PRESS) {
            self->owner_.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM_XY(x, y));
            return TRUE;
        }
        if (event->type != GDK_BUTTON_PRESS) return TRUE;
        int sx = static_cast<int>(event->x_root), sy = static_cast<int>(event->y_root);
        // The hit test takes screen coordinates. A caption hit starts a window-manager move and an
        // edge hit a resize; neither reaches the controls as a press.
        LRESULT hit = self->owner_.SendMessage(WM_NCHITTEST, 0, MAKELPARAM_XY(sx, sy));
        if (hit == HTCAPTION) {
            gtk_window_begin_move_drag(GTK_WINDOW(self->window_), 1, sx, sy, event->time);
            return TRUE;
        }
        if (auto edge = ResizeEdge(hit)) {
            gtk_window_begin_resize_drag(GTK_WINDOW(self->window_), *edge, 1, sx, sy,
                                         event->time);
            return TRUE;
        }
        // While the text entry is active a click does not take the focus off it.
        if (!self->entry_active_) gtk_widget_grab_focus(self->area_);
        self->owner_.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM_XY(x, y));
        return TRUE;
    }

    // Maps the border hit codes to GDK edges; any other code gives none and the press goes on to
    // the controls.
    static std::optional<GdkWindowEdge> ResizeEdge(LRESULT hit) {
        switch (hit) {
            case HTLEFT: return GDK_WINDOW_EDGE_WEST;
            case HTRIGHT: return GDK_WINDOW_EDGE_EAST;
            case HTTOP: return GDK_WINDOW_EDGE_NORTH;
            case HTBOTTOM: return GDK_WINDOW_EDGE_SOUTH;
            case HTTOPLEFT: return GDK_WINDOW_EDGE_NORTH_WEST;
            case HTTOPRIGHT: return GDK_WINDOW_EDGE_NORTH_EAST;
            case HTBOTTOMLEFT: return GDK_WINDOW_EDGE_SOUTH_WEST;
            case HTBOTTOMRIGHT: return GDK_WINDOW_EDGE_SOUTH_EAST;
            default: return std::nullopt;
        }
    }

    static gboolean OnButtonRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
        auto* self = static_cast<GtkNativeWindow*>(data);
        g_keys.From(event->state);
        int x = static_cast<int>(event->x), y = static_cast<int>(event->y);
        // The left release carries no key flags; a right release sends RBUTTONUP and then
        // CONTEXTMENU at screen coordinates. Other buttons are ignored.
        if (event->button == 1) {
            self->owner_.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM_XY(x, y));
        } else if (event->button == 3) {
            self->owner_.SendMessage(WM_RBUTTONUP, MK_RBUTTON, MAKELPARAM_XY(x, y));
            self->owner_.SendMessage(
                WM_CONTEXTMENU, 0,
                MAKELPARAM_XY(static_cast<int>(event->x_root), static_cast<int>(event->y_root)));
        }
        return TRUE;
    }

    static gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
        auto* self = static_cast<GtkNativeWindow*>(data);
        self->owner_.SendMessage(WM_MOUSEMOVE, 0,
                                 MAKELPARAM_XY(static_cast<int>(event->x),
                                               static_cast<int>(event->y)));
        return TRUE;
    }

    static gboolean OnLeave(GtkWidget*, GdkEventCrossing*, gpointer data) {
        static_cast<GtkNativeWindow*>(data)->owner_.SendMessage(WM_MOUSELEAVE, 0, 0);
        // FALSE lets other handlers also see the leave.
        return FALSE;
    }

    static gboolean OnScroll(GtkWidget*, GdkEventScroll* event, gpointer data) {
        auto* self = static_cast<GtkNativeWindow*>(data);
        int delta = 0;
        // Discrete steps are ±120, positive away from the user. A smooth delta_y is negated and
        // scaled, so −0.5 gives +60. Horizontal scrolling yields 0 and is dropped.
        if (event->direction == GDK_SCROLL_UP) delta = 120;
        if (event->direction == GDK_SCROLL_DOWN) delta = -120;
        if (event->direction == GDK_SCROLL_SMOOTH) {
            delta = static_cast<int>(std::lround(-event->delta_y * 120));
        }
        if (delta == 0) return TRUE;
        // As on Windows, the delta sits in the high word as a 16-bit value: −120 becomes 0xFF88
        // shifted left by 16.
        WPARAM wParam = static_cast<WPARAM>(static_cast<std::uint16_t>(delta)) << 16;
        self->owner_.SendMessage(WM_MOUSEWHEEL, wParam,
                                 MAKELPARAM_XY(static_cast<int>(event->x_root),
                                               static_cast<int>(event->y_root)));
        return TRUE;
    }

    static gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
        auto* self = static_cast<GtkNativeWindow*>(data);
        g_keys.From(event->state);
        if (self->entry_active_ && gtk_widget_has_focus(self->entry_)) {
            // Keys typed into a text field are the field's (Escape there must never reach the
            // window's call keys); only Tab moves on through the window.
            if (event->keyval != GDK_KEY_Tab) return FALSE;
        }
        // A known key goes out as WM_KEYDOWN; its character also goes out as WM_CHAR unless
        // Control is held, so Ctrl+C gives only the key-down. Control characters and DEL give no
        // WM_CHAR.
        int vk = VirtualKeyOf(event);
        if (vk != 0) self->owner_.SendMessage(WM_KEYDOWN, static_cast<WPARAM>(vk), 0);
        gunichar ch = gdk_keyval_to_unicode(event->keyval);
        if (ch >= 0x20 && ch != 0x7F && !(event->state & GDK_CONTROL_MASK)) {
            self->owner_.SendMessage(WM_CHAR, ch, 0);
        }
        // TRUE consumes the key, so GTK does no further handling of it.
        return TRUE;
    }

    static gboolean OnKeyRelease(GtkWidget*, GdkEventKey* event, gpointer) {
        g_keys.From(event->state);
        // Releases only refresh the modifier state.
        return FALSE;
    }

    static gboolean OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
        auto* self = static_cast<GtkNativeWindow*>(data);
        // rect_ follows every configure event, but the shape and WM_SIZE change only when the size
        // changes. The maximized flag may have been set by Maximize before the desktop confirmed
        // it.
        bool resized = event->width != self->rect_.Width() || event->height != self->rect_.Height();
        self->rect_ = {event->x, event->y, event->x + event->width, event->y + event->height};
        if (resized) {
            self->ApplyShape();
            self->owner_.SendMessage(WM_SIZE,
                                     self->maximized_ ? SIZE_MAXIMIZED : SIZE_RESTORED,
                                     MAKELPARAM_XY(event->width, event->height));
        }
        return FALSE;
    }

    static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
        // The close request becomes SC_CLOSE, and TRUE stops GTK destroying the window, leaving
        // the owner to decide.
        static_cast<GtkNativeWindow*>(data)->owner_.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        return TRUE;
    }

    static gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
        auto* self = static_cast<GtkNativeWindow*>(data);
        // The desktop's actual state overrides the flags noted in Maximize, Minimize and Restore.
        self->maximized_ = event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
        self->minimized_ = event->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
        return FALSE;
    }

    static void OnEntryChanged(GtkEditable*, gpointer data) {
        auto* self = static_cast<GtkNativeWindow*>(data);
        // The entry_active_ check drops "changed" signals raised while BeginTextEntry loads the
        // text and any after EndTextEntry.
        if (self->entry_active_ && self->entry_request_.on_changed) {
            self->entry_request_.on_changed(gtk_entry_get_text(GTK_ENTRY(self->entry_)));
        }
    }

    static void OnEntryActivate(GtkEntry*, gpointer data) {
        auto* self = static_cast<GtkNativeWindow*>(data);
        if (self->entry_active_ && self->entry_request_.on_return) self->entry_request_.on_return();
    }

    // The owner is held by reference and must outlive this window.
    CWindowWnd& owner_;
    GtkWidget* window_ = nullptr;
    GtkWidget* overlay_ = nullptr;
    GtkWidget* area_ = nullptr;
    // Made on the first BeginTextEntry and reused afterwards, hidden between uses.
    GtkWidget* entry_ = nullptr;
    GtkCssProvider* entry_css_ = nullptr;
    TextEntryRequest entry_request_;
    bool entry_active_ = false;
    UiRect rect_;
    UiSize corner_;
    bool translucent_ = false;
    bool shown_ = false;
    bool maximized_ = false;
    bool minimized_ = false;
    // Maps each kit timer id to its GLib source id.
    std::map<UINT, guint> timers_;
};

void GtkNativeWindow::BeginTextEntry(const TextEntryRequest& request) {
    // The entry is made once and then reused.
    if (!entry_) {
        entry_ = gtk_entry_new();
        gtk_entry_set_has_frame(GTK_ENTRY(entry_), FALSE);
        // No width of its own: an entry asks for 150 pixels, wider than a narrow edit's box.
        gtk_entry_set_width_chars(GTK_ENTRY(entry_), 0);
        gtk_entry_set_max_width_chars(GTK_ENTRY(entry_), 0);
        // With start alignment, the margins set below place the entry's top-left at the request
        // rectangle.
        gtk_widget_set_halign(entry_, GTK_ALIGN_START);
        gtk_widget_set_valign(entry_, GTK_ALIGN_START);
        // A provider of its own at application priority lets the entry's font and padding override
        // the theme.
        entry_css_ = gtk_css_provider_new();
        gtk_style_context_add_provider(gtk_widget_get_style_context(entry_),
                                       GTK_STYLE_PROVIDER(entry_css_),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_signal_connect(entry_, "changed", G_CALLBACK(OnEntryChanged), this);
        g_signal_connect(entry_, "activate", G_CALLBACK(OnEntryActivate), this);
        gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), entry_);
    }
    // Inactive while the new text and settings load, so the "changed" from gtk_entry_set_text
    // calls no callback; it becomes active only at the end.
    entry_active_ = false;
    entry_request_ = request;
    // No padding, border or minimum size, so the entry fits the control's text rectangle exactly,
    // in the control's font.
    std::string css = "entry { min-height: 0; min-width: 0; padding: 0; border: none; background: white; "
                      "font-family: \"" + request.font_family + "\"; font-size: " +
                      std::to_string(request.font_size) + "px; }";
    gtk_css_provider_load_from_data(entry_css_, css.c_str(), -1, nullptr);
    gtk_entry_set_text(GTK_ENTRY(entry_), request.text.c_str());
    gtk_entry_set_visibility(GTK_ENTRY(entry_), !request.password);
    gtk_entry_set_max_length(GTK_ENTRY(entry_), request.max_chars);
    gtk_editable_set_editable(GTK_EDITABLE(entry_), !request.read_only);
    gtk_widget_set_margin_start(entry_, request.rect.left);
    gtk_widget_set_margin_top(entry_, request.rect.top);
    gtk_widget_set_size_request(entry_, std::max(1, request.rect.Width()),
                                std::max(1, request.rect.Height()));
    gtk_widget_show(entry_);
    gtk_widget_grab_focus(entry_);
    // Position −1 puts the caret after the last character.
    gtk_editable_set_position(GTK_EDITABLE(entry_), -1);
    entry_active_ = true;
}

void GtkNativeWindow::EndTextEntry() {
    // Does nothing when there is no entry or none is active.
    if (!entry_ || !entry_active_) return;
    entry_active_ = false;
    // Dropping the request also drops its callbacks, which capture the edit control.
    entry_request_ = {};
    gtk_widget_hide(entry_);
    // Focus returns to the area, so later keys reach the window's handlers as key messages.
    gtk_widget_grab_focus(area_);
}

// Decoded by the kit's own reader: GdkPixbuf's loader would bring the MIME database and a PNG
// reader of its own into the process.
GdkPixbuf* PixbufOf(const std::string& png) {
    // Undecodable data gives null.
    std::optional<RgbaPicture> picture = DecodeRgba(png);
    if (!picture) return nullptr;
    // The pixbuf uses these bytes without copying, so they live on the heap and its destroy
    // callback frees them with the pixbuf. Rows are 8-bit RGBA, width × 4 bytes long.
    auto* bytes = new std::vector<std::uint8_t>(std::move(picture->bytes));
    return gdk_pixbuf_new_from_data(
        bytes->data(), GDK_COLORSPACE_RGB, TRUE, 8, picture->width, picture->height, picture->width * 4,
        [](guchar*, gpointer kept) { delete static_cast<std::vector<std::uint8_t>*>(kept); }, bytes);
}

class GtkTray : public TrayIcon {
public:
    explicit GtkTray(const TrayIconParams& params) : params_(params) {
        GdkPixbuf* pixbuf = PixbufOf(params.icon_png);
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        icon_ = pixbuf ? gtk_status_icon_new_from_pixbuf(pixbuf)
                       : gtk_status_icon_new_from_icon_name("call-start");
        gtk_status_icon_set_tooltip_text(icon_, params.tooltip.c_str());
        gtk_status_icon_set_visible(icon_, TRUE);
        G_GNUC_END_IGNORE_DEPRECATIONS
        if (pixbuf) g_object_unref(pixbuf);
        g_signal_connect(icon_, "button-press-event", G_CALLBACK(OnPress), this);
        g_signal_connect(icon_, "button-release-event", G_CALLBACK(OnRelease), this);
        g_signal_connect(icon_, "notify::embedded", G_CALLBACK(OnEmbeddedChanged), this);
    }
    ~GtkTray() override {
        // Handlers go first so hiding and releasing the icon cannot call into this object.
        g_signal_handlers_disconnect_by_data(icon_, this);
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gtk_status_icon_set_visible(icon_, FALSE);
        G_GNUC_END_IGNORE_DEPRECATIONS
        g_object_unref(icon_);
    }
    void SetTooltip(const std::string& tooltip) override {
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gtk_status_icon_set_tooltip_text(icon_, tooltip.c_str());
        G_GNUC_END_IGNORE_DEPRECATIONS
    }
    bool IsEmbedded() const override {
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        return gtk_status_icon_is_embedded(icon_);
        G_GNUC_END_IGNORE_DEPRECATIONS
    }

private:
    void Report(LPARAM event) {
        // Without an owner the event is dropped; otherwise the icon id goes as wParam and the
        // event code as lParam.
        if (params_.owner) params_.owner->SendMessage(params_.callback_message, params_.id, event);
    }
    static gboolean OnPress(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
        // Only a single left press is reported; double-press events are ignored.
        if (event->button == 1 && event->type == GDK_BUTTON_PRESS) {
            static_cast<GtkTray*>(data)->Report(WM_LBUTTONDOWN);
        }
        return TRUE;
    }
    static gboolean OnRelease(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
        if (event->button == 3) static_cast<GtkTray*>(data)->Report(WM_RBUTTONUP);
        return TRUE;
    }
    static void OnEmbeddedChanged(GObject*, GParamSpec*, gpointer data) {
        static_cast<GtkTray*>(data)->Report(TRAY_EMBEDDING_CHANGED);
    }

    TrayIconParams params_;
    GtkStatusIcon* icon_ = nullptr;
};

// The GTK window of an owner, for dialogs that stay above it.
GtkWindow* ParentOf(CWindowWnd* owner) {
    // Null when there is no owner or its native window is not a GTK one, and the dialog then opens
    // without a parent.
    if (!owner) return nullptr;
    auto* native = dynamic_cast<GtkNativeWindow*>(owner->GetNative());
    return native ? native->Widget() : nullptr;
}

class GtkBackend : public Backend {
public:
    ~GtkBackend() override {
        StopWatchingEndSignals();
        // A wake-up still queued on the main loop would otherwise reach this backend once gone.
        g_idle_remove_by_data(this);
    }
    std::unique_ptr<NativeWindow> CreateNativeWindow(CWindowWnd& window,
                                                     const WindowCreateParams& params) override {
        return std::make_unique<GtkNativeWindow>(window, params);
    }

    int MessageBox(CWindowWnd* owner, const std::string& text, const std::string& caption,
                   UINT type) override {
        GtkMessageType kind = GTK_MESSAGE_OTHER;
        // The icon bits pick the message type (OTHER when none match); the button bits pick
        // OK/Cancel or Yes/No, else OK alone.
        switch (type & MB_ICON_MASK) {
            case MB_ICONERROR: kind = GTK_MESSAGE_ERROR; break;
            case MB_ICONQUESTION: kind = GTK_MESSAGE_QUESTION; break;
            case MB_ICONWARNING: kind = GTK_MESSAGE_WARNING; break;
            case MB_ICONINFORMATION: kind = GTK_MESSAGE_INFO; break;
        }
        GtkButtonsType buttons = GTK_BUTTONS_OK;
        if ((type & MB_BUTTON_MASK) == MB_OKCANCEL) buttons = GTK_BUTTONS_OK_CANCEL;
        if ((type & MB_BUTTON_MASK) == MB_YESNO) buttons = GTK_BUTTONS_YES_NO;
        GtkWidget* dialog = gtk_message_dialog_new(ParentOf(owner), GTK_DIALOG_MODAL, kind,
                                                   buttons, "%s", text.c_str());
        gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
        gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
        gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
        // RunModal records the dialog in open_modals_ while it runs, so an end signal can close
        // it.
        gint response = RunModal(dialog);
        gtk_widget_destroy(dialog);
        switch (response) {
            case GTK_RESPONSE_OK: return IDOK;
            case GTK_RESPONSE_YES: return IDYES;
            case GTK_RESPONSE_NO: return IDNO;
            // Any other response, such as closing the dialog, Cancel, or the DELETE_EVENT an end
            // signal sends, maps to the button set's negative answer: No for Yes/No, OK for OK
            // alone, else Cancel.
            default: return (type & MB_BUTTON_MASK) == MB_YESNO ? IDNO
                            : (type & MB_BUTTON_MASK) == MB_OK  ? IDOK
                                                                : IDCANCEL;
        }
    }

    UINT TrackPopupMenu(CWindowWnd*, const PopupMenu& menu, UiPoint at) override {
        // run lives on this stack frame; the handlers receive its address and are disconnected
        // before the function returns.
        struct MenuRun {
            GMainLoop* loop;
            UINT chosen = 0;
        } run{g_main_loop_new(nullptr, FALSE)};
        GtkWidget* widget = gtk_menu_new();
        g_object_ref_sink(widget);
        for (const MenuItem& item : menu.items) {
            GtkWidget* entry = item.separator ? gtk_separator_menu_item_new()
                                              : gtk_menu_item_new_with_mnemonic(MnemonicLabel(item.text).c_str());
            // Separators are never sensitive, and only real items get an id and an activate
            // handler.
            gtk_widget_set_sensitive(entry, item.enabled && !item.separator);
            if (!item.separator) {
                // The id is stored on the item; activating it writes chosen, which stays 0 when
                // nothing is picked.
                g_object_set_data(G_OBJECT(entry), "uikit-id", GUINT_TO_POINTER(item.id));
                g_signal_connect(entry, "activate", G_CALLBACK(+[](GtkMenuItem* mi, gpointer d) {
                                     static_cast<MenuRun*>(d)->chosen = GPOINTER_TO_UINT(
                                         g_object_get_data(G_OBJECT(mi), "uikit-id"));
                                 }),
                                 &run);
            }
            gtk_menu_shell_append(GTK_MENU_SHELL(widget), entry);
        }
        gtk_widget_show_all(widget);
        // The chosen item activates after the menu deactivates, so quit a turn later.
        g_signal_connect(widget, "deactivate", G_CALLBACK(+[](GtkMenuShell*, gpointer d) {
                             // The quit is queued as an idle callback instead of being called
                             // directly.
                             g_idle_add(
                                 [](gpointer loop) {
                                     g_main_loop_quit(static_cast<GMainLoop*>(loop));
                                     return G_SOURCE_REMOVE;
                                 },
                                 static_cast<MenuRun*>(d)->loop);
                         }),
                         &run);
        GdkDisplay* display = gdk_display_get_default();
        GdkWindow* root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
        // A 1x1 rectangle at the point on the root window, with the menu's top-left corner
        // anchored there.
        GdkRectangle rect{at.x, at.y, 1, 1};
        GdkEvent* trigger = TriggerEvent(root);
        gtk_menu_popup_at_rect(GTK_MENU(widget), root, &rect, GDK_GRAVITY_NORTH_WEST,
                               GDK_GRAVITY_NORTH_WEST, trigger);
        // Both gtk_get_current_event's copy and a made-up event are owned here and freed.
        gdk_event_free(trigger);
        // The nested loop runs only if the menu actually appeared; otherwise the function returns
        // at once with 0.
        if (gtk_widget_get_visible(widget)) {
            const ModalOpen open(*this, widget);
            g_main_loop_run(run.loop);
        }
        // Every handler given &run is removed, so none can fire after this stack frame is gone.
        g_signal_handlers_disconnect_matched(widget, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                             &run);
        gtk_widget_destroy(widget);
        g_object_unref(widget);
        g_main_loop_unref(run.loop);
        return run.chosen;
    }

    std::unique_ptr<TrayIcon> CreateTrayIcon(const TrayIconParams& params) override {
        return std::make_unique<GtkTray>(params);
    }

    std::optional<std::string> BrowseForFolder(CWindowWnd* owner, const std::string& title,
                                               const std::string& start_folder) override {
        GtkWidget* dialog = gtk_file_chooser_dialog_new(
            title.c_str(), ParentOf(owner), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancel",
            GTK_RESPONSE_CANCEL, "_Select", GTK_RESPONSE_ACCEPT, nullptr);
        // An empty start folder keeps the chooser's own default location.
        if (!start_folder.empty()) {
            gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), start_folder.c_str());
        }
        std::optional<std::string> chosen;
        // Cancel, closing, or no file name all give an empty result.
        if (RunModal(dialog) == GTK_RESPONSE_ACCEPT) {
            if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
                chosen = name;
                g_free(name);
            }
        }
        gtk_widget_destroy(dialog);
        return chosen;
    }

    bool OpenUri(const std::string& uri) override {
        std::string target = uri;
        // An absolute path is turned into a file URI; anything else is passed on as it is.
        if (!target.empty() && target.front() == '/') {
            gchar* file_uri = g_filename_to_uri(target.c_str(), nullptr, nullptr);
            if (!file_uri) return false;
            target = file_uri;
            g_free(file_uri);
        }
        GError* error = nullptr;
        gboolean launched = g_app_info_launch_default_for_uri(target.c_str(), nullptr, &error);
        // The error is discarded; only the launch result is reported.
        if (error) g_error_free(error);
        return launched;
    }

    UiPoint GetCursorPos() const override {
        GdkDisplay* display = gdk_display_get_default();
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
        int x = 0, y = 0;
        // Without a pointer device the position is (0, 0).
        if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
        return {x, y};
    }

    UiSize GetScreenSize() const override {
        GdkRectangle geometry{};
        // The primary monitor or else the first one; with neither, the size is zero.
        if (GdkMonitor* monitor = PrimaryMonitor()) gdk_monitor_get_geometry(monitor, &geometry);
        return {geometry.width, geometry.height};
    }

    UiRect GetWorkArea() const override {
        GdkRectangle area{};
        if (GdkMonitor* monitor = PrimaryMonitor()) gdk_monitor_get_workarea(monitor, &area);
        return {area.x, area.y, area.x + area.width, area.y + area.height};
    }

    std::uint64_t NowMs() const override {
        // Monotonic microseconds become milliseconds.
        return static_cast<std::uint64_t>(g_get_monotonic_time() / 1000);
    }

    bool IsKeyDown(int vk) const override {
        // Only Shift, Control and Alt are tracked; any other key reads as up.
        if (vk == VK_SHIFT) return g_keys.shift;
        if (vk == VK_CONTROL) return g_keys.control;
        if (vk == VK_MENU) return g_keys.alt;
        return false;
    }

    int RunMessageLoop() override {
        // A quit posted before the loop started skips gtk_main and returns at once. The code is
        // reset so the next run starts fresh, and a loop ended without a posted code returns 0.
        if (!quit_code_) gtk_main();
        int code = quit_code_.value_or(0);
        quit_code_.reset();
        return code;
    }

    void PostQuitMessage(int exit_code) override {
        // The code is recorded first; gtk_main_quit runs only inside a loop, otherwise the next
        // RunMessageLoop returns straight away.
        quit_code_ = exit_code;
        if (gtk_main_level() > 0) gtk_main_quit();
    }

    // GLib takes the signal on the main loop, so nothing runs inside the signal handler.
    void WatchEndSignals(std::function<void()> on_end) override {
        // A new watch replaces the previous one and its callback.
        StopWatchingEndSignals();
        on_end_ = std::move(on_end);
        for (int signal : kEndSignals) {
            end_sources_.push_back(g_unix_signal_add(signal, OnEndSignal, this));
        }
    }

    void WakeUp() override {
        // exchange lets only the first call before the idle callback runs queue one; the flag is
        // cleared before the posted work runs, so a WakeUp during that work queues another.
        if (wake_pending_.exchange(true)) return;
        g_idle_add(
            [](gpointer data) {
                static_cast<GtkBackend*>(data)->wake_pending_ = false;
                RunPostedWork();
                return G_SOURCE_REMOVE;
            },
            this);
    }

private:
    static constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};
    // Widgets whose nested loops are running now; a widget appears here only while its ModalOpen
    // exists.
    std::vector<GtkWidget*> open_modals_;  // innermost last

    // A dialog or menu open while its nested loop runs; an end signal closes them all.
    class ModalOpen {
    public:
        ModalOpen(GtkBackend& backend, GtkWidget* widget) : backend_(backend), widget_(widget) {
            backend_.open_modals_.push_back(widget_);
        }
        ~ModalOpen() { std::erase(backend_.open_modals_, widget_); }
        ModalOpen(const ModalOpen&) = delete;
        ModalOpen& operator=(const ModalOpen&) = delete;

    private:
        GtkBackend& backend_;
        GtkWidget* widget_;
    };

    gint RunModal(GtkWidget* dialog) {
        const ModalOpen open(*this, dialog);
        return gtk_dialog_run(GTK_DIALOG(dialog));
    }

    // Each closes as if dismissed, so its caller takes the answer that changes nothing; the
    // nested loops then end on their way out.
    void CloseModals() {
        // Iterates over a copy, so any change to open_modals_ during the loop does not break it.
        for (GtkWidget* widget : std::vector<GtkWidget*>(open_modals_)) {
            // A dialog gets DELETE_EVENT, its callers' "nothing chosen" answer; a menu is
            // deactivated, which ends its loop with no item chosen.
            if (GTK_IS_DIALOG(widget)) gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_DELETE_EVENT);
            if (GTK_IS_MENU_SHELL(widget)) gtk_menu_shell_deactivate(GTK_MENU_SHELL(widget));
        }
    }

    // A question left open would hold the quit until someone answers it.
    static gboolean OnEndSignal(gpointer data) {
        auto* self = static_cast<GtkBackend*>(data);
        // The callback is moved out first because StopWatchingEndSignals clears on_end_; modals
        // are closed before it runs so their nested loops can unwind. Only the first signal is
        // handled this way.
        const std::function<void()> on_end = std::move(self->on_end_);
        self->StopWatchingEndSignals();
        self->CloseModals();
        if (on_end) on_end();
        return G_SOURCE_REMOVE;
    }
    // With the last source gone GLib gives the signals their default action back.
    void StopWatchingEndSignals() {
        for (guint source : end_sources_) g_source_remove(source);
        end_sources_.clear();
        on_end_ = nullptr;
    }

    // The event a menu pops up for: the one being handled, or a press made up for a menu
    // opened from a timer or a posted task, so that the menu can grab the pointer.
    static GdkEvent* TriggerEvent(GdkWindow* root) {
        // gtk_get_current_event returns a copy, which the caller frees.
        if (GdkEvent* current = gtk_get_current_event()) return current;
        GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
        // The event keeps its own reference to the root window, released when the event is freed.
        event->button.window = GDK_WINDOW(g_object_ref(root));
        event->button.time = GDK_CURRENT_TIME;
        event->button.button = 1;
        GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
        gdk_event_set_device(event, gdk_seat_get_pointer(seat));
        return event;
    }

    static GdkMonitor* PrimaryMonitor() {
        GdkDisplay* display = gdk_display_get_default();
        GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
        // Without a primary monitor the first is used, which may itself be null.
        return monitor ? monitor : gdk_display_get_monitor(display, 0);
    }

    // Set by PostQuitMessage and consumed by RunMessageLoop.
    std::optional<int> quit_code_;
    std::atomic<bool> wake_pending_{false};
    std::function<void()> on_end_;
    std::vector<guint> end_sources_;
};

}  // namespace

// The third argument FALSE keeps a value already set in the environment.
std::unique_ptr<Backend> MakeGtkBackend() {
    // Everything is drawn with Cairo: without this GDK loads the GL driver at start-up to pick
    // visuals (tens of MiB resident for nothing). A value the user set is kept.
    g_setenv("GDK_GL", "disable", FALSE);
    // When GTK cannot initialize, no backend is returned.
    if (!gtk_init_check(nullptr, nullptr)) return nullptr;
    return std::make_unique<GtkBackend>();
}

}  // namespace uikit::gtk
