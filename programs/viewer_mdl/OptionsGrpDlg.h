#pragma once
// Graph options dialog of the logger data viewer: the shared element dialog
// (views/KVGraphEditDlgMDL) with colour, line width, symbol, lines and large
// symbols only. The viewer sets the head labels itself; group, indexes,
// mode, unit and the shown bit stay as they were.

#include "views/KVGraphEditDlgMDL.h"

namespace Viewer::MDL {

using ::MDL::FillLineWidthList;

class TOptionsGrpDlgForm : public ::MDL::TGraphEditDlgForm {
public:
    explicit TOptionsGrpDlgForm(QWidget *owner = nullptr);
};

} // namespace Viewer::MDL
