// The character set read from the locale's name, for a root without locale
// files.
#include "platform/terminal/locale_name.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tome::platform {
namespace {

// A name counts as UTF-8 only when the part after its dot is UTF-8 in any letter case, with or
// without the hyphen, any @modifier after it ignored; UTF-8 without a dot, or only after the @,
// does not count.
TEST(LocaleName, Utf8IsToldByTheCharacterSetAlone) {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_GB.UTF-8", "de_DE.utf-8@euro", "x.Utf8"})
        EXPECT_TRUE(NamesUtf8(name)) << name;
    for (const char* name :
         {"C", "POSIX", "", "en_GB", "en_GB.ISO-8859-1", "UTF-8", "ja.UTF-16", "sr_RS@utf8"})
        EXPECT_FALSE(NamesUtf8(name)) << name;
}

// The first non-empty value of LC_ALL, LC_CTYPE and LANG wins; an empty one is passed over like an
// unset one, and with none "C" comes back. The last row leaves all three unset.
TEST(LocaleName, LcAllThenLcCtypeThenLang) {
    struct Case {
        const char *lc_all, *lc_ctype, *lang, *name;
    };
    const Case cases[] = {
        {"a.UTF-8", "b", "c", "a.UTF-8"}, {"", "b.UTF-8", "c", "b.UTF-8"},
        {nullptr, nullptr, "c", "c"},     {"", "", "", "C"},
        {nullptr, nullptr, nullptr, "C"},
    };
    const char* const variables[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (const Case& c : cases) {
        const char* const values[] = {c.lc_all, c.lc_ctype, c.lang};
        for (int i = 0; i < 3; ++i) {
            if (values[i] != nullptr)
                setenv(variables[i], values[i], 1);
            else
                unsetenv(variables[i]);
        }
        EXPECT_STREQ(CtypeLocaleName(), c.name);
    }
}

}  // namespace
}  // namespace tome::platform
