#pragma once

// Root of the project object model. Each class of the model has one static
// type record (name, parent class name, factory, class id) and a factory
// that makes an instance. The records of this library are built by static
// initialisers at load and live until unload; after load they are only
// read, from any thread.

#include <cstdint>
#include <memory>

struct vx_type_record;

class vx_object
{
public:
  virtual ~vx_object () = default;
  // Whether objects of the class keep data of their own; the root keeps
  // none.
  virtual bool is_persistent () const { return false; }
  // The type record of the object's class.
  virtual const vx_type_record *static_type_info () const;
};

// Root of every factory; the other factory classes inherit it virtually.
class vx_factory_base
{
public:
  virtual ~vx_factory_base () = default;
};

// A factory of objects of class T that may not be creatable.
template <typename T = vx_object>
class vx_factory_abstract_template : public virtual vx_factory_base
{
};

// The factory of a creatable class T: create makes a new instance that the
// caller owns.
template <typename T = vx_object>
class vx_object_factory_template : public vx_factory_abstract_template<T>
{
public:
  virtual std::unique_ptr<T> create () const { return std::make_unique<T> (); }
};

class vx_object_factory : public vx_object_factory_template<>
{
};

// Owner of a class's type record; the two point at each other.
class vx_static_type_info
{
public:
  virtual ~vx_static_type_info () { record = nullptr; }
  vx_type_record *record = nullptr;
};

struct vx_type_record
{
  // Links the record with its owner (when one is given); the pointer, the
  // id and the reserved bytes start empty.
  vx_type_record (const char *name, const char *parent_name,
                  vx_factory_base *factory, vx_static_type_info *owner,
                  const char *class_id);
  vx_type_record (const vx_type_record &) = delete;
  vx_type_record &operator= (const vx_type_record &) = delete;

  vx_static_type_info *owner;
  const char *name;
  // Null for the root class.
  const char *parent_name;
  vx_factory_base *factory;
  // A GUID in braces.
  const char *class_id;
  void *extension = nullptr;
  std::int32_t id = -1;
  std::uint8_t reserved[16] = {};
};

// The record of vx_object and the one factory of vx_object.
const vx_type_record &vx_object_type_record ();
const vx_object_factory &vx_object_factory_instance ();
