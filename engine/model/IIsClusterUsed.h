// Which sectors lie in clusters that files of a rebuilt tree use: the query the "Raw Files" branch asks.
#pragma once

#include <cstdint>

class IIsClusterUsed {
public:
    virtual bool IsClusterUsed(int64_t sector) = 0;

protected:
    ~IIsClusterUsed() = default;
};
