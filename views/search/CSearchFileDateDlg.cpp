// One radio button enables its own boxes and disables the others'.
#include "views/search/CSearchFileDateDlg.h"

#include <QComboBox>
#include <QRadioButton>

#include "platform/ui/Text.h"
#include "views/search/SearchRules.h"

using namespace velta::res::search_file;

// Lets the user pick one of three date criteria and turns the pick into a SearchDateRange. Choose
// keeps m_choice, the radio buttons and the enabled boxes in step, both at start and on each radio
// command. ValidateDateChoice must succeed before GetDateParam is called, because it moves the
// typed number into m_monthCount or m_dayCount, which GetDateParam reads.
CSearchFileDateDlg::CSearchFileDateDlg() : CSearchPanelDlg(kTemplate, false), m_clock(SystemTimeAsFileTime) {
    BindControl(kMonths, &m_months);
    BindControl(kDays, &m_days);
    BindControl(kFromDate, &m_fromDate);
    BindControl(kFromTime, &m_fromTime);
    BindControl(kToDate, &m_toDate);
    BindControl(kToTime, &m_toTime);
}

bool CSearchFileDateDlg::OnInitDialog() {
    CSearchPanelDlg::OnInitDialog();
    if (auto* kind = ItemAs<QComboBox>(kTimeKind)) {
        // The order matters: MakeDateRange turns the list index into a bit, so Modified gives 1,
        // Created 2 and Accessed 4.
        for (const char* text : {"Modified", "Created", "Accessed"}) kind->addItem(QString::fromLatin1(text));
        kind->setCurrentIndex(0);
    }
    m_months.setRange(1, static_cast<int>(kMaxMonths));
    m_months.setValue(static_cast<int>(m_monthCount));
    m_days.setRange(1, static_cast<int>(kMaxDays));
    m_days.setValue(static_cast<int>(m_dayCount));
    // Read once, so the dates and times shown come from the same moment even around midnight.
    const QDateTime now = QDateTime::currentDateTime();
    for (QDateEdit* d : {&m_fromDate, &m_toDate}) {
        d->setCalendarPopup(true);
        d->setDate(now.date());
    }
    for (QTimeEdit* t : {&m_fromTime, &m_toTime}) t->setTime(now.time());
    Choose(m_choice);
    return true;
}

void CSearchFileDateDlg::Choose(int choice) {
    m_choice = choice;
    // The radio ids must run on from kInLastMonths in the order of the choices, as OnCommand does
    // the reverse subtraction.
    if (auto* b = ItemAs<QRadioButton>(kInLastMonths + choice)) b->setChecked(true);
    m_months.setEnabled(choice == kDateInLastMonths);
    m_days.setEnabled(choice == kDateInLastDays);
    for (QWidget* w : std::initializer_list<QWidget*>{&m_fromDate, &m_fromTime, &m_toDate, &m_toTime})
        w->setEnabled(choice == kDateRange);
}

bool CSearchFileDateDlg::OnCommand(int id) {
    if (id >= kInLastMonths && id <= kFromTo) {
        Choose(id - kInLastMonths);
        return true;
    }
    return CSearchPanelDlg::OnCommand(id);
}

bool CSearchFileDateDlg::ValidateDateChoice() {
    if (m_choice == kDateInLastMonths) {
        // Parses the text as typed, so an empty or out-of-range entry is refused with a message
        // and the stored count stays as it was.
        const auto v = ParseBoxNumber(velta::ui::Utf8(m_months.cleanText()), 1, kMaxMonths);
        if (!v) return RefuseRange(this, 1, kMaxMonths);
        m_monthCount = static_cast<uint32_t>(*v);
    } else if (m_choice == kDateInLastDays) {
        const auto v = ParseBoxNumber(velta::ui::Utf8(m_days.cleanText()), 1, kMaxDays);
        if (!v) return RefuseRange(this, 1, kMaxDays);
        m_dayCount = static_cast<uint32_t>(*v);
    }
    return true;
}

SearchDateRange CSearchFileDateDlg::GetDateParam() const {
    const auto* kind = ItemAs<QComboBox>(kTimeKind);
    return MakeDateRange(kind != nullptr ? kind->currentIndex() : 0, m_choice, m_monthCount, m_dayCount, m_clock(),
                         QDateTime(m_fromDate.date(), m_fromTime.time()), QDateTime(m_toDate.date(), m_toTime.time()));
}
