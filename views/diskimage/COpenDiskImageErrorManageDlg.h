// Page 2 of the open-image wizard: the slice manager. Lists every slice of the ".edp" with its state, points moved
// slices at their new place and, once every slice is there, rewrites the list.
#pragma once

#include <QTreeWidget>
#include <string>

#include "app/controls/CButtonPlus.h"
#include "res/dialogs/Dlg315OpenImageSlices.h"
#include "views/diskimage/CInterfaceDialog.h"
#include "views/diskimage/CSliceTable.h"

class COpenDiskImageErrorManageDlg : public COpenDiskInterface {
    Q_OBJECT
public:
    COpenDiskImageErrorManageDlg();
    int GetNextPageIndex() override { return -1; }

    void LoadSliceList(const std::string& listPath);
    void ClearSliceTable();
    bool AllSlicesValid() const { return m_allValid; }
    bool SaveSliceList(std::string& why) { return m_table.Save(why); }

    // As the user would: a row click, then a button.
    void SelectRow(int row);
    int SelectedRow() const { return m_selected; }
    void EnableRowButtons(bool on);
    const CSliceTable& Table() const { return m_table; }
    QTreeWidget& List() { return m_list; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    void Refill();
    std::string PickSlice();

    CSliceTable m_table;
    QTreeWidget m_list;
    CButtonPlus m_add;
    CButtonPlus m_remove;
    CButtonPlus m_locate;
    int m_selected = -1;
    bool m_allValid = false;
};
