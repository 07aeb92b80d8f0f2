#pragma once
// Drives modal dialogs from a test: once a new modal window is up, runs the
// given action on it (on the event loop the dialog's exec() spins).

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace limnoro::test {

inline constexpr int kModalPollMs = 10;
inline constexpr int kModalGiveUpMs = 10000;
// A dialog that is shown but never becomes the active window gets driven anyway.
inline constexpr int kModalActivationWaitMs = 1000;

// Runs `action` on the next modal widget other than the one active now.
inline void WhenModal(std::function<void(QWidget *)> action) {
    QPointer<QWidget> before = QApplication::activeModalWidget();
    auto *timer = new QTimer;
    auto waited = std::make_shared<int>(0);
    auto visibleFor = std::make_shared<int>(0);
    timer->setInterval(kModalPollMs);
    QObject::connect(timer, &QTimer::timeout, [timer, before, action, waited, visibleFor] {
        QWidget *m = QApplication::activeModalWidget();
        *waited += kModalPollMs;
        const bool shown = m && m != before && m->isVisible();
        if (shown)
            *visibleFor += kModalPollMs;
        // Wait for the window to become active, so its focus is where it will be.
        if (shown && (m->isActiveWindow() || *visibleFor > kModalActivationWaitMs)) {
            timer->stop();
            timer->deleteLater();
            action(m);
        } else if (*waited > kModalGiveUpMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

} // namespace limnoro::test
