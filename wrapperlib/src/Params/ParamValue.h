#pragma once
// The value of one parameter: a float (the usual normalized value) or a block
// of bytes (data parameters). Blocks of up to 16 bytes live inside the value,
// longer ones on the heap. Reading never throws.
#include <cstdint>
#include <string>

namespace Korvane::WrapperLib {

class ParamValue
{
public:
    enum Kind : uint32_t
    {
        kFloat = 1,
        kHeapData = 2,
        kInlineData = 3,
    };
    static constexpr uint64_t kInlineCapacity = 16;

    ParamValue() noexcept;
    ParamValue(float value) noexcept; // NOLINT: a float converts implicitly
    ParamValue(const ParamValue& other);
    ParamValue(ParamValue&& other) noexcept;
    ParamValue& operator=(const ParamValue& other);
    ParamValue& operator=(ParamValue&& other) noexcept;
    ParamValue& operator=(float value) noexcept;
    ~ParamValue();

    void SetFloat(float value) noexcept;
    // Copies `size` bytes from `bytes`, or stores `size` zero bytes when
    // `bytes` is null.
    void SetData(const void* bytes, uint64_t size);

    // The float of a float value; logs an error and gives 0 for data.
    float GetFloat() const;
    // Address of the bytes and their count (4 for a float).
    void GetData(const void*& bytes, uint32_t& size) const noexcept;
    const void* GetDataPointer() const noexcept;
    // The bytes up to the first zero byte, at most the size.
    std::string GetString() const;

    bool IsFloat() const noexcept { return mKind == kFloat; }
    bool IsData() const noexcept { return mKind != kFloat; }
    Kind GetKind() const noexcept { return mKind; }
    uint64_t GetSize() const noexcept { return mSize; }
    // Allocated bytes of a heap block, 0 otherwise.
    uint64_t GetCapacity() const noexcept { return mKind == kHeapData ? mStorage.heap.capacity : 0; }

    bool operator==(const ParamValue& other) const noexcept;
    bool operator!=(const ParamValue& other) const noexcept { return !(*this == other); }

private:
    void FreeHeap() noexcept;
    void TakeFrom(ParamValue& other) noexcept;

    Kind mKind = kFloat;
    union Storage
    {
        float value;
        struct
        {
            unsigned char* address;
            uint64_t capacity;
        } heap;
        unsigned char bytes[kInlineCapacity];
    } mStorage{};
    uint64_t mSize = 4;
};

} // namespace Korvane::WrapperLib
