// The helpers of support.h that only POSIX systems have.
#include <signal.h>
#include <sys/resource.h>

#include <stdexcept>

#include "support.h"

namespace testing_support {

FileSizeLimit::FileSizeLimit(unsigned long long bytes) {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    saved_current_ = limit.rlim_cur;
    saved_most_ = limit.rlim_max;
    saved_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
}

FileSizeLimit::~FileSizeLimit() {
    // The saved values came from an rlim_t.
    const rlimit limit{static_cast<rlim_t>(saved_current_), static_cast<rlim_t>(saved_most_)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, saved_handler_);
}

}  // namespace testing_support
