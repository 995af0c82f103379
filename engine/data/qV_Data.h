/*
 * Holds the engine's variant values as a class tree. The base class is the null value and answers
 * every typed read with zero, false or an empty string. Each kind overrides only the reads it
 * supports, so callers can read through the virtual getters without switching on GetKind. Arrays
 * and tables own their children through qV_DataPtr and copy them deeply in their copy
 * constructors, which their Clone calls. Copying through the base class is deleted, so Clone is
 * the way to duplicate a value of any kind.
 */
#pragma once

#include "engine/data/qV_ScriptInterface.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Declared ahead so the base class can name them in AsArray and AsTable before they are defined.
class qV_DataArray;
class qV_DataTable;

// Kind tags; fixed at construction.
enum qV_DataKind : int32_t {
    Data_Null = 0,
    Data_ScriptFunction = 1,
    Data_Int = 2,
    Data_Long = 3,
    Data_Float = 4,
    Data_Double = 5,
    Data_Bool = 6,
    Data_String = 7,
    Data_Array = 8,
    Data_Table = 9,
};

// "Data_Null" ... "Data_Table", "unknown" for any other tag.
const char* KindName(int32_t kind);

// The engine's variant value. The base class is itself the null value.
class qV_Data {
  public:
    // A default-built base is the null value; subclasses pass their own tag through the protected
    // constructor below.
    qV_Data() : kind(Data_Null) {}
    virtual ~qV_Data() = default;
    // A base-class copy would slice off the subclass. Duplicating goes through Clone, which builds
    // the right dynamic type.
    qV_Data(const qV_Data&) = delete;
    qV_Data& operator=(const qV_Data&) = delete;

    int32_t GetKind() const { return kind; }

    // Values are made and dropped by the ten thousand when scripts hand
    // tables to the engine: small ones come from a per-thread list of
    // blocks instead of the general heap (see qV_Data.cpp).
    static void* operator new(std::size_t size);
    // Because the destructor is virtual, the size handed here is that of the most derived type,
    // the same size operator new was asked for.
    static void operator delete(void* block, std::size_t size) noexcept;

    virtual qV_DataArray* AsArray() { return nullptr; }
    virtual qV_DataTable* AsTable() { return nullptr; }
    // The const forms reuse the virtual non-const ones. The overrides shown only return this or
    // null, so removing constness here changes nothing.
    const qV_DataArray* AsArray() const { return const_cast<qV_Data*>(this)->AsArray(); }
    const qV_DataTable* AsTable() const { return const_cast<qV_Data*>(this)->AsTable(); }
    // Kinds without an override fall back to these answers, so an array's GetInt is 0 and a
    // table's GetString is empty.
    virtual int32_t GetInt() const { return 0; }
    virtual int64_t GetLong() const { return 0; }
    virtual float GetFloat() const { return 0; }
    virtual double GetDouble() const { return 0; }
    virtual bool GetBool() const { return false; }
    virtual std::string GetString() const { return {}; }
    virtual bool Has(const std::string& key) const;
    virtual bool HasIndex(uint32_t index) const;
    virtual qV_Data* GetAt(uint32_t index) const;
    virtual qV_Data* Get(const std::string& key) const;
    virtual std::unique_ptr<qV_Data> Clone() const;

  protected:
    explicit qV_Data(int32_t k) : kind(k) {}

  private:
    // Set only by the constructors and private, so a value's kind never changes after it is built.
    int32_t kind;
};

using qV_DataPtr = std::unique_ptr<qV_Data>;

class qV_DataScriptFunction : public qV_Data {
  public:
    qV_DataScriptFunction() : qV_Data(Data_ScriptFunction) {}
    explicit qV_DataScriptFunction(std::shared_ptr<qV_ScriptInterface> handle)
        : qV_Data(Data_ScriptFunction), handle_(std::move(handle)) {}

    const std::shared_ptr<qV_ScriptInterface>& GetHandle() const { return handle_; }
    void SetHandle(std::shared_ptr<qV_ScriptInterface> handle) { handle_ = std::move(handle); }
    // True when there is a handle and it refers to something.
    bool IsValid() const { return handle_ && !handle_->IsInvalid(); }

    std::string GetString() const override;
    qV_DataPtr Clone() const override;

  private:
    // A shared handle, so several values can refer to the same script object. It is empty after
    // the default constructor.
    std::shared_ptr<qV_ScriptInterface> handle_;
};

class qV_DataInt : public qV_Data {
  public:
    explicit qV_DataInt(int32_t v = 0) : qV_Data(Data_Int), value(v) {}
    int32_t GetInt() const override { return value; }
    int64_t GetLong() const override { return value; }
    // Exact for magnitudes up to 2^24; 16777217, for example, reads back as 16777216.0f.
    float GetFloat() const override { return static_cast<float>(value); }
    double GetDouble() const override { return value; }
    bool GetBool() const override { return value != 0; }
    std::string GetString() const override;
    qV_DataPtr Clone() const override { return std::make_unique<qV_DataInt>(value); }
    // Public, so callers read and write the number directly as well as through the getters.
    int32_t value;
};

class qV_DataLong : public qV_Data {
  public:
    explicit qV_DataLong(int64_t v = 0) : qV_Data(Data_Long), value(v) {}
    // A long answers only as itself: the other numeric reads give 0.
    int64_t GetLong() const override { return value; }
    // Unlike the numeric reads, truth still works for a long: any nonzero value is true.
    bool GetBool() const override { return value != 0; }
    std::string GetString() const override;
    qV_DataPtr Clone() const override { return std::make_unique<qV_DataLong>(value); }
    int64_t value;
};

class qV_DataFloat : public qV_Data {
  public:
    explicit qV_DataFloat(float v = 0) : qV_Data(Data_Float), value(v) {}
    int32_t GetInt() const override;
    int64_t GetLong() const override;
    float GetFloat() const override { return value; }
    double GetDouble() const override { return value; }
    bool GetBool() const override { return value != 0; } // NaN != 0 holds
    std::string GetString() const override;
    qV_DataPtr Clone() const override { return std::make_unique<qV_DataFloat>(value); }
    float value;
};

class qV_DataDouble : public qV_Data {
  public:
    explicit qV_DataDouble(double v = 0) : qV_Data(Data_Double), value(v) {}
    int32_t GetInt() const override;
    int64_t GetLong() const override;
    // Narrows, so doubles beyond float's range or precision lose accuracy here.
    float GetFloat() const override { return static_cast<float>(value); }
    double GetDouble() const override { return value; }
    bool GetBool() const override { return value != 0; }
    std::string GetString() const override;
    qV_DataPtr Clone() const override { return std::make_unique<qV_DataDouble>(value); }
    double value;
};

class qV_DataBool : public qV_Data {
  public:
    explicit qV_DataBool(bool v = false) : qV_Data(Data_Bool), value(v) {}
    int32_t GetInt() const override { return value ? 1 : 0; }
    int64_t GetLong() const override { return value ? 1 : 0; }
    float GetFloat() const override { return value ? 1.0f : 0.0f; }
    double GetDouble() const override { return value ? 1.0 : 0.0; }
    bool GetBool() const override { return value; }
    // Text is "1" or "0", not "true" or "false".
    std::string GetString() const override { return value ? "1" : "0"; }
    qV_DataPtr Clone() const override { return std::make_unique<qV_DataBool>(value); }
    bool value;
};

class qV_DataString : public qV_Data {
  public:
    qV_DataString() : qV_Data(Data_String) {}
    explicit qV_DataString(std::string v) : qV_Data(Data_String), value(std::move(v)) {}
    // A null pointer gives an empty string instead of being passed to std::string.
    explicit qV_DataString(const char* v) : qV_Data(Data_String), value(v ? v : "") {}
    int32_t GetInt() const override;
    int64_t GetLong() const override;
    float GetFloat() const override;
    double GetDouble() const override;
    // Truth follows whatever GetInt makes of the text.
    bool GetBool() const override { return GetInt() != 0; }
    std::string GetString() const override { return value; }
    qV_DataPtr Clone() const override { return std::make_unique<qV_DataString>(value); }
    std::string value;
};

class qV_DataArray : public qV_Data {
  public:
    qV_DataArray() : qV_Data(Data_Array) {}
    // Deep copy: every element is cloned, order kept.
    qV_DataArray(const qV_DataArray& other);

    // Lets callers reach the array members without a dynamic_cast; every other kind answers null.
    qV_DataArray* AsArray() override { return this; }
    // Only a bounds check, so a slot that holds a null pointer still counts as present.
    bool HasIndex(uint32_t index) const override { return index < elements.size(); }
    qV_Data* GetAt(uint32_t index) const override;
    qV_DataPtr Clone() const override { return std::make_unique<qV_DataArray>(*this); }

    void Clear() { elements.clear(); }
    void PushInt(int32_t v);
    void PushBool(bool v);
    void PushString(const std::string& v);
    void PushString(const char* v);
    qV_DataTable* PushTable();
    // Appends a value (may be null), taking ownership.
    void Push(qV_DataPtr value) { elements.push_back(std::move(value)); }
    // Narrowed to 32 bits to match the uint32_t indices of HasIndex and GetAt.
    uint32_t Size() const { return static_cast<uint32_t>(elements.size()); }

    // Public and owning; a slot may be null when Push was given null.
    std::vector<qV_DataPtr> elements;
};

class qV_DataTable : public qV_Data {
  public:
    using Map = std::map<std::string, qV_DataPtr>; // byte-wise key order
    qV_DataTable() : qV_Data(Data_Table) {}
    // Deep copy: every value is cloned under the same key.
    qV_DataTable(const qV_DataTable& other);

    qV_DataTable* AsTable() override { return this; }
    // Counts the key only, so a key whose stored pointer is null still counts as present.
    bool Has(const std::string& key) const override { return entries.count(key) != 0; }
    qV_Data* Get(const std::string& key) const override;
    qV_DataPtr Clone() const override { return std::make_unique<qV_DataTable>(*this); }

    void SetInt(const std::string& key, int32_t v);
    void SetLong(const std::string& key, int64_t v);
    void SetFloat(const std::string& key, float v);
    void SetBool(const std::string& key, bool v);
    void SetString(const std::string& key, const std::string& v);
    void SetString(const std::string& key, const char* v);
    qV_DataArray* AddArray(const std::string& key);
    // Stores a clone; the caller keeps its own value.
    void SetData(const std::string& key, const qV_Data& value);
    // Stores the value itself, taking ownership (replaces an existing entry).
    void Set(const std::string& key, qV_DataPtr value);
    void Clear() { entries.clear(); }
    size_t Size() const { return entries.size(); }

    // Typed reads: false without a message when the key is absent; false
    // with a conversion error line for null, container and function values.
    bool ReadBool(const std::string& key, bool& out) const;
    bool ReadInt(const std::string& key, int32_t& out) const;
    bool ReadFloat(const std::string& key, float& out) const;
    bool ReadString(const std::string& key, std::string& out) const;
    // Copy assignment is deleted through qV_Data, so out is filled in place rather than assigned
    // from a stored value.
    bool ReadScriptFunction(const std::string& key, qV_DataScriptFunction& out) const;

    // Iterates in the map's byte-wise key order, so a range-for over a table visits the keys
    // sorted.
    Map::const_iterator begin() const { return entries.begin(); }
    Map::const_iterator end() const { return entries.end(); }

    Map entries;
};
