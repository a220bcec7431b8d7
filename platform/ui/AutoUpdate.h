// The update-check library: downloads the product information file over HTTP(S) with a hard timeout, tells whether
// it offers a newer version, and hands out its download link.
#pragma once

#include <cstddef>
#include <string>

namespace velta::ui {

// The product information file: "Version=<number>" and "Link=<address>" lines; sections, comments and other keys
// are passed over. A version that is not a plain positive number reads as 0.
struct UpdateInfo {
    int version = 0;
    std::string link;
};
UpdateInfo ParseUpdateInfo(const std::string& text);

class CAutoUpdate {
public:
    static constexpr int kDefaultTimeoutMs = 5000;
    static constexpr size_t kMaxInfoBytes = 64 * 1024;
    static constexpr size_t kLinkBufferSize = 260;

    // Operation 0: fetches the address (http or https only) into destination, created without following a link.
    // 0 on success. Waits at most the timeout in a local event loop that leaves out user input, so no second
    // command and no close can arrive meanwhile. An empty destination keeps what was fetched in memory only.
    int DownloadInfoFile(const std::string& address, const std::string& destination);
    // Operation 1: 0 when the last download succeeded and offers a version above the one given; never an answer
    // from an earlier download.
    int CompareVersion(int version) const;
    // Operation 3: the download link, NUL-terminated, into a buffer of size bytes; empty when there is none or it
    // does not fit (a cut address would be another address).
    void GetDownloadLink(char* buffer, size_t size) const;

    void SetTimeoutMs(int ms) { m_timeoutMs = ms; }
    int TimeoutMs() const { return m_timeoutMs; }

private:
    int m_timeoutMs = kDefaultTimeoutMs;
    bool m_lastDownloadOk = false;
    UpdateInfo m_info;
};

// The process-wide instance.
CAutoUpdate& GetAutoUpdateInstance();

}  // namespace velta::ui
