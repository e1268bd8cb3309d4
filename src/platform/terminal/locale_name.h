// What the environment says about the character set, for when the C library
// cannot load the locale it names (a root without locale files).
#pragma once

namespace tome::platform {

// The locale that decides the character type: LC_ALL, else LC_CTYPE, else
// LANG, the first that is set and not empty; "C" when none is.
const char* CtypeLocaleName();

// True for a locale name whose character set is UTF-8 ("C.UTF-8",
// "en_GB.utf8", "de_DE.UTF-8@euro").
bool NamesUtf8(const char* locale);

}  // namespace tome::platform
