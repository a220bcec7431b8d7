// The date panel: which time, and either the last months, the last days or a range of dates and times.
#pragma once

#include <QDateEdit>
#include <QSpinBox>
#include <QTimeEdit>
#include <cstdint>
#include <functional>

#include "res/dialogs/Dlg251SearchFile.h"
#include "views/filters/SearchFileParam.h"
#include "views/search/CSearchPanelDlg.h"

class CSearchFileDateDlg : public CSearchPanelDlg {
    Q_OBJECT
public:
    static constexpr int kTemplate = velta::res::search_file::kDateId;
    static constexpr uint32_t kMaxMonths = 120;
    static constexpr uint32_t kMaxDays = 31;

    CSearchFileDateDlg();

    // Checks only the active choice's number; false, after the range message, when it is out of range.
    bool ValidateDateChoice();
    SearchDateRange GetDateParam() const;
    // Tests fix "now".
    void SetClock(std::function<FILETIME()> clock) { m_clock = std::move(clock); }
    int Choice() const { return m_choice; }

    QSpinBox& Months() { return m_months; }
    QSpinBox& Days() { return m_days; }
    QDateEdit& FromDate() { return m_fromDate; }
    QTimeEdit& FromTime() { return m_fromTime; }
    QDateEdit& ToDate() { return m_toDate; }
    QTimeEdit& ToTime() { return m_toTime; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    void Choose(int choice);

    uint32_t m_monthCount = 1;
    uint32_t m_dayCount = 1;
    int m_choice = 0;
    QSpinBox m_months;
    QSpinBox m_days;
    QDateEdit m_fromDate;
    QTimeEdit m_fromTime;
    QDateEdit m_toDate;
    QTimeEdit m_toTime;
    std::function<FILETIME()> m_clock;
};
