// RTF through the preview's reader: groups, control words, escapes, the colour table and skipped destinations.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "views/preview/RtfDocumentReader.h"

// Feeds raw bytes to the RTF reader and then asks the document for its plain text. The seeds cover
// formatted text with Unicode escapes, skipped groups with binary data, and 600 nested groups that
// test depth.
std::vector<std::string> VeltaFuzzSeeds() {
    return {
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
        "{\\*\\generator seed;}\\viewkind4\\uc1\\pard\\f0\\fs20 Plain {\\b bold} {\\i\\cf1 red italic}\\par"
        "caf\\'e9 \\u8364? \\uc2\\u-10179\\'3f\\'3f\\u-8704?\\line\\tab end\\par}",
        "{\\rtf1{\\info{\\title T}{\\author A}}{\\stylesheet{\\s0 Normal;}}{\\pict\\pngblip\\picw10 89504e47}"
        "{\\object\\objemb{\\*\\objdata 0102}}{\\pict\\bin4 \x01\x02\x03\x04}text\\~\\emdash\\bullet}",
        "{\\rtf1 " + std::string(600, '{') + "\\b deep" + std::string(600, '}') + "}",
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A new reader for each input keeps parser state from carrying over, so a failing input can be
    // replayed alone.
    const velta::views::RtfDocument doc = velta::views::RtfDocumentReader().Read(data, size);
    (void)doc.PlainText();
    return 0;
}
