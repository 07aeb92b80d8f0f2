/*
 * Connects the viewer's graph list to the shared element code and to its file. The scan, sensor
 * lookup and text functions pass one common style on to that code. Reading goes from the parser
 * through GraphListFromXml, which drops unusable elements; UsableGraphElements then narrows a list
 * to what the logger recorded. PrepareGraphListFile provides the working file from the source.
 */
#include "programs/viewer_mdl/GraphList.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "base/KVXMLParser.h"
#include "mdl/KVGraphListMDL.h"
#include "mdl/KVSen_MDLV2.h"
#include "mdl/KVTarget_MDLV2.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace Viewer::MDL {

namespace {

constexpr ::MDL::TGraphTextStyle kStyle = ::MDL::TGraphTextStyle::Viewer;

} // namespace

std::vector<TKVGraphElemMDL> ScanGraphElements(TKVTarget_MDLV2 &t) {
    return ::MDL::ScanRecordedSensors(t, nullptr, kStyle);
}

TSenMDL *GraphElementSensor(TKVTarget_MDLV2 &t, const TKVGraphElemMDL &e) {
    return ::MDL::GraphElementSensor(t, e, kStyle);
}

// An element is dropped when its sensor is not found or was not recorded. Order and duplicates
// stay as they are.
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
    const QString text = ::MDL::GraphElementSensorText(t, e, kStyle);
    if (!text.isEmpty() || e.iGroup != kGroupPB)
        return text;
    // A pressure sensor's raw channel (mode 0) has no mode text: the entry
    // names the channel as the table's heading does, then the sensor.
    const TSenMDL *s = GraphElementSensor(t, e);
    if (!s)
        return text;
    // The type name is the last resort, when the mode has no short text either.
    const QString shortText = ModeIDToShortText(e.iModeID, s->SensorID);
    return shortText.isEmpty() ? SensorIDToName(s->SensorID) : shortText;
}

// The root's name only has to be non-empty. A root without children is a valid, empty list and
// gives true.
bool GraphListFromXml(const TXMLItem &aRoot, std::vector<TKVGraphElemMDL> &aList, QString *aError) {
    aList.clear();
    if (aRoot.Name().isEmpty()) {
        if (aError)
            *aError = QStringLiteral("no graph list");
        return false;
    }
    // The limit counts accepted elements, not children, so a dropped element uses up no place.
    for (int i = 0; i < aRoot.CountChildItems() && int(aList.size()) < kMaxGraphListFileItems; ++i) {
        const TXMLItem *item = aRoot.GetSubItems(i);
        if (!item)
            continue;
        TKVGraphElemMDL e;
        if (GraphElementFromXml(*item, e) && ::MDL::GraphElementInRange(e))
            aList.push_back(e);
    }
    return true;
}

// An empty error text is the sign of success throughout, and aError is written in both cases, so a
// good read clears an old message.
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
    // An exception may come after some elements were added; the caller gets a whole list or none.
    if (!error.isEmpty())
        aList.clear();
    if (aError)
        *aError = error;
    return error.isEmpty();
}

// Unlike the reader, this leaves aError untouched on success.
bool WriteGraphListFile(const QString &aPath, const std::vector<TKVGraphElemMDL> &aList, QString *aError) {
    try {
        SaveGrpToXml(aPath, aList);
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

// An existing working file is returned before the source is looked at, so the user's saved changes
// are not overwritten. A partial copy left behind would be reported as Working at the next
// opening, which is why a failed copy is removed.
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
