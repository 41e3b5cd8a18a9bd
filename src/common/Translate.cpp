/*
 * Keeps one program-wide translator function: TranslateText passes each text through it, or
 * returns the text unchanged while none is installed.
 */
#include "common/Translate.h"

namespace {
std::function<std::string(const std::string&)>& Translator() {
    static std::function<std::string(const std::string&)> translator;
    return translator;
}
} // namespace

std::string TranslateText(const std::string& s) {
    const auto& t = Translator();
    return t ? t(s) : s;
}

void SetTranslator(std::function<std::string(const std::string&)> translator) {
    Translator() = std::move(translator);
}
