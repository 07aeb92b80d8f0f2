/*
 * Builds the fixture recording from code and prepares each test's private copy of it.
 * WriteRecording writes the device file, the data file and the log, and runs only from the
 * disabled test at the end. Ordinary tests go through PrepareRecording, which sets the global
 * language and number format, copies the checked-in files and then reads the datum sections from
 * the copied log, so the copy must come first. TearDown puts the global settings back.
 */
#include "tests/conversion/CnvFixture.h"

#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "base/KVTime.h"
#include "base/KVValue.h"
#include "device/KVFiles.h"
#include "device/KVSectionTOC.h"
#include "platform/KVFormat.h"
#include "tests/common/TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

namespace cnvfixture {

namespace {

// The mask is an array of 32-bit words: channel 5 is bit 5 of word 0, channel 33 would be bit 1 of
// word 1.
void SetChannel(TChnMask &mask, int ch) { mask[size_t(ch / 32)] |= 1u << (ch % 32); }

// Low byte first: 1230 is 0x04CE and is stored as CE 04. The caller must have sized rec to hold at
// + 1.
void Put16(QByteArray &rec, int at, uint16_t v) {
    rec[at] = char(v & 0xFF);
    rec[at + 1] = char(v >> 8);
}

// A record is a four-byte time, low byte first, followed by two bytes per value; five values make
// 14 bytes. The values must come in the order of the recorded channels, as nothing in the record
// names them.
QByteArray Record(uint32_t time, std::initializer_list<uint16_t> values) {
    QByteArray r(4 + 2 * int(values.size()), '\0');
    for (int i = 0; i < 4; ++i)
        r[i] = char((time >> (8 * i)) & 0xFF);
    int at = 4;
    for (uint16_t v : values) {
        Put16(r, at, v);
        at += 2;
    }
    return r;
}

} // namespace

uint32_t FirstTime() { return DateTimeToDevTime(kvplatform::EncodeDateTime(2024, 3, 12, 10, 15, 0)); }

// The ASSERT macros return from this function only, so a failure leaves the files written so far
// in place and the caller goes on.
void WriteRecording(const QString &root) {
    TKVTarget t;
    t.MAIN.iTypeID = 1; // KVL10
    t.MAIN.iSerialID = 0x1234;
    // level 0..10 m, 0.001 m per digit
    t.InsertSenPrb(16, 32, 36, 2, 101, 0, 0, 0, 0, 10000, 0, 10, false);
    // temperature 0..50 C, 0.001 C per digit
    t.InsertSenPrb(16, 48, 51, 2, 102, 0, 0, 0, 0, 50000, 0, 50, false);
    // pH 0..14, not recorded
    t.InsertSenPrb(16, 80, 83, 2, 103, 0, 0, 0, 0, 14000, 0, 14, false);
    // conductivity 0..2000 uS/cm, 0.1 uS/cm per digit
    t.InsertSenPrb(16, 64, 67, 2, 104, 0, 0, 0, 0, 20000, 0, 2000, false);
    // 4..20 mA input in uA: 4000 digits are 4 mA
    t.InsertSenPrb(16, 225, 152, 2, 105, 0, 0, 0, 0, 20000, 4000, 20000, false);
    // digital input
    t.InsertSenPrb(16, 240, 1, 2, 106, 0, 0, 0, 0, 1, 0, 1, false);
    TSensor *level = t.Sen(0);
    level->READ.CALC.iUnitID[0] = 33; // mm
    level->READ.CALC.iParam[0] = 3500;
    level->READ.CALC.iUnitID[1] = 33;
    level->READ.CALC.iParam[1] = 1250;
    TSensorAliasSet &alias = t.Sen(4)->READ.ALIAS;
    alias.sAlias = QStringLiteral("Durchfluss");
    alias.sAliasUnit = QStringLiteral("l/s");
    alias.dAliasMin = 0;
    alias.dAliasMax = 40;
    // Channel 2, the pH sensor, is left out. It stays defined in the device file but has no value
    // in the records, so a reader must skip it when it matches values to sensors.
    for (int ch : {0, 1, 3, 4, 5})
        SetChannel(t.WRITE.MASK, ch);
    t.WRITE.iOptions = 0x02; // conductivity referred to 20 C
    t.WRITE.sName = QStringLiteral("PUMPVERSUCH");
    t.WRITE.INFO.sTSName = QStringLiteral("WASSERWERK NORD");
    t.WRITE.INFO.sMPName = QStringLiteral("BRUNNEN 7");
    t.WRITE.INFO.iROKUnit = 33; // mm
    t.WRITE.INFO.dROKInBaseUnit = ValToBaseUnit(33, 105230);
    t.WRITE.INFO.iGOKUnit = 33;
    t.WRITE.INFO.dGOKInBaseUnit = ValToBaseUnit(33, 104800);
    // Must agree with the five channels set in the mask: 2 * 5 = 10, while a record in the data
    // file takes 14 bytes with its time.
    const int recSize = 2 * 5; // the values of a record, without its time

    const QString dev = DevPathOfFileName(root, kDevName);
    QDir().mkpath(QFileInfo(dev).path());
    t.SaveToFile(dev, recSize, false, false);
    ASSERT_TRUE(t.GetLastError().isEmpty()) << t.GetLastError().toStdString();

    const QString kdl = RecPathOfFileName(root, ToKDLFileName(kDevName));
    // QFile does not create missing folders, so the path must exist before the file is opened.
    QDir().mkpath(QFileInfo(kdl).path());
    const uint32_t t0 = FirstTime();
    QByteArray data;
    //                  level  temp   cond   4..20mA DI
    data += Record(t0, {1230, 12400, 5000, 12000, 1});
    // 0xFFF0 is 65520, above the top digit of every sensor here; the highest is 50000 for
    // temperature.
    data += Record(t0 + 90, {3456, 12345, 0xFFF0, 0xFFF0, 0});
    // The marker is the top bit of the time. At +100 s it also falls outside the 90 s spacing of
    // the other records.
    data += Record((t0 + 100) | 0x80000000u, {0, 0, 0, 0, 0}); // log marker
    data += Record(t0 + 180, {0xFFF0, 12000, 5100, 20000, 1});
    data += Record(t0 + 270, {2000, 11950, 5050, 3000, 0}); // 4..20 mA broken
    // 12346 digits are 12.346 m, beyond the sensor's 10 m range, so the engines also meet a level
    // larger than the datum values.
    data += Record(t0 + 360, {12346, 0, 19999, 4000, 1});
    QFile f(kdl);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    f.close();

    TKVFileLOG log;
    log.SetPath(RecPathOfFileName(root, ToLOGFileName(kDevName)));
    TKVFileLOGItem datum;
    // +150 s lies between the marker and the record at +180 s: the first two measurements come
    // before the datum and the last three after it.
    datum.SetTime(t0 + 150);
    datum.SetWhat(kLogWhatEvent);
    datum.SetAction(kLogActionDatum);
    datum.SetActionTime(50000); // level over the sensor, Pa
    datum.SetActionParam(200);  // datum, cm
    ASSERT_TRUE(log.AddItem(datum));
}

void CopyRecording(const QString &root) {
    const QString src = limnoro::test::fixturePath("conversion/recording");
    QDirIterator it(src, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString to = root + QDir(src).relativeFilePath(from);
        QDir().mkpath(QFileInfo(to).path());
        // QFile::copy does not replace an existing file, so an older copy has to go first.
        QFile::remove(to);
        ASSERT_TRUE(QFile::copy(from, to)) << to.toStdString();
        // The copy takes over the permissions of its source. From a read-only source tree it could
        // not be rewritten, which the test without a datum needs to do.
        QFile(to).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

// A file that cannot be opened gives a text with its path, so a comparison fails and names the
// file instead of matching an empty result.
QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing " + path.toUtf8() + ">");
}

TCnvElem Elem(int type, const QString &text, const QString &alt) {
    TCnvElem e;
    e.iType = type;
    e.sText = text;
    e.sAltText = alt;
    return e;
}

QByteArray Expected(const QString &name) { return ReadAll(limnoro::test::fixturePath("conversion/expected/" + name)); }

// Run with --gtest_also_run_disabled_tests and LIMNORO_WRITE_FIXTURE set to
// the source tree's fixture folder to remake the recording.
TEST(CnvFixture, DISABLED_WriteRecording) {
    const QString target = qEnvironmentVariable("LIMNORO_WRITE_FIXTURE");
    if (target.isEmpty())
        GTEST_SKIP() << "LIMNORO_WRITE_FIXTURE not set";
    WriteRecording(target.endsWith('/') ? target : target + '/');
}

void RecordingTest::PrepareRecording(QChar aDecimalSeparator) {
    // Saved before the language is changed, because TearDown writes this value back. A derived
    // fixture therefore has to call this function in SetUp.
    saved = CachedLanguage;
    CachedLanguage = kLangGerman;
    kvplatform::TFormatSettings s = kvplatform::TFormatSettings::Invariant();
    s.DecimalSeparator = aDecimalSeparator;
    kvplatform::SetFormatSettings(s);
    root = home.path("data/");
    out = home.path("out/");
    QDir().mkpath(out);
    CopyRecording(root);
    log.SetPath(RecPathOfFileName(root, ToLOGFileName(kDevName)));
    // The section list works on the log through this pointer. Both are members and the log is
    // declared first, so it outlives the list.
    sections.FileLOG = &log;
    sections.ReadFromFile(32);
}

void RecordingTest::TearDown() {
    CachedLanguage = saved;
    kvplatform::SetFormatSettings(kvplatform::TFormatSettings::Invariant());
}

} // namespace cnvfixture
