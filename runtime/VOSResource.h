// Resource files: the resource factory, resources and their tables.
//
// A resource file is an XML file (format in the README, "Resource files")
// holding named tables of key -> text entries. "STRINGTABLE" maps keys to
// texts; "IMAGETABLE" maps image names to file names relative to the
// resource's folder, and is turned into an image table by the graphics
// runtime.
#pragma once

#include "runtime/VOSInterface.h"

class VOSStringTable : public VOSInterface {
 public:
  // The text under the key (exact, code point by code point), or null. The
  // text lives as long as the table.
  virtual const VOSCHAR* GetString(const VOSCHAR* key) const = 0;
  // The number of entries, and the key and text of entry `index` in file
  // order (false, both null, out of range).
  virtual uint32_t GetCount() const = 0;
  virtual bool GetEntry(uint32_t index, const VOSCHAR** key, const VOSCHAR** text) const = 0;
};

class VOSResource : public VOSInterface {
 public:
  // The table `name` as the interface its kind implies, one reference, the
  // caller's: "STRINGTABLE" and any other plain table -> VOSStringTable;
  // "IMAGETABLE" -> VGSImageTable, made by the VOSResourceTableMaker
  // registered with the root (see VOS_RESOURCE_TABLE_MAKER_GUID). False and
  // *table null when the file has no such table or nobody makes its kind.
  virtual bool GetTable(const VOSCHAR* name, void** table) const = 0;
  // The folder the resource file was read from, as given to CreateResource.
  virtual const VOSCHAR* GetFolder() const = 0;
};

class VOSResourceFactory : public VOSInterface {
 public:
  // Reads the file `fileName` in `folder`. False and *result null when the
  // file is missing, unreadable or malformed, or when the file name is not a
  // plain name (empty, or holding a '/').
  virtual bool CreateResource(const VOSCHAR* folder, const VOSCHAR* fileName,
                              VOSResource** result) = 0;
};

// Implemented by a runtime that makes tables of a kind the component runtime
// does not know (the graphics runtime: "IMAGETABLE"), and registered with the
// root under VOS_RESOURCE_TABLE_MAKER_GUID (through VOSRegistrar).
class VOSResourceTableMaker : public VOSInterface {
 public:
  // Makes table `name` of a resource from its entries. For "IMAGETABLE" the
  // texts are already absolute paths inside the resource folder: entries
  // that are absolute or climb out with ".." are dropped before this call.
  // *table receives the made table (the interface the name implies) with
  // one reference.
  virtual bool CreateTable(const VOSCHAR* name, const VOSStringTable* entries, void** table) = 0;
};

// D884CED3-0D8C-43B1-9DE9-FA01A74323CC: this project's own identifier for
// the table maker (not one of the suite's fixed identifiers).
inline constexpr VOSGUID VOS_RESOURCE_TABLE_MAKER_GUID = {
    0xD884CED3, 0x0D8C, 0x43B1, {0x9D, 0xE9, 0xFA, 0x01, 0xA7, 0x43, 0x23, 0xCC}};

// Answered by a root through QueryInterface(VOS_REGISTRAR_GUID): how another
// runtime (the graphics runtime) adds its services to a root without knowing
// the root's class. A root that wraps another passes the query on.
class VOSRegistrar : public VOSInterface {
 public:
  // Registers `object` under `id`, so that the root's GetInterface hands it
  // out. The root keeps a reference until it is destroyed or the
  // registration is replaced; a null object removes it. The object must
  // answer QueryInterface for `id` (that answer is what GetInterface hands
  // out) and must not keep a reference to the root, or the two would keep
  // each other alive. False for the identifiers of the root's built-in
  // services and for an object that does not answer `id`.
  virtual bool RegisterInterface(const VOSGUID& id, VOSInterface* object) = 0;
};

// 5B0E7A41-93C2-4F6D-8A1E-2C7D4B9E6F30: this project's own identifier for
// the registrar (not one of the suite's fixed identifiers).
inline constexpr VOSGUID VOS_REGISTRAR_GUID = {
    0x5B0E7A41, 0x93C2, 0x4F6D, {0x8A, 0x1E, 0x2C, 0x7D, 0x4B, 0x9E, 0x6F, 0x30}};
