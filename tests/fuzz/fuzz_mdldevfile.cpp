// Logger device files: any bytes either read into a logger image or are
// refused with a reason, never crash, and an image read from a file saves.

#include "tests/fuzz/FuzzCommon.h"

#include "device/KVFiles.h"
#include "mdl/KVTarget_MDLV2.h"

using limnoro::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    limnoro::fuzz::Home();
    TKVCustomFile::SetErrorBox([](const QString &, const QString &) {});
    const QString in = limnoro::fuzz::HomePath(QStringLiteral("AM123005.DEV"));
    Check(limnoro::fuzz::WriteFile(in, limnoro::fuzz::Bytes(data, size)), "file written");
    TKVTarget_MDLV2 first;
    if (!first.ReadFromFile(in)) {
        Check(!first.GetLastError().isEmpty(), "a refused file has a reason");
        return 0;
    }
    first.SaveToFile(limnoro::fuzz::HomePath(QStringLiteral("saved/AM123005.DEV")));
    return 0;
}
