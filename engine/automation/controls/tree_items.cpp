// Tree-view nodes by path ("Root\Child\Leaf"; a leading "\" anchors the
// first part at the root, otherwise it may be at any depth): the nodes on
// the way are expanded so the program can fill them, the node found is
// selected, and its check box is toggled with the space key when it differs
// from the state wanted. Another program's nodes are read through memory
// reserved in that program.
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <vector>

#include "engine/automation/controls/control_collection.h"
#include "engine/automation/controls/control_input.h"
#include "engine/automation/controls/control_link.h"
#include "engine/automation/controls/control_readers.h"
#include "engine/automation/controls/item_names.h"
#include "engine/automation/controls/item_request.h"
#include "engine/automation/controls/remote_layouts.h"
#include "engine/automation/controls/remote_memory.h"
#include "engine/automation/window_search.h"

namespace orba::automation {
namespace {

static_assert(sizeof(layouts::TreeItem<uint64_t>) == sizeof(TVITEMW) || sizeof(void*) == 4);

using Node = uint64_t;
constexpr int kTextChars = 260;
// Far more nodes than any tree a script walks; ends a walk of a tree that
// never stops growing.
constexpr int kMostNodes = 200000;

class Tree {
 public:
  explicit Tree(WindowHandle tree) : link_(tree), buffer_(tree) {}
  bool ok() const { return buffer_.ok() && link_.answers(); }
  ControlLink& link() { return link_; }
  RemoteBuffer& buffer() { return buffer_; }

  Node Next(Node node, WPARAM how) {
    return static_cast<Node>(link_.Send(TVM_GETNEXTITEM, how, static_cast<LPARAM>(node)));
  }
  std::vector<Node> Children(Node parent) {
    std::vector<Node> nodes;
    for (Node n = parent ? Next(parent, TVGN_CHILD) : Next(0, TVGN_ROOT); n && nodes.size() < kMostNodes;
         n = Next(n, TVGN_NEXT))
      nodes.push_back(n);
    return nodes;
  }
  std::u16string Text(Node node) {
    return buffer_.is64() ? TextAs<uint64_t>(node) : TextAs<uint32_t>(node);
  }
  // ((state >> 12) & 3) - 1: 0 unchecked, 1 checked, -1 without check box.
  int64_t CheckState(Node node) {
    const intptr_t state = link_.Send(TVM_GETITEMSTATE, static_cast<WPARAM>(node), TVIS_STATEIMAGEMASK);
    return ((state >> 12) & 3) - 1;
  }
  // Every node, depth first, as far as the tree has filled them in.
  void Walk(Node parent, const std::function<bool(Node)>& visit, int& budget) {
    for (Node n : Children(parent)) {
      if (--budget < 0 || !visit(n)) return;
      Walk(n, visit, budget);
    }
  }

 private:
  template <typename P>
  std::u16string TextAs(Node node) {
    layouts::TreeItem<P> item;
    item.mask = TVIF_TEXT;
    item.hItem = static_cast<P>(node);
    item.pszText = static_cast<P>(buffer_.At(RemoteBuffer::kTextOffset));
    item.cchTextMax = kTextChars;
    if (!buffer_.Put(item) || !buffer_.ClearText()) return {};
    if (!link_.SendAt(TVM_GETITEMW, 0, buffer_.At(0))) return {};
    return buffer_.Text();
  }

  ControlLink link_;
  RemoteBuffer buffer_;
};

struct PathSearch {
  const ItemRequest& request;
  std::vector<std::u16string> parts;  // normal forms
  int64_t matches = 0;
  Node found = 0;
};

bool Matches(Tree& tree, Node node, const std::u16string& part, bool partial) {
  return MatchItemName(NormaliseItemName(tree.Text(node)), part, partial);
}

// Part `index` among `nodes`; later parts among the children of a match,
// which is expanded first. The n-th match of the last part is the result.
bool FindPart(Tree& tree, PathSearch& search, const std::vector<Node>& nodes, size_t index) {
  const bool last = index + 1 == search.parts.size();
  for (Node node : nodes) {
    if (!tree.ok()) return false;
    if (!Matches(tree, node, search.parts[index], search.request.partial())) continue;
    if (last) {
      if (++search.matches < search.request.n) continue;
      search.found = node;
      return true;
    }
    tree.link().Send(TVM_EXPAND, TVE_EXPAND, static_cast<LPARAM>(node));
    if (FindPart(tree, search, tree.Children(node), index + 1)) return true;
  }
  return false;
}

template <typename P>
bool TextRectAs(Tree& tree, Node node, RECT& r) {
  // The message takes the node in the rectangle's place and answers there.
  const P first = static_cast<P>(node);
  if (!tree.buffer().Put(first)) return false;
  return tree.link().SendAt(TVM_GETITEMRECT, TRUE, tree.buffer().At(0)) && tree.buffer().Get(r);
}

void MouseOnNode(AutomationState& state, const ItemRequest& request, Tree& tree, Node node) {
  tree.link().Send(TVM_ENSUREVISIBLE, 0, static_cast<LPARAM>(node));
  RECT r{};
  if (!(tree.buffer().is64() ? TextRectAs<uint64_t>(tree, node, r) : TextRectAs<uint32_t>(tree, node, r))) return;
  if (request.has(clk::kMouseMove)) MoveCursorToClientPoint(state, tree.link().handle(), r.left + 2, r.top + 2);
  if (request.clicks()) PostClick(tree.link().handle(), r.left + 2, r.top + 2, request.kind);
}

bool ActOnNode(AutomationState& state, const ItemRequest& request, Tree& tree, Node node, ItemOutcome& outcome) {
  const int64_t checkState = tree.CheckState(node);
  if (request.checkMode()) {
    outcome.state = checkState < 0 ? 0 : checkState;
    return true;
  }
  tree.link().Send(TVM_SELECTITEM, TVGN_CARET, static_cast<LPARAM>(node));
  PumpFor(state.host(), 10, 10);
  PumpFor(state.host(), 20);
  WaitResponsive(state, request.window);
  if (request.mouse()) {
    MouseOnNode(state, request, tree, node);
    return true;
  }
  const int64_t wanted = request.check != 0 ? 1 : 0;
  if (checkState >= 0 && checkState != wanted)
    SendKeyTo(state, request.window, tree.link().handle(), VK_SPACE, request.kind);
  else if (checkState < 0 && request.check > 0)
    SendKeyTo(state, request.window, tree.link().handle(), VK_RETURN, request.kind);
  return true;
}

}  // namespace

std::vector<std::u16string> TreeNodeNames(WindowHandle treeHandle) {
  Tree tree(treeHandle);
  std::vector<std::u16string> names;
  if (!tree.ok()) return names;
  int budget = kMostNodes;
  tree.Walk(0, [&](Node n) {
    names.push_back(tree.Text(n));
    return tree.ok();
  }, budget);
  return names;
}

std::u16string SelectedTreePath(WindowHandle treeHandle) {
  Tree tree(treeHandle);
  if (!tree.ok()) return {};
  std::u16string path;
  int depth = 0;
  for (Node n = tree.Next(0, TVGN_CARET); n && depth < 1000; n = tree.Next(n, TVGN_PARENT), ++depth)
    path = path.empty() ? tree.Text(n) : tree.Text(n) + u"\\" + path;
  return path;
}

bool TreeItem(AutomationState& state, const ItemRequest& request, ItemOutcome& outcome) {
  PathSearch search{request, {}};
  for (const std::u16string& part : SplitItemPath(request.item)) search.parts.push_back(NormaliseItemName(part));
  if (search.parts.empty()) return false;
  const bool anchored = PathIsAnchored(request.item);
  const ControlList trees =
      CollectControls(state, request.window, kinds::kTrees, request.includeDisabled || request.checkMode());
  for (const ControlEntry& entry : trees) {
    Tree tree(entry.handle);
    if (!tree.ok()) continue;
    std::vector<Node> first;
    if (anchored) {
      first = tree.Children(0);
    } else {
      int budget = kMostNodes;
      tree.Walk(0, [&](Node n) {
        first.push_back(n);
        return true;
      }, budget);
    }
    if (!FindPart(tree, search, first, 0)) continue;
    outcome.found = true;
    return ActOnNode(state, request, tree, search.found, outcome);
  }
  return false;
}

}  // namespace orba::automation
