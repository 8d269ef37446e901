#include "app/store/background_read.h"

#include <algorithm>
#include <mutex>
#include <sqlite3.h>

#include "app/phone_tables.h"
#include "app/store/database.h"
#include "uikit/kit.h"

namespace app {

namespace {

// Every reader there is, for the calls that look at all of them; touched on the GUI thread alone.
std::vector<BackgroundRead*>& Readers() {
    static std::vector<BackgroundRead*> readers;
    return readers;
}

// A private copy in memory of the database file. The file is locked only while it is copied.
sqlite3* CopyOfDatabase(const std::string& path) {
    sqlite3* file = nullptr;
    sqlite3* copy = nullptr;
    bool copied = false;
    if (sqlite3_open_v2(path.c_str(), &file, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_open_v2(":memory:", &copy, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(file, static_cast<int>(kDatabaseBusyTimeout.count()));
        sqlite3_backup* backup = sqlite3_backup_init(copy, "main", file, "main");
        copied = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
        sqlite3_backup_finish(backup);
    }
    sqlite3_close(file);
    if (copied) return copy;
    sqlite3_close(copy);
    return nullptr;
}

// Runs the setup as one transaction, so a setup that fails part way leaves the copy as it was.
void SetUpCopy(sqlite3* copy, const std::string& setup) {
    if (setup.empty()) return;
    if (sqlite3_exec(copy, ("begin;" + setup + ";commit;").c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_exec(copy, "rollback", nullptr, nullptr, nullptr);
    }
}

}  // namespace

struct BackgroundRead::Job {
    // Lends the copy to Cancel while the statement runs; false when the read was cancelled.
    bool Enter(sqlite3* copy) {
        std::lock_guard<std::mutex> lock(mutex);
        if (cancelled) return false;
        db = copy;
        return true;
    }
    void Leave() {
        std::lock_guard<std::mutex> lock(mutex);
        db = nullptr;
    }
    void Cancel() {
        std::lock_guard<std::mutex> lock(mutex);
        cancelled = true;
        if (db) sqlite3_interrupt(db);
    }

    std::mutex mutex;
    sqlite3* db = nullptr;
    // Set on the GUI thread alone.
    bool cancelled = false;
};

BackgroundRead::BackgroundRead() { Readers().push_back(this); }

BackgroundRead::~BackgroundRead() {
    Cancel();
    std::vector<BackgroundRead*>& readers = Readers();
    readers.erase(std::remove(readers.begin(), readers.end(), this), readers.end());
}

void BackgroundRead::Start(CopyQuery sql, std::function<void(const ResultRow&)> on_row,
                           std::function<bool()> deliver_step) {
    Cancel();
    const char* file = g_db ? sqlite3_db_filename(g_db, "main") : nullptr;
    auto job = std::make_shared<Job>();
    job_ = job;
    thread_ = std::thread([this, job, path = std::string(file ? file : ""), sql = std::move(sql),
                           on_row = std::move(on_row),
                           step = std::make_shared<std::function<bool()>>(std::move(deliver_step))] {
        sqlite3* copy = CopyOfDatabase(path);
        if (copy && job->Enter(copy)) {
            SetUpCopy(copy, sql.setup);
            ReadRowsFrom(copy, sql.query, on_row);
            job->Leave();
        }
        sqlite3_close(copy);
        uikit::PostToUiThread([this, job, step] { Deliver(job, step); });
    });
}

void BackgroundRead::Deliver(const std::shared_ptr<Job>& job, const Step& step) {
    // A cancelled read's reader may be gone; one that was not is still reading this job.
    if (job->cancelled) return;
    if (thread_.joinable()) thread_.join();
    if ((*step)()) {
        job_.reset();
        return;
    }
    uikit::PostAfterInput([this, job, step] { Deliver(job, step); });
}

void BackgroundRead::Cancel() {
    if (job_) job_->Cancel();
    job_.reset();
    if (thread_.joinable()) thread_.join();
}

bool BackgroundReadsPending() {
    const std::vector<BackgroundRead*>& readers = Readers();
    return std::any_of(readers.begin(), readers.end(), [](const BackgroundRead* read) { return read->Pending(); });
}

void CancelBackgroundReads() {
    for (BackgroundRead* read : Readers()) read->Cancel();
}

}  // namespace app
