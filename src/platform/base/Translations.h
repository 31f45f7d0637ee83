#pragma once

class QCoreApplication;

namespace pellar {

/// Installs Qt's own Polish translation (qtbase_pl), so standard buttons and dialogs read
/// "Tak", "Nie", "Anuluj". Returns false when the translation is not installed; the program
/// then goes on with Qt's English texts.
bool installQtTranslation(QCoreApplication &app);

} // namespace pellar
