// What a grid cell item tells when the user toggles its check box.
#pragma once

class ICheckBoxNotify {
public:
    virtual ~ICheckBoxNotify() = default;
    virtual void OnCheckBoxChanged(int checked, int rowIndex, int cellIndex, int itemIndex) = 0;
};
