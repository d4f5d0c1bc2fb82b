// Directory lock (lock_directory, unlock_directory, lock_held).
//
// The lock of the current directory: the scratch files of a run have fixed names, so two runs in
// one directory would write into each other's files. A run holds an exclusive flock on
// "geofit3.lock" for its whole length and removes the file at its end; the kernel releases the
// lock of a run that dies, so a lock file left behind by a crash stops nobody. The lock file is
// never opened through a link (a dangling one would have the run create its target) and must be
// a regular file (a FIFO would stop the run in its open).
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/backend.h"

namespace con {
namespace {

int lock_fd = -1;
volatile sig_atomic_t locked = 0;  // read by the interrupt handler

// True when the open file is still the one the name refers to: a run that ends removes the
// name, and a lock taken on the removed file would guard nothing.
bool still_named(int fd) {
  struct stat opened, named;
  return fstat(fd, &opened) == 0 && stat(lock_file, &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

}  // namespace

namespace detail {
bool lock_held() { return locked != 0; }
}  // namespace detail

Lock lock_directory() {
  if (lock_fd >= 0) return Lock::taken;
  for (;;) {
    int fd = ::open(lock_file, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return errno == ELOOP ? Lock::not_a_file : Lock::failed;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return Lock::not_a_file;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const bool busy = errno == EWOULDBLOCK;
      ::close(fd);
      return busy ? Lock::busy : Lock::failed;
    }
    if (still_named(fd)) {
      lock_fd = fd;
      locked = 1;
      return Lock::taken;
    }
    ::close(fd);  // the run that held it has just ended: lock the file that bears the name now
  }
}

void unlock_directory() {
  if (lock_fd < 0) return;
  unlink(lock_file);  // while still locked, so that no other run locks the removed file
  locked = 0;
  ::close(lock_fd);
  lock_fd = -1;
}

}  // namespace con
