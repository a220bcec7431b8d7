// Properties in tagged form: a u32 file-system kind, then the record of the class for that kind.
#include <memory>

#include "CExt2FileProperties.h"
#include "CFATFileProperties.h"
#include "CMyFileProperties.h"
#include "CNTFSFileProperties.h"
#include "CRAWFileProperties.h"
#include "engine/scanstate/IRSData.h"
#include "platform/Log.h"

// Stores file properties behind a number for their class, so that the right object can be created
// before its record is read. The number written is the one the object reports itself, and
// LoadFileProperties picks the factory by it, so the two must agree for each class. A null object
// writes nothing and gives false.
bool SaveFileProperties(IRSData* stream, IFileProperties* properties) {
    if (properties == nullptr) return false;
    rdf::PutU32(stream, properties->GetFileSystemKind());
    return properties->Save(stream);
}

IFileProperties* LoadFileProperties(IRSData* stream) {
    const uint32_t kind = rdf::GetU32(stream);
    // Owns the object until release, so it is deleted when Load fails or throws.
    std::unique_ptr<IFileProperties> properties;
    switch (kind) {
    case kFileSystemKindNTFS: properties.reset(CreateNTFSFileProperties()); break;
    case kFileSystemKindFAT: properties.reset(CreateFATFileProperties()); break;
    case kFileSystemKindExt2: properties.reset(CreateExt2FileProperties()); break;
    case kFileSystemKindRAW: properties.reset(CreateRAWFileProperties()); break;
    case kFileSystemKindRoot: properties.reset(CreateMyFileProperties()); break;
    default: return nullptr;
    }
    try {
        if (!properties->Load(stream)) return nullptr;
    } catch (const IRSException& e) {
        ReleaseTrace("RS Exception:%d\n", e.GetErrorCode());
        // A bare throw passes on the original exception object with its full type.
        throw;
    }
    return properties.release();
}
