/*
 * Gives each test a throwaway copy of the fixture project, plus helpers to build, write, read and
 * compare files. Project fills root through CopyTree, and its temporary directory goes when the
 * object does, so keep it alive while root is in use.
 */
#pragma once
// The checked-in logger recording copied into a temporary project, and the
// file helpers the viewer's tests share.

#include "tests/common/TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace ViewerMdlTest {

// Copies the fixture project into aTarget; the names keep their case.
inline void CopyTree(const QString &aFrom, const QString &aTo) {
    QDirIterator it(aFrom, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QString rel = QDir(aFrom).relativeFilePath(p);
        // QFile::copy makes no folders, so a folder has to be created before the files in it are
        // copied.
        if (it.fileInfo().isDir())
            QDir().mkpath(aTo + "/" + rel);
        else
            ASSERT_TRUE(QFile::copy(p, aTo + "/" + rel)) << qPrintable(rel);
    }
}

// Keys are relative to aRoot, so maps from two moments or two trees compare directly; empty
// folders leave no entry.
inline std::map<QString, QByteArray> Snapshot(const QString &aRoot) {
    std::map<QString, QByteArray> m;
    QDirIterator it(aRoot, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        m[QDir(aRoot).relativeFilePath(p)] = f.readAll();
    }
    return m;
}

// The time goes in low byte first: 0x01020304 becomes 04 03 02 01, then 0x11 filler. aSize must be
// at least 4.
inline QByteArray Rec(uint32_t aTime, int aSize) {
    QByteArray r(aSize, char(0x11));
    for (int i = 0; i < 4; ++i)
        r[i] = char((aTime >> (8 * i)) & 0xFF);
    return r;
}

inline void Write(const QString &aPath, const QByteArray &aBytes) {
    QDir().mkpath(QFileInfo(aPath).path());
    QFile f(aPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(aBytes);
}

// A file that cannot be opened gives the same empty result as an empty one.
inline QByteArray Read(const QString &aPath) {
    QFile f(aPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Project {
    QTemporaryDir dir;
    QString root;
    Project() {
        root = dir.path() + "/Prj Root";
        CopyTree(limnoro::test::fixturePath("mdl/project"), root);
    }
};

} // namespace ViewerMdlTest
