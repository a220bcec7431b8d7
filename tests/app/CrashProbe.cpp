// crash-probe: installs the program's crash handling, then faults or runs out of memory as its argument says.
#include <QApplication>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "app/CrashExceptionFilter.h"
#include "engine/model/CScanSettings.h"
#include "platform/CrashHook.h"
#include "platform/CrashReport.h"
#include "platform/Log.h"
#include "platform/ProgramFolder.h"

namespace {

// Not a null pointer, so the undefined-behaviour checks let the fault happen.
void Fault() {
    volatile int* p = reinterpret_cast<volatile int*>(uintptr_t{16});
    *p = 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    InstallCrashExceptionFilter();
    InitLog((velta::ProgramFolder() + "/ZarnLog.log").c_str(), 2, 0);
    if (mode == "fault") {
        std::thread worker(Fault);
        worker.join();
        return 0;
    }
    if (mode == "twice") {
        velta::SetCrashContinueForTests(true);
        std::raise(SIGSEGV);
        std::raise(SIGSEGV);
        return 0;
    }
    if (mode == "oom-raw-on" || mode == "oom-raw-off") {
        QApplication app(argc, argv);
        GetScanSettings()->recoverRaw = mode == "oom-raw-on" ? 1 : 0;
        std::thread worker;
        QTimer::singleShot(0, &app, [&worker] {
            worker = std::thread([] { velta::RaiseProcessException(velta::kOutOfMemoryException); });
        });
        app.exec();
        worker.join();
        return 0;
    }
    std::fprintf(stderr, "usage: crash-probe fault|twice|oom-raw-on|oom-raw-off\n");
    return 2;
}
