#pragma once

// Node of the geometry code's balanced, sorted tree of shapes along an axis.
struct AxisSortNode
{
    AxisSortNode* left = nullptr;  // not owned
    AxisSortNode* right = nullptr; // not owned

    // 1 + the larger height of the two subtrees; 0 for no node.
    static int Height(const AxisSortNode* node);
    // The height of the node's left subtree.
    static int LeftHeight(const AxisSortNode* node);
};
