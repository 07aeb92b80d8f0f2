#pragma once
// The text table engine over a benchmark recording, as the conversion
// dialog runs it: German texts, invariant number settings, no header, the
// default columns (date and time, each value padded to six characters);
// and the plain loop that writes the same table.

#include "bench/BenchChild.h"
#include "bench/BenchRecording.h"
#include "base/KVLocalization.h"
#include "base/KVTime.h"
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
    while (e.Step()) {
    }
    QFile::remove(outPath);
    return QFile::rename(e.fPathTXT, outPath);
}

// The plain side of the text benchmarks: a data file of records of a u32
// time and kChannels u16 values (0.001 per digit, two decimals) read in
// blocks, each line "dd.mm.yy hh:nn:ss", then each value padded behind to
// six characters with one blank before it, CR LF; written in blocks of
// 1 MiB through a temporary file synced and renamed over aOut, the folder
// synced, as the engines put a finished file in place. False on a failure.
template <int kChannels>
bool WriteTextTableBaseline(const QString &aData, const QString &aOut) {
    constexpr int kColumnWidth = 6;  // the default width of every value column
    constexpr size_t kBlock = 1 << 20;
    constexpr int recSize = 4 + 2 * kChannels;
    const int in = ::open(QFile::encodeName(aData).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const bool ok = WriteFileReplacing(aOut, [&](int fd) {
        std::vector<char> data((kBlock / size_t(recSize)) * size_t(recSize));
        std::string buf;
        buf.reserve(kBlock + 4096);
        auto two = [&](int v) {
            buf += char('0' + v / 10);
            buf += char('0' + v % 10);
        };
        ssize_t got;
        while ((got = ::read(in, data.data(), data.size())) > 0) {
            for (ssize_t at = 0; at + recSize <= got; at += recSize) {
                const uint8_t *p = reinterpret_cast<const uint8_t *>(data.data()) + at;
                uint32_t time;
                std::memcpy(&time, p, 4);
                const kvplatform::TDecodedDateTime d = kvplatform::DecodeDateTime(DevTimeToDateTime(time));
                two(d.Day);
                buf += '.';
                two(d.Month);
                buf += '.';
                two(d.Year % 100);
                buf += ' ';
                two(d.Hour);
                buf += ':';
                two(d.Minute);
                buf += ':';
                two(d.Second);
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
                    if (!WriteAll(fd, buf.data(), buf.size()))
                        return false;
                    buf.clear();
                }
            }
        }
        return got == 0 && WriteAll(fd, buf.data(), buf.size());
    });
    ::close(in);
    return ok;
}

} // namespace bench
