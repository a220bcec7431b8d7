// The reference $AttrDef and $UpCase sectors: each matches only itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "engine/ntfs/NtfsReferenceTables.h"

TEST(NtfsReferenceTables, SectorsMatchOnlyThemselves) {
    for (size_t s = 0; s < kAttrDefReferenceSectors; ++s) {
        EXPECT_EQ(MatchAttrDefSector(AttrDefReference() + s * 512), static_cast<int>(s));
    }
    for (size_t s = 0; s < kUpCaseReferenceSectors; ++s) {
        ASSERT_EQ(MatchUpCaseSector(UpCaseReference() + s * 512), static_cast<int>(s));
    }
    uint8_t changed[512];
    std::memcpy(changed, UpCaseReference() + 512, 512);
    changed[300] ^= 1;
    EXPECT_EQ(MatchUpCaseSector(changed), -1);
    std::memcpy(changed, AttrDefReference(), 512);
    changed[511] ^= 1;
    EXPECT_EQ(MatchAttrDefSector(changed), -1);
    // Entry 0 names $STANDARD_INFORMATION, type 0x10; 'a' maps to 'A'.
    EXPECT_EQ(AttrDefReference()[0], '$');
    EXPECT_EQ(AttrDefReference()[128], 0x10);
    EXPECT_EQ(UpCaseReference()[2 * 'a'], 'A');
}
