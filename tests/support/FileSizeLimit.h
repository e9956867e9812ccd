#pragma once
#include <csignal>
#include <sys/resource.h>

// Lowers the file-size limit of this process and ignores SIGXFSZ, as a disk that fills up at a
// given size would: a write past the limit is cut short, the next one fails with EFBIG. Both come
// back as they were when the scope ends.
class tFileSizeLimit {
public:
    explicit tFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &FOld);
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = FOld;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~tFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    tFileSizeLimit(const tFileSizeLimit&) = delete;
    tFileSizeLimit& operator=(const tFileSizeLimit&) = delete;

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = nullptr;
};
