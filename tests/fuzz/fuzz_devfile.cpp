// DEV device files: any bytes either read into a probe image or are refused
// with a reason, never crash. An image read from a file saves into one that
// reads back, and saving that again gives the same bytes.

#include "tests/fuzz/FuzzCommon.h"

#include "device/KVFiles.h"
#include "device/KVTarget.h"

using limnoro::fuzz::Check;

namespace {

QByteArray Save(TKVTarget &t, const QString &path) {
    t.WRITE = t.READ; // as the programs do before saving a read image
    t.SaveToFile(path, t.READ.iRecSize, false, t.READ.bWithInfoUsr);
    Check(t.GetLastError().isEmpty(), "an image that was read saves");
    return limnoro::fuzz::ReadFile(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    limnoro::fuzz::Home();
    TKVCustomFile::SetErrorBox([](const QString &, const QString &) {});
    const QString in = limnoro::fuzz::HomePath(QStringLiteral("AL00C801.DEV"));
    Check(limnoro::fuzz::WriteFile(in, limnoro::fuzz::Bytes(data, size)), "file written");
    TKVTarget first;
    if (!first.ReadFromFile(in))
        return 0;

    QDir().mkpath(limnoro::fuzz::HomePath(QStringLiteral("once")));
    QDir().mkpath(limnoro::fuzz::HomePath(QStringLiteral("twice")));
    const QString once = limnoro::fuzz::HomePath(QStringLiteral("once/AL00C801.DEV"));
    const QString twice = limnoro::fuzz::HomePath(QStringLiteral("twice/AL00C801.DEV"));
    const QByteArray saved = Save(first, once);
    TKVTarget again;
    if (!again.ReadFromFile(once)) {
        std::fprintf(stderr, "%s\n", qPrintable(again.GetLastError()));
        Check(false, "a saved image reads back");
    }
    Check(again.iNumOfSen == first.iNumOfSen, "load, save, load keeps the sensors");
    Check(Save(again, twice) == saved, "a saved image saves again byte for byte");
    return 0;
}
