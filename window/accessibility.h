// What assistive technology sees of the window and its cells: the window as a frame, each cell's mark and actions,
// and the messages the window gives a screen reader to speak.
#pragma once

#include <QString>

class QObject;

// The names of the two accessible actions of a cell: the first does what a left press does, the second a right press.
inline const QString TogglePaintAction = QStringLiteral("Toggle paint");
inline const QString ToggleCrossAction = QStringLiteral("Toggle cross");

// What Clear tells a screen reader, which otherwise hears nothing of it: the title keeps the last codes, and the line
// that flat review has built keeps the old marks until it is built again.
inline const QString ClearedAnnouncement = QStringLiteral("Cleared: every clue 0, every cell blank");

// Installs the accessible interfaces of the puzzle window and its cells; the first call does it, later calls nothing.
void InstallAccessibleInterfaces();

// The accessible name of an object, as a screen reader reads it.
QString AccessibleName(QObject* object);

// Asks a listening screen reader to speak a message about an object, where Qt can send one (6.8 and later); does
// nothing when no assistive technology listens.
void Announce(QObject* object, const QString& message);

// Asks a listening screen reader to speak an object's accessible name, as Announce does; the name is read only where
// Qt can send it.
void AnnounceName(QObject* object);
