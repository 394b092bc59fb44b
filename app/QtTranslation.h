#pragma once
// Qt's own texts (the folder browser, the buttons of the message boxes) in Chinese, the
// product's language, whatever the desktop's locale.

#include <QString>

// Installs Qt's Chinese translation from the folder; false, with Qt left in English, when
// it is missing or unreadable.
bool LoadQtTranslation(const QString& folder);

// From Qt's translations folder, which a qt.conf beside the program can name.
bool LoadQtTranslation();
