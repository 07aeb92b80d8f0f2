// User-format files (".LFW"): any bytes read into a format (missing or bad
// fields give zeros and empty texts) without a crash. A format that saves
// reads back to the same name, decimal flag, header rows and data line.

#include "tests/fuzz/FuzzCommon.h"

#include "base/KVCnvIniFile.h"

using limnoro::fuzz::Check;

namespace {

struct Format {
    QString name;
    int32_t comma = 0;
    TCnvRowList rows;
    TCnvElemList items;
    bool operator==(const Format &) const = default;
};

Format Read(const QString &path) {
    Format f;
    TKVCnvIniFile ini;
    ini.ReadFromFile(path, f.name, f.comma, f.rows, f.items);
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    limnoro::fuzz::Home();
    const QString path = limnoro::fuzz::HomePath(QStringLiteral("IN.LFW"));
    Check(limnoro::fuzz::WriteFile(path, limnoro::fuzz::Bytes(data, size)), "format written");
    Format first;
    try {
        first = Read(path);
    } catch (const EKVFileError &) {
        return 0; // refused as a whole
    }
    Check(first.rows.size() <= kMaxFormatRows, "header rows within bounds");
    for (const TCnvElemList &row : first.rows)
        Check(row.size() <= kMaxFormatItems, "row items within bounds");
    Check(first.items.size() <= kMaxFormatItems, "data-line items within bounds");

    const QString again = limnoro::fuzz::HomePath(QStringLiteral("AGAIN.LFW"));
    try {
        TKVCnvIniFile ini;
        ini.SaveToFile(again, first.name, first.comma, first.rows, first.items);
    } catch (const ECnvFormatText &) {
        return 0; // a text the file cannot hold is refused, nothing written
    }
    Check(Read(again) == first, "read, save, read gives the same format");
    return 0;
}
