#pragma once
// The text table engine over a benchmark recording, as the conversion
// dialog runs it: German texts, invariant number settings, no header, the
// default columns (date and time, each value padded to six characters);
// and the plain loop that writes the same table.

#include "base/KVLocalization.h"
#include "bench/BenchChild.h"
#include "bench/BenchRecording.h"
#include "conversion/KVCnvTxtKDL.h"
#include "platform/KVFormat.h"

#include <QFile>

#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace bench {

// Converts the recording into `outFolder` (ending with "/") and moves the
// text file to `outPath`; false when the engine fails.
inline bool RunTextEngine(const Recording &rec, const QString &outFolder, const QString &outPath) {
    CachedLanguage = kLangGerman;
    kvplatform::SetFormatSettings(kvplatform::TFormatSettings::Invariant());
    TKVTarget target;
    TKVCnvTxtKDL e;
    KVOptCnvTxtKDL::SetDefaults(e.fOptions);
    e.fOptions.Header = false;
    e.fOptions.HeaderTop.clear();
    e.fOptions.HeaderBtn.clear();
    e.fOptions.Overwrite = true;
    e.fRootDTA = rec.root;
    e.fNameDEV = kRecDevName;
    e.fRootTXT = outFolder;
    e.fNameExt = "TXT";
    e.SetTarget(&target);
    e.Start();
    while (e.Step()) {}
    QFile::remove(outPath);
    return QFile::rename(e.fPathTXT, outPath);
}

// The calendar date of a count of days since 1970-01-01 (the proleptic
// Gregorian calendar, as any date library computes it).
inline void CivilDate(int64_t aDays, int &aYear, int &aMonth, int &aDay) {
    const int64_t z = aDays + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    aDay = int(doy - (153 * mp + 2) / 5 + 1);
    aMonth = int(mp < 10 ? mp + 3 : mp - 9);
    aYear = int(yoe + era * 400 + (aMonth <= 2 ? 1 : 0));
}

// The plain side of the text benchmarks: a data file of records of a u32
// time (seconds since 1995-01-01, the device's epoch) and kChannels u16
// values (0.001 per digit, two decimals) read in blocks, each line
// "dd.mm.yy hh:nn:ss", then each value padded behind to six characters with
// one blank before it, CR LF; written in blocks of 1 MiB with write() into
// a new file. Nothing of the project's own: the dates by plain arithmetic,
// the numbers by std::to_chars, no sync (the engines' sync of their finished
// target counts on their side). False on a failure.
template <int kChannels> bool WriteTextTableBaseline(const QString &aData, const QString &aOut) {
    constexpr int kColumnWidth = 6; // the default width of every value column
    constexpr size_t kBlock = 1 << 20;
    constexpr int recSize = 4 + 2 * kChannels;
    constexpr int64_t kEpochDays = 9131; // 1995-01-01 in days since 1970-01-01
    const int in = ::open(QFile::encodeName(aData).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int fd = ::open(QFile::encodeName(aOut).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        ::close(in);
        return false;
    }
    std::vector<char> data((kBlock / size_t(recSize)) * size_t(recSize));
    std::string buf;
    buf.reserve(kBlock + 4096);
    auto two = [&](int v) {
        buf += char('0' + v / 10);
        buf += char('0' + v % 10);
    };
    bool ok = true;
    ssize_t got;
    while (ok && (got = ::read(in, data.data(), data.size())) > 0) {
        for (ssize_t at = 0; at + recSize <= got; at += recSize) {
            const uint8_t *p = reinterpret_cast<const uint8_t *>(data.data()) + at;
            uint32_t time;
            std::memcpy(&time, p, 4);
            int year, month, day;
            CivilDate(kEpochDays + time / 86400, year, month, day);
            const uint32_t second = time % 86400;
            two(day);
            buf += '.';
            two(month);
            buf += '.';
            two(year % 100);
            buf += ' ';
            two(int(second / 3600));
            buf += ':';
            two(int(second / 60 % 60));
            buf += ':';
            two(int(second % 60));
            for (int c = 0; c < kChannels; ++c) {
                uint16_t raw;
                std::memcpy(&raw, p + 4 + 2 * c, 2);
                char num[32];
                const auto res = std::to_chars(num, num + sizeof num, raw / 1000.0, std::chars_format::fixed, 2);
                const int n = int(res.ptr - num);
                buf += ' ';
                buf.append(num, size_t(n));
                for (int k = n; k < kColumnWidth; ++k)
                    buf += ' ';
            }
            buf += "\r\n";
            if (buf.size() >= kBlock) {
                ok = WriteAll(fd, buf.data(), buf.size());
                buf.clear();
            }
        }
    }
    ok = ok && got == 0 && WriteAll(fd, buf.data(), buf.size());
    ok = ::close(fd) == 0 && ok;
    ::close(in);
    return ok;
}

} // namespace bench
