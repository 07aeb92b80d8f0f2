#pragma once
// Files of small test projects: device file headers and data files written
// byte by byte; stub programs; a button click in a dialog.

#include <QByteArray>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cstdint>

namespace hubtest {

// Writes the bytes, creating the folders on the way.
inline void writeFile(const QString &aPath, const QByteArray &aBytes) {
    QDir().mkpath(QFileInfo(aPath).path());
    QFile f(aPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(aBytes);
}

inline void put32(QByteArray &b, int at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// A device file header of 512 bytes: magic, record size and the field,
// point and recording names, at the offsets of the probe families or of the
// logger.
inline QByteArray devHeader(bool aLogger, int aRecSize, const QByteArray &aField, const QByteArray &aPoint,
                            const QByteArray &aRec) {
    QByteArray b(512, '\0');
    b.replace(0, 3, aLogger ? "MDL" : "KDL");
    const int sizeAt = aLogger ? 8 : 10;
    b[sizeAt] = char(aRecSize & 0xFF);
    b[sizeAt + 1] = char((aRecSize >> 8) & 0xFF);
    const int fieldAt = aLogger ? 80 : 64;
    b.replace(fieldAt, aField.size(), aField);
    b.replace(fieldAt + 32, aPoint.size(), aPoint);
    b.replace(fieldAt + 64, aRec.size(), aRec);
    return b;
}

// An executable shell script: a stub program that stands in for one of the
// suite's programs.
inline void writeStub(const QString &aPath, const QByteArray &aScript) {
    writeFile(aPath, "#!/bin/sh\n" + aScript);
    QFile::setPermissions(aPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Clicks a button of a dialog and returns the result it closed with (0 when
// a check kept it open).
inline int click(QDialog *aDialog, const char *aButton) {
    aDialog->setResult(0);
    auto *b = aDialog->findChild<QPushButton *>(QString::fromLatin1(aButton));
    EXPECT_NE(b, nullptr) << aButton;
    if (b)
        b->click();
    return aDialog->result();
}

} // namespace hubtest
