#include "programs/viewer_mdl/GraphList.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "base/KVXMLParser.h"
#include "mdl/KVSen_MDLV2.h"
#include "mdl/KVTarget_MDLV2.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace Viewer::MDL {

namespace {

// Child names of an ELEMENT in the order they are written.
constexpr const char *kChildNames[9] = {"Group",  "GroupIdx", "GroupSubIdx", "Options", "UnitID",
                                        "ModeID", "DotID",    "LineID",      "Color"};

int32_t *Field(TKVGraphElemMDL &e, int i) {
    int32_t *const f[9] = {&e.iGroup,  &e.iGroupIdx, &e.iGroupSubIdx, &e.iOptions, &e.iUnitID,
                           &e.iModeID, &e.iDotID,    &e.iLineID,      &e.iColor};
    return f[i];
}

// A whole decimal number that fits 32 bits (blanks around it allowed).
bool Int32Of(const QString &aText, int32_t &aValue) {
    const QString t = aText.trimmed();
    if (t.isEmpty())
        return false;
    for (int i = 0; i < t.size(); ++i)
        if (!t[i].isDigit() && !(i == 0 && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))))
            return false;
    bool ok = false;
    const int v = t.toInt(&ok, 10);
    if (ok)
        aValue = v;
    return ok;
}

constexpr ::MDL::TGraphTextStyle kStyle = ::MDL::TGraphTextStyle::Viewer;

} // namespace

std::vector<TKVGraphElemMDL> ScanGraphElements(TKVTarget_MDLV2 &t) { return ::MDL::ScanRecordedSensors(t, nullptr, kStyle); }

TSenMDL *GraphElementSensor(TKVTarget_MDLV2 &t, const TKVGraphElemMDL &e) {
    return ::MDL::GraphElementSensor(t, e, kStyle);
}

std::vector<TKVGraphElemMDL> UsableGraphElements(TKVTarget_MDLV2 &t, const std::vector<TKVGraphElemMDL> &aList) {
    std::vector<TKVGraphElemMDL> out;
    for (const TKVGraphElemMDL &e : aList) {
        const TSenMDL *s = GraphElementSensor(t, e);
        if (s && s->IsRec)
            out.push_back(e);
    }
    return out;
}

QString GraphElementListText(TKVTarget_MDLV2 &t, const TKVGraphElemMDL &e) {
    return ::MDL::GraphElementListText(t, e, kStyle);
}

QString GraphElementAxisText(TKVTarget_MDLV2 &t, const TKVGraphElemMDL &e) {
    return ::MDL::GraphElementCaption(t, e, kStyle);
}

QString GraphElementHintText(TKVTarget_MDLV2 &t, const TKVGraphElemMDL &e) {
    return ::MDL::GraphElementHint(t, e, kStyle);
}

QString GraphElementSensorName(TKVTarget_MDLV2 &t, const TKVGraphElemMDL &e) {
    return ::MDL::GraphElementSensorText(t, e, kStyle);
}

void GraphListToXml(TKVXMLParser &aXML, const std::vector<TKVGraphElemMDL> &aList) {
    aXML.Clear();
    TXMLItem *root = aXML.GetRoot();
    root->SetName(QStringLiteral("GRAPHIC"));
    root->SetParamValue(QStringLiteral("Num"), QString::number(aList.size()));
    int index = 0;
    for (TKVGraphElemMDL e : aList) {
        TXMLItem *item = root->New();
        item->SetName(QStringLiteral("ELEMENT"));
        item->SetParamValue(QStringLiteral("Index"), QString::number(index++));
        for (int i = 0; i < 9; ++i) {
            TXMLItem *child = item->New();
            child->SetName(QString::fromLatin1(kChildNames[i]));
            child->SetText(QString::number(*Field(e, i)));
        }
    }
}

bool GraphListFromXml(const TXMLItem &aRoot, std::vector<TKVGraphElemMDL> &aList, QString *aError) {
    aList.clear();
    if (aRoot.Name().isEmpty()) {
        if (aError)
            *aError = QStringLiteral("no graph list");
        return false;
    }
    if (aRoot.CountChildItems() > kMaxGraphListFileItems) {
        if (aError)
            *aError = QStringLiteral("more than %1 graph elements").arg(kMaxGraphListFileItems);
        return false;
    }
    for (int i = 0; i < aRoot.CountChildItems(); ++i) {
        const TXMLItem *item = aRoot.GetSubItems(i);
        if (!item)
            continue;
        TKVGraphElemMDL e;
        bool ok = true;
        for (int f = 0; f < 9 && ok; ++f) {
            const TXMLItem *child = item->GetSubItems(item->IndexOfName(QString::fromLatin1(kChildNames[f])));
            ok = child && Int32Of(child->Text(), *Field(e, f));
        }
        if (ok && ::MDL::GraphElementInRange(e))
            aList.push_back(e);
    }
    return true;
}

bool ReadGraphListFile(const QString &aPath, std::vector<TKVGraphElemMDL> &aList, QString *aError) {
    aList.clear();
    TKVXMLParser xml;
    QString error;
    try {
        xml.LoadFromFile(aPath);
        if (GraphListFromXml(*xml.GetRoot(), aList, &error))
            error.clear();
        else if (error.isEmpty())
            error = aPath;
    } catch (const EKVFileError &e) {
        error = e.Message;
    } catch (const EKVXMLParserError &e) {
        error = e.Message;
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
    }
    if (!error.isEmpty())
        aList.clear();
    if (aError)
        *aError = error;
    return error.isEmpty();
}

bool WriteGraphListFile(const QString &aPath, const std::vector<TKVGraphElemMDL> &aList, QString *aError) {
    TKVXMLParser xml;
    try {
        GraphListToXml(xml, aList);
        xml.SaveToFile(aPath);
        return true;
    } catch (const EKVFileError &e) {
        if (aError)
            *aError = e.Message;
    } catch (const std::exception &e) {
        if (aError)
            *aError = QString::fromLocal8Bit(e.what());
    }
    return false;
}

TGraphListOrigin PrepareGraphListFile(const QString &aPathSource, const QString &aPathWorking) {
    if (QFileInfo(aPathWorking).isFile())
        return TGraphListOrigin::Working;
    if (!QFileInfo(aPathSource).isFile())
        return TGraphListOrigin::None;
    if (CopyFileByBlocks(aPathSource, aPathWorking))
        return TGraphListOrigin::CopiedFromSource;
    QFile::remove(aPathWorking); // no half copy is ever taken for the list
    return TGraphListOrigin::CopyFailed;
}

} // namespace Viewer::MDL
