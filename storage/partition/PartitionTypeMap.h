// The file-system type an MBR partition-type byte announces.
#pragma once

#include <cstdint>

#include "engine/model/FileSystemType.h"

FileSystemType FsTypeFromPartitionType(uint8_t partitionType);
