// The process's holder of preview files that must be files (for a viewer of their own): each caller gets a file of
// its own in the scratch folder placed off the source and deletes it when done; whatever is left is deleted at exit.
#pragma once

#include <mutex>
#include <set>
#include <string>

class CTempPathNameSignle {
public:
    static CTempPathNameSignle* GetInstance();
    virtual ~CTempPathNameSignle();

    // A new empty file "~@!XXXXXX.doc" (mode 0600, made exclusively in the 0700 scratch folder); empty when none could
    // be made, as while the program's own files have no place. The file is the caller's until it deletes it.
    std::string NewTempFileName();
    // Deletes one file this holder handed out (a caller's own); other paths are left alone.
    void DeleteTempFile(const std::string& path);
    // Deletes the file handed out last.
    void DeleteTempFiles();
    // Deletes every file still handed out.
    void DeleteAll();

    // The files handed out and not deleted yet.
    std::set<std::string> Outstanding() const;

private:
    mutable std::mutex m_lock;
    std::string m_kept;
    std::set<std::string> m_handedOut;
};
