// Keeps a library's diagnostics off the terminal while it runs: standard error points at
// /dev/null for the lifetime of the object.
#pragma once

namespace sua::media {

class StderrSilencer {
public:
    StderrSilencer();
    ~StderrSilencer();
    StderrSilencer(const StderrSilencer&) = delete;
    StderrSilencer& operator=(const StderrSilencer&) = delete;

private:
    int saved_fd_ = -1;
};

}  // namespace sua::media
