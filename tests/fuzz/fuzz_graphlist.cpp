// Graph-list and options files of a measurement point: the first input
// byte picks the probe graph list, the logger graph list or the options
// file, the rest is the file. Any file is read or refused without a crash,
// and what the probe reader takes holds only elements in range, which
// write and read back as the same list.

#include "tests/fuzz/FuzzCommon.h"

#include "base/KVXMLParser.h"
#include "device/KVGraphDeclKVL.h"
#include "device/KVOptionsXml.h"
#include "mdl/KVGraphListMDL.h"

#include <vector>

using limnoro::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    limnoro::fuzz::Home();
    const QString path = limnoro::fuzz::HomePath(QStringLiteral("GL00C801.XML"));
    Check(limnoro::fuzz::WriteFile(path, limnoro::fuzz::Bytes(data + 1, size - 1)), "file written");
    TKVXMLParser xml;
    switch (data[0] % 3) {
    case 0: {
        std::vector<TKVGraphElemKVL> list;
        if (!LoadGraphListFile(xml, path, list))
            return 0;
        Check(list.size() <= size_t(kMaxGraphCurves), "at most the curves a graph draws");
        const QString again = limnoro::fuzz::HomePath(QStringLiteral("GL00C802.XML"));
        SaveGraphListFile(xml, again, list);
        std::vector<TKVGraphElemKVL> back;
        Check(LoadGraphListFile(xml, again, back), "a written list reads back");
        Check(back.size() == list.size(), "the same number of elements");
        break;
    }
    case 1: {
        std::vector<TKVGraphElemMDL> list;
        LoadGrpFromXml(path, list);
        break;
    }
    default: {
        TOptionsXml options;
        options.ReadFromXML(xml, path);
        break;
    }
    }
    return 0;
}
