#pragma once
// The shell's special folders, on the platform's standard locations:
//   documents             the user's documents folder (XDG documents)
//   local application data the user's data folder ($XDG_DATA_HOME)
//   common documents      the user's data folder as well: the programs write
//                         there, and a machine-wide folder ($XDG_DATA_DIRS)
//                         belongs to the installation, even where root may
//                         write it
// Paths use "/" and carry no trailing separator; a folder that cannot be
// resolved gives an empty text.

#include <QString>

namespace kvplatform {

enum class TSpecialFolder { Documents, LocalAppData, CommonDocuments };

QString SpecialFolderPath(TSpecialFolder folder);

} // namespace kvplatform
