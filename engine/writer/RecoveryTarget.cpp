// Making the files and folders of a recovery: never through a link, never over a file this run did not make.
#include "RecoveryTarget.h"

#include "RecoveredName.h"
#include "platform/Log.h"

using velta::OutputFile;
using velta::OutputFolder;

namespace {

// Bounds the numbered tries both for new files and for the names of incomplete ones.
constexpr int kMaxNumberedFiles = 1000;
constexpr int kMaxNumberedFolders = 1000000;

// Numbered names: the first of name_000 .. name_999 that this call creates; a Windows code.
int MakeUniqueFileName(const OutputFolder& folder, const std::string& name, OutputFile& out, std::string& created) {
    for (int n = 0; n < kMaxNumberedFiles; ++n) {
        const std::string candidate = NumberedFileName(name, n);
        const int error = folder.CreateNewFile(candidate, out);
        if (error == velta::kWinErrorSuccess) {
            created = candidate;
            return error;
        }
        // Only a taken name is worth another number; other errors go straight back, so the caller
        // can choose another folder.
        if (error != velta::kWinErrorFileExists) return error;
    }
    return velta::kWinErrorFileExists;
}

// Create-new of name in folder, falling back to numbered names and to the dated folder; only a file this call
// created is ever handed back, with the folder it lies in (null when none was made).
const OutputFolder* CreateTargetFile(const OutputFolder* folder, const OutputFolder& dated, const std::string& name,
                                     OutputFile& out, std::string& created) {
    const OutputFolder& first = folder != nullptr ? *folder : dated;
    created = name;
    const OutputFolder* madeIn = &first;
    int error = first.CreateNewFile(name, out);
    // These two codes blame the place, not the file: the folder is missing or the name is too long
    // there. Only they lead to the dated folder; other errors end the attempt.
    const auto tooLongOrMissing = [](int e) {
        return e == velta::kWinErrorPathNotFound || e == velta::kWinErrorFilenameExcedRange;
    };
    if (tooLongOrMissing(error)) {
        madeIn = &dated;
        error = dated.CreateNewFile(name, out);
        if (error == velta::kWinErrorFileExists) error = MakeUniqueFileName(dated, name, out, created);
    } else if (error == velta::kWinErrorFileExists) {
        error = MakeUniqueFileName(first, name, out, created);
        // Numbering can meet these errors too, since a number usually lengthens the name. The
        // dated folder is then tried from the plain name again, before any number.
        if (tooLongOrMissing(error)) {
            created = name;
            madeIn = &dated;
            error = dated.CreateNewFile(name, out);
            if (error == velta::kWinErrorFileExists) error = MakeUniqueFileName(dated, name, out, created);
        }
    }
    // The caller gets null for any failure, so the trace is the only place that keeps the code.
    if (error != velta::kWinErrorSuccess) {
        ReleaseTrace("Error code:%d", error);
        return nullptr;
    }
    return madeIn;
}

}  // namespace

// The backup-stream flag is ignored: the file keeps exactly the path given, with no ".EFS" added.
bool PathTarget::Open(bool, OutputFile& out) {
    const int error = velta::CreateAlwaysFile(m_path, out);
    if (error != velta::kWinErrorSuccess) ReleaseTrace("Error code:%d", error);
    return error == velta::kWinErrorSuccess;
}

bool PathTarget::CreateScratch(OutputFile& out) {
    const size_t slash = m_path.rfind('/');
    // "/a/b.txt" gives "/a", "b.txt" gives ".", and "/b.txt" gives "/", which needs its own case
    // because the cut at 0 would leave an empty path.
    const std::string folderPath = slash == std::string::npos ? "." : (slash == 0 ? "/" : m_path.substr(0, slash));
    OutputFolder folder;
    if (folder.Open(folderPath) != velta::kWinErrorSuccess) return false;
    return folder.CreateAnonymousFile(out) == velta::kWinErrorSuccess;
}

bool DescriptorTarget::Open(bool, OutputFile& out) {
    const int error = velta::ReopenEmptied(m_fd, out);
    if (error != velta::kWinErrorSuccess) ReleaseTrace("Error code:%d", error);
    return error == velta::kWinErrorSuccess;
}

bool DescriptorTarget::CreateScratch(OutputFile& out) {
    return velta::CreateMemoryFile("velta-recovery scratch", out) == velta::kWinErrorSuccess;
}

bool TreeTarget::Open(bool efsStream, OutputFile& out) {
    // The suffix goes on before any numbering, so a clash of "a.txt.EFS" becomes "a.txt_000.EFS".
    const std::string name = efsStream ? AppendToNameComponent(m_name, ".EFS") : m_name;
    // Keeps the folder and the final name together, since SetAside later has to find the file by
    // both; after a failed Open the folder is null and SetAside does nothing.
    m_madeIn = CreateTargetFile(m_folder, m_dated, name, out, m_shown);
    return m_madeIn != nullptr;
}

bool TreeTarget::SetAside(const velta::FileIdentity& made, std::string& keptAs) {
    if (m_madeIn == nullptr) return false;
    const std::string incomplete = AppendToNameComponent(m_shown, kIncompleteSuffix);
    keptAs = incomplete;
    int error = m_madeIn->RenameIfSame(m_shown, keptAs, made);
    // ".incomplete" is the last extension, so numbers go before it: "a.txt.incomplete", then
    // "a.txt_000.incomplete". Any result other than a taken name ends the loop.
    for (int n = 0; error == velta::kWinErrorFileExists && n < kMaxNumberedFiles; ++n) {
        keptAs = NumberedFileName(incomplete, n);
        error = m_madeIn->RenameIfSame(m_shown, keptAs, made);
    }
    if (error == velta::kWinErrorSuccess) {
        m_shown = keptAs;
        return true;
    }
    // An empty keptAs with a true result tells the caller the file was removed. If the removal
    // fails as well, the result is false and m_shown still holds the old name.
    keptAs.clear();
    return m_madeIn->RemoveIfSame(m_shown, made);
}

bool TreeTarget::CreateScratch(OutputFile& out) {
    // Unlike Open, there is no second try in the dated folder when the file's own folder refuses.
    const OutputFolder& f = m_folder != nullptr ? *m_folder : m_dated;
    return f.CreateAnonymousFile(out) == velta::kWinErrorSuccess;
}

int MakeUniqueDirectory(const OutputFolder& parent, const std::string& name, OutputFolder& out, std::string& made) {
    int error = parent.CreateSubfolder(name, out);
    made = name;
    // Folders report a taken name with a different code than files do, so the two checks are not
    // interchangeable. After 999 the numbers simply grow a digit, as in "_1000". On failure, made
    // holds the last name tried, so it counts only when the result is success.
    for (int n = 0; error == velta::kWinErrorAlreadyExists && n < kMaxNumberedFolders; ++n) {
        made = NumberedFolderName(name, n);
        error = parent.CreateSubfolder(made, out);
    }
    return error;
}

