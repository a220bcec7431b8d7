// The update record in "update.ini" (opened create, no-truncate, read-write, never through a link), the seven-day
// rule and the two checks with their dialogs.
#include "NewVersionCheck.h"

#include <climits>
#include <cmath>
#include <ctime>
#include <optional>

#include "app/ProductInfo.h"
#include "app/dialogs/CCheckingNewVersionDlg.h"
#include "platform/FileOutput.h"
#include "platform/ProgramFolder.h"
#include "platform/ReadOnlyFile.h"
#include "platform/ui/AutoUpdate.h"
#include "platform/ui/Resources.h"

using namespace velta::ui;

namespace {

// Decides when to look for a newer program version, fetches the product information and shows the
// outcome in a dialog. Both checks enter through CheckGuard, store the time of the check,
// download, and then ask the shared CAutoUpdate instance to compare versions. While the program's
// files are held, that time lives in g_heldRecord until WriteHeldUpdateRecord moves it to the
// file; otherwise it goes straight to the file. The encoder and decoder must keep the same field
// order, as one reads back what the other wrote.
constexpr int kTextFailure = 217;
constexpr int kTextNewVersion = 218;
constexpr int kTextLatest = 219;
constexpr int kTextOffsetNewVersion = 17;
constexpr int kTextOffsetFailure = 19;
constexpr int kTextOffsetOther = 27;

bool g_checking = false;
// The time of a check made while the program's files wait for a place.
std::optional<SystemTime> g_heldRecord;

// A check runs at most once at a time: its download waits in a local event loop.
class CheckGuard {
public:
    // The old flag is taken before the body sets it. A nested guard thus has m_entered false, and
    // its destructor leaves the flag to the outer check still running.
    CheckGuard() : m_entered(!g_checking) { g_checking = true; }
    ~CheckGuard() {
        if (m_entered) g_checking = false;
    }
    bool Entered() const { return m_entered; }

private:
    bool m_entered;
};

bool LocalMidnight(const SystemTime& t, time_t& out) {
    struct tm tm {};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    // Lets mktime work out whether daylight saving applies on that date; a fixed 0 would shift
    // summer midnights by an hour where it does.
    tm.tm_isdst = -1;
    out = mktime(&tm);
    return out != static_cast<time_t>(-1);
}

std::string FolderFile(const std::string& folder, const char* name) { return folder.empty() ? std::string() : folder + "/" + name; }

bool OpenRecord(velta::OutputFile& file) {
    const std::string path = FolderFile(velta::OwnFilesFolder(), kUpdateRecordName);
    return !path.empty() && velta::OpenAlwaysFile(path, file) == velta::kWinErrorSuccess;
}

void WriteNow(velta::OutputFile& file, const SystemTime& now) {
    const auto bytes = EncodeUpdateRecord(now);
    // The automatic check has already read 16 bytes through this handle, so without the rewind the
    // new time would land behind the old one.
    if (file.Rewind()) file.Write(bytes.data(), bytes.size());
    file.Close();
}

// The stored time of the last check: a time held in memory, else the record of the program folder, only read.
bool ReadHeldRecord(SystemTime& out) {
    // Memory wins: while the files are held, a check's time is stored nowhere else, so the
    // folder's record can be older.
    if (g_heldRecord) {
        out = *g_heldRecord;
        return true;
    }
    velta::ReadOnlyFile file;
    uint8_t stored[kUpdateRecordSize];
    if (!file.Open(FolderFile(velta::ProgramFolderPath(), kUpdateRecordName)) ||
        file.ReadAt(stored, sizeof stored, 0) != static_cast<int64_t>(sizeof stored)) {
        return false;
    }
    out = DecodeUpdateRecord(stored);
    return true;
}

int Download() {
    // Held, the product information is only kept in memory.
    const std::string destination = velta::OwnFilesHeld() ? std::string() : FolderFile(velta::OwnFilesFolder(), kUpdateInfoName);
    return GetAutoUpdateInstance().DownloadInfoFile(UpdateInfoAddress(), destination);
}

std::string DownloadLink() {
    char link[CAutoUpdate::kLinkBufferSize] = {};
    GetAutoUpdateInstance().GetDownloadLink(link, sizeof link);
    return link;
}

void ShowNewVersion(CCheckingNewVersionDlg& dlg, const std::string& link) {
    dlg.m_message = LoadStr(kTextNewVersion);
    dlg.m_link = link;
    dlg.m_pictureKind = CCheckingNewVersionDlg::kUpgradePicture;
    dlg.m_showUpgrade = 1;
    dlg.m_secondIsCancel = 1;
    dlg.m_pictureOffset = 0;
    dlg.m_textOffset = kTextOffsetNewVersion;
    dlg.DoModal();
}

}  // namespace

std::array<uint8_t, kUpdateRecordSize> EncodeUpdateRecord(const SystemTime& t) {
    const int fields[8] = {t.year, t.month, t.dayOfWeek, t.day, t.hour, t.minute, t.second, t.milliseconds};
    std::array<uint8_t, kUpdateRecordSize> out{};
    for (size_t i = 0; i < 8; ++i) {
        // Low byte first on any machine: the year 2024 is 0x07E8 and is stored as E8 07.
        const auto v = static_cast<uint16_t>(fields[i]);
        out[2 * i] = static_cast<uint8_t>(v & 0xFFu);
        out[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    return out;
}

SystemTime DecodeUpdateRecord(const uint8_t* b) {
    auto f = [b](size_t i) { return static_cast<int>(b[2 * i] | (b[2 * i + 1] << 8)); };
    return SystemTime{f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7)};
}

bool IsValidUpdateRecord(const SystemTime& t) { return t.year >= 1900 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31; }

int64_t SecondsBetween(const SystemTime& now, const SystemTime& last) {
    if (!IsValidUpdateRecord(now) || !IsValidUpdateRecord(last)) return INT64_MAX;
    time_t a = 0;
    time_t b = 0;
    if (!LocalMidnight(now, a) || !LocalMidnight(last, b)) return INT64_MAX;
    // Local midnights across a daylight-saving change are a day plus or minus an hour apart: rounding keeps that day,
    // where cutting the fraction off would lose it and put the weekly check a day late.
    const int64_t days = std::llround(difftime(a, b) / 86400.0);
    // The time-of-day part may be negative: from 23:00 to 01:00 the next day is 86400 - 79200 =
    // 7200 seconds.
    return days * 86400 + (static_cast<int64_t>(now.hour - last.hour) * 60 + (now.minute - last.minute)) * 60 + (now.second - last.second);
}

std::string UpdateInfoAddress() {
    std::string base = ProductWebPage();
    if (base.empty() || base.back() != '/') base += '/';
    return base + "update/version.ini";
}

void WriteHeldUpdateRecord() {
    if (!g_heldRecord || velta::OwnFilesHeld()) return;
    velta::OutputFile record;
    // If the record cannot be opened the held time is kept, so a later call can try again.
    if (!OpenRecord(record)) return;
    WriteNow(record, *g_heldRecord);
    g_heldRecord.reset();
}

void CheckNewVersionAuto() {
    CheckGuard guard;
    if (!guard.Entered()) return;
    const SystemTime now = GetLocalTime();
    velta::OutputFile record;
    if (velta::OwnFilesHeld()) {
        SystemTime last{};
        if (ReadHeldRecord(last) && SecondsBetween(now, last) < kNewVersionCheckPeriod) return;
        g_heldRecord = now;
    } else if (OpenRecord(record)) {
        uint8_t stored[kUpdateRecordSize];
        // Fewer than 16 bytes, as in a record just created, means no earlier check is known, and
        // the new one goes ahead.
        if (record.Read(stored, sizeof stored) == static_cast<int64_t>(sizeof stored) &&
            SecondsBetween(now, DecodeUpdateRecord(stored)) < kNewVersionCheckPeriod) {
            return;
        }
        // Stored and closed before the download, so a failed download also uses up the seven days.
        WriteNow(record, now);
    }
    Download();
    // Zero is the answer that leads to the upgrade dialog; any other ends the automatic check
    // without a window.
    if (GetAutoUpdateInstance().CompareVersion(kProgramVersionNumber) != 0) return;
    CCheckingNewVersionDlg dlg;
    ShowNewVersion(dlg, DownloadLink());
}

void CheckNewVersionManual() {
    CheckGuard guard;
    if (!guard.Entered()) return;
    velta::OutputFile record;
    // The stored time is not compared here: a manual check goes ahead whatever its age, and the
    // new time puts the next automatic one off by seven days.
    if (velta::OwnFilesHeld()) g_heldRecord = GetLocalTime();
    else if (OpenRecord(record)) WriteNow(record, GetLocalTime());

    CCheckingNewVersionDlg dlg;
    dlg.m_message = velta::res::checking_new_version::kCheckingText;
    dlg.m_pictureKind = CCheckingNewVersionDlg::kWaiting;
    dlg.m_showUpgrade = 0;
    dlg.m_secondIsCancel = 1;
    dlg.m_pictureOffset = 0;
    dlg.m_textOffset = kTextOffsetOther;
    // Created without a modal loop, since DoModal would hold up the download; the repaint is there
    // to show the waiting text before the download starts.
    dlg.Create();
    dlg.repaint();
    const int downloaded = Download();
    const std::string link = DownloadLink();
    dlg.DestroyWindow();

    // The same dialog object is filled again for the result. m_pictureOffset is not set in the
    // first two branches and keeps the 0 from the waiting stage.
    if (downloaded != 0) {
        dlg.m_message = LoadStr(kTextFailure);
        dlg.m_pictureKind = CCheckingNewVersionDlg::kInformation;
        dlg.m_showUpgrade = 0;
        dlg.m_secondIsCancel = 1;
        dlg.m_textOffset = kTextOffsetFailure;
        dlg.DoModal();
    } else if (GetAutoUpdateInstance().CompareVersion(kProgramVersionNumber) != 0) {
        dlg.m_message = LoadStr(kTextLatest);
        dlg.m_pictureKind = CCheckingNewVersionDlg::kInformation;
        dlg.m_showUpgrade = 0;
        dlg.m_secondIsCancel = 0;
        dlg.m_textOffset = kTextOffsetOther;
        dlg.DoModal();
    } else {
        ShowNewVersion(dlg, link);
    }
}
