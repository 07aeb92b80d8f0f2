// Built into every program and test of a ThreadSanitizer build (and only
// there): process starts get a child with its own copy of the memory.
//
// QProcess starts a program through clone(CLONE_VM | CLONE_VFORK): the child
// runs on the parent's memory until it execs. ThreadSanitizer's clone
// interceptor treats every clone as a fork and does its fork bookkeeping in
// the child, which here is the parent's own bookkeeping: afterwards the
// starting thread ignores its own mutex and condition-variable calls
// (correctly locked hand-overs to other threads are then reported as races),
// and when a second thread was running, the whole process is marked as
// forked-while-threaded, so every later thread goes unchecked (and starting
// one is fatal without die_after_fork=0). Without CLONE_VM the child is an
// ordinary copy-on-write fork, which ThreadSanitizer models correctly;
// CLONE_VFORK stays, so the parent still waits for the exec as before. Qt's
// child side only calls async-signal-safe functions and reports through a
// pipe, so it works the same on a copy.

#if defined(__SANITIZE_THREAD__)

#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

extern "C" int clone(int (*aFn)(void *), void *aStack, int aFlags, void *aArg, ...) noexcept {
    using TClone = int (*)(int (*)(void *), void *, int, void *, ...);
    // The next definition after this program's: ThreadSanitizer's
    // interceptor, which calls the C library's.
    static const TClone next = reinterpret_cast<TClone>(dlsym(RTLD_NEXT, "clone"));
    va_list args;
    va_start(args, aArg);
    pid_t *parentTid = va_arg(args, pid_t *);
    void *tls = va_arg(args, void *);
    pid_t *childTid = va_arg(args, pid_t *);
    va_end(args);
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    constexpr int kVforkStart = CLONE_VM | CLONE_VFORK;
    if ((aFlags & kVforkStart) == kVforkStart && (aFlags & (CLONE_THREAD | CLONE_SIGHAND)) == 0)
        aFlags &= ~CLONE_VM;
    return next(aFn, aStack, aFlags, aArg, parentTid, tls, childTid);
}

#endif
