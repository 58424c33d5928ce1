#pragma once
// Qt's own texts (the buttons of standard dialogs, the file dialog's
// labels, "All Files (*)") in Japanese, as the rest of the program speaks:
// Qt's translations of Debian's qt6-translations-l10n.
namespace platform {

// Installs Qt's Japanese translations into the running application; false
// when they are not installed on this machine (Qt's English stays then).
bool installQtTranslations();

}  // namespace platform
