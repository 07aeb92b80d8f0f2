// A program that has started another goes on handing work to threads of its
// own under a mutex (the file-sync helper does so). In a ThreadSanitizer
// build a process start must not blind the checker: a start from a
// single-threaded program used to leave the starting thread's locks unseen,
// so the correct hand-over below was reported as a race, and a start while
// another thread ran left every later thread unchecked (its start fatal
// without die_after_fork=0).

#include <QProcess>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

constexpr int kStartMs = 60000; // generous: the machine may be loaded

void StartAndWait() {
    QProcess p;
    p.start(QStringLiteral("true"), {});
    ASSERT_TRUE(p.waitForFinished(kStartMs)) << p.errorString().toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
}

// A value handed to a new thread under a mutex and a condition variable.
void HandOverToANewThread() {
    std::mutex m;
    std::condition_variable cv;
    bool ready = false;
    int value = 0;
    int seen = 0;
    std::thread t([&] {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return ready; });
        seen = value;
    });
    {
        const std::lock_guard<std::mutex> lock(m);
        value = 42;
        ready = true;
    }
    cv.notify_one();
    t.join();
    EXPECT_EQ(seen, 42);
}

} // namespace

TEST(ProcessStart, LaterThreadsWorkAndStayCheckedAfterAStart) {
    {
        SCOPED_TRACE("started while this is the only thread");
        StartAndWait();
        HandOverToANewThread();
    }
    {
        SCOPED_TRACE("started while another thread waits");
        std::mutex m;
        std::condition_variable cv;
        bool release = false;
        std::thread waiter([&] {
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return release; });
        });
        StartAndWait();
        HandOverToANewThread();
        {
            const std::lock_guard<std::mutex> lock(m);
            release = true;
        }
        cv.notify_one();
        waiter.join();
    }
}
