/*
 * Implements the dynamic value tree. A base class supplies empty defaults, scalar kinds convert
 * among one another, and arrays and tables own their children through unique pointers and
 * deep-copy them when copied. Typed table reads log when a value's kind cannot convert, and a
 * settable hook turns source text into script handles. Every value is allocated through a class
 * operator new and delete. Outside address-sanitizer builds, these reuse per-thread free lists of
 * 32- and 64-byte blocks, each list capped at kKeptBlocks.
 */
#include "engine/data/qV_Data.h"

#include "engine/core/Log.h"
#include "engine/data/qV_NumberText.h"
#include "engine/math/qV_Whole.h"

#include <cstddef>
#include <new>
#include <string>

namespace {

// Blocks of two sizes kept for reuse by the thread that frees them: a
// number or flag fits the small one, a string, array or table the large one.
// A list holds at most kKeptBlocks; beyond that blocks go back to the heap,
// and so does everything once the thread ends. Sanitizer builds use the heap
// for every value, so that a value used after it was freed is still caught.
constexpr std::size_t kSmallBlock = 32;
constexpr std::size_t kLargeBlock = 64;
constexpr std::size_t kKeptBlocks = 4096;

// A free block stores the list link in its own first bytes; any block is at least 32 bytes, so the
// link always fits.
struct FreeBlock {
    FreeBlock* next;
};

struct BlockList {
    FreeBlock* head;
    std::size_t count;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolValues = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPoolValues = false;
#else
constexpr bool kPoolValues = true;
#endif
#else
constexpr bool kPoolValues = true;
#endif

// Plain thread-locals stay usable after the thread's destructors have run
// (values freed by static destructors at exit then go to the heap).
thread_local BlockList t_lists[2];
// Set once the owner's destructor has emptied the lists. After that, ListFor returns null and
// frees go straight to the heap, so nothing is left on lists that will never be emptied again.
thread_local bool t_closed = false;

struct ListsOwner {
    ~ListsOwner() {
        t_closed = true;
        for (BlockList& list : t_lists) {
            while (FreeBlock* block = list.head) {
                list.head = block->next;
                ::operator delete(block);
            }
            list.count = 0;
        }
    }
};

// Null means "use the heap": pooling is off, the thread is closing, or the size exceeds 64 bytes.
// Otherwise a 24-byte value maps to list 0 and a 40-byte value to list 1.
BlockList* ListFor(std::size_t size) {
    if (!kPoolValues || t_closed || size > kLargeBlock) return nullptr;
    // Registers the thread's cleanup the first time the thread pools a value.
    thread_local ListsOwner owner;
    (void)owner;
    return &t_lists[size <= kSmallBlock ? 0 : 1];
}

} // namespace

// Example: a 24-byte value gets a 32-byte block, so that block can later hold any value of up to
// 32 bytes.
void* qV_Data::operator new(std::size_t size) {
    // Whole blocks even when the value is not pooled here: another thread
    // may keep it for a larger value of the same class.
    const std::size_t blockSize = size <= kSmallBlock   ? kSmallBlock
                                  : size <= kLargeBlock ? kLargeBlock
                                                        : size;
    // Only a non-empty list is used; an empty one falls through to a new heap block.
    if (BlockList* list = ListFor(size); list && list->head) {
        FreeBlock* block = list->head;
        list->head = block->next;
        --list->count;
        return block;
    }
    return ::operator new(blockSize);
}

// Relies on the sized form receiving the deleted value's size, so the block lands on the same list
// its size chose in operator new.
void qV_Data::operator delete(void* block, std::size_t size) noexcept {
    if (!block) return;
    BlockList* list = ListFor(size);
    // The block that would exceed kKeptBlocks on a full list returns to the heap.
    if (!list || list->count >= kKeptBlocks) {
        ::operator delete(block);
        return;
    }
    auto* free = static_cast<FreeBlock*>(block);
    free->next = list->head;
    list->head = free;
    ++list->count;
}

// Names a kind for the conversion error messages below.
const char* KindName(int32_t kind) {
    switch (kind) {
    case Data_Null:
        return "Data_Null";
    case Data_ScriptFunction:
        return "Data_ScriptFunction";
    case Data_Int:
        return "Data_Int";
    case Data_Long:
        return "Data_Long";
    case Data_Float:
        return "Data_Float";
    case Data_Double:
        return "Data_Double";
    case Data_Bool:
        return "Data_Bool";
    case Data_String:
        return "Data_String";
    case Data_Array:
        return "Data_Array";
    case Data_Table:
        return "Data_Table";
    default:
        return "unknown";
    }
}

// --- base ------------------------------------------------------------------

bool qV_Data::Has(const std::string&) const {
    // Non-container values have no keys or indices; the containers override these.
    return false;
}
bool qV_Data::HasIndex(uint32_t) const {
    return false;
}
qV_Data* qV_Data::GetAt(uint32_t) const {
    return nullptr;
}
qV_Data* qV_Data::Get(const std::string&) const {
    return nullptr;
}
qV_DataPtr qV_Data::Clone() const {
    // The base clone is a fresh base value that carries none of this value's content.
    return std::make_unique<qV_Data>();
}

// --- scalars ----------------------------------------------------------------

std::string qV_DataScriptFunction::GetString() const {
    // Without a handle the source text is empty.
    return handle_ ? handle_->GetSource() : std::string();
}
qV_DataPtr qV_DataScriptFunction::Clone() const {
    // The clone receives the same handle rather than compiling the source again.
    return std::make_unique<qV_DataScriptFunction>(handle_);
}

std::string qV_DataInt::GetString() const {
    return std::to_string(value);
}
std::string qV_DataLong::GetString() const {
    return std::to_string(value);
}

int32_t qV_DataFloat::GetInt() const {
    return qV_TruncateToInt<int32_t>(value);
}
int64_t qV_DataFloat::GetLong() const {
    return qV_TruncateToInt<int64_t>(value);
}
std::string qV_DataFloat::GetString() const {
    // Floats are written in general form, while doubles use fixed form.
    return FormatGeneral(value);
}

int32_t qV_DataDouble::GetInt() const {
    return qV_TruncateToInt<int32_t>(value);
}
int64_t qV_DataDouble::GetLong() const {
    return qV_TruncateToInt<int64_t>(value);
}
std::string qV_DataDouble::GetString() const {
    return FormatFixed(value);
}

int32_t qV_DataString::GetInt() const {
    return LeadingInt32(value);
}
int64_t qV_DataString::GetLong() const {
    return LeadingInt32(value);
}
float qV_DataString::GetFloat() const {
    return static_cast<float>(LeadingReal(value));
}
double qV_DataString::GetDouble() const {
    return LeadingReal(value);
}

// --- array -------------------------------------------------------------------

qV_DataArray::qV_DataArray(const qV_DataArray& other) : qV_Data(Data_Array) {
    // Deep copy: each element is cloned, and a null element stays null.
    elements.reserve(other.elements.size());
    for (const auto& e : other.elements)
        elements.push_back(e ? e->Clone() : nullptr);
}

qV_Data* qV_DataArray::GetAt(uint32_t index) const {
    // An out-of-range index gives null instead of failing.
    return index < elements.size() ? elements[index].get() : nullptr;
}

void qV_DataArray::PushInt(int32_t v) {
    elements.push_back(std::make_unique<qV_DataInt>(v));
}
void qV_DataArray::PushBool(bool v) {
    elements.push_back(std::make_unique<qV_DataBool>(v));
}
void qV_DataArray::PushString(const std::string& v) {
    elements.push_back(std::make_unique<qV_DataString>(v));
}
void qV_DataArray::PushString(const char* v) {
    elements.push_back(std::make_unique<qV_DataString>(v));
}
// The returned pointer stays valid after later pushes, because a reallocation moves only the
// owning pointers, not the table.
qV_DataTable* qV_DataArray::PushTable() {
    auto table = std::make_unique<qV_DataTable>();
    qV_DataTable* raw = table.get();
    elements.push_back(std::move(table));
    return raw;
}

// --- table -------------------------------------------------------------------

qV_DataTable::qV_DataTable(const qV_DataTable& other) : qV_Data(Data_Table) {
    for (const auto& [key, value] : other.entries)
        entries[key] = value ? value->Clone() : nullptr;
}

qV_Data* qV_DataTable::Get(const std::string& key) const {
    auto it = entries.find(key);
    return it == entries.end() ? nullptr : it->second.get();
}

void qV_DataTable::Set(const std::string& key, qV_DataPtr value) {
    // The old value is destroyed before the new one goes in. The entry itself
    // is reused: `key` may be the very key string of that entry (a caller
    // writing back while iterating), which erasing the node would free.
    auto it = entries.lower_bound(key);
    // lower_bound gives both the match test and the insertion hint, so a new key costs one search.
    if (it == entries.end() || it->first != key) {
        entries.emplace_hint(it, key, std::move(value));
        return;
    }
    it->second.reset();
    it->second = std::move(value);
}

void qV_DataTable::SetInt(const std::string& key, int32_t v) {
    Set(key, std::make_unique<qV_DataInt>(v));
}
void qV_DataTable::SetLong(const std::string& key, int64_t v) {
    Set(key, std::make_unique<qV_DataLong>(v));
}
void qV_DataTable::SetFloat(const std::string& key, float v) {
    Set(key, std::make_unique<qV_DataFloat>(v));
}
void qV_DataTable::SetBool(const std::string& key, bool v) {
    Set(key, std::make_unique<qV_DataBool>(v));
}
void qV_DataTable::SetString(const std::string& key, const std::string& v) {
    Set(key, std::make_unique<qV_DataString>(v));
}
void qV_DataTable::SetString(const std::string& key, const char* v) {
    Set(key, std::make_unique<qV_DataString>(v));
}
// Replaces whatever value the key held before.
qV_DataArray* qV_DataTable::AddArray(const std::string& key) {
    auto array = std::make_unique<qV_DataArray>();
    qV_DataArray* raw = array.get();
    Set(key, std::move(array));
    return raw;
}
void qV_DataTable::SetData(const std::string& key, const qV_Data& value) {
    Set(key, value.Clone());
}

namespace {
// The scalar kinds that typed reads convert: Int through String.
bool IsConvertible(const qV_Data& value) {
    // Depends on the kinds' numeric order keeping Int, Long, Float, Double, Bool and String
    // together, so doubles count as convertible here.
    return value.GetKind() >= Data_Int && value.GetKind() <= Data_String;
}

const qV_Data* ReadableValue(const qV_DataTable& table, const std::string& key, const char* target) {
    const qV_Data* value = table.Get(key);
    // Has tells a missing key (quietly null) from a key that holds null, which is logged as
    // Data_Null.
    if (!table.Has(key)) return nullptr;
    if (value && IsConvertible(*value)) return value;
    Log("Error: Can not convert a value of '%s' (%s) to %s", key.c_str(),
        KindName(value ? value->GetKind() : Data_Null), target);
    return nullptr;
}
} // namespace

bool qV_DataTable::ReadBool(const std::string& key, bool& out) const {
    const qV_Data* v = ReadableValue(*this, key, "Data_Bool");
    // On failure out is left unchanged, so a caller can preset its default.
    if (v) out = v->GetBool();
    return v != nullptr;
}
bool qV_DataTable::ReadInt(const std::string& key, int32_t& out) const {
    const qV_Data* v = ReadableValue(*this, key, "Data_Int");
    if (v) out = v->GetInt();
    return v != nullptr;
}
bool qV_DataTable::ReadFloat(const std::string& key, float& out) const {
    const qV_Data* v = ReadableValue(*this, key, "Data_Float");
    if (v) out = v->GetFloat();
    return v != nullptr;
}
bool qV_DataTable::ReadString(const std::string& key, std::string& out) const {
    const qV_Data* v = ReadableValue(*this, key, "Data_String");
    if (v) out = v->GetString();
    return v != nullptr;
}

bool qV_DataTable::ReadScriptFunction(const std::string& key, qV_DataScriptFunction& out) const {
    if (!Has(key)) return false;
    const qV_Data* value = Get(key);
    const int32_t kind = value ? value->GetKind() : Data_Null;
    if (kind == Data_String) {
        // A string is compiled through the hook. With no compiler set, the handle becomes null and
        // the read still reports success.
        out.SetHandle(CompileScript(value->GetString()));
        return true;
    }
    if (kind == Data_ScriptFunction) {
        // The existing handle is shared, not recompiled.
        out.SetHandle(static_cast<const qV_DataScriptFunction*>(value)->GetHandle());
        return true;
    }
    Log("Error: Can not convert a value of '%s' (%s) to Data_ScriptFunction", key.c_str(), KindName(kind));
    return false;
}

// --- script compiler hook ------------------------------------------------------

namespace {
qV_ScriptCompiler& Compiler() {
    // A function-local static, built on first use, so a compiler can be set before or after other
    // statics are built.
    static qV_ScriptCompiler compiler;
    return compiler;
}
} // namespace

void SetScriptCompiler(qV_ScriptCompiler compiler) {
    Compiler() = std::move(compiler);
}

std::shared_ptr<qV_ScriptInterface> CompileScript(const std::string& source) {
    // Without a compiler every source compiles to null.
    return Compiler() ? Compiler()(source) : nullptr;
}
