/*
 * Builds a small logger recording in memory and writes it as three project files: device, data and
 * log. FillLogger describes the channels, record gives the data bytes their layout, and
 * AssignByteOffsets gives the channels the matching positions, so those two must stay in step.
 * DataRecords and LogItems share the header's time constants, which puts the marker record and the
 * text entry at the same moment. WriteProject joins the parts and writes them to disk.
 */
#include "MdlFixture.h"

#include "base/KVDecl.h"
#include "base/KVFileTools.h"
#include "device/KVFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace mdlfix {

namespace {

// Sensor 225 measures from 4, the others from 0; sensor 232 ends at 10, the others at 20. lo and
// hi are the displayed range: for Druck an input of 0 to 20 stands for 0 to 10 bar.
void setAI(TSenMDL &s, int idx, int32_t sensorID, int32_t unitID, const char *alias, const QString &unit, double lo,
           double hi) {
    s.Init(0, sensorID, unitID, 10000, sensorID == 225 ? 4 : 0, sensorID == 232 ? 10 : 20, kGroupAI, idx, 0, -1);
    s.READ.sAlias = QString::fromUtf8(alias);
    s.READ.sAliasUnit = unit;
    s.READ.dRangeMin = lo;
    s.READ.dRangeMax = hi;
    s.READ.iLen = 6;
    s.READ.iPrec = 2;
}

void setDI(TSenMDL &s, int idx, const char *alias, const char *on, const char *off) {
    s.Init(0, 240, 0, 1, 0, 1, kGroupDI, idx, 0, -1);
    s.READ.sAlias = QString::fromUtf8(alias);
    s.READ.sAliasON = QString::fromUtf8(on);
    s.READ.sAliasOFF = QString::fromUtf8(off);
}

void setPB(TSenMDL &s, int slot, int sub, uint8_t type, int32_t sensorID, int32_t unitID, int32_t digits, int32_t lo,
           int32_t hi, int32_t viewUnit) {
    s.Init(type, sensorID, unitID, digits, lo, hi, kGroupPB, slot, sub, -1);
    s.READ.iUnitID = viewUnit;
    s.READ.iLen = 6;
    s.READ.iPrec = 2;
}

// The time takes bytes 0 to 3 and value k the two bytes from 4 + 2k, so nine values end exactly at
// 22 and more must not be passed. An empty list leaves the bytes after the time zero, as in the
// marker record.
QByteArray record(uint32_t time, const std::vector<uint16_t> &values) {
    QByteArray r(kRecSizeWithT, '\0');
    auto *p = reinterpret_cast<uint8_t *>(r.data());
    CardinalToBuffer(p, 0, time);
    for (size_t k = 0; k < values.size(); ++k)
        WordToBuffer(p, 4 + 2 * int(k), values[k]);
    return r;
}

// Fills the raw bytes directly: action at 7, time at 8, two words at 12 and 14, then 16 bytes of
// text.
void setMDLFields(TKVFileLOGItem &item, uint8_t action, uint32_t time, uint16_t p1, uint16_t p2, const QString &text) {
    item.raw[7] = action;
    CardinalToBuffer(item.raw.data(), 8, time);
    WordToBuffer(item.raw.data(), 12, p1);
    WordToBuffer(item.raw.data(), 14, p2);
    AnsiStrToBuffer(item.raw.data(), 16, 16, text);
}

QString name(int32_t kind) { return MakeDevFileName(kind, kTypeID, kSerial, kRecCounter, 0, true, true); }

} // namespace

// Value index n becomes byte 4 + 2n, the place where record() puts it: index 0 gives 4, index 8
// gives 20. A negative index means the channel has no value in the record, and its byte offset is
// -1. FillLogger calls this only after masks and sensors are set.
void AssignByteOffsets(TKVTarget_MDLV2 &t) {
    t.AssignRecStatusToSen();
    t.AssignValueOfsToSen();
    auto set = [](TSenMDL &s) { s.ByteOffset = s.ValueOffset < 0 ? -1 : 4 + 2 * s.ValueOffset; };
    for (TSenMDL &s : t.DI)
        set(s);
    for (TSenMDL &s : t.AI)
        set(s);
    for (TPbMDL &pb : t.PB)
        for (TSenMDL &s : pb.SEN)
            set(s);
}

void FillLogger(TKVTarget_MDLV2 &t) {
    t.InitMDL();
    t.MAIN.iTypeID = kTypeID;
    t.MAIN.iSerialID = kSerial;
    t.MAIN.sNameID = QStringLiteral("MDL-PEGEL-07");
    t.MAIN.iNumOfDI = 3;
    t.MAIN.iNumOfAI = 4;
    t.MAIN.iNumOfPB = 8;
    // Bit n stands for channel or slot n: 0b011 leaves out DI 2, and 0b101 takes slots 0 and 2. A
    // record then holds one DI word, four AI words and two words for each of the two slots: 9 * 2
    // + 4 = 22 bytes.
    t.READ.iMaskDI = 0b011;
    t.READ.iMaskAI = 0b1111;
    t.READ.iMaskPB = 0b101;
    t.READ.Name = QStringLiteral("MESSUNG 5");
    t.READ.TS_Name = QStringLiteral("FELD SÜD");
    t.READ.MP_Name = QStringLiteral("PEGEL 3");
    t.READ.iRecCounter = kRecCounter;

    setDI(t.DI[0], 0, "Pumpe", "an", "aus");
    setDI(t.DI[1], 1, "Tuer", "offen", "zu");
    setDI(t.DI[2], 2, "Reserve", "1", "0");
    setAI(t.AI[0], 0, 225, 153, "Durchfluss", QStringLiteral("l/s"), 0, 50);
    setAI(t.AI[1], 1, 224, 153, "Druck", QStringLiteral("bar"), 0, 10);
    setAI(t.AI[2], 2, 232, 148, "Batterie", QStringLiteral("V"), 0, 15);
    setAI(t.AI[3], 3, 225, 153, "Temp. außen", QStringLiteral("°C"), -20, 80);

    TPbMDL &p0 = t.PB[0];
    p0.iTypeID = 1;
    p0.iSerialID = 4711;
    p0.NumOfSen = 2;
    p0.READ.Name = QStringLiteral("BRUNNEN 1");
    p0.READ.ROKUnit = 32;
    p0.READ.ROKInBaseUnit = 1234500; // 123.45 m
    p0.READ.ROK = 1234500;
    p0.READ.GOKUnit = 32;
    p0.READ.GOKInBaseUnit = 1230000; // 123.00 m
    p0.READ.GOK = 1230000;
    p0.READ.MediaDensity = 999800;
    setPB(p0.SEN[0], 0, 0, 1, 32, 32, 65000, 0, 100000, 36);
    p0.SEN[0].READ.dParam1 = 30000;
    p0.SEN[0].READ.dParam2 = 45000;
    p0.SEN[0].READ.iParamUnitID = 36;
    p0.SEN[0].READ.bParamExist = true;
    p0.SEN[0].READ.dROK = 1234500;
    p0.SEN[0].READ.dGOK = 1230000;
    setPB(p0.SEN[1], 0, 1, 1, 48, 48, 50000, -5000, 45000, 51);
    p0.SEN[1].READ.dROK = 1234500;
    p0.SEN[1].READ.dGOK = 1230000;

    TPbMDL &p2 = t.PB[2];
    p2.iTypeID = 8;
    p2.iSerialID = 815;
    p2.NumOfSen = 2;
    // Unit 33 counts in mm, so 20000 is 20 m; slot 0 uses unit 32 in 1/10 mm, where 10 m is
    // 100000.
    setPB(p2.SEN[0], 2, 0, 8, 32, 33, 65000, 0, 20000, 36);
    setPB(p2.SEN[1], 2, 1, 8, 64, 64, 50000, 0, 2000000, 67);

    AssignByteOffsets(t);
    t.READ.iRecSizeWithT = t.CalcRecSize() + 4;
}

// The analogue and slot values each start at a different number, so a swapped column shows up.
// Record 7 has DI 1 | 2 = 3, and AI 0 is 999 instead of 4100. Record 12 lacks AI 2, which would be
// 7400.
std::vector<uint16_t> HourlyValues(int i) {
    const uint16_t di = uint16_t((i % 2) | (((i / 6) % 2) << 1));
    const uint16_t ai0 = i == kBrokenLoopRecord ? 999 : uint16_t(2000 + 300 * i);
    const uint16_t ai2 = i == kMissingRecord ? kNoValueMDL : uint16_t(8000 - 50 * i);
    return {di,
            ai0,
            uint16_t(5000 + 100 * i),
            ai2,
            uint16_t(3000 + 20 * i),
            uint16_t(30000 + 100 * i),
            uint16_t(25000 + 10 * i),
            uint16_t(20000 + 50 * i),
            uint16_t(10000 + i)};
}

std::vector<QByteArray> DataRecords() {
    std::vector<QByteArray> recs;
    recs.push_back(record(kOldTime, HourlyValues(0)));
    for (int i = 0; i < kHourly; ++i) {
        recs.push_back(record(kStart + uint32_t(i) * kInterval, HourlyValues(i)));
        // True for i = 10 alone, as 10:30 lies between the records of 10:00 and 11:00. The times
        // used here are below 2^31, so bit 31 is free to mark the record.
        if (kStart + uint32_t(i) * kInterval < kMarkerTime && kMarkerTime < kStart + uint32_t(i + 1) * kInterval)
            recs.push_back(record(kMarkerTime | 0x80000000u, {}));
    }
    recs.push_back(record(kFutureTime, HourlyValues(kHourly)));
    return recs;
}

std::vector<TKVFileLOGItem> LogItems() {
    std::vector<TKVFileLOGItem> items(5);
    items[0].SetTime(kStart);
    items[0].SetUser(UserIDToWord(QStringLiteral("KV")));
    items[0].SetWhat(0);
    setMDLFields(items[0], 16, 0, 0, 0, QString());

    items[1].SetTime(kStart);
    items[1].SetUser(UserIDToWord(QStringLiteral("KV")));
    items[1].SetWhat(1);
    items[1].SetAction(32);
    items[1].SetActionTime(0);
    items[1].SetActionParam(kInterval);

    items[2].SetTime(kMarkerTime);
    items[2].SetUser(UserIDToWord(QStringLiteral("AB")));
    items[2].SetWhat(2);
    items[2].SetText(QStringLiteral("Pegel geprüft"));

    items[3].SetTime(kStart + 12 * kInterval);
    items[3].SetUser(UserIDToWord(QStringLiteral("AB")));
    items[3].SetWhat(5);
    setMDLFields(items[3], 33, kStart + 12 * kInterval, 0, 2, QStringLiteral("TAB_A"));

    items[4].SetTime(kStart + 20 * kInterval);
    items[4].SetUser(0);
    items[4].SetWhat(0);
    setMDLFields(items[4], 17, 0, 0, 0, QString());
    return items;
}

QString DevFileRel() { return DevFolderOfFileName(name(0)) + QLatin1Char('/') + name(0); }
QString DataFileRel() { return RecFolderOfFileName(name(2)) + QLatin1Char('/') + name(2); }
QString LogFileRel() { return RecFolderOfFileName(name(7)) + QLatin1Char('/') + name(7); }

// The folders are all made before the first file is written. Erase comes before the log items,
// which are added in the order of LogItems. A failure returns at once and leaves the files already
// written in place.
bool WriteProject(const QString &aProject, QString &aError) {
    const QString root = QDir(aProject).absolutePath() + QLatin1Char('/');
    for (const QString &rel : {DevFileRel(), DataFileRel(), LogFileRel()})
        if (!ForceDir(QFileInfo(root + rel).absolutePath())) {
            aError = QStringLiteral("cannot create the folder of ") + root + rel;
            return false;
        }

    TKVTarget_MDLV2 t;
    FillLogger(t);
    if (!t.SaveToFile(root + DevFileRel())) {
        aError = t.GetLastError();
        return false;
    }
    QByteArray data;
    for (const QByteArray &r : DataRecords())
        data += r;
    QFile dta(root + DataFileRel());
    if (!dta.open(QIODevice::WriteOnly | QIODevice::Truncate) || dta.write(data) != data.size()) {
        aError = dta.errorString();
        return false;
    }
    dta.close();
    TKVFileLOG log;
    log.SetPath(root + LogFileRel());
    log.Erase();
    for (const TKVFileLOGItem &item : LogItems())
        if (!log.AddItem(item)) {
            aError = log.LastError();
            return false;
        }
    return true;
}

} // namespace mdlfix
