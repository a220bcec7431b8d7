// A sector number edit with its spin arrows, 64 bits wide (a 32-bit spin range cannot hold the sectors of a disk
// above 1 TiB): each step moves the number by one within 0 and the last sector.
#pragma once

#include <QAbstractSpinBox>
#include <cstdint>
#include <string>

class CSectorEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit CSectorEdit(QWidget* parent = nullptr);
    void setText(const QString& text);

    void SetRange(uint64_t maximum) { m_max = maximum; }
    uint64_t Maximum() const { return m_max; }
    // The number the text reads as: non-numeric text and negative numbers read as 0, a number beyond 64 bits as
    // the largest one.
    static uint64_t ReadNumber(const std::string& text);
    uint64_t Number() const;
    std::string Text() const;
    // Replaces the text only when it differs, so that writing it does not start another change cycle.
    void SetNumber(uint64_t n);

    void stepBy(int steps) override;

signals:
    // The spin is about to step (UDN_DELTAPOS); the page moves the band first.
    void aboutToStep();
    // The text changed, by typing, stepping or code.
    void numberChanged();

protected:
    StepEnabled stepEnabled() const override;

private:
    uint64_t m_max = 0;
};
