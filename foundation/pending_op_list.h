#pragma once

#include <cstdint>

// A singly linked list of pending operations. Each node may be watched by a
// waiting object, which is told when the list lets go of the node. The list
// destroys the nodes it is given unless a node asks to be kept.
// Not thread-safe: the owner serialises access.

struct pending_op_node;

// Something that waits for a pending operation.
class pending_op_waiter
{
public:
  virtual ~pending_op_waiter () = default;
  // Called when the list drops the node that this object waited for; the
  // node is already detached from this object.
  virtual void pending_op_dropped (pending_op_node *node) = 0;
};

struct pending_op_node
{
  virtual ~pending_op_node () = default;

  pending_op_waiter *waiter = nullptr;
  void *waiter_companion = nullptr;
  // Non-zero: the list must not destroy this node.
  int32_t keep_node = 0;
  pending_op_node *next = nullptr;
};

class pending_op_list
{
public:
  pending_op_list () = default;
  pending_op_list (const pending_op_list &) = delete;
  pending_op_list &operator= (const pending_op_list &) = delete;
  ~pending_op_list () { clear (); }

  // Appends the node (taking it over unless its keep_node is set).
  void push_back (pending_op_node *node);
  // Drops every node: detaches it from its waiter, tells the waiter, and
  // deletes the node unless keep_node is set.
  void clear ();

  pending_op_node *front () const { return head; }
  bool empty () const { return head == nullptr; }

private:
  pending_op_node *head = nullptr;
  pending_op_node *tail = nullptr;
};
