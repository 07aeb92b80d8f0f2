// Data and log files: the first input byte picks the file kind (data file
// with a record size from the second byte, log file of 32- or 48-byte
// items), the rest is the file. Every whole record or item reads; written
// to a new file one by one they read back the same, with the same first and
// last times; a cut tail is not counted.

#include "tests/fuzz/FuzzCommon.h"

#include "device/KVFileDecl.h"
#include "device/KVFiles.h"

#include <vector>

using limnoro::fuzz::Check;

namespace {

// Inputs are small; a bound keeps a target from walking a huge file.
constexpr int kMaxRecords = 100000;

void DataFile(const QString &in, const QString &out, int recSizeWithT) {
    TKVFileDTA first;
    first.SetPath(in);
    first.Init(recSizeWithT);
    const int n = first.NumOfRec();
    Check(n >= 0 && n <= kMaxRecords && int64_t(n) * recSizeWithT + first.TrailingBytes() == first.Size(),
          "whole records and the cut tail make up the file");
    TKVFileDTA copy;
    copy.SetPath(out);
    copy.Init(recSizeWithT);
    std::vector<QByteArray> records;
    for (int i = 0; i < n; ++i) {
        QByteArray rec;
        Check(first.GetRecord(i, rec) && rec.size() == recSizeWithT, "every whole record reads");
        Check(copy.AddRecord(rec), "a record is appended");
        records.push_back(rec);
    }
    QByteArray past;
    Check(!first.GetRecord(n, past), "no record past the last");
    if (n == 0)
        return;
    TKVFileDTA again;
    again.SetPath(out);
    again.Init(recSizeWithT);
    Check(again.NumOfRec() == n && again.TrailingBytes() == 0, "the copy holds every record");
    Check(again.First() == first.First() && again.Last() == first.Last(), "first and last times survive");
    for (int i = 0; i < n; ++i) {
        QByteArray rec;
        Check(again.GetRecord(i, rec) && rec == records[size_t(i)], "records read back as written");
        const int32_t at = first.SeekTimeOffset(
            static_cast<int32_t>(BufferToCardinal(reinterpret_cast<const uint8_t *>(rec.constData()), 0)));
        Check(at >= 0 && at <= first.Size(), "a seek stays inside the file");
    }
}

template <typename Item, typename Get, typename Add>
void LogFile(const QString &in, const QString &out, int itemSize, Get get, Add add) {
    TKVFileLOG first;
    first.SetPath(in);
    first.Init(itemSize);
    const int n = first.NumOfRec();
    Check(n >= 0 && n <= kMaxRecords && int64_t(n) * itemSize + first.TrailingBytes() == first.Size(),
          "whole items and the cut tail make up the file");
    TKVFileLOG copy;
    copy.SetPath(out);
    copy.Init(itemSize);
    std::vector<Item> items;
    for (int i = 0; i < n; ++i) {
        Item it;
        Check(get(first, i, it), "every whole item reads");
        Check(add(copy, it), "an item is appended");
        items.push_back(it);
    }
    if (n == 0)
        return;
    TKVFileLOG again;
    again.SetPath(out);
    again.Init(itemSize);
    Check(again.NumOfRec() == n && again.IsEx() == first.IsEx(), "the copy holds every item");
    for (int i = 0; i < n; ++i) {
        Item it;
        Check(get(again, i, it) && it.raw == items[size_t(i)].raw, "items read back as written");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    limnoro::fuzz::Home();
    TKVCustomFile::SetErrorBox([](const QString &, const QString &) {});
    if (size < 2)
        return 0;
    const QString in = limnoro::fuzz::HomePath(QStringLiteral("IN.KDL"));
    const QString out = limnoro::fuzz::HomePath(QStringLiteral("OUT.KDL"));
    QFile::remove(out);
    Check(limnoro::fuzz::WriteFile(in, limnoro::fuzz::Bytes(data + 2, size - 2)), "file written");
    switch (data[0] % 3) {
    case 0:
        DataFile(in, out, 5 + data[1] % 60); // a time and 1 to 60 value bytes
        break;
    case 1:
        LogFile<TKVFileLOGItem>(
            in, out, TKVFileLOGItem::kSize, [](TKVFileLOG &f, int i, TKVFileLOGItem &it) { return f.GetItem(i, it); },
            [](TKVFileLOG &f, const TKVFileLOGItem &it) { return f.AddItem(it); });
        break;
    default:
        LogFile<TKVFileLOGItemEx>(
            in, out, TKVFileLOGItemEx::kSize,
            [](TKVFileLOG &f, int i, TKVFileLOGItemEx &it) { return f.GetItemEx(i, it); },
            [](TKVFileLOG &f, const TKVFileLOGItemEx &it) { return f.AddItemEx(it); });
        break;
    }
    QFile::remove(out);
    return 0;
}
