// Shared pieces of the progress-dialog tests: a clock the test moves, a message-box hook that records and
// answers, and a shell that records what it was asked to show.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/ui/Seams.h"
#include "platform/ui/WinTypes.h"

namespace velta::test {

// The tick every dialog reads while a FakeClock lives.
class FakeClock {
public:
    FakeClock() {
        Now().store(1000);
        velta::SetTickSource([] { return Now().load(); });
    }
    ~FakeClock() { velta::SetTickSource(nullptr); }
    void Advance(uint32_t ms) { Now().fetch_add(ms); }
    void Set(uint32_t ms) { Now().store(ms); }
    static std::atomic<uint32_t>& Now() {
        static std::atomic<uint32_t> now{0};
        return now;
    }
};

// Answers every message box with `answer` and keeps what was asked.
class ScriptedBoxes {
public:
    explicit ScriptedBoxes(int answer = velta::ui::IDCANCEL) : m_answer(std::make_shared<std::atomic<int>>(answer)) {
        auto asked = m_asked;
        auto reply = m_answer;
        velta::ui::SetMessageBoxHook([asked, reply](const velta::ui::MessageBoxRequest& r) {
            asked->push_back(r);
            return reply->load();
        });
    }
    ~ScriptedBoxes() { velta::ui::SetMessageBoxHook({}); }
    void Answer(int answer) { m_answer->store(answer); }
    const std::vector<velta::ui::MessageBoxRequest>& Asked() const { return *m_asked; }

private:
    std::shared_ptr<std::vector<velta::ui::MessageBoxRequest>> m_asked = std::make_shared<std::vector<velta::ui::MessageBoxRequest>>();
    std::shared_ptr<std::atomic<int>> m_answer;
};

class RecordingShell : public velta::ui::IShell {
public:
    bool OpenUrl(const std::string& url) override {
        urls.push_back(url);
        return openSucceeds;
    }
    bool ShowItemsInFolder(const std::vector<std::string>& files) override {
        shown.push_back(files);
        return true;
    }
    int ShowHelpTopic(int) override { return 0; }
    bool openSucceeds = true;
    std::vector<std::string> urls;
    std::vector<std::vector<std::string>> shown;
};

// Installs a RecordingShell for the scope.
class ShellScope {
public:
    ShellScope() : shell(std::make_shared<RecordingShell>()) { velta::ui::SetShell(shell); }
    ~ShellScope() { velta::ui::SetShell(nullptr); }
    std::shared_ptr<RecordingShell> shell;
};

}  // namespace velta::test
