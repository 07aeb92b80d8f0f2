// Process-wide preparations every program of the suite makes before it
// creates its first window.
#pragma once

class QApplication;


// Call once, right after the QApplication exists: sets the program's name
// and makes the process fit for writing files (a file-size limit must end a
// write with an error, not kill the program halfway through a replace).
void KVProgramStart(QApplication &app, const char *programName);

