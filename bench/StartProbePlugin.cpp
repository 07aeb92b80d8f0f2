// A Qt generic plugin for the start-up benchmark: loaded into any Qt
// program by the environment (QT_PLUGIN_PATH with this plugin's folder,
// QT_QPA_GENERIC_PLUGINS=limnorostartprobe), it watches the application's
// events and, when the first window is shown on the screen (its first
// exposure), writes the monotonic clock's time in nanoseconds and the
// window's title as one line to the file descriptor named by
// LIMNORO_START_PROBE_FD, then ends the program at once. The program itself
// is not changed.
#include <QEvent>
#include <QGenericPlugin>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

class TStartWatcher : public QObject {
public:
    bool eventFilter(QObject *aObject, QEvent *aEvent) override {
        if (aEvent->type() == QEvent::Expose) {
            auto *w = qobject_cast<QWindow *>(aObject);
            if (w && w->isExposed())
                Report(w->title());
        }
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
