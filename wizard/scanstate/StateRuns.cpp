// Save runs write a new file and rename it into place; restore runs check the stored chain before linking by it.
#include "wizard/scanstate/StateRuns.h"

#include <unistd.h>

#include "engine/model/EngineCallbacks.h"
#include "engine/scanstate/CRSData.h"
#include "platform/Log.h"
#include "platform/ProgramFolder.h"
#include "engine/scanstate/StateFileCommit.h"
#include "wizard/scanstate/StateFiles.h"

namespace velta::scanstate {
namespace {

constexpr const char* kSavingText = "Saving recovery states...";
constexpr const char* kLoadingText = "Loading recovery states...";
// SaveInto advances 5 for the kind, 5 for the chain and 10 for each controller, so a chain of nine
// reaches 100 before counting what the controllers add themselves.
constexpr int kStepTotal = 100;

// These three helpers accept a null callback, so the save and load paths need no tests of their
// own.
void Begin(IDIRBuildCallback* p, const char* text) {
    if (p != nullptr) p->BeginStep(text, kStepTotal);
}
void Advance(IDIRBuildCallback* p, int n) {
    if (p != nullptr) p->Advance(n);
}
void End(IDIRBuildCallback* p) {
    if (p != nullptr) p->EndStep();
}

void WriteRecoveryMode(IWizardPageController* controller, IRSData* writer) {
    // The writing callback returns nothing, so a refused kind is turned into an exception to stop
    // the save.
    if (!writer->SetStateKind(StateKindForController(controller->GetControllerType()))) throw CRSException(kRdfErrorWrite);
}

// The chain into a new sibling of target, then renamed over it.
bool SaveInto(IWizardPageController* controller, const std::string& target, IDIRBuildCallback* progress,
              std::string* reason) {
    std::string why;
    // Collected before any file is touched: an empty chain fails here and leaves target as it was.
    const ControllerList chain = CollectChain(controller);
    bool ok = !chain.empty();
    if (!ok) {
        why = "there is no page to save";
    } else {
        // The order is kind, chain, then the sections of each controller. LoadFrom takes the kind
        // and the chain first too, since they decide which controllers are asked to load.
        ok = SaveScanStateFile(*GetRdfWriter(), target, [&](IRSData& writer) {
            WriteRecoveryMode(controller, &writer);
            Advance(progress, 5);
            WriteControllerChain(&writer, chain);
            Advance(progress, 5);
            for (IWizardPageController* c : chain) {
                c->SaveState(&writer, progress);
                Advance(progress, 10);
            }
        }, why);
    }
    if (!ok) ReleaseTrace("Failed to save recovery states to %s: %s", target.c_str(), why.c_str());
    // Assigned on success as well, so the caller's earlier text is replaced either way.
    if (reason != nullptr) *reason = why;
    return ok;
}

bool CopyOver(const std::string& source, const std::string& target) {
    // A file that already is the target needs no copy; this covers a restore from the mode's own
    // temp file.
    if (SameFile(source, target)) return true;
    const std::string copy = CopyToSibling(source, target);
    // Replaces an existing target, unlike the archive copy, which goes through CommitAsNew.
    return !copy.empty() && CommitOver(copy, target);
}

IWizardPageController* LoadFrom(IWizardPageController* controller, const std::string& source,
                                IDIRBuildCallback* progress, const ChainControllerLookup& lookup) {
    CRSDataEx* reader = GetRdfReader();
    if (!reader->Open(source.c_str(), false)) return nullptr;
    Begin(progress, kLoadingText);
    ControllerList chain;
    bool ok = false;
    try {
        // The stored kind sets the highest controller type that ReadControllerChain is given for
        // the stored chain.
        const int highest = HighestTypeForKind(reader->GetStateKind());
        Advance(progress, 5);
        const int startType = controller->GetControllerType();
        // The restore starts from the controller handed in, whatever the lookup answers for its type.
        const ChainControllerLookup withStart = [&](int type) {
            return type == startType ? controller : (lookup ? lookup(type) : nullptr);
        };
        if (ReadControllerChain(chain, reader, highest, startType, withStart)) {
            Advance(progress, 5);
            ok = true;
            // link trails one behind. For a chain A, B, C started at A, A is left alone, B gets A
            // as previous and C gets B. Each controller is linked before its LoadState runs.
            IWizardPageController* link = controller;
            for (IWizardPageController* c : chain) {
                if (c != link) {
                    c->SetPrevious(link);
                    link = c;
                }
                // One controller that cannot load fails the whole restore; those after it are
                // neither linked nor loaded.
                if (!c->LoadState(reader, progress)) {
                    ok = false;
                    break;
                }
                Advance(progress, 10);
            }
        }
    } catch (const CRSException& e) {
        ReleaseTrace("Failed to restore last recvoery states. Error code:%d.", e.GetErrorCode());
        ok = false;
    }
    End(progress);
    // The reader is shared, so it is closed before the resets and before the copy below, on
    // success and after a caught CRSException alike.
    reader->Close();
    if (!ok) {
        // Goes over the whole chain, including controllers the loop above had not reached.
        // Controllers of other types keep what they loaded.
        for (IWizardPageController* c : chain) {
            const int type = c->GetControllerType();
            if (type == kControllerCompleteScanPartitionSelect || type == kControllerLostPartitionSelect ||
                type == kControllerLostScanPartitionSelect || type == kControllerFileSelect) {
                c->Reset();
            }
        }
        return nullptr;
    }
    // The restored file becomes this run's state where the program's files go, once that is known. A temp file that
    // stood for the last one is the last one by then, when its promotion ran.
    const int mode = controller->GetRecoveryMode();
    StateFileNames held;
    // Worked out now, because once the files are placed the two names differ again and it can no
    // longer be told that source stood for the last file.
    const bool waitingPromotion = OwnFilesHeld() && StateFilesForMode(mode, held) && held.last == held.temp && source == held.temp;
    // Captures the mode rather than the controller, so it does not depend on the controller's
    // lifetime. Passing false keeps this work when the files go to another folder.
    RunWhenOwnFilesPlaced(false, [source, mode, waitingPromotion] {
        StateFileNames now;
        if (!StateFilesForMode(mode, now)) return;
        // In the program folder the promotion queued earlier has renamed source to the last file,
        // so the copy is read from there. Elsewhere that promotion was dropped, and source still
        // lies where it was.
        const std::string from = waitingPromotion && CurrentOwnFilesPlace().state == OwnFilesState::kProgramFolder ? now.last : source;
        if (::access(from.c_str(), F_OK) != 0) return;
        // A failed copy is only traced: the chain is already restored, and the result of the
        // restore does not change.
        if (!CopyOver(from, now.temp)) ReleaseTrace("Failed to repalce file, Error code:%d", errno);
    });
    return chain.back();
}

}  // namespace

bool SaveCurrentMode(IWizardPageController* controller) {
    StateFileNames files;
    if (!StateFilesFor(controller, files)) return false;
    // Nothing is written while held. The whole call is repeated later with the same pointer, so
    // controller must still exist then.
    if (OwnFilesHeld()) return RunWhenOwnFilesPlaced(false, [controller] { SaveCurrentMode(controller); });
    const bool exists = ::access(files.temp.c_str(), F_OK) == 0;
    // A file that holds no whole scan is never marked as one: it keeps kind 0, and so is never offered.
    uint32_t kind = StateKindForController(controller->GetControllerType());
    std::string reason;
    // The kind is passed explicitly because the file may still carry another one; what counts is
    // whether it would be whole under the mark it is about to get.
    if (kind != kStateNone && !(exists && StateFileReadsWhole(files.temp, controller->GetRecoveryMode(), kind, reason))) {
        if (exists) ReleaseTrace("The scan state %s is not marked as a saved scan (%s)", files.temp.c_str(), reason.c_str());
        kind = kStateNone;
    }
    // The sections of the temp file stay; only its kind changes, on a copy that replaces it when written.
    std::string written = exists ? CopyToSibling(files.temp, files.temp) : MakeSiblingName(files.temp);
    if (written.empty()) return false;
    CRSDataEx* writer = GetRdfWriter();
    bool ok = writer->Open(written.c_str(), false);
    if (ok) {
        try {
            ok = writer->SetStateKind(kind);
        } catch (const CRSException& e) {
            ReleaseTrace("Failed to set current controller status! Error code:%d.", e.GetErrorCode());
            ok = false;
        }
        writer->Close();
        // Asked after Close, so that a write failing during the close also fails the marking.
        ok = ok && !writer->WriteFailed();
    }
    // The sibling is discarded and the temp file keeps its former content and kind.
    if (!ok) {
        ::unlink(written.c_str());
        return false;
    }
    return CommitOver(written, files.temp);
}

bool SaveRecoveryStates(IWizardPageController* controller, IDIRBuildCallback* progress, std::string* reason) {
    Begin(progress, kSavingText);
    StateFileNames files;
    bool ok = false;
    // Begin has already been called, so failures go through the shared End below instead of
    // returning early.
    if (controller == nullptr || !StateFilesFor(controller, files)) {
        if (reason != nullptr) *reason = kNoStateFolderReason;
    } else {
        ok = SaveInto(controller, files.temp, progress, reason);
    }
    End(progress);
    return ok;
}

// Does not ask for the mode's state files, so it neither needs their folder nor waits while they
// are held: path is written at once.
bool SaveRecoveryStatesTo(IWizardPageController* controller, const std::string& path, IDIRBuildCallback* progress,
                          std::string* reason) {
    Begin(progress, kSavingText);
    bool ok = false;
    if (controller == nullptr || path.empty()) {
        if (reason != nullptr) *reason = "no file was named";
    } else {
        ok = SaveInto(controller, path, progress, reason);
    }
    End(progress);
    return ok;
}

IWizardPageController* LoadLastRecoveryStates(IWizardPageController* controller, IDIRBuildCallback* progress,
                                              const ChainControllerLookup& lookup) {
    StateFileNames files;
    if (!StateFilesFor(controller, files)) return nullptr;
    // While a promotion waits, files.last is the temp file, so the restore reads the scan that is
    // about to become the last one.
    return LoadFrom(controller, files.last, progress, lookup);
}

IWizardPageController* LoadRecoveryStatesFrom(IWizardPageController* controller, const std::string& path,
                                              IDIRBuildCallback* progress, const ChainControllerLookup& lookup) {
    StateFileNames files;
    // The names themselves are not used; the call refuses a null controller and modes that have no
    // state files before path is opened.
    if (path.empty() || !StateFilesFor(controller, files)) return nullptr;
    return LoadFrom(controller, path, progress, lookup);
}

bool SetResultInfo(IRSData* writer, const char* text) {
    try {
        // A failed write counts through the writer: the save it belongs to then fails.
        writer->SetDescription(text);
    } catch (const CRSException& e) {
        ReleaseTrace("Failed to set reuslt info, Error code:%d", e.GetErrorCode());
    }
    return true;
}

}  // namespace velta::scanstate
