#pragma once
// Helpers shared by the probe-model tests.

#include "base/KVLocalization.h"
#include "tests/common/TestEnv.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace devtest {

inline QByteArray readAll(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

inline bool writeAll(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QString fixture(const QString &name) { return limnoro::test::fixturePath(QStringLiteral("device/") + name); }

// Copies a fixture into a folder of the test under the same name.
inline QString copyFixture(const limnoro::test::IsolatedHome &home, const QString &name) {
    const QString target = home.path(name);
    writeAll(target, readAll(fixture(name)));
    return target;
}

// Fixes the language for the scope and puts the previous one back.
class Language {
public:
    explicit Language(int lang) : saved_(CachedLanguage) { CachedLanguage = lang; }
    ~Language() { CachedLanguage = saved_; }

private:
    int saved_;
};

} // namespace devtest
