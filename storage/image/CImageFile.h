// The three kinds of file of one disk image: the ".edi" index, the ".edp" slice list and the ".edf" slices.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ImageHeader.h"
#include "platform/ReadOnlyFile.h"
#include "storage/util/CFileHandle.h"

class CImageFile {
public:
    explicit CImageFile(const char* indexPath);
    CImageFile(const CImageFile&) = delete;
    CImageFile& operator=(const CImageFile&) = delete;

    const std::string& GetIndexPath() const { return m_indexPath; }
    // The reason of the last failed open or write, for the job's message.
    const std::string& GetError() const { return m_error; }

    // Mode 3 creates the file (starting as 512 zero bytes) once it holds the image's lock, which it keeps until the
    // index is closed: a second writer of the same image is refused (IsBusy) before it changes anything. Mode 0
    // opens it read-only.
    bool OpenIndexFile(int mode);
    // The last OpenIndexFile for writing found another job writing the image.
    bool IsBusy() const { return m_busy; }
    // Mode 3 creates the list; mode 0 reads its lines.
    bool OpenSliceListFile(int mode);
    // Mode 3 creates slice N and appends its name to the list; mode 0 opens slice N for reading (kept when open).
    bool OpenSliceFile(uint32_t slice, int mode);
    // The path slices created from now on are named after (the index path until it is set): a run that ran out of
    // space continues in another folder.
    void SetSliceBasePath(const std::string& path) { m_sliceBase = path; }

    bool WriteImageHeader(const char* sourceName, uint32_t method, uint32_t tracksPerCylinder);
    // Both count only blocks on the disk: the slice data, the slice list and the index entries are synced, in that
    // order, before the header that counts them is written. An image cut off at any point then holds every block up
    // to its last update. Until the header is written finished, its total stays 0 and its slice table alone counts
    // the blocks: the image reads as not finished.
    // Adds a finished slice of blocksInSlice to the header, which then counts sliceCount slices.
    bool UpdateImageHeader(uint32_t blocksInSlice, uint32_t sliceCount);
    // Counts the open slice's blocks so far beside the finished slices.
    bool CountOpenSlice(uint32_t blocksInOpenSlice);
    uint32_t ReadTracksPerCylinder();
    bool WriteIndexEntry(uint32_t block, uint32_t endOffset);
    bool WriteSliceBlock(uint32_t offsetInData, const void* data, uint32_t size);
    // Counts the open slice's blocks, closes the written files and, when the whole range was written, says the image
    // is finished: only once all of it is on the disk, and never when that last write fails. False when a sync or a
    // close reports a lost write.
    bool FinishWritten(uint32_t blocksInOpenSlice, bool whole);

    // Reading side.
    bool ReadHeader(uint8_t (&out)[kImageHeaderSize]);
    // False when the entry cannot be read (the index is cut short, or its disk fails or went away).
    bool ReadIndexEntry(uint32_t block, uint32_t& endOffset);
    // Reads count entries from the entry of block first into out (4 bytes each); false when they cannot all be read.
    bool ReadIndexEntries(uint64_t first, uint32_t count, uint8_t* out);
    uint64_t IndexFileBytes() const { return m_indexBytes; }
    const std::vector<std::string>& SliceListLines() const { return m_listLines; }
    // Where slice N is: its listed path (a relative one against the index's folder), else a file of the same name
    // beside the index; empty when neither is a file.
    std::string LocateSlice(uint32_t slice) const;
    // The size of slice N's file where LocateSlice finds it; 0 when it is not there.
    uint64_t SliceFileBytes(uint32_t slice) const;
    // Reads exactly length bytes of the open slice's data: kGone when the disk holding it went away (as the slice
    // file tells, or its disk as noted when the image was opened).
    velta::ReadOnlyFile::ReadOutcome ReadSliceData(void* buffer, uint32_t length, uint64_t offsetInData);
    // Asked after an index read or a slice open failed: whether the disk holding the image went away, as its index
    // file, kept open, tells. A slice's own reads say so themselves (ReadSliceData).
    bool SourceGone() const { return m_indexIn.CheckGone(); }
    // Notes which of the first sliceCount slices are there, and the disk each lies on: slices may lie on other disks
    // than the index, and one may go away while another is read.
    void NoteSlicesAtOpen(uint32_t sliceCount);
    // Asked after slice N could not be opened: its disk went away when the slice was there when the image was
    // opened. A slice missing from the start is only missing.
    bool SliceGone(uint32_t slice) const;
    uint64_t SliceDataBytes() const { return m_sliceBytes > kImageSliceLead ? m_sliceBytes - kImageSliceLead : 0; }
    int GetOpenSlice() const { return m_openSlice; }

private:
    bool Fail(const std::string& what, const std::string& path);
    bool LockForWriting(CFileHandle& file, const std::string& path);
    bool SyncWritten();
    // The finished slices' header with one more slice of blocks after them; false when its table is full.
    bool HeaderWithSlice(uint32_t blocks, ImageHeader& h);
    bool WriteHeader(ImageHeader header, bool finished);

    std::string m_indexPath;
    std::string m_error;
    bool m_busy = false;
    uint8_t m_header[kImageHeaderSize] = {};

    CFileHandle m_indexOut;
    CFileHandle m_listOut;
    CFileHandle m_sliceOut;
    std::string m_slicePath;
    std::string m_sliceBase;

    velta::ReadOnlyFile m_indexIn;
    velta::ReadOnlyFile m_sliceIn;
    uint64_t m_indexBytes = 0;
    uint64_t m_sliceBytes = 0;
    std::vector<std::string> m_listLines;
    struct SliceAtOpen {
        bool there = false;
        velta::FileDisk disk;
    };
    std::vector<SliceAtOpen> m_slicesAtOpen;
    int m_openSlice = -1;
};

// Opens path read-only when it names a regular file (no device, pipe or socket can stall or feed a reader).
bool OpenRegularFileForReading(velta::ReadOnlyFile& file, const std::string& path);
