// The frame's only child: it holds the recovery wizard; F1 there opens the product's web page.
#pragma once

#include <QWidget>
#include <memory>

class CWizardSheet;
class CWizardSheetController;

class CChildView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kId = 0xE900;
    static constexpr int kCmdOpenRawImage = 32777;
    explicit CChildView(QWidget* parent = nullptr);
    ~CChildView() override;
    // Commands offered to the view before the frame; true when handled.
    bool OnCommand(int id);
    void OnHelp();

    CWizardSheet& Sheet() { return *m_sheet; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    CWizardSheet* m_sheet = nullptr;
    std::unique_ptr<CWizardSheetController> m_sheetController;
};
