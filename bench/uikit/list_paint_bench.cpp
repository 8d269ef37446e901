// Building, laying out and painting a 300-row list of the call-history row shape into an
// off-screen surface. The counter "row_vs_text" is the cost of one history row divided by the
// cost of painting one plain text row, measured in the same run.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <memory>
#include <string>

#include "uikit/uikit.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRows = 300;
constexpr int kRowHeight = 25;
constexpr int kWidth = 680;

uikit::CLabelUI* Cell(const char* name, const char* attributes, const std::string& text) {
    auto* cell = new uikit::CLabelUI;
    cell->SetName(name);
    cell->ApplyAttributeList(attributes);
    cell->SetText(text);
    return cell;
}

uikit::CButtonUI* RowButton(const char* name, const char* image, int size) {
    auto* button = new uikit::CButtonUI;
    button->SetName(name);
    std::string attributes = "width=\"" + std::to_string(size) + "\" height=\"" +
                             std::to_string(size) + "\"";
    button->ApplyAttributeList(attributes);
    button->SetNormalImage(image);
    return button;
}

uikit::CListContainerElementUI* HistoryRow(int index) {
    auto* row = new uikit::CListContainerElementUI;
    row->ApplyAttributeList("height=\"25\" padding=\"5,0,0,0\" bordersize=\"1\" bordercolor=\"#808080\"");
    auto* cells = new uikit::CHorizontalLayoutUI;
    cells->ApplyAttributeList("inset=\"8,5,3,5\"");
    cells->Add(Cell("call_ico", "width=\"90\"", "Contact " + std::to_string(index)));
    cells->Add(Cell("call_num", "width=\"90\" padding=\"10,0,0,0\" align=\"left\" textcolor=\"#FF000000\"",
                    "8613800" + std::to_string(100000 + index)));
    cells->Add(Cell("call_type", "width=\"40\" padding=\"10,0,0,0\" align=\"left\" textcolor=\"#FF333333\"", "In"));
    cells->Add(Cell("call_result", "width=\"50\" align=\"left\" textcolor=\"#FF333333\"", "Succ"));
    cells->Add(Cell("call_time", "width=\"150\" padding=\"10,0,0,0\" align=\"left\" textcolor=\"#FF333333\"",
                    "2011-08-16 10:20:30"));
    cells->Add(Cell("call_dur", "width=\"60\" padding=\"10,0,10,0\" align=\"left\" textcolor=\"#FF333333\"",
                    "00:01:05"));
    auto* actions = new uikit::CHorizontalLayoutUI;
    actions->SetName("call_his_act");
    actions->ApplyAttributeList("width=\"90\" childpadding=\"2\" visible=\"true\"");
    actions->Add(RowButton("btn_redial", "file='dial.bmp' mask='#FFFF00FF'", 20));
    actions->Add(RowButton("btn_extdial", "callout.png", 18));
    actions->Add(RowButton("btn_del", "delete.png", 18));
    actions->Add(RowButton("his_add_addr", "add2addr.png", 18));
    cells->Add(actions);
    row->Add(cells);
    return row;
}

struct Surface {
    Surface(int width, int height)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
          cr(cairo_create(surface)) {}
    ~Surface() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    cairo_surface_t* surface;
    cairo_t* cr;
};

// Builds, lays out and paints the whole list once; returns the seconds it took.
double PaintHistoryList(Surface& target) {
    auto start = Clock::now();
    uikit::CPaintManagerUI manager;
    manager.SetInitSize({kWidth, kRows * kRowHeight});
    auto* list = new uikit::CListUI;
    list->ApplyAttributeList("header=\"hidden\" vscrollbar=\"false\"");
    manager.AttachDialog(list);
    for (int i = 0; i < kRows; ++i) list->Add(HistoryRow(i));
    manager.UpdateLayout();
    uikit::UiCanvas canvas(target.cr, manager);
    manager.Paint(canvas, {0, 0, kWidth, kRows * kRowHeight});
    cairo_surface_flush(target.surface);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Paints one plain text row into its own strip; returns the seconds the painting took.
double PaintTextRow(Surface& target) {
    uikit::CPaintManagerUI manager;
    manager.SetInitSize({kWidth, kRowHeight});
    auto* label = new uikit::CLabelUI;
    label->SetText("8613800100000  In  Succ  2011-08-16 10:20:30  00:01:05");
    manager.AttachDialog(label);
    manager.UpdateLayout();
    auto start = Clock::now();
    uikit::UiCanvas canvas(target.cr, manager);
    manager.Paint(canvas, {0, 0, kWidth, kRowHeight});
    cairo_surface_flush(target.surface);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_HistoryList300(benchmark::State& state) {
    Surface list_target(kWidth, kRows * kRowHeight);
    Surface text_target(kWidth, kRowHeight);
    double list_seconds = 0;
    double text_seconds = 0;
    for (auto _ : state) {
        list_seconds += PaintHistoryList(list_target);
        state.PauseTiming();
        text_seconds += PaintTextRow(text_target);
        state.ResumeTiming();
    }
    double per_row = list_seconds / kRows;
    state.counters["row_vs_text"] = text_seconds > 0 ? per_row / text_seconds : 0;
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_HistoryList300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
