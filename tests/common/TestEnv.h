#pragma once
// Test isolation: nothing a test does may touch the settings, documents or
// temporary files of the person running the tests.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <map>
#include <memory>

namespace limnoro::test {

// Name of the environment variable that moves the machine-wide settings
// folder (normally /etc/xdg/Kelvara) somewhere else.
inline constexpr const char *kSystemConfigDirVar = "LIMNORO_SYSTEM_CONFIG_DIR";

// Points HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, TMPDIR,
// XDG_DATA_DIRS (the machine-wide data folder) and the machine-wide settings
// folder at fresh folders below one temporary root for its lifetime, and puts
// the previous values back when it goes.
class IsolatedHome {
public:
    IsolatedHome();
    ~IsolatedHome();
    IsolatedHome(const IsolatedHome &) = delete;
    IsolatedHome &operator=(const IsolatedHome &) = delete;

    QString root() const;                        // without trailing "/"
    QString path(const QString &relative) const; // root + "/" + relative
    QString home() const { return path("home"); }
    QString configHome() const { return path("home/.config"); }
    QString dataHome() const { return path("home/.local/share"); }
    QString systemConfigDir() const { return path("etc/xdg/Kelvara"); }
    QString machineDataDir() const { return path("usr/share"); }

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::map<QByteArray, std::pair<bool, QByteArray>> saved_;
};

// Absolute path of a checked-in fixture below tests/fixtures/.
QString fixturePath(const QString &relative);

// Folder of the suite's executables (build/bin).
QString binDir();

} // namespace limnoro::test
