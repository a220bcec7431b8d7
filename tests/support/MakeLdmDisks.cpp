// Writes the sample dynamic disk group as three image files: make-ldm-disks OUTDIR (ldm0.img, ldm1.img, ldm2.img).
#include <cstdio>
#include <string>
#include <unistd.h>

#include "LdmImageWriter.h"

// Creates one image per disk of the sample group in an existing folder, returning 2 for wrong
// usage and 1 when an image cannot be created.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-ldm-disks OUTDIR\n");
        return 2;
    }
    const velta::test::LdmLayout layout = velta::test::SampleLdmLayout();
    for (size_t d = 0; d < layout.disks.size(); ++d) {
        const std::string path = std::string(argv[1]) + "/ldm" + std::to_string(d) + ".img";
        // "wb" empties an older image and ftruncate sets the full size with zeros; WriteLdmDisk
        // then reopens the file and keeps that size.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || ::ftruncate(fileno(f), static_cast<off_t>(layout.totalSectors * 512)) != 0) {
            std::fprintf(stderr, "make-ldm-disks: cannot create %s\n", path.c_str());
            return 1;
        }
        std::fclose(f);
        velta::test::WriteLdmDisk(path, layout, d);
    }
    return 0;
}
