// The process's crash handling: reports of fatal signals, and the message and end of an allocation failure.
#pragma once

#include <string>

inline constexpr const char* kCrashEventName = "Zarn_Crash_{FC1A0E29-3523-4152-B110-3340363E5DB7}";
inline constexpr const char* kMemoryCrashEventName = "Zarn_Memory_Crash_{c3d61a40-a3e6-402b-b373-fd90d30893c8}";
// How the process ends after an allocation failure: a failure, never a success.
inline constexpr int kOutOfMemoryExitCode = 1;

// Installs the fatal-signal reports (dumps in the program folder) and the allocation-failure hook.
void InstallCrashExceptionFilter();
// Which message and event name an allocation failure uses, by the option to recover RAW files: 401 with the
// memory-crash event when it is on, 402 with the plain one otherwise.
int OutOfMemoryMessageId(bool recoverRaw);
const char* OutOfMemoryEventName(bool recoverRaw);
