// Preview files: names that nobody else can take or read, and each removed by the caller it was made for.
#include "views/preview/CTempPathNameSignle.h"

#include <unistd.h>

#include "views/platform/TempFiles.h"

// Hands out temporary files and keeps their paths in a set, guarded by a mutex, until they are
// deleted. DeleteTempFile unlinks only a path it could take out of that set, so a repeated call
// does nothing. The single instance is built on first use, and its destructor removes what is left
// at normal exit.
CTempPathNameSignle* CTempPathNameSignle::GetInstance() {
    static CTempPathNameSignle holder;
    return &holder;
}

CTempPathNameSignle::~CTempPathNameSignle() { DeleteAll(); }

std::string CTempPathNameSignle::NewTempFileName() {
    const std::string path = velta::views::CreateTempFile("~@!", ".doc");
    if (path.empty()) return {};
    std::lock_guard<std::mutex> guard(m_lock);
    m_kept = path;
    m_handedOut.insert(path);
    return path;
}

void CTempPathNameSignle::DeleteTempFile(const std::string& path) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_handedOut.erase(path) == 0) return;
    ::unlink(path.c_str());
}

void CTempPathNameSignle::DeleteTempFiles() {
    std::string kept;
    {
        // The lock is released before DeleteTempFile takes it again; the mutex is not recursive.
        std::lock_guard<std::mutex> guard(m_lock);
        kept = m_kept;
    }
    if (!kept.empty()) DeleteTempFile(kept);
}

void CTempPathNameSignle::DeleteAll() {
    std::lock_guard<std::mutex> guard(m_lock);
    for (const std::string& path : m_handedOut) ::unlink(path.c_str());
    m_handedOut.clear();
}

std::set<std::string> CTempPathNameSignle::Outstanding() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_handedOut;
}
