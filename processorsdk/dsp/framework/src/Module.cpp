/*
 * Implements the common base of the processing modules: start-up, reset, parameter storage with
 * changed flags, and channel buffers. Init prepares before it resets, so a DoReset may use what
 * Prepare computed. In UnitModule each parameter has a flag in paramChanged, and the setters raise
 * anyParamChanged along with it as a summary of them all.
 */
#include "framework/Module.h"

#include <algorithm>
#include <cstring>

namespace Korvane::dsp {

void ParamNameWriter::Append(std::string_view text) noexcept
{
    required += text.size();
    if (buffer == nullptr || capacity == 0 || length >= capacity)
        return;
    // One byte is kept for the terminator and longer text is cut: with capacity 8 and length 5,
    // two more characters fit. required has already counted the whole text.
    const std::uint64_t room = capacity - length - 1;
    const std::uint64_t n = std::min<std::uint64_t>(text.size(), room);
    if (n > 0)
        std::memcpy(buffer + length, text.data(), static_cast<std::size_t>(n));
    length += n;
    buffer[length] = '\0';
}

void Module::Init(float sampleRate, std::uint32_t blockSize)
{
    Prepare(sampleRate, blockSize);
    DoReset(true);
    wasReset = true;
    wasHardReset = true;
}

void Module::Reset(bool hard)
{
    DoReset(hard);
    wasReset = true;
    if (hard)
        wasHardReset = true;
}

UnitModule::UnitModule(std::string_view moduleName, std::vector<ModuleParam> parameters, std::uint32_t inputs,
                       std::uint32_t outputs)
    : Module(moduleName, inputs, outputs), params(std::move(parameters)), paramChanged(params.size(), 0)
{
}

void UnitModule::AppendParameter(ModuleParam param)
{
    params.push_back(std::move(param));
    // The two vectors must grow together, because one id indexes both.
    paramChanged.push_back(0);
}

void UnitModule::Init(float sampleRate, std::uint32_t blockSize)
{
    Prepare(sampleRate, blockSize);
    DoReset(true);
    wasReset = true;
    wasHardReset = true;
    anyParamChanged = true;
}

void UnitModule::Reset(bool hard)
{
    DoReset(hard);
    wasReset = true;
    if (hard) {
        wasHardReset = true;
        anyParamChanged = true;
    }
}

bool UnitModule::SetParameterNormalized(std::uint32_t id, float value)
{
    ModuleParam& param = params[id];
    // A raised flag stays raised even if the old value is written back before the flags are
    // cleared. The comparison has to precede the write, which overwrites the old value.
    if (paramChanged[id] != 0 || ValueDiffers(value, param.GetNormalizedValue())) {
        paramChanged[id] = 1;
        anyParamChanged = true;
    }
    param.SetNormalizedValue(value);
    return true;
}

bool UnitModule::SetParameterValue(std::uint32_t id, float value)
{
    ModuleParam& param = params[id];
    bool changed = paramChanged[id] != 0;
    if (!changed) {
        // After a normalized write the stored plain value can be out of date, so it is brought up
        // to date before the comparison.
        param.RefreshPlainForCompare();
        changed = ValueDiffers(value, param.plainValue);
    }
    if (changed) {
        paramChanged[id] = 1;
        anyParamChanged = true;
    }
    param.SetPlainValue(value);
    return true;
}

float UnitModule::GetParameterNormalized(std::uint32_t id)
{
    return params[id].GetNormalizedValue();
}

void UnitModule::GetParameterName(std::uint32_t id, ParamNameWriter& writer)
{
    if (!name.empty()) {
        writer.Append(name);
        writer.Append("_");
    }
    writer.Append(params[id].name);
}

void UnitModule::SetParametersChanged(bool value)
{
    // The fill is skipped only when clearing while the summary is already false, which relies on
    // the setters never raising a flag without it.
    if (anyParamChanged || value)
        std::fill(paramChanged.begin(), paramChanged.end(), static_cast<std::uint8_t>(value ? 1 : 0));
    anyParamChanged = value;
}

void AllocateChannelBuffersImpl(std::uint32_t blockSize, AlignedFloatBuffer& storage, float** pointers,
                                std::uint32_t channels)
{
    const std::size_t b = RoundUpToMultipleOf4(blockSize);
    const std::size_t total = b * channels;
    storage.clear();
    // clear() keeps the capacity, so a block larger than needed is released by the swap. The
    // pointers are taken after assign, which may reallocate: 30 frames and 2 channels give 64
    // floats, the second channel starting at 32.
    if (storage.capacity() > total)
        AlignedFloatBuffer().swap(storage);
    storage.assign(total, 0.0f);
    for (std::uint32_t j = 0; j < channels; ++j)
        pointers[j] = storage.data() + j * b;
}

}  // namespace Korvane::dsp
