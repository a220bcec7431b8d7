// The environment report written to the log at start-up.
#pragma once

#include <string>

#include "platform/SystemInfo.h"

void LogDateGenerated();
void LogMemoryStatus(velta::ISystemInfo& system);
void LogOsVersion(velta::ISystemInfo& system);
void LogSystemDirectory(velta::ISystemInfo& system);
void LogModuleDirectory();
// The five in their order.
void LogEnvironmentReport(velta::ISystemInfo& system);
