// The file list's sort: each column ascending and descending, and files lacking the field kept after the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "TestFileProperties.h"
#include "support/ParamName.h"
#include "views/filters/CategoryFilter.h"
#include "views/filters/FileListSort.h"

using velta::test::AddTestNode;
using velta::test::TestFileProperties;

namespace {

// Three files with distinct values in every column, and one lacking every field but the name.
struct SortFixture {
    // Adds the nodes in an order that is unsorted in the name, size and modified columns, so an
    // ascending test there cannot pass if the sort does nothing.
    SortFixture() {
        root.reset(CreateFileSystemNode());
        const auto add = [&](const char* name, int64_t size, FILETIME t) {
            auto* p = new TestFileProperties(name, size);
            p->modified = t;
            // Runs against the modification time: 200, 100 and 300 become 2800, 2900 and 2700.
            // Sorting by the wrong date column therefore gives another order, gamma.bin before
            // beta.TXT before Alpha.doc.
            p->created = 3000 - t;
            p->accessed = t * 2;
            nodes.push_back(AddTestNode(root.get(), p));
            return p;
        };
        add("beta.TXT", 20, 200);
        add("Alpha.doc", 300, 100);
        add("gamma.bin", 1, 300);
        TestFileProperties* bare = add("delta", 0, 0);
        // Size and modification time are 0 here, the smallest values of their columns. A sort that
        // ignored the validity bits would put this file first when ascending, instead of last.
        bare->valid = kValidName;
    }
    std::vector<std::string> Names(const std::vector<CFileNode*>& v) const {
        std::vector<std::string> out;
        for (const CFileNode* n : v) out.push_back(n->GetProperties()->GetName());
        return out;
    }
    FileTreeHandle<CFileSystemNode> root;
    // Plain pointers in the order of adding, usable as long as the tree under root exists.
    std::vector<CFileNode*> nodes;
};

struct SortCase {
    const char* name;
    int column;
    bool descending;
    std::vector<std::string> expected;
};

// Descending is not simply ascending read backwards. In the size and date columns the files with a
// value turn round, but "delta" stays last both ways. In the name and type columns it moves like
// the others, because its name is valid and the type comes from the name: its empty extension
// sorts before ".bin", ".doc" and ".TXT".
const SortCase kSortCases[] = {
    {"NameAscendingIgnoresCase", kColumnName, false, {"Alpha.doc", "beta.TXT", "delta", "gamma.bin"}},
    {"NameDescending", kColumnName, true, {"gamma.bin", "delta", "beta.TXT", "Alpha.doc"}},
    {"TypeAscendingByExtension", kColumnType, false, {"delta", "gamma.bin", "Alpha.doc", "beta.TXT"}},
    {"TypeDescending", kColumnType, true, {"beta.TXT", "Alpha.doc", "gamma.bin", "delta"}},
    {"SizeAscendingMissingLast", kColumnSize, false, {"gamma.bin", "beta.TXT", "Alpha.doc", "delta"}},
    {"SizeDescendingMissingLast", kColumnSize, true, {"Alpha.doc", "beta.TXT", "gamma.bin", "delta"}},
    {"ModifiedAscending", kColumnModified, false, {"Alpha.doc", "beta.TXT", "gamma.bin", "delta"}},
    {"ModifiedDescending", kColumnModified, true, {"gamma.bin", "beta.TXT", "Alpha.doc", "delta"}},
    {"CreatedAscending", kColumnCreated, false, {"gamma.bin", "beta.TXT", "Alpha.doc", "delta"}},
    {"AccessedDescending", kColumnAccessed, true, {"gamma.bin", "beta.TXT", "Alpha.doc", "delta"}},
};

class SortTable : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortTable, OrdersTheColumn) {
    const SortCase& c = GetParam();
    SortFixture f;
    // A copy, because SortFileNodes reorders the vector it is given.
    std::vector<CFileNode*> v = f.nodes;
    SortFileNodes(v, c.column, c.descending);
    EXPECT_EQ(f.Names(v), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SortTable, ::testing::ValuesIn(kSortCases), velta::test::ParamName());

TEST(FileListSort, MixedValidAndInvalidFieldsFormAStrictWeakOrder) {
    // Many nodes, a third without a modification time: the comparator must be irreflexive, asymmetric and
    // transitive over every triple, and the sort must keep every node (a broken order lets std::sort run off).
    FileTreeHandle<CFileSystemNode> root(CreateFileSystemNode());
    std::vector<CFileNode*> nodes;
    // A fixed seed gives the same data on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int i = 0; i < 60; ++i) {
        // Sizes run from 0 to 4 and times from 0 to 3 over 60 nodes, which forces many ties;
        // without ties the checks on incomparable nodes would have little to work on.
        auto* p = new TestFileProperties("f" + std::to_string(i), static_cast<int64_t>(rng() % 5));
        p->modified = rng() % 4;
        // Of the indices 0 to 59, those divisible by 3 lose both fields: 20 nodes, the number
        // expected at the end of the sorted list.
        if (i % 3 == 0) p->valid &= ~(kValidModificationTime | kValidSize);
        nodes.push_back(AddTestNode(root.get(), p));
    }
    for (int column : {kColumnSize, kColumnModified}) {
        for (bool descending : {false, true}) {
            // The same comparison serves the triple checks and is_sorted, so both judge the column
            // and direction of the current round.
            const auto less = [&](const CFileNode* a, const CFileNode* b) { return CompareFileNodes(a, b, column, descending); };
            for (const CFileNode* a : nodes) {
                ASSERT_FALSE(less(a, a));
                for (const CFileNode* b : nodes) {
                    ASSERT_FALSE(less(a, b) && less(b, a));
                    // Three nested loops over 60 nodes make 216,000 triples for each of the four
                    // rounds. ASSERT ends the test at the first broken triple, where EXPECT could
                    // print thousands.
                    for (const CFileNode* c : nodes) {
                        ASSERT_FALSE(less(a, b) && less(b, c) && !less(a, c));
                        // Incomparability is transitive too.
                        const bool ab = !less(a, b) && !less(b, a);
                        const bool bc = !less(b, c) && !less(c, b);
                        // If a ties with b and b with c, a must tie with c. A comparator that let
                        // a missing field tie with every value would break this: 1 ties with
                        // missing, missing ties with 4, yet 1 comes before 4.
                        ASSERT_FALSE(ab && bc && (less(a, c) || less(c, a)));
                    }
                }
            }
            std::vector<CFileNode*> sorted = nodes;
            std::shuffle(sorted.begin(), sorted.end(), rng);
            SortFileNodes(sorted, column, descending);
            // Compares pointers, so a node that is lost or doubled by the sort is noticed even
            // where its values equal those of another node.
            EXPECT_TRUE(std::is_permutation(sorted.begin(), sorted.end(), nodes.begin()));
            const auto firstMissing = std::find_if(sorted.begin(), sorted.end(), [column](const CFileNode* n) {
                return (n->GetProperties()->GetValidFieldMask() & ColumnValidBit(column)) == 0;
            });
            // The distance runs from the first node lacking the field to the end. As exactly 20
            // nodes lack it, a node with the field standing among or after them would make the
            // distance larger than 20.
            EXPECT_EQ(std::distance(firstMissing, sorted.end()), 20) << "every node without the field sits at the end";
            EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), less));
        }
    }
}

TEST(FileListSort, ExtensionsAsSplitpathGivesThem) {
    // The extension starts at the last dot and keeps it. A leading dot counts, so ".profile" is
    // all extension, but a dot before a slash belongs to a folder, so "dir.d/file" has none.
    // FileTypeText drops the dot and keeps the letter case.
    EXPECT_EQ(NameExtension("a.tar.gz"), ".gz");
    EXPECT_EQ(NameExtension("noext"), "");
    EXPECT_EQ(NameExtension(".profile"), ".profile");
    EXPECT_EQ(NameExtension("dir.d/file"), "");
    EXPECT_EQ(FileTypeText("photo.JPG"), "JPG");
    EXPECT_EQ(FileTypeText("noext"), "");
}

}  // namespace
