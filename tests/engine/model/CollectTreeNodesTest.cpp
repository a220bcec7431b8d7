// Post-order collection of a tree: children in chain order, every descendant before its parent.
#include <gtest/gtest.h>
#include <string>

#include "engine/model/CollectTreeNodes.h"

namespace {

struct Node {
    std::string name;
    Node* firstChild = nullptr;
    Node* nextSibling = nullptr;
    Node* GetFirstChild() const { return firstChild; }
    Node* GetNextSibling() const { return nextSibling; }
    void AddChild(Node* child) {  // new children go to the front, as in the found-file tree
        child->nextSibling = firstChild;
        firstChild = child;
    }
};

std::string Names(const std::vector<Node*>& nodes) {
    std::string s;
    for (Node* n : nodes) s += n->name + " ";
    return s;
}

}  // namespace

TEST(CollectTreeNodes, ThreeLevels) {
    Node root{"root"}, a{"a"}, b{"b"}, a1{"a1"}, a2{"a2"}, b1{"b1"}, a2x{"a2x"};
    root.AddChild(&b);
    root.AddChild(&a);  // chain: a, b
    a.AddChild(&a2);
    a.AddChild(&a1);  // chain: a1, a2
    a2.AddChild(&a2x);
    b.AddChild(&b1);
    std::vector<Node*> out;
    CollectTreeNodes(&root, out);
    EXPECT_EQ(Names(out), "a1 a2x a2 a b1 b root ");
    out.clear();
    CollectTreeNodes<Node>(nullptr, out);
    EXPECT_TRUE(out.empty());
}

TEST(CollectTreeNodes, DegenerateDeepChainDoesNotExhaustTheStack) {
    std::vector<Node> chain(200000);
    for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i].AddChild(&chain[i + 1]);
    std::vector<Node*> out;
    CollectTreeNodes(&chain[0], out);
    ASSERT_EQ(out.size(), chain.size());
    EXPECT_EQ(out.front(), &chain.back());
    EXPECT_EQ(out.back(), &chain.front());
}
