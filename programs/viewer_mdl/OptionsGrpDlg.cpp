/*
 * Configures the shared graph element dialog through an option record built before the base
 * constructor runs; the derived class itself adds only an object name.
 */
#include "programs/viewer_mdl/OptionsGrpDlg.h"

namespace Viewer::MDL {

namespace {

::MDL::TGraphEditDlgOptions ViewerOptions() {
    ::MDL::TGraphEditDlgOptions o;
    o.Title = "Grafik Einstellungen";
    o.UnitAndMode = false;
    o.HeadFromTarget = false;
    return o;
}

} // namespace

TOptionsGrpDlgForm::TOptionsGrpDlgForm(QWidget *owner) : ::MDL::TGraphEditDlgForm(owner, ViewerOptions()) {
    setObjectName(QStringLiteral("OptionsGrpDlgForm"));
}

} // namespace Viewer::MDL
