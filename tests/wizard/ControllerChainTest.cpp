// The controller chain with mock controllers: Home resets every controller back to the head, Back re-activates the
// predecessor with its results, and the forwarded questions find their owner (or the defaults) on any chain.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "wizard/CFileSelectController.h"
#include "wizard/CWizardPageControllerBase.h"

namespace {

// The mocks write each activation and reset with their name into this one log, and the tests
// compare it to see which way a call went through the chain. The fixture links files back to
// partitions, device and mode, gives the last three pages some results and empties the log. Going
// home or back moves along those links, and so do questions that a controller cannot answer
// itself.
std::vector<std::string> g_calls;

class MockController : public CWizardPageControllerBase<IWizardPageController> {
public:
    MockController(std::string name, int mode, bool head = false) : m_name(std::move(name)), m_mode(mode), m_head(head) {}
    void Activate() override { g_calls.push_back("activate " + m_name); }
    void GoHome() override {
        // The head is where the walk home ends: it shows its page and keeps its state, while the
        // others reset themselves and pass the call on.
        if (m_head) Activate();
        else ResetThenHome();
    }
    void GoBack() override {
        // The head has nothing before it, so Back does nothing there.
        if (!m_head) ResetThenBack();
    }
    void GoNext() override {}
    void Reset() override {
        g_calls.push_back("reset " + m_name);
        results.clear();
    }
    // kModeNone means that this controller has no answer of its own and the predecessor is asked;
    // a null device object works the same way below.
    int GetRecoveryMode() override { return m_mode != kModeNone ? m_mode : ForwardRecoveryMode(); }
    SelectedDevice GetSelectedDevice() override { return device.object != nullptr ? device : ForwardSelectedDevice(); }

    std::vector<int> results;
    SelectedDevice device;

private:
    std::string m_name;
    int m_mode;
    bool m_head;
};

struct Chain : ::testing::Test {
    Chain() {
        device.SetPrevious(&mode);
        partitions.SetPrevious(&device);
        files.SetPrevious(&partitions);
        device.results = {1, 2};
        partitions.results = {3};
        files.results = {4};
        // The log is global and still holds the calls of the test before.
        g_calls.clear();
    }
    MockController mode{"mode", kModeNone, true};
    MockController device{"device", kModeComplete};
    MockController partitions{"partitions", kModeNone};
    MockController files{"files", kModeNone};
};

TEST_F(Chain, HomeResetsEachControllerInOrderThenShowsTheModePage) {
    files.GoHome();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"reset files", "reset partitions", "reset device", "activate mode"}));
    EXPECT_TRUE(device.results.empty());
}

TEST_F(Chain, BackReactivatesThePredecessorWithItsResultsKept) {
    files.GoBack();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"reset files", "activate partitions"}));
    EXPECT_EQ(partitions.results, std::vector<int>{3});
    EXPECT_TRUE(files.results.empty());
    EXPECT_EQ(files.GetPrevious(), &partitions) << "Reset keeps the predecessor";
}

TEST_F(Chain, QuestionsWalkBackToTheirOwner) {
    int entry = 0;
    device.device = {kSelectedDeviceItem, &entry};
    EXPECT_EQ(files.GetRecoveryMode(), kModeComplete);
    EXPECT_EQ(files.GetSelectedDevice().object, &entry);
    EXPECT_EQ(files.GetSelectedDevice().kind, kSelectedDeviceItem);
    // Questions go backwards only: the head does not see the device chosen on a later page.
    EXPECT_EQ(mode.GetSelectedDevice().object, nullptr);
}

TEST_F(Chain, AChainThatLoopsAnswersTheDefaultsInsteadOfRecursingForever) {
    // The new link also cuts off the device controller, so its kModeComplete can no longer be
    // reached and the default is the right answer.
    partitions.SetPrevious(&files);  // files -> partitions -> files -> ...
    EXPECT_EQ(files.GetRecoveryMode(), kModeNone);
    EXPECT_EQ(files.GetSelectedDevice().object, nullptr);
    EXPECT_EQ(files.GetSelectedDevice().kind, kSelectedDisk);
}

TEST(FileController, WithoutAPredecessorTheModeIsNone) {
    CFileSelectController* files = CFileSelectController::GetInstance();
    // The controller is one instance for the whole process, so its predecessor is put back at the
    // end. The checks between are EXPECTs, which let that line run even if one fails.
    IWizardPageController* saved = files->GetPrevious();
    files->SetPrevious(nullptr);
    EXPECT_EQ(files->GetRecoveryMode(), kModeNone);
    EXPECT_EQ(files->GetSelectedDevice().object, nullptr);
    EXPECT_EQ(files->GetControllerType(), kControllerFileSelect);
    files->SetPrevious(saved);
}

}  // namespace
