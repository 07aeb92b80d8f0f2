#pragma once
// Shared pieces of the fuzz targets: a Qt application object for the units
// that expect one, a private folder for the files a target writes, and the
// check that ends the run (a crash to the fuzzer, a failure to the replay).

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace limnoro::fuzz {

// Ends the process with a message when a property of the parser fails.
inline void Check(bool ok, const char *what) {
    if (ok)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

// The application object and the private home of the fuzz run: settings,
// documents and temporary files go there, never to the user's folders.
inline QTemporaryDir &Home() {
    static QTemporaryDir *home = [] {
        auto *dir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/limnoro-fuzz-XXXXXX"));
        const QByteArray path = QFile::encodeName(dir->path());
        qputenv("HOME", path);
        qputenv("XDG_CONFIG_HOME", path + "/config");
        qputenv("XDG_DATA_HOME", path + "/data");
        qputenv("XDG_DOCUMENTS_DIR", path + "/documents");
        qputenv("LIMNORO_SYSTEM_CONFIG_DIR", path + "/system");
        QDir().mkpath(dir->path() + QStringLiteral("/system"));
        QDir().mkpath(dir->path() + QStringLiteral("/config/Kelvara"));
        static int argc = 1;
        static char name[] = "limnoro-fuzz";
        static char *argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
        return dir;
    }();
    return *home;
}

inline QString HomePath(const QString &name) { return Home().path() + u'/' + name; }

inline bool WriteFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray ReadFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QByteArray Bytes(const uint8_t *data, size_t size) {
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

} // namespace limnoro::fuzz
