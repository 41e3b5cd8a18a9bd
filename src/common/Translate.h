#pragma once
// The seam through which every text the program shows passes on its way to the screen.
// Until the translation database is installed, texts come back as they are (German).

#include <functional>
#include <string>

/// The translation of the German text `s` in the current language; `s` itself when the
/// language is German or the text is unknown.
std::string TranslateText(const std::string& s);

/// Installs the translator (an empty function restores "unchanged").
void SetTranslator(std::function<std::string(const std::string&)> translator);
