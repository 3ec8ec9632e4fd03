/*
 * Measures subtree heights by walking down to the leaves on every call; LeftHeight needs a node
 * that is not null.
 */
#include "CoreGui/geometry/AxisSortNode.h"

#include <algorithm>

int AxisSortNode::Height(const AxisSortNode* node)
{
    if (!node)
        return 0;
    return 1 + std::max(Height(node->left), Height(node->right));
}

int AxisSortNode::LeftHeight(const AxisSortNode* node)
{
    const AxisSortNode* left = node->left;
    if (!left)
        return 0;
    return 1 + std::max(LeftHeight(left), Height(left->right));
}
