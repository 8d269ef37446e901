// Reads that can take long (a list of a year of calls, a directory joined to it) run on a thread
// of their own, so the window keeps answering while they run. A read works on a copy of the
// database, taken a few pages at a time so that a write waits for one step at most, and sees
// the tables as they were then. A reader has one read in flight; starting another ends the one
// before, whose rows are never delivered. Ending a read returns within milliseconds whatever it
// was doing. A read whose copy was taken before the phone changed the database is read again,
// so it never brings back what the user deleted.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace app {

class ResultRow;

// What a read runs on its copy: `setup` first, statements that shape the copy for the query
// (the file is left as it is), then `query`, whose rows are read.
struct CopyQuery {
    std::string query;
    std::string setup;
};

// One pass of a read over a fresh copy: on_row runs on the read's thread for each row; once the
// rows are read, deliver_step runs on the GUI thread, and again at each later turn of its loop
// until it returns true, so the window handles input and draws frames between the steps.
struct ReadPass {
    std::function<void(const ResultRow&)> on_row;
    std::function<bool()> deliver_step;
};

// Where a read in flight is.
enum class ReadPhase { kNone, kCopy, kSetup, kQuery, kDelivery };

class BackgroundRead {
public:
    BackgroundRead();
    ~BackgroundRead();
    BackgroundRead(const BackgroundRead&) = delete;
    BackgroundRead& operator=(const BackgroundRead&) = delete;

    // Reads with the callbacks new_pass gives, again with new ones each time the read starts
    // over. A read that fails part way delivers the rows it had; one that meets the file locked
    // by another program waits for the lock to go.
    void Start(CopyQuery sql, std::function<ReadPass()> new_pass);
    // Ends the read in flight; nothing more of it is delivered.
    void Cancel();
    // True until the last step has run.
    bool Pending() const { return job_ != nullptr; }
    ReadPhase Phase() const;

private:
    struct Job;
    void Run(const std::shared_ptr<Job>& job);
    void Deliver(const std::shared_ptr<Job>& job);

    std::shared_ptr<Job> job_;
    std::thread thread_;
};

// Rows a list takes in one turn of the GUI thread's loop: a few milliseconds of work.
constexpr size_t kListRowsPerTurn = 2000;

// The rows of a list read a turn hands on, in order.
template <typename Entry>
struct ListSlice {
    std::vector<Entry> rows;
    bool first = false;  // the first slice replaces what the list held
    size_t total = 0;    // all the rows the read found
};

// Reads the rows into entries on the read's thread and hands them to `show` on the GUI thread,
// at most kListRowsPerTurn a turn. A read that finds no row hands on one empty first slice.
template <typename Entry>
void StartListRead(BackgroundRead& read, CopyQuery sql, Entry (*read_entry)(const ResultRow&),
                   std::function<void(ListSlice<Entry> slice)> show) {
    read.Start(std::move(sql), [read_entry, show = std::move(show)] {
        auto entries = std::make_shared<std::vector<Entry>>();
        return ReadPass{
            [entries, read_entry](const ResultRow& row) { entries->push_back(read_entry(row)); },
            [entries, show, shown = size_t{0}]() mutable {
                const size_t until = std::min(entries->size(), shown + kListRowsPerTurn);
                ListSlice<Entry> slice;
                slice.rows.assign(std::make_move_iterator(entries->begin() + static_cast<std::ptrdiff_t>(shown)),
                                  std::make_move_iterator(entries->begin() + static_cast<std::ptrdiff_t>(until)));
                slice.first = shown == 0;
                slice.total = entries->size();
                shown = until;
                show(std::move(slice));
                return shown == entries->size();
            }};
    });
}

// True while some reader's rows are still to come.
bool BackgroundReadsPending();
// Ends every read in flight: the phone is shutting down.
void CancelBackgroundReads();

}  // namespace app
