// A web server on 127.0.0.1 for the update-check tests: python3's http.server over a folder, started and stopped by
// the test, bounded in time, its request log kept in the folder beside the served one.
#pragma once

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <fstream>
#include <sstream>
#include <string>

namespace velta::test {

class LocalHttpServer {
public:
    // A port nothing listens on (it was free a moment ago).
    static int FreePort() {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
        return probe.serverPort();
    }

    // Serves folder/"www" on a free port; true once it accepts connections.
    bool Start(const std::string& folder) {
        m_log = folder + "/server.log";
        m_port = FreePort();
        m_process.setStandardErrorFile(QString::fromStdString(m_log));
        m_process.setStandardOutputFile(QProcess::nullDevice());
        // timeout ends the server even if the test dies before it stops it.
        m_process.start(QStringLiteral("timeout"), {QStringLiteral("120"), QStringLiteral("python3"), QStringLiteral("-u"),
                                                    QStringLiteral("-m"), QStringLiteral("http.server"), QString::number(m_port),
                                                    QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"),
                                                    QString::fromStdString(folder + "/www")});
        if (!m_process.waitForStarted(5000)) return false;
        return QTest::qWaitFor(
            [this] {
                QTcpSocket socket;
                socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(m_port));
                return socket.waitForConnected(200);
            },
            10000);
    }
    ~LocalHttpServer() { Stop(); }
    void Stop() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    int Port() const { return m_port; }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }
    // GET requests in the server's log so far.
    int Requests() const {
        std::ifstream in(m_log);
        std::string line;
        int n = 0;
        while (std::getline(in, line)) {
            if (line.find("\"GET ") != std::string::npos) ++n;
        }
        return n;
    }

private:
    QProcess m_process;
    std::string m_log;
    int m_port = 0;
};

}  // namespace velta::test
