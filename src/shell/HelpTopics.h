#pragma once

#include <QString>

namespace pellar {

// The help is a folder of HTML pages, one per manual section; windows name their page by the
// section's title. The folder's "index.txt" maps titles to page files ("title=file.html"),
// "index.html" is the start page.

/// Sets the help folder. Without it the folder "help" of the program folder is used, or,
/// when that is absent, the data/help of the source tree a build runs from.
void SetHelpFile(const QString &path);

/// The help folder in force (which may not exist).
QString HelpFolder();

/// The page name of a topic: double quotes and "/" become blanks; with stripNumber the
/// leading section number goes ("3.3 Dodawanie ..." -> "Dodawanie ...").
QString HelpPageName(const QString &topic, bool stripNumber);

/// The page file to show for a topic: the index entry of its page name, else a file named
/// after the page, else the start page (also for an empty name). Empty when no help is
/// installed (no folder, or a folder without its start page).
QString HelpPageFile(const QString &topic, bool stripNumber);

} // namespace pellar
