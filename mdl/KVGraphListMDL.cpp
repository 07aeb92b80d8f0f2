/*
 * Converts graph items to and from the XML graph-list file, with one table of child names and
 * members driving both directions. Loading checks each element by itself and skips a bad one,
 * while an error of the parser or the file empties the whole result. Style values are clamped on
 * loading only; saving writes them as they are.
 */
#include "mdl/KVGraphListMDL.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVXMLParser.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace {

// Ties a child's name to the member that holds its value; a new field needs just one more entry in
// the table to be both read and written.
struct Field {
    const char *name;
    int32_t TKVGraphElemMDL::*member;
};

// Children of an element, in the order they are written.
constexpr std::array<Field, 9> kFields{{{"Group", &TKVGraphElemMDL::iGroup},
                                        {"GroupIdx", &TKVGraphElemMDL::iGroupIdx},
                                        {"GroupSubIdx", &TKVGraphElemMDL::iGroupSubIdx},
                                        {"Options", &TKVGraphElemMDL::iOptions},
                                        {"UnitID", &TKVGraphElemMDL::iUnitID},
                                        {"ModeID", &TKVGraphElemMDL::iModeID},
                                        {"DotID", &TKVGraphElemMDL::iDotID},
                                        {"LineID", &TKVGraphElemMDL::iLineID},
                                        {"Color", &TKVGraphElemMDL::iColor}}};

// The child's text as a whole decimal number of 32 bits.
bool Number(const TXMLItem &aItem, const char *aName, int32_t &aValue) {
    // A missing child gives index -1 and so a null child, which makes the element invalid.
    const int i = aItem.IndexOfName(QString::fromLatin1(aName));
    const TXMLItem *child = i < 0 ? nullptr : aItem.GetSubItems(i);
    if (!child)
        return false;
    const QString t = child->Text().trimmed();
    // Digits are limited to ASCII, because isDigit also accepts those of other scripts; a sign may
    // stand only in front. A text such as "+" or an empty one passes this loop and fails in the
    // conversion below.
    for (int k = 0; k < t.size(); ++k)
        if (!(t[k].isDigit() && t[k].unicode() < 128) && !(k == 0 && (t[k] == u'-' || t[k] == u'+')))
            return false;
    bool ok = false;
    // Read in 64 bits so that the range can be tested: 4294967295 converts, but is refused as
    // above 2147483647.
    const qlonglong v = t.toLongLong(&ok, 10);
    if (!ok || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return false;
    aValue = int32_t(v);
    return true;
}

} // namespace

bool GraphElementFromXml(const TXMLItem &aItem, TKVGraphElemMDL &aElem) {
    // On false the members read before the bad child are already set, so the caller has to discard
    // the element.
    for (const Field &f : kFields)
        if (!Number(aItem, f.name, aElem.*f.member))
            return false;
    ClampGraphElementStyle(aElem);
    return true;
}

void ClampGraphElementStyle(TKVGraphElemMDL &aElem) {
    aElem.iDotID = std::clamp(aElem.iDotID, kGraphListMinDotID, kGraphListMaxDotID);
    aElem.iLineID = std::clamp(aElem.iLineID, kGraphListMinLineID, kGraphListMaxLineID);
}

void SaveGrpToXml(const QString &aPath, const std::vector<TKVGraphElemMDL> &aList) {
    TKVXMLParser xml;
    TXMLItem *root = xml.GetRoot();
    root->SetName(QStringLiteral("GRAPHIC"));
    root->SetParamValue(QStringLiteral("Num"), QString::number(aList.size()));
    int index = 0;
    for (const TKVGraphElemMDL &e : aList) {
        TXMLItem *item = root->New();
        item->SetName(QStringLiteral("ELEMENT"));
        item->SetParamValue(QStringLiteral("Index"), QString::number(index++));
        for (const Field &f : kFields) {
            TXMLItem *child = item->New();
            child->SetName(QString::fromLatin1(f.name));
            child->SetText(QString::number(e.*f.member));
        }
    }
    xml.SaveToFile(aPath);
}

void SaveGrpToXml(const QString &aPath, const TKVGraphDesktopMDL &aDesktop) {
    std::vector<TKVGraphElemMDL> list;
    for (const auto &e : aDesktop.fMainList)
        list.push_back(*e);
    SaveGrpToXml(aPath, list);
}

bool LoadGrpFromXml(const QString &aPath, std::vector<TKVGraphElemMDL> &aList, QString *aError) {
    aList.clear();
    QString error;
    try {
        TKVXMLParser xml;
        xml.LoadFromFile(aPath);
        const TXMLItem &root = *xml.GetRoot();
        // Only accepted elements count towards the limit; skipped ones do not.
        for (int i = 0; i < root.CountChildItems() && int(aList.size()) < kMaxGraphListFileItems; ++i) {
            const TXMLItem *item = root.GetSubItems(i);
            TKVGraphElemMDL e;
            if (item && GraphElementFromXml(*item, e))
                aList.push_back(e);
        }
    } catch (const EKVFileError &e) {
        error = e.Message;
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
    }
    // Elements read before the error are dropped as well.
    if (!error.isEmpty())
        aList.clear();
    if (aError)
        *aError = error;
    return error.isEmpty();
}
