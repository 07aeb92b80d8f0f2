#pragma once
// The wizard of one element of a header line of a user-defined conversion
// format: fixed texts and the values of the recording (names, heights,
// datum, density, counts, first and last time, probe type and sensor
// ranges).

#include "programs/hub/CnvVarWizard.h"

namespace ManagerNG {

// The header variables in the order of the wizard's list.
const std::vector<TCnvVarDef> &CnvHeaderVars();

class TCnvEditHeaderDlgForm : public TCnvVarWizard {
public:
    explicit TCnvEditHeaderDlgForm(QWidget *aOwner = nullptr);
};

} // namespace ManagerNG
