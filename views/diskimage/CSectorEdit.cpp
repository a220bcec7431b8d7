// The 64-bit sector edit.
#include "views/diskimage/CSectorEdit.h"

#include <QLineEdit>
#include <cctype>

#include "platform/ui/Text.h"

// Keeps the number only as text and parses it at each read. Any text change emits numberChanged,
// while stepping emits aboutToStep first. The maximum limits stepping, not typing, so Number can
// exceed it.
CSectorEdit::CSectorEdit(QWidget* parent) : QAbstractSpinBox(parent) {
    setText("0");
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] { emit numberChanged(); });
}

void CSectorEdit::setText(const QString& text) { lineEdit()->setText(text); }

uint64_t CSectorEdit::ReadNumber(const std::string& text) {
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    if (at < text.size() && text[at] == '-') return 0;
    if (at < text.size() && text[at] == '+') ++at;
    uint64_t n = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        const uint64_t digit = static_cast<uint64_t>(text[at] - '0');
        // Tests before multiplying, so n never wraps: after 1844674407370955161 a digit 5 still
        // fits, while a 6 gives UINT64_MAX.
        if (n > (UINT64_MAX - digit) / 10) return UINT64_MAX;
        n = n * 10 + digit;
    }
    return n;
}

std::string CSectorEdit::Text() const { return velta::ui::Utf8(lineEdit()->text()); }

uint64_t CSectorEdit::Number() const { return ReadNumber(Text()); }

void CSectorEdit::SetNumber(uint64_t n) {
    const QString text = QString::number(static_cast<qulonglong>(n));
    if (lineEdit()->text() != text) lineEdit()->setText(text);
}

void CSectorEdit::stepBy(int steps) {
    emit aboutToStep();
    // A typed number above the maximum counts as the maximum: with 99 as limit, 150 steps down to
    // 98.
    const uint64_t now = Number() > m_max ? m_max : Number();
    uint64_t next = now;
    // Comparing with the distance left avoids overflow: 98 plus 10 stops at 99. Downward steps are
    // widened before negation, so even the smallest int is handled.
    if (steps > 0) next = m_max - now < static_cast<uint64_t>(steps) ? m_max : now + static_cast<uint64_t>(steps);
    else if (steps < 0) next = now < static_cast<uint64_t>(-static_cast<int64_t>(steps)) ? 0 : now - static_cast<uint64_t>(-static_cast<int64_t>(steps));
    SetNumber(next);
}

QAbstractSpinBox::StepEnabled CSectorEdit::stepEnabled() const {
    const uint64_t n = Number();
    StepEnabled e = StepNone;
    if (n < m_max) e |= StepUpEnabled;
    if (n > 0) e |= StepDownEnabled;
    return e;
}
