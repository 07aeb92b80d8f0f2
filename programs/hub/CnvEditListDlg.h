#pragma once
// The wizard of one element of the data line of a user-defined conversion
// format: separators, fixed texts, record number, date and time, time
// intervals, water levels and the measured and analog values in chosen
// units, names and the serial number.

#include "programs/hub/CnvVarWizard.h"

namespace ManagerNG {

// The data-line variables in the order of the wizard's list.
const std::vector<TCnvVarDef> &CnvListVars();

class TCnvEditListDlgForm : public TCnvVarWizard {
public:
    explicit TCnvEditListDlgForm(QWidget *aOwner = nullptr);
};

} // namespace ManagerNG
