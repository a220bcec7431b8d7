// A disk-image block through one decompressor, as the image reader feeds it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "storage/codec/ICompressor.h"

namespace {

// Output room in both directions; the seed's plain text, just over 20000 bytes, is far below it.
constexpr uint32_t kBlockBytes = 131072;

}  // namespace

std::vector<std::string> VeltaFuzzSeeds() {
    std::string plain;
    for (int i = 0; plain.size() < 20000; ++i) plain += "sector " + std::to_string(i) + " of a test block\n";
    std::unique_ptr<ICompressor> c(CreateCompressor(VELTA_FUZZ_METHOD));
    std::string out(kBlockBytes, '\0');
    c->Init(5, 1 << 20);
    c->SetInput(plain.data(), static_cast<uint32_t>(plain.size()));
    c->SetOutput(out.data(), static_cast<uint32_t>(out.size()));
    while (c->HasInput() && c->Code(false) >= 0) {
    }
    c->Code(true);
    c->Code(true);
    // The unused room is subtracted to leave just the bytes written: with 130000 still available,
    // 131072 - 130000 keeps 1072. It is asked for before End.
    out.resize(out.size() - c->GetAvailOut());
    c->End();
    return {out};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The method is fixed at build time, and the seeds are compressed with the same one.
    std::unique_ptr<IDecompressor> d(CreateDecompressor(VELTA_FUZZ_METHOD));
    std::vector<uint8_t> out(kBlockBytes);
    d->Init();
    d->SetInput(data, static_cast<uint32_t>(size));
    d->SetOutput(out.data(), kBlockBytes);
    // The result is ignored because damaged input may fail to decode; End follows either way.
    d->Run();
    d->End();
    return 0;
}
