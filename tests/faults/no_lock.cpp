// Loaded into a picker in place of the system's flock: every lock fails as it does on a
// file system that cannot lock (ENOLCK), so that a test can see what the picker does then.
#include <cerrno>

extern "C" int flock(int, int) {
    errno = ENOLCK;
    return -1;
}
