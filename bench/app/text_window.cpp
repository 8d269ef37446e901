// The second reference of the cost benchmark: the bare window plus what the phone cannot be
// without before any code of its own: the C++ runtime, an SQLite database and text drawn in the
// faces the skin's fonts resolve to (Arial bold, 黑体 plain and bold).
#include <gtk/gtk.h>
#include <sqlite3.h>

#include <string>

namespace {

gboolean DrawTexts(GtkWidget*, cairo_t* cr, gpointer) {
    int top = 10;
    for (const char* font : {"Arial Bold 13", "黑体 13", "黑体 Bold 15"}) {
        PangoLayout* layout = pango_cairo_create_layout(cr);
        PangoFontDescription* description = pango_font_description_from_string(font);
        pango_layout_set_font_description(layout, description);
        pango_layout_set_text(layout, "Registered 12:34 Call 200", -1);
        cairo_move_to(cr, 10, top);
        pango_cairo_show_layout(cr, layout);
        pango_font_description_free(description);
        g_object_unref(layout);
        top += 30;
    }
    return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string title = argc > 1 ? argv[1] : "text window";
    sqlite3* database = nullptr;
    sqlite3_open(":memory:", &database);
    sqlite3_exec(database, "create table account (reg_user text); select * from account;", nullptr, nullptr,
                 nullptr);
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), 335, 478);
    GtkWidget* area = gtk_drawing_area_new();
    gtk_container_add(GTK_CONTAINER(window), area);
    g_signal_connect(area, "draw", G_CALLBACK(DrawTexts), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    sqlite3_close(database);
    return 0;
}
