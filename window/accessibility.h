// What assistive technology sees of the window and its cells: the window as a frame, each cell's mark and actions.
#pragma once

#include <QString>

// The names of the two accessible actions of a cell: the first does what a left press does, the second a right press.
inline const QString TogglePaintAction = QStringLiteral("Toggle paint");
inline const QString ToggleCrossAction = QStringLiteral("Toggle cross");

// Installs the accessible interfaces of the puzzle window and its cells; the first call does it, later calls nothing.
void InstallAccessibleInterfaces();
