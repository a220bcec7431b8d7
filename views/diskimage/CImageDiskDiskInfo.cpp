// The summary page.
#include "views/diskimage/CImageDiskDiskInfo.h"

#include "views/diskimage/DiskImageTexts.h"

namespace ids = velta::res::image_summary;

// Shows a job as text on the summary page and keeps a copy for Job(). Sectors 100 to 199 give a
// region of 100 sectors; a last sector below the first gives 0 instead of an unsigned wrap.
void CImageDiskDiskInfo::FillSummary(const DiskImageJob& job) {
    m_job = job;
    SetItemText(ids::kSourceId, job.sourceCaption);
    SetItemText(ids::kSourceSize, SummarySizeText(job.sourceSectors));
    SetItemText(ids::kRegion, RegionText(job.firstSector, job.lastSector));
    // The region holds both its first and its last sector.
    SetItemText(ids::kRegionSize,
                SummarySizeText(job.lastSector >= job.firstSector ? job.lastSector - job.firstSector + 1 : 0));
    SetItemText(ids::kDestination, SummaryPathText(job.imagePath));
    SetItemText(ids::kLevel, CompressionLevelText(job.level));
}
