#pragma once
// Saves a picture of every page and dialog of a running program into a folder (used by
// tools/screenshots to look at the windows as a user sees them).
#include <QString>

class TProgram;

// Returns the number of pictures written.
int SaveScreenshots(TProgram &program, const QString &folder);
