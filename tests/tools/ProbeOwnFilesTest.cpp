// velta-probe over the volume that holds the program folder: its own files go to a folder off that volume and it
// says where, and nothing is made on the volume; with the program folder elsewhere it says nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/MountedExt2Volume.h"
#include "support/TestSupport.h"

using namespace velta::test;
namespace fs = std::filesystem;

namespace {

TEST(ProbeOwnFiles, AProgramFolderOnTheSourceIsLeftAloneAndTheNewPlaceIsTold) {
    const std::string work = ScratchDir("probe-own-files");
    fs::create_directories(work + "/content");
    WriteFileBytes(work + "/content/note.txt", std::string(5000, 'n'));
    MountedExt2Volume volume(work, work + "/content");
    if (!volume.why.empty()) GTEST_SKIP() << volume.why;
    const std::string runtime = work + "/run";
    fs::create_directories(runtime);
    struct Case {
        std::string program;
        std::string told;  // expected on stderr, empty for nothing
    };
    const Case cases[] = {
        {volume.mountPoint + "/velta", "velta-probe: the program folder " + volume.mountPoint +
                                           "/velta lies on the source: its own files go to " + runtime + "/velta-recovery\n"},
        {work + "/program", ""},
    };
    for (const Case& c : cases) {
        std::string out;
        const int rc = RunShell("env VELTA_PROGRAM_FOLDER='" + c.program + "' XDG_RUNTIME_DIR='" + runtime + "' '" +
                                    ProbePath() + "' tree '" + volume.device + "' 2>&1 >/dev/null",
                                &out);
        EXPECT_EQ(rc, 0) << out;
        if (c.told.empty()) EXPECT_EQ(out.find("lies on the source"), std::string::npos) << out;
        else EXPECT_NE(out.find(c.told), std::string::npos) << out;
    }
    EXPECT_FALSE(fs::exists(volume.mountPoint + "/velta")) << "nothing made on the source";
}

TEST(ProbeOwnFiles, ADeepScanStateIsNeverSavedOnWhatTheScanReads) {
    const std::string work = ScratchDir("probe-save-state");
    fs::create_directories(work + "/content");
    WriteFileBytes(work + "/content/note.txt", std::string(5000, 'n'));
    MountedExt2Volume volume(work, work + "/content");
    if (!volume.why.empty()) GTEST_SKIP() << volume.why;
    fs::create_directories(volume.mountPoint + "/out");
    const std::string program = work + "/program";
    // The device itself and the image its loop device reads: either way the mount holds what is read.
    for (const std::string& source : {volume.device, work + "/ext2-volume.img"}) {
        std::string out;
        const int rc = RunShell("env VELTA_PROGRAM_FOLDER='" + program + "' '" + ProbePath() + "' deepscan '" + source +
                                    "' --save '" + volume.mountPoint + "/out/scan.rdf' 2>&1 >/dev/null",
                                &out);
        EXPECT_EQ(rc, 2) << source << ": " << out;
        EXPECT_NE(out.find("CAUTION!"), std::string::npos) << out;
        EXPECT_TRUE(fs::is_empty(volume.mountPoint + "/out")) << "nothing written for " << source;
    }
    std::string out;
    EXPECT_EQ(RunShell("env VELTA_PROGRAM_FOLDER='" + program + "' '" + ProbePath() + "' deepscan '" + volume.device +
                           "' --save '" + work + "/scan.rdf' >/dev/null 2>&1"),
              0);
    EXPECT_GT(fs::file_size(work + "/scan.rdf"), 0u) << "off the source it is saved";
}

}  // namespace
