// The large recovery-mode tile: a description and a title drawn over the tile bitmaps.
#pragma once

#include <QString>

#include "app/controls/CButtonPlus.h"

class CRecoveryModeButtonPlus : public CButtonPlus {
    Q_OBJECT
public:
    explicit CRecoveryModeButtonPlus(QWidget* parent = nullptr);
    void SetTitle(const QString& title) { m_title = title; update(); }
    void SetDescription(const QString& description) { m_description = description; update(); }
    const QString& Title() const { return m_title; }
    const QString& Description() const { return m_description; }

protected:
    void DrawCaption(QPainter& painter, SkinState chosen) override;

private:
    QString m_title;
    QString m_description;
};
