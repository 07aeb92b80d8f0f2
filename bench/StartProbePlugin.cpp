// A Qt generic plugin for the start-up benchmark: loaded into any Qt
// program by the environment (QT_PLUGIN_PATH with this plugin's folder,
// QT_QPA_GENERIC_PLUGINS=limnorostartprobe), it watches the application's
// events and, when the first window has been painted (its widgets' paint
// events handled and the picture handed to the screen), writes the
// monotonic clock's time in nanoseconds and the window's title as one line
// to the file descriptor named by LIMNORO_START_PROBE_FD, then ends the
// program at once. With LIMNORO_START_PROBE_MAIN=1 only a main window
// counts (a dialog shown before it does not). The program itself is not
// changed.
#include <QEvent>
#include <QGenericPlugin>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

class TStartWatcher : public QObject {
public:
    bool eventFilter(QObject *aObject, QEvent *aEvent) override {
        if (aEvent->type() != QEvent::Paint || fSeen || !aObject->isWidgetType())
            return false;
        QWidget *window = static_cast<QWidget *>(aObject)->window();
        if (!window || !window->isVisible())
            return false;
        if (std::getenv("LIMNORO_START_PROBE_MAIN") && !qobject_cast<QMainWindow *>(window))
            return false;
        // The window's paint runs its widgets' paint events one after the
        // other and then hands the picture over, all in this one pass of
        // the event loop: the report follows when the pass is done.
        fSeen = true;
        QPointer<QWidget> w(window);
        QMetaObject::invokeMethod(
            this, [w] { Report(w ? w->windowTitle() : QString()); }, Qt::QueuedConnection);
        return false;
    }

private:
    static void Report(const QString &aTitle) {
        timespec ts{};
        ::clock_gettime(CLOCK_MONOTONIC, &ts);
        const char *fd = std::getenv("LIMNORO_START_PROBE_FD");
        if (fd) {
            char line[512];
            const int n = std::snprintf(line, sizeof line, "%lld %s\n",
                                        (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec, aTitle.toUtf8().constData());
            if (n > 0)
                (void)!::write(std::atoi(fd), line, size_t(std::min<int>(n, int(sizeof line) - 1)));
        }
        ::_exit(0);
    }

    bool fSeen = false;
};

} // namespace

class TStartProbePlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "StartProbePlugin.json")
public:
    QObject *create(const QString &, const QString &) override {
        auto *w = new TStartWatcher;
        QCoreApplication::instance()->installEventFilter(w);
        return w;
    }
};

#include "StartProbePlugin.moc"
