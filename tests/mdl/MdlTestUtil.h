#pragma once
// Helpers shared by the logger library's tests.

#include "base/KVLocalization.h"
#include "tests/common/FileSizeLimit.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace mdltest {

// Fixes the language for a test and puts the previous state back.
struct LanguageScope {
    explicit LanguageScope(int aLang) { CachedLanguage = aLang; }
    ~LanguageScope() { CachedLanguage = saved; }
    int saved = CachedLanguage;
};

inline QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

using limnoro::test::FileSizeLimit;

} // namespace mdltest
