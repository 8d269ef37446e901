// Reads that can take long (a list of a year of calls, a directory joined to it) run on a thread
// of their own, so the window keeps answering while they run. A read works on a copy of the
// database taken as it starts: writers never wait for it, and it sees the tables as they were
// then. A reader has one read in flight; starting another ends the one before, whose rows are
// never delivered.
#pragma once

#include <functional>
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

class BackgroundRead {
public:
    BackgroundRead();
    ~BackgroundRead();
    BackgroundRead(const BackgroundRead&) = delete;
    BackgroundRead& operator=(const BackgroundRead&) = delete;

    // on_row runs on the read's thread for each row; on_done on the GUI thread once the read
    // has ended. A read that fails part way delivers the rows it had.
    void Start(CopyQuery sql, std::function<void(const ResultRow&)> on_row, std::function<void()> on_done);
    // Ends the read in flight; nothing of it is delivered.
    void Cancel();
    bool Pending() const { return job_ != nullptr; }

private:
    struct Job;
    // The read's thread has ended its work: forget the job, join the thread.
    void Finish();

    std::shared_ptr<Job> job_;
    std::thread thread_;
};

// Reads the rows into entries on the read's thread and hands them, in order, to `show` on the
// GUI thread.
template <typename Entry>
void StartListRead(BackgroundRead& read, CopyQuery sql, Entry (*read_entry)(const ResultRow&),
                   std::function<void(std::vector<Entry> entries)> show) {
    auto entries = std::make_shared<std::vector<Entry>>();
    read.Start(
        std::move(sql), [entries, read_entry](const ResultRow& row) { entries->push_back(read_entry(row)); },
        [entries, show = std::move(show)]() { show(std::move(*entries)); });
}

// True while some reader's rows are still to come.
bool BackgroundReadsPending();
// Ends every read in flight: the phone is shutting down.
void CancelBackgroundReads();

}  // namespace app
