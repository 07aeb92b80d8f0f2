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

// Only values that can be handed to the logger image and the graph.
bool InRange(const TKVGraphElemMDL &e) {
    const bool group = e.iGroup == kGroupAI || e.iGroup == kGroupDI || e.iGroup == kGroupPB;
    const int maxIdx = e.iGroup == kGroupAI ? kMaxAI_MDL : e.iGroup == kGroupDI ? kMaxDI_MDL : kMaxPB_MDL;
    return group && e.iGroupIdx >= 0 && e.iGroupIdx < maxIdx && e.iGroupSubIdx >= -1 &&
           e.iGroupSubIdx < kMaxSenPerPB && (e.iGroup != kGroupPB || e.iGroupSubIdx >= 0) && e.iDotID >= 1 &&
           e.iDotID <= kMaxGraphDotID && e.iLineID >= 0 && e.iLineID <= kMaxGraphLineID;
}

QString Numbered(const char *aPrefix, int n) {
    return QString::fromLatin1(aPrefix) + QLatin1Char('[') + QString::number(n) + QStringLiteral("] ");
}

QString UnknownSensor() { return LangText(QStringLiteral("unbekannter Sensor"), QStringLiteral("unknown sensor")); }

// Mode name of a pressure sensor, else the sensor type name.
QString ProbeSensorName(const TSenMDL &s, int32_t aMode) {
    return s.IsPrsSensor() ? ModeIDToText(aMode) : SensorIDToName(s.SensorID);
}

} // namespace

int32_t DefaultGraphColor(int n) {
    static const int rgb[16][3] = {{0, 0, 255},     {192, 0, 0},     {0, 128, 0},   {192, 0, 192},
                                   {128, 128, 128}, {0, 128, 128},   {255, 128, 0}, {128, 128, 0},
                                   {0, 255, 0},     {255, 0, 0},     {0, 192, 192}, {255, 192, 0},
                                   {128, 0, 128},   {192, 192, 0},   {255, 255, 0}, {192, 192, 192}};
    if (n < 0 || n >= 16)
        return 0;
    return rgb[n][0] | (rgb[n][1] << 8) | (rgb[n][2] << 16);
}

std::vector<TKVGraphElemMDL> ScanGraphElements(TKVTarget_MDLV2 &t) {
    std::vector<TKVGraphElemMDL> list;
    int n = 0;
    auto add = [&](int32_t group, int32_t idx, int32_t sub, int32_t unit, int32_t mode) {
        TKVGraphElemMDL e;
        e.iGroup = group;
        e.iGroupIdx = idx;
        e.iGroupSubIdx = sub;
        e.iUnitID = unit;
        e.iModeID = mode;
        e.iColor = DefaultGraphColor(n);
        e.iLineID = 1;
        e.iDotID = 1;
        e.iOptions = 3;
        if (n < kMaxGraphElements)
            list.push_back(e);
        ++n;
    };
    for (int s = 0; s < t.NumPB() && s < kMaxPB_MDL; ++s) {
        TPbMDL &pb = t.PB[size_t(s)];
        if (!pb.IsRec)
            continue;
        for (int j = 0; j < pb.NumOfSen && j < int(pb.SEN.size()); ++j) {
            TSenMDL &sen = pb.SEN[size_t(j)];
            if (sen.IsRec)
                add(kGroupPB, s, j, sen.READ.iUnitID, sen.IsLevelSensor() && pb.CanDoROK(j) ? 2 : 0);
        }
    }
    for (int i = 0; i < t.NumAI() && i < kMaxAI_MDL; ++i)
        if (t.AI[size_t(i)].IsRec)
            add(kGroupAI, i, -1, 0, 0);
    for (int i = 0; i < t.NumDI() && i < kMaxDI_MDL; ++i)
        if (t.DI[size_t(i)].IsRec)
            add(kGroupDI, i, -1, 0, 0);
    return list;
}

TSenMDL *GraphElementSensor(TKVTarget_MDLV2 &t, const TKVGraphElemMDL &e) {
    if (!InRange(e))
        return nullptr;
    return t.GetSensorByGroup(e.iGroup, e.iGroupIdx, e.iGroup == kGroupPB ? e.iGroupSubIdx : 0);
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
    if (!GraphElementSensor(t, e))
        return UnknownSensor();
    switch (e.iGroup) {
    case kGroupAI: return Numbered("Analog-IN", e.iGroupIdx + 1);
    case kGroupDI: return Numbered("Digital-IN", e.iGroupIdx + 1);
    default: return QStringLiteral("Sonde") + t.GetNameOfPBi8144(e.iGroupIdx) + QStringLiteral(", ");
    }
}

QString GraphElementAxisText(TKVTarget_MDLV2 &t, const TKVGraphElemMDL &e) {
    const TSenMDL *s = GraphElementSensor(t, e);
    if (!s)
        return UnknownSensor();
    switch (e.iGroup) {
    case kGroupAI:
        if (!s->READ.sAlias.isEmpty())
            return Numbered("Analog-IN", e.iGroupIdx + 1) + s->READ.sAlias + QStringLiteral(" [") +
                   s->READ.sAliasUnit + QLatin1Char(']');
        return Numbered("Analog-IN", e.iGroupIdx + 1) + SensorIDToName(s->SensorID) + QStringLiteral(" [") +
               UnitIDToSymbol(s->READ.iUnitID) + QLatin1Char(']');
    case kGroupDI:
        return Numbered("Digital-IN", e.iGroupIdx + 1) +
               (s->READ.sAlias.isEmpty() ? SensorIDToName(s->SensorID) : s->READ.sAlias);
    default:
        return QStringLiteral("Sonde") + t.GetNameOfPBi8144(e.iGroupIdx) + QStringLiteral(", ") +
               ProbeSensorName(*s, e.iModeID) + QStringLiteral(" [") + UnitIDToSymbol(e.iUnitID) + QLatin1Char(']');
    }
}

QString GraphElementHintText(TKVTarget_MDLV2 &t, const TKVGraphElemMDL &e) {
    const TSenMDL *s = GraphElementSensor(t, e);
    if (!s)
        return UnknownSensor();
    switch (e.iGroup) {
    case kGroupAI:
        return Numbered("Analog-IN", e.iGroupIdx) + SensorIDToName(s->SensorID) + QStringLiteral(", ") +
               s->READ.sAlias + QStringLiteral(" (") + s->READ.sAliasUnit + QLatin1Char(')');
    case kGroupDI:
        return Numbered("Digital-IN", e.iGroupIdx) + s->READ.sAlias + QStringLiteral(" (") + s->READ.sAliasOFF +
               QLatin1Char('/') + s->READ.sAliasON + QLatin1Char(')');
    default: return t.GetNameOfPBi8144(e.iGroupIdx) + QStringLiteral(", ") + ProbeSensorName(*s, e.iModeID);
    }
}

QString GraphElementSensorName(TKVTarget_MDLV2 &t, const TKVGraphElemMDL &e) {
    const TSenMDL *s = GraphElementSensor(t, e);
    if (!s)
        return UnknownSensor();
    if (e.iGroup == kGroupPB)
        return ProbeSensorName(*s, e.iModeID);
    return s->READ.sAlias.isEmpty() ? SensorIDToName(s->SensorID) : s->READ.sAlias;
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
        if (ok && InRange(e))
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
