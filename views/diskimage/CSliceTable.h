// The slice manager's table without a window: one row per listed slice with its state and location, the rules of
// Locate slice, Add slice and Remove, and the rewrite of the list once every slice is accounted for.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

inline constexpr const char* kSliceValid = "VALID";
inline constexpr const char* kSliceInvalid = "INVALID";

struct SliceRow {
    int slice = 0;          // the line of the list this row stands for
    std::string number;     // "#"
    std::string state;      // "VALID" or "INVALID"
    std::string location;   // the slice file's path
};

class CSliceTable {
public:
    enum class Pick { Ignored, Done, Unopenable };

    // LoadSliceList: the table of the list's lines; an unreadable or empty list leaves it empty.
    void Load(const std::string& listPath);
    // ClearSliceTable.
    void Clear();

    // Every listed slice is in the table, in list order, and opens.
    bool AllSlicesValid() const;
    // Locate slice for a row: only a file with the name the list recorded for that row's slice replaces it.
    Pick Locate(int row, const std::string& picked);
    // Add slice: only a file with the recorded name of a slice missing from the table; it goes back to its place.
    Pick Add(const std::string& picked);
    bool Remove(int row);

    // SaveSliceList: rewrites the list from the locations; refused (false) unless AllSlicesValid holds.
    bool Save(std::string& why) const;

    const std::vector<SliceRow>& Rows() const { return m_rows; }
    int ListedCount() const { return m_listed; }
    const std::string& ListPath() const { return m_listPath; }

private:
    int RecordedSlice(const std::string& picked) const;
    bool HasSlice(int slice) const;

    std::string m_listPath;
    std::vector<SliceRow> m_rows;
    std::unordered_map<std::string, int> m_keys;  // file name -> slice; a name listed twice keeps the later slice
    int m_listed = 0;
};
