#pragma once
// Drives modal windows from a test: each step waits until a modal window of
// the wanted kind is active, then acts on it (reads a message box, presses a
// button, fills a dialog). Steps run in order, one per modal window.

#include "base/KVMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace dbtest {

class ModalScript {
public:
    ModalScript() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start();
        clock_.start();
    }
    ~ModalScript() { timer_.stop(); }

    // A message box: records its text and presses the button of that name
    // ("OK", "Yes", "No", "Cancel", ...).
    void Answer(const QString &buttonName) {
        add([](QWidget *w) { return qobject_cast<TMessageForm *>(w) != nullptr; },
            [this, buttonName](QWidget *w) {
                auto *box = static_cast<TMessageForm *>(w);
                const auto *label = box->findChild<QLabel *>(QStringLiteral("Message"));
                messages.push_back(label ? label->text() : QString());
                if (auto *b = box->findChild<QAbstractButton *>(buttonName))
                    b->click();
                else
                    box->done(mrCancel);
            });
    }
    // A dialog of class T: runs f on it.
    template <typename T> void On(std::function<void(T *)> f) {
        add([](QWidget *w) { return qobject_cast<T *>(w) != nullptr; }, [f](QWidget *w) { f(static_cast<T *>(w)); });
    }
    bool Done() const { return steps_.empty(); }

    QStringList messages;

private:
    struct Step {
        std::function<bool(QWidget *)> matches;
        std::function<void(QWidget *)> act;
    };
    void add(std::function<bool(QWidget *)> m, std::function<void(QWidget *)> a) {
        steps_.push_back(Step{std::move(m), std::move(a)});
    }
    void tick() {
        QWidget *w = QApplication::activeModalWidget();
        // A window the script does not close itself would hang the test:
        // after a generous time it is closed and the test fails.
        if (w && w->isVisible() && clock_.elapsed() > kGiveUpMs) {
            ADD_FAILURE() << "modal window left open: " << w->metaObject()->className();
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
            else
                w->close();
            return;
        }
        if (steps_.empty())
            return;
        if (!w || !w->isVisible() || w == last_ || !steps_.front().matches(w))
            return;
        Step s = steps_.front();
        steps_.pop_front();
        last_ = w;
        // Acting may open another modal window: run it from the event loop,
        // not from inside this tick.
        QPointer<QWidget> p(w);
        QTimer::singleShot(0, [s, p] {
            if (p)
                s.act(p);
        });
    }
    static constexpr int kGiveUpMs = 10000;
    QTimer timer_;
    QElapsedTimer clock_;
    std::deque<Step> steps_;
    QPointer<QWidget> last_;
};

} // namespace dbtest
