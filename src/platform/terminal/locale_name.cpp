/*
 * Picks the locale variable that decides the character type and tells whether a locale name's
 * character set is UTF-8, ignoring case, hyphens and any '@' modifier.
 */
#include "platform/terminal/locale_name.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace tome::platform {

const char* CtypeLocaleName() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return value;
    }
    return "C";
}

bool NamesUtf8(const char* locale) {
    std::string name(locale);
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos) return false;
    std::string charset;
    // The charset runs from after the dot up to any '@', lowercased without hyphens:
    // "de_DE.UTF-8@euro" gives "utf8".
    for (std::size_t i = dot + 1; i < name.size() && name[i] != '@'; ++i) {
        if (name[i] != '-')
            charset += static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    }
    return charset == "utf8";
}

}  // namespace tome::platform
