// Font construction; the family names resolve through fontconfig (Arial and the dialog fonts map to Liberation Sans).
#include "Fonts.h"

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Text.h"

namespace velta::ui {

QFont MakeFont(const std::string& face, int pixelHeight, int weight, bool underline) {
    QFont f(Qs(face));
    f.setPixelSize(pixelHeight > 0 ? pixelHeight : 1);
    f.setWeight(static_cast<QFont::Weight>(weight < 1 ? 1 : (weight > 1000 ? 1000 : weight)));
    f.setUnderline(underline);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

QFont TemplateFont(const std::string& face, int points) { return MakeFont(face, MulDiv(points, 96, 72)); }

}  // namespace velta::ui
