// ASCII case folding of names and signature bytes.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/AsciiCase.h"

TEST(AsciiCase, FoldsOnlyAsciiLettersAndStaysInsideTheBytes) {
    EXPECT_TRUE(velta::EqualsIgnoringAsciiCase("Exif", "EXIF"));
    EXPECT_FALSE(velta::EqualsIgnoringAsciiCase("Exif", "Exi"));
    EXPECT_FALSE(velta::EqualsIgnoringAsciiCase("\xe9", "\xc9"));  // Latin-1 letters are not folded
    EXPECT_TRUE(velta::StartsWithIgnoringAsciiCase("$txflog.blf", "$TxfLog"));
    EXPECT_FALSE(velta::StartsWithIgnoringAsciiCase("$Tx", "$TxfLog"));

    const uint8_t bytes[] = {'R', 'I', 'F', 'F', 'a', 'v', 'i', ' '};
    EXPECT_TRUE(velta::BytesMatchIgnoringAsciiCase(bytes, 4, "AVI "));
    EXPECT_FALSE(velta::BytesMatchIgnoringAsciiCase(bytes, 6, "AVI "));   // would read past the end
    EXPECT_FALSE(velta::BytesMatchIgnoringAsciiCase(bytes, 99, "A"));
    EXPECT_TRUE(velta::BytesMatchIgnoringAsciiCase(bytes, 8, ""));
}
