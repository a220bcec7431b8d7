// ZIP entries written with data descriptors, from zip to a pipe and Python's zipfile on a stream: the end of each
// entry is found by its descriptor, also past what inflating may cost, and by inflating where the descriptors carry
// no signature.
#include <gtest/gtest.h>

#include <string>

#include "CarvingFixtures.h"
#include "engine/model/RawFileType.h"
#include "support/TestSupport.h"

namespace {

const velta::test::SampleFamily kArchiveMembers{"make-archive-members-samples.sh", "archive-members",
                                                {"zip", "tar", "convert", "ps2pdf", "python3"}};

// Bytes that follow a file on a disk: no signature, not zero.
std::string After(size_t n) {
    std::string s(n, '\0');
    uint32_t x = 4949;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>((x >> 16) | 1);
    }
    return s;
}

// The archive without the signature of any of its data descriptors (the format lets a writer leave it out): the
// fields stay, so only inflating finds where each entry's data end.
std::string WithoutDescriptorSignatures(std::string zip) {
    for (size_t at = zip.find("PK\x07\x08"); at != std::string::npos; at = zip.find("PK\x07\x08", at)) zip.erase(at, 4);
    return zip;
}

struct DescribedCase {
    const char* name;
    const char* sample;  // in the fixture's folder
    bool dropSignatures;
    uint32_t type;
};

class ZipDescribedEntries : public ::testing::TestWithParam<DescribedCase> {};

}  // namespace

TEST_P(ZipDescribedEntries, MeasuredToTheEndRecord) {
    const DescribedCase& c = GetParam();
    const std::string dir = velta::test::FamilySamplesDir(kArchiveMembers);
    ASSERT_FALSE(dir.empty());
    std::string zip = velta::test::ReadFileBytes(dir + "/" + c.sample);
    ASSERT_FALSE(zip.empty());
    if (c.dropSignatures) {
        const size_t before = zip.size();
        zip = WithoutDescriptorSignatures(zip);
        ASSERT_LT(zip.size(), before);
    }
    auto analyser = velta::test::OnlyAnalyserForType(kRawTypeZip);
    ASSERT_NE(analyser, nullptr);
    const velta::test::Measured m = velta::test::MeasureFirstHit(*analyser, zip + After(6000));
    EXPECT_TRUE(m.identified);
    EXPECT_EQ(m.size, zip.size());
    EXPECT_EQ(m.typeCode, c.type);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, ZipDescribedEntries,
    ::testing::Values(
        // One entry that inflates to more than any one hit may inflate: only its descriptor tells where it ends.
        DescribedCase{"ZerosPastTheInflateBudget", "zeros-1100m.zip", false, kRawTypeZip},
        DescribedCase{"PipedByDescriptors", "samples/piped.zip", false, kRawTypeZip},
        DescribedCase{"StreamedPackageByDescriptors", "samples/streamed.docx", false, kRawTypeDocx},
        DescribedCase{"PipedWithoutSignaturesByInflating", "samples/piped.zip", true, kRawTypeZip}),
    [](const ::testing::TestParamInfo<DescribedCase>& info) { return std::string(info.param.name); });
