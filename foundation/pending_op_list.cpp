/*
 * Keeps head and tail pointers so push_back appends in constant time; clear walks and releases
 * every node.
 */
#include "foundation/pending_op_list.h"

void pending_op_list::push_back (pending_op_node *node)
{
  node->next = nullptr;
  if (tail)
    tail->next = node;
  else
    head = node;
  tail = node;
}

void pending_op_list::clear ()
{
  pending_op_node *node = head;
  // The list is emptied first, so a waiter called below sees an empty list.
  head = nullptr;
  tail = nullptr;
  while (node)
    {
      pending_op_node *next = node->next;
      pending_op_waiter *waiter = node->waiter;
      node->waiter = nullptr;
      node->waiter_companion = nullptr;
      if (waiter)
        waiter->pending_op_dropped (node);
      if (node->keep_node == 0)
        delete node;
      node = next;
    }
}
