// A web server on 127.0.0.1 for the update-check tests: python3's http.server over a folder, started and stopped by
// the test, bounded in time, its request log kept beside the served folder.
#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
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

    // Serves folder/"www" on a port the server picks itself (so parallel tests never share one) and reports.
    bool Start(const std::string& folder) {
        m_log = folder + "/server.log";
        m_process.setStandardErrorFile(QString::fromStdString(m_log));
        // timeout ends the server even if the test dies before it stops it.
        m_process.start(QStringLiteral("timeout"), {QStringLiteral("120"), QStringLiteral("python3"), QStringLiteral("-u"),
                                                    QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("0"),
                                                    QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"),
                                                    QString::fromStdString(folder + "/www")});
        if (!m_process.waitForStarted(5000)) return false;
        // "Serving HTTP on 127.0.0.1 port 40123 (http://127.0.0.1:40123/) ..."
        const QRegularExpression served(QStringLiteral("port (\\d+)"));
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000 && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(200);
            out += m_process.readAllStandardOutput();
            const QRegularExpressionMatch m = served.match(QString::fromUtf8(out));
            if (m.hasMatch()) {
                m_port = m.captured(1).toInt();
                return m_port > 0;
            }
        }
        return false;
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
