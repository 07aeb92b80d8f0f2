#pragma once
// A small probe recording for the view tests: an image with a level, a
// temperature and a conductivity sensor, all recorded, and a data file of
// records written here byte by byte.

#include "base/KVLocalization.h"
#include "device/KVFiles.h"
#include "device/KVSensor.h"
#include "device/KVTarget.h"
#include "tests/common/TestEnv.h"

#include <QFile>
#include <cstdint>
#include <memory>
#include <vector>

namespace viewtest {

constexpr uint32_t kT0 = 378691200; // 2007-01-01 00:00:00 device time

// The language of the run for the length of a test.
class Language {
public:
    explicit Language(int lang) : saved_(CachedLanguage) { CachedLanguage = lang; }
    ~Language() { CachedLanguage = saved_; }

private:
    int saved_;
};
constexpr uint16_t kNoValue = 0xFFF0;

struct Record {
    uint32_t time;
    uint16_t v[3];
};

inline void MakeTarget(TKVTarget &t) {
    t.Clear();
    // Level 0..10 m in 1/10 mm, temperature -5..45 °C, conductivity 0..100 mS/cm.
    t.InsertSenPrb(16, 32, 32, 2, 1, 0, 0, 0, 0, 65000, 0, 100000, false);
    t.InsertSenPrb(18, 48, 48, 2, 2, 0, 0, 0, 0, 50000, -5000, 45000, false);
    t.InsertSenPrb(19, 64, 64, 2, 3, 0, 0, 0, 0, 50000, 0, 100000000, false);
    for (int i = 0; i < 3; ++i)
        t.SEN[i]->READ.OUTPUT.SetDefaults(t.SEN[i]->iSensorID);
    t.READ.MASK[0] = 0b111;
    t.READ.iRecSize = 6;
    t.READ.iRecSizeWithT = 10;
    t.AssignRecStatusToSen();
    t.AssignValueOfsToSen();
    t.MAIN.iTypeID = 1;
    t.MAIN.iSerialID = 200;
    t.READ.INFO.sMPName = "Brunnen 7";
    t.READ.INFO.sTSName = "Feld Süd";
    t.READ.sName = "Test";
}

inline QByteArray Bytes(const std::vector<Record> &recs) {
    QByteArray b;
    for (const Record &r : recs) {
        for (int i = 0; i < 4; ++i)
            b.append(char((r.time >> (8 * i)) & 0xFF));
        for (uint16_t v : r.v) {
            b.append(char(v & 0xFF));
            b.append(char(v >> 8));
        }
    }
    return b;
}

inline void WriteData(const QString &path, const std::vector<Record> &recs) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(Bytes(recs));
}

// Image, data file component and records of one recording in a private folder.
struct Recording {
    limnoro::test::IsolatedHome home;
    TKVTarget target;
    TKVFileDTA file;
    QString path;

    explicit Recording(const std::vector<Record> &recs) {
        MakeTarget(target);
        path = home.path("DL00C801.KDL");
        WriteData(path, recs);
        file.SetPath(path);
        file.Init(target.READ.iRecSizeWithT);
        target.FindMinAndMaxValues(path);
    }
};

// Records every aStep seconds from kT0 with a level that rises by aRise digits.
inline std::vector<Record> Ramp(int aCount, uint32_t aStep, uint16_t aStart = 10000, int aRise = 10) {
    std::vector<Record> r;
    for (int i = 0; i < aCount; ++i)
        r.push_back({kT0 + uint32_t(i) * aStep,
                     {uint16_t(aStart + i * aRise), uint16_t(25000 + (i % 50) * 20), uint16_t(1000 + i)}});
    return r;
}

} // namespace viewtest
