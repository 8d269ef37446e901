// One measurement of the list fill benchmark (list_fill_bench.sh runs it once per case, each in
// a fresh process): opening History or the directory of the phone on a database holding `rows`
// calls or contacts (or, for "joined", `rows` contacts and a call to each), or, as the reference,
// a bare GTK tree view filled with the same call rows.
//   list_fill <headless|gtk> <history|directory|joined|treeview> <rows>
//   list_fill headless holds <rows>: see MeasureHolds
// Prints "<ms until the click returns> <ms until the rows are shown and painted> <ms of the
// longest the window was held at a time> <kB resident growth> <ms per wheel step>"; the tree
// view is filled at once, holds the window all that time and has no wheel steps measured (0).
#include <cairo.h>
#include <gtk/gtk.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

#include "app/directory/directory_query.h"
#include "app/phone_tables.h"
#include "app/store/database.h"
#include "app/shell/main_window.h"
#include "app/store/background_read.h"
#include "app/store/carried_files.h"
#include "resources/carried_files.h"
#include "uikit/kit.h"
#include "uikit/list.h"
#include "uikit/paint_manager.h"

namespace {

using Clock = std::chrono::steady_clock;

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The texts of call `i`, as the history shows them.
struct CallTexts {
    std::string name, number, type, result, time, duration;
};

CallTexts Call(int i) {
    char time[32];
    std::snprintf(time, sizeof(time), "2026-%02d-%02d %02d:%02d:%02d", 1 + i / 2678400 % 12, 1 + i / 86400 % 28,
                  i / 3600 % 24, i / 60 % 60, i % 60);
    return {"", "8613" + std::to_string(800000 + i), i % 2 ? "Out" : "In", "Succ", time, "00:01:05"};
}

// Inserts `count` rows through the statement, binding row i's index, its call's number and
// `third(i)`.
void InsertRows(sqlite3* db, const char* sql, int count, const std::function<std::string(int)>& third) {
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &insert, nullptr);
    for (int i = 0; i < count; ++i) {
        sqlite3_bind_int(insert, 1, i);
        sqlite3_bind_text(insert, 2, Call(i).number.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, third(i).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
}

// The phone's database with `calls` calls and `contacts` contacts, contact i named for call i.
void WriteDatabase(const std::string& folder, int calls, int contacts) {
    const std::string path = folder + "/" + app::kDatabaseFileName;
    const auto bytes = resources::database_template();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    const int sip_port = 30000 + static_cast<int>(getpid() % 20000);
    sqlite3_exec(db, ("begin; update system set local_sip_port='" + std::to_string(sip_port) +
                      "', local_rtp_port_start='" + std::to_string(sip_port + 12) + "'")
                         .c_str(),
                 nullptr, nullptr, nullptr);
    InsertRows(db,
               "insert into history(type, answered, number, time, length, display_name) "
               "values(?1 % 2 + 1, 1, ?2, ?3, '65', '')",
               calls, [](int i) { return Call(i).time; });
    InsertRows(db, "insert into addr(name, phone, type, email) values(?3, ?2, ?1 % 2 + 1, '')", contacts,
               [](int i) { return "Contact " + std::to_string(i); });
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Paints the headless window once, as a frame would.
void PaintHeadless() {
    const uikit::UiSize size = app::g_paintManager->GetClientSize();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.cx, size.cy);
    cairo_t* cr = cairo_create(surface);
    app::g_mainWindow->SendMessage(uikit::WM_PAINT, reinterpret_cast<uikit::WPARAM>(cr), 0);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// One turn of the window thread's loop; true when it ran something.
bool RunOnce(bool gtk) {
    if (gtk) return g_main_context_iteration(nullptr, FALSE);
    if (uikit::RunPostedWork() == 0) return false;
    PaintHeadless();
    return true;
}

int g_framesDrawn = 0;

// Counts the frames GTK draws of each window open now.
void CountFrames() {
    GList* windows = gtk_window_list_toplevels();
    for (GList* window = windows; window; window = window->next) {
        g_signal_connect_after(window->data, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer) -> gboolean {
                                   ++g_framesDrawn;
                                   return FALSE;
                               }),
                               nullptr);
    }
    g_list_free(windows);
}

// Turns the window thread's loop until no list read is pending, GTK has drawn a frame since the
// last read was delivered (since the start when none was), and the loop is idle; a window that
// draws nothing for two seconds is waited for no longer. Returns the longest turn, the longest the
// window was held at a time.
double RunUntilQuiet(bool gtk) {
    double longest = 0;
    int frames_before = g_framesDrawn;
    for (int quiet = 0; quiet < 2000;) {
        const bool was_pending = app::BackgroundReadsPending();
        const auto start = Clock::now();
        const bool ran = RunOnce(gtk);
        longest = std::max(longest, MsSince(start));
        const bool pending = app::BackgroundReadsPending();
        if (was_pending && !pending) frames_before = g_framesDrawn;
        quiet = ran || pending ? 0 : quiet + 1;
        if (quiet >= 3 && (!gtk || g_framesDrawn > frames_before)) break;
        if (!ran) usleep(1000);
    }
    return longest;
}

// Scrolls the open list down by wheel steps, each repainted, and returns the time per step.
double MsPerWheelStep(bool gtk, bool history) {
    constexpr int kSteps = 50;
    auto* list = static_cast<uikit::CListUI*>(app::g_paintManager->FindControl(history ? "his_list" : "addr_list"));
    const auto start = Clock::now();
    for (int step = 0; step < kSteps; ++step) {
        list->Scroll(3 * uikit::CContainerUI::kScrollLine);
        if (gtk) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
        } else {
            PaintHeadless();
        }
    }
    return MsSince(start) / kSteps;
}

int OpenPanel(bool gtk, const std::string& list, int rows) {
    const bool history = list == "history";
    std::string folder_template = (std::filesystem::temp_directory_path() / "list-fill-XXXXXX").string();
    const std::string home = mkdtemp(folder_template.data());
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    const std::string folder = home + "/korvan-qlx";
    std::filesystem::create_directories(folder);
    WriteDatabase(folder, list == "directory" ? 0 : rows, history ? 0 : rows);
    if (!uikit::InitUiKit(gtk ? uikit::BackendKind::kGtk : uikit::BackendKind::kHeadless)) return 1;
    if (!app::StartPhone()) return 1;
    // The window's first frame (fonts, pictures) is not part of opening the list.
    if (gtk) {
        CountFrames();
        RunUntilQuiet(gtk);
    } else {
        PaintHeadless();
    }
    const long before = ResidentKb();
    const auto start = Clock::now();
    uikit::CControlUI* opener = app::g_paintManager->FindControl(history ? "history" : "directory");
    app::g_paintManager->SendNotify(opener, uikit::kNotifyClick);
    const double clicked = MsSince(start);
    const double longest = std::max(clicked, RunUntilQuiet(gtk));
    const double shown = MsSince(start);
    const long grown = ResidentKb() - before;
    std::printf("%.1f %.1f %.1f %ld %.3f\n", clicked, shown, longest, grown, MsPerWheelStep(gtk, history));
    std::filesystem::remove_all(home);
    std::fflush(stdout);
    _exit(0);
}

// A bare tree view with the history's six text columns, filled with the same rows.
int FillTreeView(int rows) {
    gtk_init(nullptr, nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 680, 400);
    gtk_widget_show(window);
    CountFrames();
    RunUntilQuiet(true);
    const long before = ResidentKb();
    const auto start = Clock::now();
    GtkListStore* store = gtk_list_store_new(6, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING,
                                             G_TYPE_STRING, G_TYPE_STRING);
    for (int i = 0; i < rows; ++i) {
        const CallTexts call = Call(i);
        gtk_list_store_insert_with_values(store, nullptr, -1, 0, call.name.c_str(), 1, call.number.c_str(), 2,
                                          call.type.c_str(), 3, call.result.c_str(), 4, call.time.c_str(), 5,
                                          call.duration.c_str(), -1);
    }
    GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
    for (int column = 0; column < 6; ++column) {
        gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(view), -1, "", gtk_cell_renderer_text_new(),
                                                    "text", column, nullptr);
    }
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_container_add(GTK_CONTAINER(scrolled), view);
    gtk_container_add(GTK_CONTAINER(window), scrolled);
    gtk_widget_show_all(window);
    const double filled = MsSince(start);
    RunUntilQuiet(true);
    const double shown = MsSince(start);
    std::printf("%.1f %.1f %.1f %ld 0\n", filled, shown, shown, ResidentKb() - before);
    std::fflush(stdout);
    _exit(0);
}

std::string IdOf(const app::ResultRow& row) { return row.Text("id"); }

// Starts the joined directory read and returns how long Start held the window.
double StartJoinedRead(app::BackgroundRead& read) {
    const auto start = Clock::now();
    app::StartListRead<std::string>(
        read, {app::ContactListQuery(app::kContactSortNewestFirst, ""), app::ContactListCopySetup()}, IdOf,
        [](app::ListSlice<std::string>) {});
    return MsSince(start);
}

// How long ending the read held the window once it reached the phase.
double CancelIn(app::ReadPhase phase) {
    app::BackgroundRead read;
    StartJoinedRead(read);
    while (read.Phase() != phase && read.Pending()) {
        if (phase == app::ReadPhase::kDelivery) uikit::RunPostedWork();
        usleep(200);
    }
    if (phase == app::ReadPhase::kDelivery) uikit::RunPostedWork();
    const auto start = Clock::now();
    read.Cancel();
    return MsSince(start);
}

// The longest a write took while a read copied the database, over the writes of one copy; with
// no read, over as many writes, the reference: the write's own time on this disk.
double LongestWrite(bool during_read) {
    app::BackgroundRead read;
    if (during_read) StartJoinedRead(read);
    double longest = 0;
    for (int i = 0; during_read ? read.Phase() == app::ReadPhase::kCopy || i == 0 : i < 20; ++i) {
        const auto start = Clock::now();
        app::ExecStatement("update system set first_run = '0'");
        longest = std::max(longest, MsSince(start));
        usleep(5000);
    }
    read.Cancel();
    return longest;
}

// The holds of the window and the waits of writes around reads of the joined directory on a
// database of `rows` calls and contacts, each call padded to make the file large.
// Prints "<MB> <ms start> <ms cancel: copy> <setup> <query> <slices> <ms longest write during a
// read> <ms longest write alone>".
int MeasureHolds(int rows) {
    std::string folder_template = (std::filesystem::temp_directory_path() / "list-fill-XXXXXX").string();
    const std::string home = mkdtemp(folder_template.data());
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    const std::string folder = home + "/korvan-qlx";
    std::filesystem::create_directories(folder);
    WriteDatabase(folder, rows, rows);
    const std::string path = folder + "/" + app::kDatabaseFileName;
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "update history set display_name = hex(randomblob(60))", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    if (!uikit::InitUiKit(uikit::BackendKind::kHeadless) || !app::StartPhone()) return 1;
    const double megabytes = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    app::BackgroundRead read;
    const double start = StartJoinedRead(read);
    read.Cancel();
    const double copy = CancelIn(app::ReadPhase::kCopy);
    const double setup = CancelIn(app::ReadPhase::kSetup);
    const double query = CancelIn(app::ReadPhase::kQuery);
    const double slices = CancelIn(app::ReadPhase::kDelivery);
    const double write_alone = LongestWrite(false);
    std::printf("%.1f %.2f %.2f %.2f %.2f %.2f %.2f %.2f\n", megabytes, start, copy, setup, query, slices,
                LongestWrite(true), write_alone);
    std::filesystem::remove_all(home);
    std::fflush(stdout);
    _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <headless|gtk> <history|directory|joined|treeview> <rows>\n", argv[0]);
        return 2;
    }
    const std::string backend = argv[1];
    const std::string what = argv[2];
    const int rows = std::atoi(argv[3]);
    if (what == "treeview") return FillTreeView(rows);
    if (what == "holds") return MeasureHolds(rows);
    return OpenPanel(backend == "gtk", what, rows);
}
