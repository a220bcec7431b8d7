// The registered file types by name: each type's description mapped to the ";"-joined list of its extensions,
// read from the system's MIME database.
#pragma once

#include <map>
#include <string>

// Upper-cased keys compared, so names that differ only in letter case are one key.
struct FileTypeNameLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

using FileTypeMap = std::map<std::string, std::string, FileTypeNameLess>;

// The two keys made up so that they lead the list: all files, and the type of files no type claims.
inline constexpr const char* kAllFilesKey = ".00(All Files)";
inline constexpr const char* kUnknownTypePrefix = ".01";

// The process-wide map, empty until LoadRegisteredFileTypes fills it.
FileTypeMap& GetFileTypeMap();

// Fills the map: the two leading keys with the value "*", then every extension of every type (as ".ext", each
// extension once, under the first type that claims it, types in name order) under its type's description. Only
// plain suffix globs become extensions, so every value is a list of ".ext" masks.
void LoadRegisteredFileTypes(FileTypeMap& map);

// Inserts (type name, extension), or appends ";" and the extension to the type's list.
void AddFileTypeExtension(FileTypeMap& map, const std::string& typeName, const std::string& extension);
