#pragma once
// The checked-in logger recording (tests/fixtures/mdl/project) opened for
// the logger view tests: the image read from its device file and the data
// and log file objects pointing at its files.

#include "base/KVLocalization.h"
#include "device/KVFiles.h"
#include "mdl/KVTarget_MDLV2.h"
#include "tests/common/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

namespace mdlview {

inline constexpr uint32_t kStart = 1007164800;  // 2026-12-01 00:00, first hourly record
inline constexpr uint32_t kOldTime = 107740800; // 1998-06-01, the file's first record
inline constexpr int kRecords = 27;             // old, 24 hourly, a marker, one of 2040

struct Recording {
    TKVTarget_MDLV2 target;
    TKVFileDTA dta;
    TKVFileLOG log;

    Recording() {
        const QString root = limnoro::test::fixturePath(QStringLiteral("mdl/project/M/M123/"));
        EXPECT_TRUE(target.ReadFromFile(root + QStringLiteral("AM123005.DEV"))) << target.GetLastError().toStdString();
        dta.SetPath(root + QStringLiteral("005/DM123005.MDL"));
        dta.Init(target.READ.iRecSizeWithT);
        log.SetPath(root + QStringLiteral("005/LM123005.LOG"));
    }
};

class Language {
public:
    explicit Language(int lang) : saved_(CachedLanguage) { CachedLanguage = lang; }
    ~Language() { CachedLanguage = saved_; }
    Language(const Language &) = delete;
    Language &operator=(const Language &) = delete;

private:
    int saved_;
};
inline constexpr int kGerman = 0, kEnglish = 1;

// A time zone for the length of a test.
class TimeZone {
public:
    explicit TimeZone(const char *zone) {
        const char *old = std::getenv("TZ");
        had_ = old != nullptr;
        saved_ = old ? old : "";
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone() {
        if (had_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TimeZone(const TimeZone &) = delete;
    TimeZone &operator=(const TimeZone &) = delete;

private:
    bool had_ = false;
    std::string saved_;
};

} // namespace mdlview
