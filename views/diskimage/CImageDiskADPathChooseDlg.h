// Page 3 of the creation wizard (the advanced route): the image file, its compression and its slices.
#pragma once

#include <cstdint>
#include <string>

#include "app/controls/CButtonPlus.h"
#include "res/dialogs/Dlg218ImageAdPathChoose.h"
#include "views/diskimage/CInterfaceDialog.h"

class CImageDiskADPathChooseDlg : public CInterfaceDialog {
    Q_OBJECT
public:
    CImageDiskADPathChooseDlg();
    std::string GetImageFilePath();
    void SetPath(const std::string& path);
    // Read the page's controls (as they stand, also when the page was never shown) into method, level and slices.
    void GetCompressionSettings();
    void GetSliceSize();
    int Method() const { return m_method; }
    int Level() const { return m_level; }
    uint32_t SliceSectors() const { return m_sliceSectors; }
    // As the user would: tick a box or pick a combo item.
    void SetCompress(bool on, int levelIndex);
    void SetSplit(bool on, int sliceIndex);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    void EnableCombos();

    std::string m_path;
    int m_compress = 0;
    int m_split = 0;
    int m_levelIndex = 0;
    int m_sliceIndex = 0;
    int m_method = 0;
    int m_level = -1;
    uint32_t m_sliceSectors = 0x7FFFF8;
    CButtonPlus m_browse;
};
