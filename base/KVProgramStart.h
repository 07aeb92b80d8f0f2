// Process-wide preparations every program of the suite makes before it
// creates its first window.
#pragma once

class QApplication;


// Call once, right after the QApplication exists: sets the program's name,
// makes the process fit for writing files (a file-size limit must end a
// write with an error, not kill the program halfway through a replace) and
// puts Qt's own texts into the suite's language.
void KVProgramStart(QApplication &app, const char *programName);

