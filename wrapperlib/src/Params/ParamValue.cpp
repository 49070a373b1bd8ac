/*
 * Implements the value as a tagged union in which the kind decides who owns memory: only a heap
 * value has a block to free. New content goes in through SetFloat and SetData, moves go through
 * TakeFrom. A path that replaces a heap value must free the old block exactly once, and not before
 * bytes that may lie in it have been copied.
 */
#include "wrapperlib/Params/ParamValue.h"

#include <cstring>
#include <new>

#include "basictools/Log.h"

namespace Korvane::WrapperLib {

ParamValue::ParamValue() noexcept
{
    mStorage.value = 0.0f;
}

ParamValue::ParamValue(float value) noexcept
{
    mStorage.value = value;
}

ParamValue::ParamValue(const ParamValue& other)
{
    // The kind is already kFloat here, so the assignment finds no block to free.
    mStorage.value = 0.0f;
    *this = other;
}

ParamValue::ParamValue(ParamValue&& other) noexcept
{
    TakeFrom(other);
}

ParamValue& ParamValue::operator=(const ParamValue& other)
{
    if (this == &other)
        return *this;
    if (other.IsFloat())
        SetFloat(other.mStorage.value);
    else
        SetData(other.GetDataPointer(), other.mSize);
    return *this;
}

ParamValue& ParamValue::operator=(ParamValue&& other) noexcept
{
    if (this != &other)
    {
        // TakeFrom overwrites the storage without freeing, so the old block must go first.
        FreeHeap();
        TakeFrom(other);
    }
    return *this;
}

ParamValue& ParamValue::operator=(float value) noexcept
{
    SetFloat(value);
    return *this;
}

ParamValue::~ParamValue()
{
    FreeHeap();
}

void ParamValue::TakeFrom(ParamValue& other) noexcept
{
    mKind = other.mKind;
    // Copies the whole union whatever the kind; a heap block changes hands with its address, and
    // the source becomes a float 0 so that its destructor does not free the block too.
    std::memcpy(&mStorage, &other.mStorage, sizeof mStorage);
    mSize = other.mSize;
    other.mKind = kFloat;
    std::memset(&other.mStorage, 0, sizeof other.mStorage);
    other.mStorage.value = 0.0f;
    other.mSize = 4;
}

void ParamValue::FreeHeap() noexcept
{
    if (mKind == kHeapData)
    {
        delete[] mStorage.heap.address;
        mStorage.heap.address = nullptr;
        mStorage.heap.capacity = 0;
        mKind = kFloat;
        mStorage.value = 0.0f;
        mSize = 4;
    }
}

void ParamValue::SetFloat(float value) noexcept
{
    FreeHeap();
    std::memset(&mStorage, 0, sizeof mStorage);
    mStorage.value = value;
    mKind = kFloat;
    mSize = 4;
}

void ParamValue::SetData(const void* bytes, uint64_t size)
{
    if (size <= kInlineCapacity)
    {
        unsigned char copy[kInlineCapacity] = {};
        if (bytes != nullptr && size > 0)
            std::memcpy(copy, bytes, size); // the source may be this value's own bytes
        FreeHeap();
        std::memcpy(mStorage.bytes, copy, sizeof copy);
        mKind = kInlineData;
        mSize = size;
        return;
    }
    // A block is reused while it is at most twice the size needed: one of 100 bytes serves 50 to
    // 100 bytes, while 40 bytes get a new, smaller one.
    if (mKind == kHeapData && mStorage.heap.capacity >= size && mStorage.heap.capacity <= 2 * size)
    {
        if (bytes == nullptr)
            std::memset(mStorage.heap.address, 0, size);
        else if (bytes != mStorage.heap.address)
            std::memmove(mStorage.heap.address, bytes, size);
        mSize = size;
        return;
    }
    // Build the new block first so that a failed allocation leaves the value as it was.
    auto* block = new unsigned char[size]();
    if (bytes != nullptr)
        std::memcpy(block, bytes, size);
    // Only now, because `bytes` may point into the old block.
    FreeHeap();
    mStorage.heap.address = block;
    mStorage.heap.capacity = size;
    mKind = kHeapData;
    mSize = size;
}

float ParamValue::GetFloat() const
{
    if (mKind == kFloat)
        return mStorage.value;
    Korvane::LogError("internal", "GetFloat called on a ParamValue containing data.");
    return 0.0f;
}

const void* ParamValue::GetDataPointer() const noexcept
{
    switch (mKind)
    {
    case kHeapData: return mStorage.heap.address;
    case kInlineData: return mStorage.bytes;
    case kFloat: return &mStorage.value;
    }
    return nullptr;
}

void ParamValue::GetData(const void*& bytes, uint32_t& size) const noexcept
{
    bytes = GetDataPointer();
    size = mKind == kFloat ? 4u : static_cast<uint32_t>(mSize);
}

std::string ParamValue::GetString() const
{
    const auto* p = static_cast<const char*>(GetDataPointer());
    if (p == nullptr)
        return {};
    // Data need not end in a zero byte, so the size bounds the search; for a float these are its 4
    // raw bytes.
    const std::size_t limit = static_cast<std::size_t>(mSize);
    std::size_t n = 0;
    while (n < limit && p[n] != '\0')
        ++n;
    return std::string(p, n);
}

bool ParamValue::operator==(const ParamValue& other) const noexcept
{
    // A float never equals a data value, even one with the same 4 bytes.
    if (IsFloat() != other.IsFloat())
        return false;
    // Compared as numbers: 0 equals -0, and NaN differs even from itself.
    if (IsFloat())
        return mStorage.value == other.mStorage.value;
    if (mSize != other.mSize)
        return false;
    return mSize == 0 || std::memcmp(GetDataPointer(), other.GetDataPointer(), mSize) == 0;
}

} // namespace Korvane::WrapperLib
