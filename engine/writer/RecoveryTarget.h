// Where recovered files and folders are made: a path the caller chose, or a name inside the recovery's folders.
#pragma once

#include <string>
#include <utility>

#include "platform/FileOutput.h"

// Where one file's bytes go; the writer asks for it only once it knows what it will write.
class RecoveryTarget {
public:
    virtual ~RecoveryTarget() = default;
    // efsStream: the file becomes an encrypted backup stream.
    virtual bool Open(bool efsStream, velta::OutputFile& out) = 0;
    // A private scratch file beside the target.
    virtual bool CreateScratch(velta::OutputFile& out) = 0;
    virtual const std::string& ShownName() const = 0;
    // The file made by Open, told by made, could not be written whole: it leaves its own name. True when it was
    // set aside (keptAs names it) or removed (keptAs empty); false when it stays as it is.
    virtual bool SetAside(const velta::FileIdentity& made, std::string& keptAs) = 0;
};

// What a file that could not be written whole takes on its name: it then still lies in its folder, but never
// passes for the whole file.
inline constexpr const char* kIncompleteSuffix = ".incomplete";

// One file to the path the caller chose.
class PathTarget : public RecoveryTarget {
public:
    explicit PathTarget(std::string path) : m_path(std::move(path)) {}

    // The path is the caller's choice: what is there is emptied, but never deleted to make room.
    bool Open(bool efsStream, velta::OutputFile& out) override;
    bool CreateScratch(velta::OutputFile& out) override;
    // The caller chose the path and decides what becomes of a failed file (its callers remove it).
    bool SetAside(const velta::FileIdentity&, std::string&) override { return false; }

    const std::string& ShownName() const override { return m_path; }

private:
    std::string m_path;
};

// One file into a file the caller holds open (one in memory, for a preview): emptied first, left open for the
// caller to read; the scratch file of a backup stream is kept in memory too.
class DescriptorTarget : public RecoveryTarget {
public:
    DescriptorTarget(int fd, std::string shownName) : m_fd(fd), m_shown(std::move(shownName)) {}

    bool Open(bool efsStream, velta::OutputFile& out) override;
    bool CreateScratch(velta::OutputFile& out) override;
    bool SetAside(const velta::FileIdentity&, std::string&) override { return false; }

    const std::string& ShownName() const override { return m_shown; }

private:
    int m_fd;
    std::string m_shown;
};

// A file of a tree recovery: in folder, or in the dated folder when folder is null or cannot take it.
class TreeTarget : public RecoveryTarget {
public:
    TreeTarget(const velta::OutputFolder* folder, const velta::OutputFolder& dated, std::string name)
        : m_folder(folder), m_dated(dated), m_name(std::move(name)), m_shown(m_name) {}

    // Create-new of the name, falling back to numbered names and to the dated folder; an encrypted backup stream
    // takes ".EFS" on its name.
    bool Open(bool efsStream, velta::OutputFile& out) override;
    bool CreateScratch(velta::OutputFile& out) override;
    // Renamed to name.incomplete (numbered when that is taken, never over a file), or removed when it cannot be.
    bool SetAside(const velta::FileIdentity& made, std::string& keptAs) override;

    const std::string& ShownName() const override { return m_shown; }

private:
    const velta::OutputFolder* m_madeIn = nullptr;  // the folder Open made the file in
    const velta::OutputFolder* m_folder;
    const velta::OutputFolder& m_dated;
    std::string m_name;
    std::string m_shown;
};

// mkdirat of name, then name_000, name_001 … while the name is taken; a Windows code.
int MakeUniqueDirectory(const velta::OutputFolder& parent, const std::string& name, velta::OutputFolder& out,
                        std::string& made);
