#pragma once
// The toolkit's own texts (standard buttons, file dialogs) in the program's language.

class QString;

/// The language code of the language menu's entry `language` (0 = German … 9 = Czech);
/// "de" for an index outside the menu.
QString QtLanguageCode(int language);

/// Installs the toolkit's translations for `language` in the running application, in place
/// of those installed before. False when none are found (the toolkit then speaks English).
bool InstallQtTranslations(int language);
