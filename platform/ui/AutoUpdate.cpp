// The update transport over Qt Network: one GET with a transfer timeout and a size cap, stored in full or not at all.
#include "AutoUpdate.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <cstring>

#include "platform/FileOutput.h"
#include "platform/Log.h"
#include "platform/ui/Seams.h"
#include "platform/ui/Text.h"

namespace velta::ui {
namespace {

// Fetches a small text file synchronously by running a local event loop around one QNetworkReply,
// then checks it, stores it if a destination is given and parses it into m_info. DownloadInfoFile
// has to succeed before CompareVersion and GetDownloadLink have anything to offer: both look at
// m_lastDownloadOk, which is set as the very last step. GetAutoUpdateInstance creates the shared
// object on its first call.
constexpr int kMaxRedirects = 3;

}  // namespace

int CAutoUpdate::DownloadInfoFile(const std::string& address, const std::string& destination) {
    // Cleared before the first check, so a refused address or a failed transfer cannot leave the
    // previous answer in place.
    m_lastDownloadOk = false;
    m_info = UpdateInfo{};
    if (!IsWebAddress(address) || QCoreApplication::instance() == nullptr) return -1;

    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(Qs(address)));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setTransferTimeout(m_timeoutMs);
    QNetworkReply* reply = manager.get(request);
    QByteArray body;
    bool tooBig = false;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        body += reply->readAll();
        // The cap is tested as data arrives, so an oversized answer is cut off early; abort() also
        // finishes the reply, which ends the loop.
        if (static_cast<size_t>(body.size()) > kMaxInfoBytes) {
            tooBig = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The transfer timeout covers a stalled transfer; this one covers everything, name lookup included.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    deadline.start(m_timeoutMs);
    // A reply that is already finished has emitted its signal, and the loop would miss the quit.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    deadline.stop();
    body += reply->readAll();
    const bool ok = reply->error() == QNetworkReply::NoError && !tooBig &&
                    reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200 &&
                    static_cast<size_t>(body.size()) <= kMaxInfoBytes;
    if (!ok) LogInfo("Update check: download failed (%s)", Utf8(reply->errorString()).c_str());
    delete reply;
    if (!ok) return -1;

    OutputFile file;
    if (!destination.empty() &&
        (CreateAlwaysFile(destination, file) != velta::kWinErrorSuccess || !file.Write(body.constData(), static_cast<size_t>(body.size())) ||
         !file.Close())) {
        LogInfo("Update check: cannot store the product information file");
        return -1;
    }
    m_info = ParseUpdateInfo(body.toStdString());
    m_lastDownloadOk = true;
    return 0;
}

int CAutoUpdate::CompareVersion(int version) const {
    if (!m_lastDownloadOk) return 1;
    // With version 120 downloaded, a caller passing 119 gets 0, while 120 or 121 gets 1.
    return m_info.version > version ? 0 : 1;
}

void CAutoUpdate::GetDownloadLink(char* buffer, size_t size) const {
    if (buffer == nullptr || size == 0) return;
    buffer[0] = '\0';
    // The NUL needs a byte too: a link of 259 characters fits into 260 bytes, one of 260 does not.
    if (!m_lastDownloadOk || m_info.link.size() >= size) return;
    std::memcpy(buffer, m_info.link.c_str(), m_info.link.size() + 1);
}

CAutoUpdate& GetAutoUpdateInstance() {
    static CAutoUpdate instance;
    return instance;
}

}  // namespace velta::ui
