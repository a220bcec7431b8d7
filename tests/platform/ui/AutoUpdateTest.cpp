// The update transport against a local web server: the file stored whole, versions compared, a failed download
// never answered from an earlier one, the timeout on a server that does not answer, the link buffer.
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <filesystem>

#include "platform/ui/AutoUpdate.h"
#include "tests/platform/ui/LocalHttpServer.h"
#include "tests/support/TestSupport.h"

using namespace velta::ui;
using namespace velta::test;

namespace {

// Serves a version file from a scratch folder and drives the whole path a check takes: download to
// a destination, compare the version, hand out the link. CompareVersion and GetDownloadLink answer
// from the last DownloadInfoFile on the same object, so each test downloads first, and those that
// fail also check that no newer version is reported. In both calls that return a number, 0 is the
// good answer.
class AutoUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        dir = ScratchDir("update");
        std::filesystem::create_directories(dir + "/www");
        Serve("Version=3200\nLink=https://www.velta-recovery.example/download\n");
        destination = dir + "/wwwupdate.ini";
    }
    void Serve(const std::string& text) { WriteFileBytes(dir + "/www/version.ini", text); }
    std::string dir;
    std::string destination;
};

TEST_F(AutoUpdate, DownloadsCompareAndTheLink) {
    LocalHttpServer server;
    ASSERT_TRUE(server.Start(dir));
    CAutoUpdate update;
    ASSERT_EQ(update.DownloadInfoFile(server.Base() + "version.ini", destination), 0);
    EXPECT_EQ(ReadFileBytes(destination), "Version=3200\nLink=https://www.velta-recovery.example/download\n");
    // The argument is the running version, and 0 means the file's is higher; an equal one does not
    // count as newer.
    EXPECT_EQ(update.CompareVersion(3100), 0) << "3200 is newer";
    EXPECT_NE(update.CompareVersion(3200), 0);
    EXPECT_NE(update.CompareVersion(3300), 0);
    char link[CAutoUpdate::kLinkBufferSize];
    update.GetDownloadLink(link, sizeof link);
    EXPECT_STREQ(link, "https://www.velta-recovery.example/download");
    // Ten bytes cannot hold the address, so the buffer gets an empty string instead of its
    // beginning.
    char small[10];
    update.GetDownloadLink(small, sizeof small);
    EXPECT_STREQ(small, "") << "a cut address is another address";

    // A later failure answers "not newer" and no link, though the earlier file is still on disk.
    EXPECT_NE(update.DownloadInfoFile(server.Base() + "missing.ini", destination), 0);
    EXPECT_NE(update.CompareVersion(3100), 0);
    update.GetDownloadLink(link, sizeof link);
    EXPECT_STREQ(link, "");
    EXPECT_EQ(ReadFileBytes(destination).substr(0, 12), "Version=3200");
    // One request for each download, so the failed one was not tried again.
    EXPECT_EQ(server.Requests(), 2);
}

TEST_F(AutoUpdate, RefusedAddressesAndDownServers) {
    CAutoUpdate update;
    // Only the scheme is wrong here: the file exists on an ordinary system and must still not be
    // read.
    EXPECT_NE(update.DownloadInfoFile("file:///etc/passwd", destination), 0);
    EXPECT_NE(update.DownloadInfoFile("ftp://127.0.0.1/x", destination), 0);
    // Nothing listens on this port, so the connection itself fails.
    EXPECT_NE(update.DownloadInfoFile("http://127.0.0.1:" + std::to_string(LocalHttpServer::FreePort()) + "/version.ini", destination), 0);
    EXPECT_FALSE(std::filesystem::exists(destination));
    // Even 0, the lowest version, gets no "newer" when nothing was downloaded.
    EXPECT_NE(update.CompareVersion(0), 0);
}

TEST_F(AutoUpdate, TheDestinationIsNeverWrittenThroughALink) {
    LocalHttpServer server;
    ASSERT_TRUE(server.Start(dir));
    WriteFileBytes(dir + "/victim", "keep");
    // The destination is now a link to another file. Writing through it would replace that file's
    // content, so the download has to fail.
    std::filesystem::create_symlink(dir + "/victim", destination);
    CAutoUpdate update;
    EXPECT_NE(update.DownloadInfoFile(server.Base() + "version.ini", destination), 0);
    EXPECT_EQ(ReadFileBytes(dir + "/victim"), "keep");
    EXPECT_NE(update.CompareVersion(3100), 0);
}

TEST_F(AutoUpdate, AServerThatNeverAnswersEndsAtTheTimeout) {
    // The system completes the connection for a listening socket, so the client connects and then
    // waits for a reply that does not come.
    QTcpServer silent;  // accepts and says nothing
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    CAutoUpdate update;
    update.SetTimeoutMs(400);
    QElapsedTimer clock;
    clock.start();
    EXPECT_NE(update.DownloadInfoFile("http://127.0.0.1:" + std::to_string(silent.serverPort()) + "/version.ini", destination), 0);
    // Far above the 400 ms set, to leave room for a slow machine, but low enough to show that the
    // setting was used.
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_NE(update.CompareVersion(3100), 0);
}

TEST_F(AutoUpdate, AnOversizedFileIsRefused) {
    LocalHttpServer server;
    // The filler alone is as long as the limit, so the version line in front takes the file 13
    // bytes over it.
    Serve("Version=3200\n" + std::string(CAutoUpdate::kMaxInfoBytes, '#'));
    ASSERT_TRUE(server.Start(dir));
    CAutoUpdate update;
    EXPECT_NE(update.DownloadInfoFile(server.Base() + "version.ini", destination), 0);
    EXPECT_NE(update.CompareVersion(3100), 0);
    // No partial file may stay behind either.
    EXPECT_FALSE(std::filesystem::exists(destination));
}

}  // namespace
