#include "app/store/background_read.h"

#include <algorithm>
#include <atomic>
#include <sqlite3.h>

#include "app/phone_tables.h"
#include "app/store/database.h"
#include "app/store/database_copy.h"
#include "app/store/kept_writes.h"
#include "uikit/kit.h"

namespace app {

namespace {

// Every reader there is, for the calls that look at all of them; touched on the GUI thread alone.
std::vector<BackgroundRead*>& Readers() {
    static std::vector<BackgroundRead*> readers;
    return readers;
}

// Threads of ended reads that may still be letting go of their copy (undoing a setup, freeing
// the pages); they touch nothing of their reader. Joined once done, and at exit.
class EndingThreads {
public:
    ~EndingThreads() { JoinAll(); }
    void Add(std::thread thread, std::shared_ptr<std::atomic<bool>> done) {
        JoinDone();
        threads_.push_back({std::move(thread), std::move(done)});
    }
    void JoinAll() {
        for (Ending& ending : threads_) ending.thread.join();
        threads_.clear();
    }

private:
    struct Ending {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void JoinDone() {
        for (Ending& ending : threads_) {
            if (*ending.done) ending.thread.join();
        }
        threads_.erase(std::remove_if(threads_.begin(), threads_.end(),
                                      [](const Ending& ending) { return !ending.thread.joinable(); }),
                       threads_.end());
    }
    std::vector<Ending> threads_;
};

// Touched on the GUI thread alone.
EndingThreads& Ending() {
    static EndingThreads threads;
    return threads;
}

// Runs the setup as one transaction, so a setup that fails part way leaves the copy as it was.
void SetUpCopy(sqlite3* copy, const std::string& setup) {
    if (setup.empty()) return;
    if (sqlite3_exec(copy, ("begin;" + setup + ";commit;").c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_exec(copy, "rollback", nullptr, nullptr, nullptr);
    }
}

// How often a read that waits for kept writes looks whether they were written.
constexpr std::chrono::milliseconds kKeptWritesPause{10};

std::string DatabasePath() {
    const char* file = g_db ? sqlite3_db_filename(g_db, "main") : nullptr;
    return file ? file : "";
}

}  // namespace

struct BackgroundRead::Job {
    CopyQuery sql;
    std::function<ReadPass()> new_pass;
    ReadPass pass;
    // The database's changes when the pass began: a copy taken since may miss some of them.
    long long changes_before = 0;
    CancelFlag cancel;
    std::atomic<ReadPhase> phase{ReadPhase::kCopy};
    // Set by the pass's thread as its last act.
    std::shared_ptr<std::atomic<bool>> thread_done;
};

BackgroundRead::BackgroundRead() { Readers().push_back(this); }

BackgroundRead::~BackgroundRead() {
    Cancel();
    std::vector<BackgroundRead*>& readers = Readers();
    readers.erase(std::remove(readers.begin(), readers.end(), this), readers.end());
}

void BackgroundRead::Start(CopyQuery sql, std::function<ReadPass()> new_pass) {
    Cancel();
    auto job = std::make_shared<Job>();
    job->sql = std::move(sql);
    job->new_pass = std::move(new_pass);
    job_ = job;
    Run(job);
}

// A pass: a fresh copy read on a thread of its own, its rows then delivered on the GUI thread.
void BackgroundRead::Run(const std::shared_ptr<Job>& job) {
    job->pass = job->new_pass();
    job->changes_before = DatabaseChanges();
    job->phase = ReadPhase::kCopy;
    job->thread_done = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::thread([this, job, done = job->thread_done, path = DatabasePath()] {
        struct MarkDone {
            std::atomic<bool>& done;
            ~MarkDone() { done = true; }
        } mark_done{*done};
        // A copy taken before the kept writes are written would show what they change undone.
        while (WritesKept() && job->cancel.Pause(kKeptWritesPause)) {
        }
        sqlite3* copy = CopyOfDatabase(path, job->cancel);
        if (copy) {
            StopStatementsOnRaise(copy, job->cancel);
            job->phase = ReadPhase::kSetup;
            SetUpCopy(copy, job->sql.setup);
            job->phase = ReadPhase::kQuery;
            if (!job->cancel.Raised()) ReadRowsFrom(copy, job->sql.query, job->pass.on_row);
        }
        sqlite3_close(copy);
        if (job->cancel.Raised()) return;
        job->phase = ReadPhase::kDelivery;
        uikit::PostToUiThread([this, job] { Deliver(job); });
    });
}

void BackgroundRead::Deliver(const std::shared_ptr<Job>& job) {
    // A cancelled read's reader may be gone; one that was not is still reading this job.
    if (job->cancel.Raised()) return;
    // The thread has posted its last work: it is ending.
    if (thread_.joinable()) thread_.join();
    // The phone wrote since the copy was taken, or has writes kept: what the user deleted could
    // come back.
    if (DatabaseChanges() != job->changes_before || WritesKept()) {
        Run(job);
        return;
    }
    if (job->pass.deliver_step()) {
        job_.reset();
        return;
    }
    uikit::PostAfterInput([this, job] { Deliver(job); });
}

void BackgroundRead::Cancel() {
    if (!job_) return;
    job_->cancel.Raise();
    // Every phase of the read looks at the flag within a millisecond or so; what the thread does
    // then (undoing a setup, freeing a large copy) is no reason to hold the window.
    if (thread_.joinable()) Ending().Add(std::move(thread_), job_->thread_done);
    job_.reset();
}

ReadPhase BackgroundRead::Phase() const { return job_ ? job_->phase.load() : ReadPhase::kNone; }

bool BackgroundReadsPending() {
    const std::vector<BackgroundRead*>& readers = Readers();
    return std::any_of(readers.begin(), readers.end(), [](const BackgroundRead* read) { return read->Pending(); });
}

void CancelBackgroundReads() {
    for (BackgroundRead* read : Readers()) read->Cancel();
    Ending().JoinAll();
}

}  // namespace app
