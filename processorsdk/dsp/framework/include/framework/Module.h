// The module tree of the engine: every node is a Module that can be
// initialised for a sample rate and block size, reset, fed parameter values
// by a flat numeric id, asked for parameter names and run once per block.
// Leaves are UnitModules holding their own parameters; inner nodes are
// ModuleContainers (ModuleContainer.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <boost/align/aligned_allocator.hpp>

#include "adapter/ProcessContext.h"
#include "framework/ModuleParam.h"

namespace Korvane::dsp {

// Collects a parameter name into a fixed caller buffer. Never overflows:
// what does not fit is dropped, and `required` tells the full length
// (including the terminator) so that the caller can see the name was cut.
struct ParamNameWriter {
    std::uint64_t capacity = 0;   // buffer size in characters, terminator included
    char* buffer = nullptr;
    std::uint64_t length = 0;     // characters written
    std::uint64_t required = 1;   // characters the full name needs, terminator included

    void Append(std::string_view text) noexcept;
};

class Module {
public:
    explicit Module(std::string_view moduleName = {}, std::uint32_t inputs = 0, std::uint32_t outputs = 0)
        : name(moduleName), maxInputs(inputs), maxOutputs(outputs)
    {
    }
    Module(const Module&) = default;
    Module& operator=(const Module&) = default;

    virtual ~Module() = default;
    // Prepare, hard DoReset, and raise both reset flags.
    virtual void Init(float sampleRate, std::uint32_t blockSize);
    virtual void Shutdown() {}
    virtual void Reset(bool hard);
    // Prepare on this module and every module below it (children first),
    // without resetting anything: Init's sizing half. Followed by a hard
    // Reset it leaves a module as Init does.
    virtual void PrepareTree(float sampleRate, std::uint32_t blockSize) { Prepare(sampleRate, blockSize); }
    virtual bool SetParameterNormalized(std::uint32_t id, float value) = 0;
    virtual float GetParameterNormalized(std::uint32_t id) = 0;
    virtual void GetParameterName(std::uint32_t id, ParamNameWriter& writer) = 0;
    virtual std::uint32_t GetLatency() { return 0; }
    virtual void Prepare(float sampleRate, std::uint32_t blockSize) = 0;
    virtual void DoReset(bool hard) = 0;
    virtual bool ProcessParams(ProcessContext& context) = 0;
    virtual void SetParametersChanged(bool value) {}
    virtual bool Process(ProcessContext& context) = 0;

    // --- fields, in this order ---
    std::string name;
    std::uint32_t maxInputs = 0;
    std::uint32_t maxOutputs = 0;
    bool wasReset = true;
    bool wasHardReset = false;
};

// A leaf module: holds its parameters (local id = index) and one changed
// flag per parameter.
class UnitModule : public Module {
public:
    explicit UnitModule(std::string_view moduleName = {}, std::vector<ModuleParam> parameters = {},
                        std::uint32_t inputs = 0, std::uint32_t outputs = 0);

    ~UnitModule() override = default;
    void Init(float sampleRate, std::uint32_t blockSize) override;
    void Reset(bool hard) override;
    bool SetParameterNormalized(std::uint32_t id, float value) override;
    float GetParameterNormalized(std::uint32_t id) override;
    void GetParameterName(std::uint32_t id, ParamNameWriter& writer) override;
    void SetParametersChanged(bool value) override;
    virtual bool SetParameterValue(std::uint32_t id, float value);

    // Appends one parameter with a cleared changed flag (for subclass constructors).
    void AppendParameter(ModuleParam param);
    std::uint32_t GetParameterCount() const noexcept { return static_cast<std::uint32_t>(params.size()); }
    // Plain value of a parameter (converting when the normalized value is newer).
    float GetParameterValue(std::uint32_t id) { return params[id].GetPlainValue(); }
    // The parameter record of a local id, or nullptr outside the range.
    ModuleParam* FindParam(std::uint32_t id) noexcept { return id < params.size() ? &params[id] : nullptr; }
    // True when the parameter changed or the module was hard reset.
    bool IsParamChanged(std::uint32_t id) const noexcept { return wasHardReset || paramChanged[id] != 0; }

    // --- fields, in this order ---
    std::vector<ModuleParam> params;
    bool anyParamChanged = false;
    std::vector<std::uint8_t> paramChanged;
};

// The fixed sequence by which a parent runs one child for one block.
// Returns what the child's Process returned, or false when it was not run
// (ProcessParams declined or the channel counts do not fit); the reset and
// changed flags then stay set for the next block.
template <class Child, class Context>
bool RunModule(Child& child, Context& context)
{
    if (!child.ProcessParams(context))
        return false;
    if (context.numInputs > child.maxInputs || context.numOutputs > child.maxOutputs)
        return false;
    const bool result = child.Process(context);
    child.wasReset = false;
    child.wasHardReset = false;
    child.SetParametersChanged(false);
    return result;
}

// 16-byte aligned float storage for working channels.
using AlignedFloatBuffer = std::vector<float, boost::alignment::aligned_allocator<float, 16>>;

// Block size rounded up to a multiple of 4 (0 stays 0).
constexpr std::uint32_t RoundUpToMultipleOf4(std::uint32_t blockSize) noexcept
{
    return (blockSize + 3u) & ~3u;
}

// Refills `storage` with C channels of zeros, each of the block size rounded
// up to a multiple of 4, and points pointers[j] at channel j. Storage that
// held more is reallocated to exactly the new size. Returns C. Called from
// Prepare, never on the audio path.
void AllocateChannelBuffersImpl(std::uint32_t blockSize, AlignedFloatBuffer& storage, float** pointers,
                                std::uint32_t channels);

template <std::size_t C>
std::uint32_t AllocateChannelBuffers(std::uint32_t blockSize, AlignedFloatBuffer& storage, float* (&pointers)[C])
{
    static_assert(C >= 1, "at least one channel");
    AllocateChannelBuffersImpl(blockSize, storage, pointers, static_cast<std::uint32_t>(C));
    return static_cast<std::uint32_t>(C);
}

// Parameter count of a module type, known when the type is defined. Every
// module type used as a container child or cloner prototype declares
//     static constexpr std::uint32_t kNumParams = ...;
template <class M>
inline constexpr std::uint32_t ParamCountOf = M::kNumParams;

}  // namespace Korvane::dsp
