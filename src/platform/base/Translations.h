#pragma once

class QCoreApplication;
class QString;

namespace pellar {

/// Installs Qt's own Polish translation (qtbase_pl), so standard buttons and dialogs read
/// "Tak", "Nie", "Anuluj". Returns false when the translation is not installed; the program
/// then goes on with Qt's English texts.
bool installQtTranslation(QCoreApplication &app);

/// Makes the system locale Polish for the program (dates, numbers, month names in Qt's own
/// windows such as the file dialogs), whatever the computer is set to; the character set stays
/// as it is. Call before the application object is made.
void usePolishSystemLocale();

/// The folder file dialogs open in: the user's documents folder, else the home folder.
QString documentsFolder();

} // namespace pellar
