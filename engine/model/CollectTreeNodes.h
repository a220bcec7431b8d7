// Every node of a subtree, descendants before their parent, children in chain order; iterative, so a
// degenerate tree from a damaged volume cannot exhaust the stack.
#pragma once

#include <utility>
#include <vector>

template <typename Node>
void CollectTreeNodes(Node* node, std::vector<Node*>& out) {
    if (node == nullptr) return;
    // Each frame is a node and the next child of it still to visit.
    std::vector<std::pair<Node*, Node*>> stack;
    stack.emplace_back(node, node->GetFirstChild());
    while (!stack.empty()) {
        auto& top = stack.back();
        if (Node* child = top.second) {
            top.second = child->GetNextSibling();
            stack.emplace_back(child, child->GetFirstChild());
            continue;
        }
        out.push_back(top.first);
        stack.pop_back();
    }
}
