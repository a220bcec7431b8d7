// The outside viewer of documents: one argument whatever the name, never through a shell, and an end for a
// viewer that never shows its window.
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/ui/ExternalViewer.h"
#include "support/TestSupport.h"
#include "views/preview/OfficeViewer.h"

using namespace velta::test;
using namespace velta::views;

namespace {

// A viewer that never shows a window.
class NeverShown : public velta::ui::IViewerWindowFinder {
public:
    bool IsShown(const QProcess&, const std::string&) override { return false; }
};

TEST(ExternalViewer, OneArgumentWhateverTheNameAndAnEndForAViewerThatNeverShows) {
    const std::string dir = ScratchDir("outside-viewer");
    const std::string record = dir + "/args";
    // The script writes the number of its arguments, then the first one. A name split at a space
    // or quote would give a count other than 1. The record's path travels in the environment so
    // that it adds no argument.
    WriteFileBytes(dir + "/Plenvix", "#!/bin/sh\nprintf '%s\\n' \"$#\" > \"$VELTA_VIEWER_RECORD\"\nprintf '%s' \"$1\" >> \"$VELTA_VIEWER_RECORD\"\n");
    ASSERT_EQ(::chmod((dir + "/Plenvix").c_str(), 0755), 0);
    setenv("VELTA_VIEWER_RECORD", record.c_str(), 1);
    const std::string temp = dir + "/~@!temp.doc";
    WriteFileBytes(temp, "not a compound document");
    const char* names[] = {"plain.docx", "with space.docx", "quote\"'.docx", "semi;colon.docx", "$(touch pwned).docx",
                           "-leading.docx", "`id`|more.docx"};
    for (const char* name : names) {
        // Clears the last round's record, so a viewer that did not write one cannot pass on old
        // contents.
        std::remove(record.c_str());
        const velta::ui::ViewerRun run = OpenInExternalViewer(temp, name, true, nullptr, dir);
        ASSERT_TRUE(run.started) << name;
        EXPECT_FALSE(run.ended);
        EXPECT_EQ(ReadFileBytes(record), "1\n" + temp + "|" + name) << name;
    }
    EXPECT_NE(::access((dir + "/pwned").c_str(), F_OK), 0) << "no shell ran the name";
    // A relative touch would create the file in the working directory of the shell, which may be
    // the test's own, so both places are checked.
    EXPECT_NE(::access("pwned", F_OK), 0);
    // Without the skip the viewer only starts for a compound document.
    std::remove(record.c_str());
    // temp holds plain text, so with the skip off the content check refuses it; the loop above had
    // to pass true.
    EXPECT_FALSE(OpenInExternalViewer(temp, "x.doc", false, nullptr, dir).started);
    EXPECT_NE(::access(record.c_str(), F_OK), 0);
    unsetenv("VELTA_VIEWER_RECORD");

    // exec puts sleep in the place of the shell, so ending the process ends the sleep and leaves
    // no child behind. Its 30 seconds outlast the wait, so the viewer does not finish by itself.
    WriteFileBytes(dir + "/sleeper", "#!/bin/sh\nexec sleep 30\n");
    ASSERT_EQ(::chmod((dir + "/sleeper").c_str(), 0755), 0);
    NeverShown never;
    const velta::ui::ViewerRun run = velta::ui::RunExternalViewer(dir + "/sleeper", "a|b", "b", never, {1, 20, 10});
    EXPECT_TRUE(run.started);
    EXPECT_TRUE(run.ended) << "killed after the misses and the grace time";
}

}  // namespace
