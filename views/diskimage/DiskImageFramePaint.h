// What both disk-image wizards' frames share: their painting, their colours and their key filter.
#pragma once

#include "platform/ui/WinTypes.h"

class QKeyEvent;
class QPainter;

inline constexpr velta::ui::ColorRef kWizardBodyColor = velta::ui::RGB(241, 241, 241);
inline constexpr int kWizardCaptionHeight = 30;
inline constexpr int kWizardHelpContext = 20;

// The dark outline, the light rounded body, the caption band with its hanging tab and the product title.
void PaintDiskImageFrame(QPainter& painter, int width, int height);

// Enter presses the focused button, as Space would, and never the default one; Escape is eaten when asked.
// True when the key was handled here.
bool FilterWizardKey(QKeyEvent* event, bool enterAsSpace, bool swallowEscape);
