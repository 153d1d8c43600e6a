// The user's language identifier from the POSIX locale.
#include <gtest/gtest.h>

#include <map>

#include "platform/System.h"

namespace isdnta {
namespace {

// An identifier holds the language in its low ten bits and the regional variant above them: es_MX
// is 2 << 10 | 0x0A = 0x080A. The codeset and the @modifier don't change the result, and C, POSIX
// and an unknown language all give 0x0409.
TEST(Locale, MapsToWindowsIdentifiers) {
    const std::pair<const char*, std::uint16_t> cases[] = {
        {"es_ES.UTF-8", 0x040A}, {"es_MX", 0x080A},        {"es_AR.UTF-8", 0x2C0A},
        {"es", 0x040A},          {"nb_NO.UTF-8", 0x0414},  {"nn_NO", 0x0814},
        {"no_NO", 0x0414},       {"nl_NL.UTF-8", 0x0413},  {"nl_BE@euro", 0x0813},
        {"zh_TW.UTF-8", 0x0404}, {"zh_CN.GB2312", 0x0804}, {"zh_HK", 0x0C04},
        {"zh_SG", 0x1004},       {"zh_MO", 0x1404},        {"de_DE.UTF-8", 0x0407},
        {"fr_FR", 0x040C},       {"en_US.UTF-8", 0x0409},  {"C", 0x0409},
        {"POSIX", 0x0409},       {"C.UTF-8", 0x0409},      {"xx_YY", 0x0409}};
    for (const auto& [locale, id] : cases)
        EXPECT_EQ(langIdFromLocale(locale), id) << locale;
}

TEST(Locale, LcAllThenLcMessagesThenLang) {
    auto with = [](std::map<std::string, std::string> env) {
        // An unset variable gives nullopt while one set to "" gives an empty string, so the cases
        // below can tell the two apart.
        return PosixSystem([env](const char* n) -> std::optional<std::string> {
                   auto it = env.find(n);
                   if (it == env.end())
                       return std::nullopt;
                   return it->second;
               })
            .userDefaultLangID();
    };
    EXPECT_EQ(with({{"LC_ALL", "nl_NL"}, {"LC_MESSAGES", "nb_NO"}, {"LANG", "es_ES"}}), 0x0413);
    // An empty LC_ALL counts as unset, so LC_MESSAGES decides, still ahead of LANG.
    EXPECT_EQ(with({{"LC_ALL", ""}, {"LC_MESSAGES", "nb_NO"}, {"LANG", "es_ES"}}), 0x0414);
    EXPECT_EQ(with({{"LANG", "zh_TW.UTF-8"}}), 0x0404);
    EXPECT_EQ(with({}), 0x0409);
}

}  // namespace
}  // namespace isdnta
