#pragma once
// The recording page of the Pellam program: what the probe records and
// how, the measuring point, the well picture with the live level, and the
// status labels the probe page shares with it. The texts come from the
// device image alone, so they are checked without a window; the page's
// labels are made and filled by name.

#include "views/KVProbePage.h"

#include <QColor>
#include <QString>
#include <utility>
#include <vector>

class QWidget;
class TKVGroundWater;
class TKVTarget;

namespace Pellam {

// A label's text and font colour, and the status labels of the probe page
// (Rec also goes to LabelRecStatus): the shared ones of views/KVProbePage.
using TColoredText = ::ProbePage::TLabelText;
using ::ProbePage::RecStatusColor;
using ::ProbePage::TStatusTexts;
inline TStatusTexts StatusTexts(const TKVTarget &aTarget, bool aMainDataReady) {
    return ::ProbePage::StatusDisplayTexts(aTarget, aMainDataReady, false);
}

// Label name and text of every value label of the recording page, in
// page order (captions that change with the device included). Empty below
// recording status 2, where the probe holds no recording.
using TLabelTexts = std::vector<std::pair<QString, QString>>;
TLabelTexts RecordPageTexts(TKVTarget &aTarget, bool aIsAdmin);

// Fills the well picture from the pressure channel aPrsSensor (the
// picture is hidden without one) and gives the text of the panel under it.
inline QString FillGroundWater(TKVGroundWater &aWater, TKVTarget &aTarget, int aPrsSensor) {
    return ::ProbePage::FillWellPicture(aWater, aTarget, aPrsSensor);
}

// The value group: "LOCATION_VAL_<n>" with each sensor's value in its
// output unit.
TLabelTexts LocationValueTexts(TKVTarget &aTarget);

// Creates the page's controls on aPage (done once).
void BuildRecordPage(QWidget *aPage);
// Sets the named labels' texts; creates nothing.
void FillLabels(QWidget *aPage, const TLabelTexts &aTexts);

} // namespace Pellam
