// Client-dataset packets (the XML form of the device database's tables): any
// bytes either load into a table or are refused as "not a data packet", never
// crash; every value of a loaded table can be read; what was loaded saves
// into a packet that loads back and saves to the same bytes; a row can be
// inserted into it or is refused with an error.

#include "tests/fuzz/FuzzCommon.h"

#include "platform/KVClientDataSet.h"

using limnoro::fuzz::Check;
using namespace kvplatform;

namespace {

// Reads every value of every row, as a grid shows them.
void ReadAll(const TClientDataSet &t) {
    for (int row = 0; row < t.RecordCount(); ++row)
        for (int f = 0; f < t.FieldCount(); ++f)
            (void)t.ViewValue(row, f).toString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    limnoro::fuzz::Home();
    TClientDataSet first;
    try {
        first.LoadFromXml(limnoro::fuzz::Bytes(data, size));
    } catch (const EKVDataSetError &) {
        return 0;
    }
    ReadAll(first);
    const QByteArray saved = first.SaveToXml();
    TClientDataSet again;
    try {
        again.LoadFromXml(saved);
    } catch (const EKVDataSetError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        Check(false, "a saved packet loads");
    }
    Check(again.RecordCount() == first.RecordCount() && again.FieldCount() == first.FieldCount(),
          "load, save, load keeps rows and fields");
    Check(again.SaveToXml() == saved, "a saved packet saves again byte for byte");
    // a new row takes the next auto-increment number, or is refused
    try {
        again.Append();
        again.Post();
        Check(again.RecordCount() == first.RecordCount() + 1, "an insert adds one row");
    } catch (const EKVDataSetError &) {}
    return 0;
}
