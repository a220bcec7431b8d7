// Every bitmap id and skin file the windows load, with its size and the solid colour of each state.
#pragma once

#include <cstdint>

namespace velta::res {

// 0xRRGGBB. Each state picture is filled with its state's colour, so tests tell the states apart by a pixel.
inline constexpr uint32_t kStateNormal = 0x3C78C8;
inline constexpr uint32_t kStateHover = 0x5AAAF0;
inline constexpr uint32_t kStatePressed = 0x143C8C;
inline constexpr uint32_t kStateDisabled = 0xA0A0A0;
inline constexpr uint32_t kGlyph = 0xFFFFFF;

// The skins: caption bands dark, bodies light (black text is drawn straight onto them).
inline constexpr uint32_t kFrameCaption = 0x28508C;  // mainbg.png rows 0-33
inline constexpr uint32_t kFrameBorder = 0x1E3C6E;   // mainbg.png outer 8 pixels below the caption
inline constexpr uint32_t kSkinBody = 0xECF2F8;      // mainbg.png and mainbg2.png bodies
inline constexpr uint32_t kDialogBand = 0x34659C;    // mainbg2.png top band
inline constexpr uint32_t kTitleLogo = 0xFABE28;     // titlebk.png and titlebk2.png ground
inline constexpr uint32_t kTileFooter = 0x283C5A;    // recovery-mode tile footer band

inline constexpr uint32_t kIconWarning = 0xF5BE00;
inline constexpr uint32_t kIconError = 0xD22828;
inline constexpr uint32_t kIconInformation = 0x286ED2;
inline constexpr uint32_t kIconSuccess = 0x28A046;
inline constexpr uint32_t kIconQuestion = 0x5A5AC8;

// Device pictures: the body colour of each kind.
inline constexpr uint32_t kDeviceFloppy = 0x6E6E78;
inline constexpr uint32_t kDeviceDisk = 0x465A78;
inline constexpr uint32_t kDeviceVolume = 0x3C8C5A;
inline constexpr uint32_t kDeviceLost = 0xB46E1E;
inline constexpr uint32_t kDeviceImage = 0x7850A0;
inline constexpr uint32_t kDevicePrevious = 0x2878B4;
inline constexpr uint32_t kDeviceUsb = 0xC83C3C;

enum class Look {
    State,        // a button state: filled with the state colour
    StateText,    // a button state with its caption drawn in (the button draws none)
    CloseGlyph,   // a 22 x 22 close button state with the cross
    Icon,         // a message-box icon: disc or triangle of the icon colour
    Expand,       // 9 x 9 plus box
    Collapse,     // 9 x 9 minus box
    Tile,         // recovery-mode tile: state-coloured body, dark footer band
    Picture,      // any plain picture
    FolderStrip,  // the file tree's five 16 x 16 folder images side by side
    DeletedMark,  // the red "d" laid over a deleted file's icon, on magenta
    Legend,       // the file-state legend: folder marks and name colours
    FileIcon,     // a file's page with the picture of its kind (the text: "picture", "audio", ...), or plain
    Device,       // a device pictogram on a clear ground, by kind (the text): "disk", "usb", "volume", "floppy", "lost",
                  // "image", "previous"
    AppIcon,      // the program's own icon: a disk with the green arrow of a recovery, on a clear ground
    CategoryOn,   // a mode-page category tile, ticked: a light body in a frame of the state colour, a tick and a picture
    CategoryOff,  // the same tile unticked: an empty box
    DeletedMode,  // the deleted-file mode button: a recycle bin and its line of text on the state colour
    CheckStrip,   // four 16 x 16 images on red (the mask), a 13 x 13 box of the colour at each top-left: clear,
                  // clear, part-ticked, ticked
    CheckStates,  // four 16 x 16 check images side by side on the key colour: none, clear, partly ticked, ticked
    SortArrows,   // the file list header's 12-pixel arrow cells on magenta: none, up, down
    SmallIcon,    // a light button in a state-coloured frame with a small picture at the left ("gear", "refresh", "disk",
                  // "search", "legend"), or none ("plain")
};

// The legend's colours, shared with the list and the tree marks.
inline constexpr uint32_t kMarkDeleted = 0xD22828;
inline constexpr uint32_t kMarkUnknown = 0x2850D2;
inline constexpr uint32_t kNameCompressed = 0x0000FF;
inline constexpr uint32_t kNameEncrypted = 0x00A000;
inline constexpr uint32_t kFolderYellow = 0xE8B030;
inline constexpr uint32_t kMagentaKey = 0xFF00FF;
inline constexpr uint32_t kSortArrow = 0x505050;
inline constexpr uint32_t kLegendBody = 0xF1F1F1;
inline constexpr uint32_t kClear = 0x000000;  // fully transparent pixels
inline constexpr uint32_t kCheckKey = 0xFF0000;  // the check images' transparent colour

struct BitmapSpec {
    int id;
    int width;
    int height;
    Look look;
    uint32_t colour;
    const char* text;  // drawn in for Look::StateText
};

inline constexpr int kDialogBandHeight = 30;
inline constexpr int kMainCaptionHeight = 34;
inline constexpr int kMainBorder = 8;
inline constexpr int kTileFooterTop = 300;
inline constexpr int kCaptionButtonSize = 22;

inline constexpr BitmapSpec kBitmaps[] = {
    // close button of the caption-less dialogs
    {449, 22, 22, Look::CloseGlyph, kStateNormal, nullptr},
    {448, 22, 22, Look::CloseGlyph, kStateHover, nullptr},
    {450, 22, 22, Look::CloseGlyph, kStatePressed, nullptr},
    {451, 22, 22, Look::CloseGlyph, kStateDisabled, nullptr},
    // the preview dialog's Best Fit and Actual Size buttons
    {431, 64, 22, Look::StateText, kStateNormal, "Fit"},
    {432, 64, 22, Look::StateText, kStateHover, "Fit"},
    {430, 64, 22, Look::StateText, kStatePressed, "Fit"},
    {429, 64, 22, Look::StateText, kStateDisabled, "Fit"},
    {435, 64, 22, Look::StateText, kStateNormal, "1:1"},
    {436, 64, 22, Look::StateText, kStateHover, "1:1"},
    {434, 64, 22, Look::StateText, kStatePressed, "1:1"},
    {433, 64, 22, Look::StateText, kStateDisabled, "1:1"},
    // message-box icons
    {504, 48, 48, Look::Icon, kIconWarning, "!"},
    {505, 48, 48, Look::Icon, kIconError, "x"},
    {506, 48, 48, Look::Icon, kIconInformation, "i"},
    {507, 48, 48, Look::Icon, kIconSuccess, "v"},
    {508, 48, 48, Look::Icon, kIconQuestion, "?"},
    // OK and Yes; Cancel and No share 581 and 584
    {581, 95, 39, Look::State, kStateNormal, nullptr},
    {582, 95, 39, Look::State, kStateHover, nullptr},
    {583, 95, 39, Look::State, kStatePressed, nullptr},
    {584, 95, 39, Look::State, kStateDisabled, nullptr},
    {585, 95, 39, Look::State, kStateHover, nullptr},
    {586, 95, 39, Look::State, kStatePressed, nullptr},
    // OK of the about box and the save-result dialog
    {153, 95, 39, Look::State, kStateNormal, nullptr},
    {154, 95, 39, Look::State, kStateHover, nullptr},
    {214, 95, 39, Look::State, kStatePressed, nullptr},
    {156, 95, 39, Look::State, kStateDisabled, nullptr},
    // Cancel and Abort of the progress dialogs: the text is part of the picture
    {338, 79, 30, Look::StateText, kStateNormal, "Cancel"},
    {339, 79, 30, Look::StateText, kStateHover, "Cancel"},
    {337, 79, 30, Look::StateText, kStatePressed, "Cancel"},
    {340, 79, 30, Look::StateText, kStateDisabled, "Cancel"},
    // expand and collapse of the progress dialogs
    {417, 9, 9, Look::Expand, kStateNormal, nullptr},
    {416, 9, 9, Look::Collapse, kStateNormal, nullptr},
    // the about box's hidden picture
    {400, 64, 64, Look::Picture, kStateNormal, nullptr},
    // save result: success, failure, and some files failed
    {538, 58, 58, Look::Icon, kIconSuccess, "v"},
    {539, 58, 58, Look::Icon, kIconError, "x"},
    {540, 58, 58, Look::Icon, kIconWarning, "!"},
    // simple text button
    // the check boxes of the thumbnail view
    {314, 64, 16, Look::CheckStrip, 0xFFFFFF, nullptr},
    {383, 83, 34, Look::State, kStateNormal, nullptr},
    {382, 83, 34, Look::State, kStateHover, nullptr},
    {381, 83, 34, Look::State, kStatePressed, nullptr},
    {380, 83, 34, Look::State, kStateDisabled, nullptr},
    // the program's small icon, drawn in the frame's caption and given to the window
    {128, 16, 16, Look::AppIcon, kClear, nullptr},
    // recovery-mode tile: title drawn at y = 315 in near-white on the footer, description from y = 215 in dark grey
    {145, 280, 350, Look::Tile, kStateNormal, nullptr},
    {146, 280, 350, Look::Tile, kStateHover, nullptr},
    {147, 280, 350, Look::Tile, kStatePressed, nullptr},
    {464, 280, 350, Look::Tile, kStateDisabled, nullptr},
    // the file browser: folder images, the deleted mark, the legend, the file list's buttons, file icons
    {357, 80, 16, Look::FolderStrip, kMagentaKey, nullptr},
    {392, 16, 16, Look::DeletedMark, kMagentaKey, nullptr},
    {420, 36, 12, Look::SortArrows, kMagentaKey, nullptr},
    {439, 153, 158, Look::Legend, kLegendBody, nullptr},
    {192, 72, 24, Look::StateText, kStateNormal, "View"},
    {193, 72, 24, Look::StateText, kStateHover, "View"},
    {194, 72, 24, Look::StateText, kStatePressed, "View"},
    {195, 72, 24, Look::StateText, kStateDisabled, "View"},
    {196, 77, 24, Look::StateText, kStateNormal, "Select"},
    {197, 77, 24, Look::StateText, kStateHover, "Select"},
    {198, 77, 24, Look::StateText, kStatePressed, "Select"},
    {199, 77, 24, Look::StateText, kStateDisabled, "Select"},
    {200, 87, 24, Look::StateText, kStateNormal, "Deselect"},
    {201, 87, 24, Look::StateText, kStateHover, "Deselect"},
    {202, 87, 24, Look::StateText, kStatePressed, "Deselect"},
    {203, 87, 24, Look::StateText, kStateDisabled, "Deselect"},
    {204, 72, 24, Look::StateText, kStateNormal, "State"},
    {205, 72, 24, Look::StateText, kStateHover, "State"},
    {206, 72, 24, Look::StateText, kStatePressed, "State"},
    {207, 72, 24, Look::StateText, kStateDisabled, "State"},
    {61400, 16, 16, Look::FileIcon, kClear, nullptr},
    {61401, 32, 32, Look::FileIcon, kClear, nullptr},
    {61402, 16, 16, Look::FileIcon, kClear, "picture"},
    {61403, 32, 32, Look::FileIcon, kClear, "picture"},
    {61404, 16, 16, Look::FileIcon, kClear, "audio"},
    {61405, 32, 32, Look::FileIcon, kClear, "audio"},
    {61406, 16, 16, Look::FileIcon, kClear, "video"},
    {61407, 32, 32, Look::FileIcon, kClear, "video"},
    {61408, 16, 16, Look::FileIcon, kClear, "text"},
    {61409, 32, 32, Look::FileIcon, kClear, "text"},
    {61410, 16, 16, Look::FileIcon, kClear, "archive"},
    {61411, 32, 32, Look::FileIcon, kClear, "archive"},
    {61412, 16, 16, Look::FileIcon, kClear, "document"},
    {61413, 32, 32, Look::FileIcon, kClear, "document"},
    {61414, 16, 16, Look::FileIcon, kClear, "program"},
    {61415, 32, 32, Look::FileIcon, kClear, "program"},
    // the device view's row icons and the partition layout's device pictures
    {213, 32, 32, Look::Device, kClear, "floppy"},
    {211, 32, 32, Look::Device, kClear, "disk"},
    {212, 32, 32, Look::Device, kClear, "volume"},
    {354, 32, 32, Look::Device, kClear, "lost"},
    {353, 32, 32, Look::Device, kClear, "image"},
    {352, 32, 32, Look::Device, kClear, "previous"},
    {358, 32, 32, Look::Device, kClear, "usb"},
    // the partition icon of the grid rows and the layout boxes
    {210, 20, 22, Look::Device, kClear, "volume"},
    // the wizard sheet: Deep Scan, Load Session and Save Session (their labels are part of the picture)
    {521, 150, 39, Look::State, kStateNormal, nullptr},
    {522, 150, 39, Look::State, kStateHover, nullptr},
    {523, 150, 39, Look::State, kStatePressed, nullptr},
    {524, 150, 39, Look::State, kStateDisabled, nullptr},
    {467, 126, 38, Look::StateText, kStateNormal, "Load Session"},
    {468, 126, 38, Look::StateText, kStateHover, "Load Session"},
    {469, 126, 38, Look::StateText, kStatePressed, "Load Session"},
    {470, 126, 38, Look::StateText, kStateDisabled, "Load Session"},
    {472, 126, 38, Look::StateText, kStateNormal, "Save Session"},
    {473, 126, 38, Look::StateText, kStateHover, "Save Session"},
    {474, 126, 38, Look::StateText, kStatePressed, "Save Session"},
    {475, 126, 38, Look::StateText, kStateDisabled, "Save Session"},
    // the mode page: the category tiles (ticked and unticked a category), the deleted-file button and the deep scan
    {541, 324, 202, Look::CategoryOn, kStateNormal, "All Files"},
    {542, 324, 202, Look::CategoryOn, kStateHover, "All Files"},
    {543, 324, 202, Look::CategoryOn, kStatePressed, "All Files"},
    {544, 324, 202, Look::CategoryOn, kStateDisabled, "All Files"},
    {545, 324, 202, Look::CategoryOff, kStateNormal, "All Files"},
    {546, 324, 202, Look::CategoryOff, kStateHover, "All Files"},
    {547, 324, 202, Look::CategoryOff, kStatePressed, "All Files"},
    {548, 324, 202, Look::CategoryOff, kStateDisabled, "All Files"},
    {549, 324, 202, Look::CategoryOn, kStateNormal, "Audio"},
    {550, 324, 202, Look::CategoryOn, kStateHover, "Audio"},
    {551, 324, 202, Look::CategoryOn, kStatePressed, "Audio"},
    {552, 324, 202, Look::CategoryOn, kStateDisabled, "Audio"},
    {553, 324, 202, Look::CategoryOff, kStateNormal, "Audio"},
    {554, 324, 202, Look::CategoryOff, kStateHover, "Audio"},
    {555, 324, 202, Look::CategoryOff, kStatePressed, "Audio"},
    {556, 324, 202, Look::CategoryOff, kStateDisabled, "Audio"},
    {557, 324, 202, Look::CategoryOn, kStateNormal, "Photo"},
    {558, 324, 202, Look::CategoryOn, kStateHover, "Photo"},
    {559, 324, 202, Look::CategoryOn, kStatePressed, "Photo"},
    {560, 324, 202, Look::CategoryOn, kStateDisabled, "Photo"},
    {561, 324, 202, Look::CategoryOff, kStateNormal, "Photo"},
    {562, 324, 202, Look::CategoryOff, kStateHover, "Photo"},
    {563, 324, 202, Look::CategoryOff, kStatePressed, "Photo"},
    {564, 324, 202, Look::CategoryOff, kStateDisabled, "Photo"},
    {565, 324, 202, Look::CategoryOn, kStateNormal, "Video"},
    {566, 324, 202, Look::CategoryOn, kStateHover, "Video"},
    {567, 324, 202, Look::CategoryOn, kStatePressed, "Video"},
    {568, 324, 202, Look::CategoryOn, kStateDisabled, "Video"},
    {569, 324, 202, Look::CategoryOff, kStateNormal, "Video"},
    {570, 324, 202, Look::CategoryOff, kStateHover, "Video"},
    {571, 324, 202, Look::CategoryOff, kStatePressed, "Video"},
    {572, 324, 202, Look::CategoryOff, kStateDisabled, "Video"},
    {573, 252, 41, Look::DeletedMode, kStateNormal, "Deleted File Recovery"},
    {574, 252, 41, Look::DeletedMode, kStateHover, "Deleted File Recovery"},
    {575, 252, 41, Look::DeletedMode, kStatePressed, "Deleted File Recovery"},
    {576, 252, 41, Look::DeletedMode, kStateDisabled, "Deleted File Recovery"},
    {577, 132, 39, Look::State, kStateNormal, nullptr},
    {578, 132, 39, Look::State, kStateHover, nullptr},
    {579, 132, 39, Look::State, kStatePressed, nullptr},
    {580, 132, 39, Look::State, kStateDisabled, nullptr},
    // the file page: Find File, Search files, Preview, Thumbnail, Select All, Deselect All and State
    {180, 120, 40, Look::SmallIcon, kStateNormal, "search"},
    {181, 120, 40, Look::SmallIcon, kStateHover, "search"},
    {182, 120, 40, Look::SmallIcon, kStatePressed, "search"},
    {183, 120, 40, Look::SmallIcon, kStateDisabled, "search"},
    {184, 120, 40, Look::SmallIcon, kStateNormal, "search"},
    {185, 120, 40, Look::SmallIcon, kStateHover, "search"},
    {186, 120, 40, Look::SmallIcon, kStatePressed, "search"},
    {187, 120, 40, Look::SmallIcon, kStateDisabled, "search"},
    {188, 66, 26, Look::SmallIcon, kStateNormal, "plain"},
    {189, 66, 26, Look::SmallIcon, kStateHover, "plain"},
    {190, 66, 26, Look::SmallIcon, kStatePressed, "plain"},
    {191, 66, 26, Look::SmallIcon, kStateDisabled, "plain"},
    {173, 80, 26, Look::SmallIcon, kStateNormal, "plain"},
    {174, 80, 26, Look::SmallIcon, kStateHover, "plain"},
    {175, 80, 26, Look::SmallIcon, kStatePressed, "plain"},
    {176, 80, 26, Look::SmallIcon, kStateDisabled, "plain"},
    {495, 72, 26, Look::SmallIcon, kStateNormal, "plain"},
    {496, 72, 26, Look::SmallIcon, kStateHover, "plain"},
    {497, 72, 26, Look::SmallIcon, kStatePressed, "plain"},
    {498, 72, 26, Look::SmallIcon, kStateDisabled, "plain"},
    {499, 96, 26, Look::SmallIcon, kStateNormal, "plain"},
    {500, 96, 26, Look::SmallIcon, kStateHover, "plain"},
    {501, 96, 26, Look::SmallIcon, kStatePressed, "plain"},
    {502, 96, 26, Look::SmallIcon, kStateDisabled, "plain"},
    {491, 120, 40, Look::SmallIcon, kStateNormal, "legend"},
    {492, 120, 40, Look::SmallIcon, kStateHover, "legend"},
    {493, 120, 40, Look::SmallIcon, kStatePressed, "legend"},
    {494, 120, 40, Look::SmallIcon, kStateDisabled, "legend"},
    // the device pages: Option, Refresh and Disk Image
    {161, 86, 36, Look::SmallIcon, kStateNormal, "gear"},
    {162, 86, 36, Look::SmallIcon, kStateHover, "gear"},
    {163, 86, 36, Look::SmallIcon, kStatePressed, "gear"},
    {164, 86, 36, Look::SmallIcon, kStateDisabled, "gear"},
    {165, 86, 36, Look::SmallIcon, kStateNormal, "refresh"},
    {166, 86, 36, Look::SmallIcon, kStateHover, "refresh"},
    {167, 86, 36, Look::SmallIcon, kStatePressed, "refresh"},
    {168, 86, 36, Look::SmallIcon, kStateDisabled, "refresh"},
    {169, 120, 36, Look::SmallIcon, kStateNormal, "disk"},
    {170, 120, 36, Look::SmallIcon, kStateHover, "disk"},
    {171, 120, 36, Look::SmallIcon, kStatePressed, "disk"},
    {172, 120, 36, Look::SmallIcon, kStateDisabled, "disk"},
    // the disk-image wizards' Next, Back and Cancel, and the find and search dialogs' buttons (captions drawn by the
    // buttons); the disk-image header picture, PATH>>>,
    // and the slice manager's Add slice, Remove and Locate slice
    {345, 83, 34, Look::State, kStateNormal, nullptr},
    {346, 83, 34, Look::State, kStateHover, nullptr},
    {344, 83, 34, Look::State, kStatePressed, nullptr},
    {347, 83, 34, Look::State, kStateDisabled, nullptr},
    {269, 48, 48, Look::Device, kClear, "image"},
    {294, 72, 26, Look::StateText, kStateNormal, "PATH>>>"},
    {297, 72, 26, Look::StateText, kStateHover, "PATH>>>"},
    {296, 72, 26, Look::StateText, kStatePressed, "PATH>>>"},
    {295, 72, 26, Look::StateText, kStateDisabled, "PATH>>>"},
    {324, 81, 26, Look::StateText, kStateNormal, "Add slice"},
    {323, 81, 26, Look::StateText, kStateHover, "Add slice"},
    {322, 81, 26, Look::StateText, kStatePressed, "Add slice"},
    {325, 81, 26, Look::StateText, kStateDisabled, "Add slice"},
    {328, 81, 26, Look::StateText, kStateNormal, "Remove"},
    {327, 81, 26, Look::StateText, kStateHover, "Remove"},
    {326, 81, 26, Look::StateText, kStatePressed, "Remove"},
    {329, 81, 26, Look::StateText, kStateDisabled, "Remove"},
    {442, 81, 26, Look::StateText, kStateNormal, "Locate slice"},
    {444, 81, 26, Look::StateText, kStateHover, "Locate slice"},
    {445, 81, 26, Look::StateText, kStatePressed, "Locate slice"},
    {443, 81, 26, Look::StateText, kStateDisabled, "Locate slice"},
    // the advanced settings: the page tabs (the RAW tab's fourth picture marks it as the current one), the pages'
    // info picture and the type tree's check states
    {363, 80, 22, Look::StateText, kStateNormal, "Common"},
    {366, 80, 22, Look::StateText, kStateHover, "Common"},
    {365, 80, 22, Look::StateText, kStatePressed, "Common"},
    {364, 80, 22, Look::StateText, kStateDisabled, "Common"},
    {369, 80, 22, Look::StateText, kStateNormal, "FAT"},
    {367, 80, 22, Look::StateText, kStateHover, "FAT"},
    {370, 80, 22, Look::StateText, kStatePressed, "FAT"},
    {368, 80, 22, Look::StateText, kStateDisabled, "FAT"},
    {372, 80, 22, Look::StateText, kStateNormal, "NTFS"},
    {374, 80, 22, Look::StateText, kStateHover, "NTFS"},
    {373, 80, 22, Look::StateText, kStatePressed, "NTFS"},
    {371, 80, 22, Look::StateText, kStateDisabled, "NTFS"},
    {378, 80, 22, Look::StateText, kStateNormal, "RAW"},
    {376, 80, 22, Look::StateText, kStateHover, "RAW"},
    {375, 80, 22, Look::StateText, kStatePressed, "RAW"},
    {424, 80, 22, Look::StateText, kStatePressed, "RAW"},
    {379, 16, 16, Look::Picture, kIconInformation, nullptr},
    {208, 64, 16, Look::CheckStates, kCheckKey, nullptr},
};

struct SkinFileSpec {
    const char* name;
    int width;
    int height;
};

// The "info" folder. Caption buttons hold four 22 x 22 frames side by side: normal, hover, pressed, disabled.
inline constexpr SkinFileSpec kSkinFiles[] = {
    {"mainbg.png", 120, 120},
    {"titlebk.png", 266, 26},
    {"mainbg2.png", 445, 250},
    {"titlebk2.png", 206, 22},
    {"min-button.bmp", 88, 22},
    {"max-button.bmp", 88, 22},
    {"close-button.bmp", 88, 22},
    {"restore-button.bmp", 88, 22},
    {"menu-button.bmp", 88, 22},
    {"min-button2.bmp", 88, 22},
    {"upupgrade.bmp", 75, 75},
    {"infoupgrade.bmp", 75, 75},
    {"waitupgrade.gif", 75, 75},
};

inline constexpr int kWaitFrames = 8;

}  // namespace velta::res
