/*
 * Supplies the logger conversion tests with a private copy of the recording and with the
 * comparison against stored results. SetUp fixes language and number format before it copies the
 * project, and Prepare then points an engine at the copy with the whole period selected. Tests may
 * damage the copy, as the fixture files are only read.
 */
#include "CnvMDLFixture.h"

#include "base/KVLocalization.h"
#include "platform/KVFormat.h"
#include "tests/mdl/MdlFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace cnvmdl {

QString DevName() { return QFileInfo(mdlfix::DevFileRel()).fileName(); }

QByteArray ReadFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing ") + path.toUtf8() + ">";
    return f.readAll();
}

void ExpectGolden(const QByteArray &actual, const QString &name) {
    const QString write = qEnvironmentVariable("LIMNORO_WRITE_GOLDEN");
    if (!write.isEmpty()) {
        QFile f(write + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(actual);
        return;
    }
    const QByteArray expected = ReadFile(limnoro::test::fixturePath("conversion/mdl/" + name));
    EXPECT_EQ(actual.toStdString(), expected.toStdString()) << name.toStdString();
}

void RecordingMDLTest::SetUp() {
    savedLang = CachedLanguage;
    CachedLanguage = kLangGerman;
    kvplatform::SetFormatSettings(kvplatform::TFormatSettings::Invariant());
    root = home.path("data/");
    out = home.path("out/");
    QDir().mkpath(out);
    CopyProject(root);
}

void RecordingMDLTest::CopyProject(const QString &to) {
    const QString src = limnoro::test::fixturePath("mdl/project");
    QDirIterator it(src, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        // The path relative to the source is kept, so subfolders reappear below the copy.
        const QString dst = to + QDir(src).relativeFilePath(from);
        QDir().mkpath(QFileInfo(dst).path());
        ASSERT_TRUE(QFile::copy(from, dst));
    }
}

void RecordingMDLTest::TearDown() {
    CachedLanguage = savedLang;
    kvplatform::SetFormatSettings(kvplatform::TFormatSettings::Invariant());
}

void RecordingMDLTest::Prepare(TKVCnvBaseMDL &cnv) {
    cnv.SetTarget(&target);
    cnv.fNameDEV = DevName();
    cnv.fRootDTA = root;
    cnv.fRootTXT = out;
    cnv.fFrom = 0;
    cnv.fTo = kCnvAllTo;
    cnv.fAll = true;
    // Overwriting is off and the warning on, so a test with an existing target must set fOverwrite
    // or answer the question.
    cnv.fOverwrite = false;
    cnv.fWrn = true;
}

} // namespace cnvmdl
