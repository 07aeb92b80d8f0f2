/*
 * Gives a test its own throwaway folder tree and points the process environment at it, then undoes
 * that on destruction. The constructor saves the old values, creates the folders and only then
 * sets the variables. The path functions at the end find fixtures and executables independently of
 * that tree.
 */
#include "tests/common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

namespace limnoro::test {

namespace {
// Every variable the constructor sets must be listed here, or its old value is never restored.
const char *const kVars[] = {"HOME",   "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                             "TMPDIR", "XDG_RUNTIME_DIR", "XDG_DATA_DIRS", kSystemConfigDirVar};
}

IsolatedHome::IsolatedHome() : dir_(std::make_unique<QTemporaryDir>()) {
    // Throwing here leaves the environment untouched, which matters because the destructor won't
    // run.
    if (!dir_->isValid())
        throw std::runtime_error("cannot create a temporary test folder");
    // The flag tells an unset variable from an empty one, since qgetenv returns an empty array for
    // both.
    for (const char *v : kVars)
        saved_[v] = {qEnvironmentVariableIsSet(v), qgetenv(v)};
    QDir d(dir_->path());
    for (const char *sub : {"home/.config", "home/.local/share", "home/.cache", "home/Documents", "tmp", "run",
                            "etc/xdg/Kelvara", "usr/share"})
        d.mkpath(sub);
    // The XDG specification demands mode 0700 for the runtime folder.
    QFile::setPermissions(path("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", home().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", configHome().toLocal8Bit());
    qputenv("XDG_DATA_HOME", dataHome().toLocal8Bit());
    qputenv("XDG_CACHE_HOME", path("home/.cache").toLocal8Bit());
    qputenv("TMPDIR", path("tmp").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", path("run").toLocal8Bit());
    qputenv("XDG_DATA_DIRS", machineDataDir().toLocal8Bit());
    qputenv(kSystemConfigDirVar, systemConfigDir().toLocal8Bit());
}

IsolatedHome::~IsolatedHome() {
    for (const auto &[name, value] : saved_) {
        if (value.first)
            qputenv(name.constData(), value.second);
        else
            qunsetenv(name.constData());
    }
}

QString IsolatedHome::root() const { return dir_->path(); }

QString IsolatedHome::path(const QString &relative) const { return dir_->path() + "/" + relative; }

QString fixturePath(const QString &relative) {
    // An empty variable counts as unset, so the compiled-in path applies.
    QString src = qEnvironmentVariable("LIMNORO_SOURCE_DIR");
    if (src.isEmpty())
        src = QStringLiteral(LIMNORO_TEST_SOURCE_DIR);
    return src + "/tests/fixtures/" + relative;
}

QString binDir() {
    QString bin = qEnvironmentVariable("LIMNORO_BIN_DIR");
    if (bin.isEmpty())
        bin = QStringLiteral(LIMNORO_TEST_BIN_DIR);
    return bin;
}

} // namespace limnoro::test
